// Tests of the engine's real FFT: its size rule, exact spectra of an impulse and of
// bin-centred cosines, and agreement with a direct DFT on random input at every size the
// key analyser uses.
#include "engine/FFT.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::kPi;

// Reference for the fast transform: it sums each bin from 0 to N/2 directly in double, so its own
// rounding stays far below the float error under test. Nothing is scaled by N. The bins above N/2
// are left out because, for real input, they mirror the ones below.
std::vector<double> directPowerSpectrum (const std::vector<float>& x)
{
    const int n = (int) x.size();
    std::vector<double> power ((size_t) n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
    {
        double sumRe = 0.0, sumIm = 0.0;
        for (int t = 0; t < n; ++t)
        {
            // the phase reduced modulo n keeps the angle exact for large k t
            const double angle = -2.0 * kPi * (double) (((long long) k * t) % n) / n;
            sumRe += x[(size_t) t] * std::cos (angle);
            sumIm += x[(size_t) t] * std::sin (angle);
        }
        power[(size_t) k] = sumRe * sumRe + sumIm * sumIm;
    }
    return power;
}

// Runs one transform on x, which must hold getSize() samples. The output starts at -1, a value no
// power can take, so a bin that forward leaves unwritten fails the comparison instead of passing
// as a zero.
std::vector<float> transform (FFT& fft, const std::vector<float>& x)
{
    std::vector<float> power ((size_t) fft.getHalf() + 1, -1.0f);
    fft.forward (x.data(), power.data());
    return power;
}
} // namespace

TEST (FFT, sizeIsTheNextPowerOfTwoAndAtLeastFour)
{
    // Pairs of requested length and expected size. 2049 is one past a power of two and must double
    // to 4096, while 2048 stays; zero and negative requests end at the minimum of 4.
    const int cases[][2] = { { 1, 4 }, { 4, 4 }, { 5, 8 }, { 1000, 1024 }, { 2048, 2048 },
                             { 2049, 4096 }, { 0, 4 }, { -7, 4 } };
    for (const auto& c : cases)
    {
        FFT fft;
        fft.prepare (c[0]);
        EXPECT_EQ (fft.getSize(), c[1]) << "n = " << c[0];
        EXPECT_EQ (fft.getHalf(), c[1] / 2) << "n = " << c[0];
    }
}

TEST (FFT, aUnitImpulseGivesPowerOneInEveryBin)
{
    for (int n : { 4, 8, 64, 2048, 4096, 8192 })
    {
        FFT fft;
        fft.prepare (n);
        std::vector<float> x ((size_t) n, 0.0f);
        // With the one at t = 0 each bin's sum has a single nonzero term, 1 times e^0, so the
        // power is 1 whatever N is. A transform scaled by N would fail here.
        x[0] = 1.0f;
        const auto power = transform (fft, x);
        for (int k = 0; k <= n / 2; ++k)
            ASSERT_NEAR (power[(size_t) k], 1.0f, 1e-5f) << "N = " << n << ", bin " << k;
    }
}

TEST (FFT, aBinCentredCosineGivesHalfNSquaredInItsBinOnly)
{
    for (int n : { 8, 2048, 4096 })
    {
        FFT fft;
        fft.prepare (n);
        // Covers the lowest bin above DC, an odd one, a middle one and the last before Nyquist. At
        // N = 8 the list is 1, 3, 1, 3, which just repeats two cases.
        for (int bin : { 1, 3, n / 8, n / 2 - 1 })
        {
            std::vector<float> x ((size_t) n);
            for (int t = 0; t < n; ++t)
                x[(size_t) t] = (float) std::cos (2.0 * kPi * (double) ((bin * t) % n) / n);

            const auto power = transform (fft, x);
            // A real cosine splits evenly between its bin and the mirrored one, so the bin's
            // magnitude is N/2 and its power N^2/4: 16 at N = 8, 1048576 at N = 2048. DC and
            // Nyquist have no mirror, which is why the bins above avoid them.
            const double expected = 0.25 * n * n;
            for (int k = 0; k <= n / 2; ++k)
            {
                if (k == bin)
                    EXPECT_NEAR (power[(size_t) k], expected, expected * 1e-5) << "N = " << n << ", bin " << k;
                else
                    ASSERT_LT (power[(size_t) k], expected * 1e-9) << "N = " << n << ", cosine at " << bin << ", bin " << k;
            }
        }
    }
}

TEST (FFT, dcAndNyquistReadTheirSums)
{
    FFT fft;
    fft.prepare (16);
    std::vector<float> x (16);
    // Even samples are 0.75 and odd ones -0.25, so the energy lies in bins 0 and 8 alone.
    for (int t = 0; t < 16; ++t)
        x[(size_t) t] = 0.25f + ((t & 1) ? -0.5f : 0.5f); // DC 0.25 and alternating 0.5
    const auto power = transform (fft, x);
    EXPECT_NEAR (power[0], 16.0f, 1e-4f);  // (16 x 0.25)^2
    EXPECT_NEAR (power[8], 64.0f, 1e-4f);  // (16 x 0.5)^2
    for (int k = 1; k < 8; ++k)
        EXPECT_NEAR (power[(size_t) k], 0.0f, 1e-6f) << "bin " << k;
}

TEST (FFT, matchesADirectTransformOnRandomInput)
{
    // The fixed seed repeats the same input on each run, so a failure can be reproduced.
    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (int n : { 4, 8, 32, 1024, 2048, 4096 })
    {
        std::vector<float> x ((size_t) n);
        double energy = 0.0;
        for (auto& v : x)
        {
            v = uniform (random);
            energy += (double) v * v;
        }

        FFT fft;
        fft.prepare (n);
        const auto power = transform (fft, x);
        const auto expected = directPowerSpectrum (x);

        // Float rounding grows with log N; bound each bin's error by the total energy
        // (Parseval: the bins sum to about N x energy).
        const double tolerance = 1e-5 * n * energy / (n / 2 + 1) + 1e-6;
        // N / (N/2 + 1) is nearly 2 for large N, so the tolerance comes to about 2e-5 of the
        // signal's energy, and the worst bin alone decides.
        double worst = 0.0;
        for (int k = 0; k <= n / 2; ++k)
            worst = std::max (worst, std::abs (power[(size_t) k] - expected[(size_t) k]));
        EXPECT_LT (worst, tolerance) << "N = " << n;
    }
}

TEST (FFT, preparingAgainForAnotherSizeGivesThatSizesSpectrum)
{
    FFT fft;
    fft.prepare (4096);
    // Going from large to small would expose tables or a bin count kept from 4096; the five powers
    // checked below are 8/2 + 1.
    fft.prepare (8);
    std::vector<float> x (8, 0.0f);
    x[3] = 2.0f; // a delayed impulse: flat power 4
    const auto power = transform (fft, x);
    ASSERT_EQ (power.size(), 5u);
    for (float p : power)
        EXPECT_NEAR (p, 4.0f, 1e-5f);
}
} // namespace velmor::dsp
