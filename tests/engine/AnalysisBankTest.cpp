// Tests of the analysis banks: the power a tone reads in its own band and its neighbours,
// the vector loop against a plain scalar loop, clearing, and the Mid/Side conversion.
#include "engine/AnalysisBank.h"
#include "engine/BandLayout.h"
#include "engine/BandLeakage.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::kPi;
using velmor::testing::layoutAt;

// The bank is value-initialised before prepare, so two banks prepared from the same layout can be
// compared byte for byte, and a test that needs running filter states has to feed samples first.
AnalysisBank preparedBank (const BandLayout& layout)
{
    AnalysisBank bank {};
    bank.prepare (layout);
    return bank;
}

// The phase is computed in double from j for each sample instead of being accumulated, so long
// runs do not drift off the band centre. The amplitude is 1, so the mean square is 0.5, yet the
// bank reads 1 because it adds a quadrature pair.
std::vector<float> sine (double f, double sampleRate, int count)
{
    std::vector<float> x (static_cast<size_t> (count));
    for (int j = 0; j < count; ++j)
        x[size_t (j)] = float (std::sin (2 * kPi * f * j / sampleRate));
    return x;
}

std::vector<float> noise (int count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (count));
    for (float& v : x)
        v = uniform (random);
    return x;
}

// The bank's arithmetic written out band by band and sample by sample.
void referenceProcess (AnalysisBank& b, const float* x, int n)
{
    // The samples form the outer loop because each filter step needs the states left by the sample
    // before. The order of the operations matters too: regrouping a sum would change its rounding
    // and break the bit-for-bit comparison.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < kPaddedBands; ++i)
        {
            // First section of a state-variable filter with trapezoidal integrators: s1a and s2a
            // are the integrator states, bp and lp the band-pass and low-pass outputs. Each new
            // state is twice the output less the old state, so both outputs must be computed
            // before either state is overwritten.
            const float e = x[j] - b.s2a[i];
            const float bp = b.a1[i] * b.s1a[i] + b.a2[i] * e;
            const float lp = b.s2a[i] + b.a2[i] * b.s1a[i] + b.a3[i] * e;
            b.s1a[i] = 2 * bp - b.s1a[i];
            b.s2a[i] = 2 * lp - b.s2a[i];
            // Scaling by k brings the band-pass to unit gain at the centre. The result is the
            // input of a second section with the same coefficients but its own states.
            const float b1 = b.k[i] * bp;
            const float e2 = b1 - b.s2b[i];
            const float bp2 = b.a1[i] * b.s1b[i] + b.a2[i] * e2;
            const float lp2 = b.s2b[i] + b.a2[i] * b.s1b[i] + b.a3[i] * e2;
            b.s1b[i] = 2 * bp2 - b.s1b[i];
            b.s2b[i] = 2 * lp2 - b.s2b[i];
            const float b2 = b.k[i] * bp2;
            // The high-pass output is b1 - b2 - lp2, so the bracket is high-pass less low-pass. At
            // the centre these two are opposite, each 90 degrees from the band-pass, and 0.5 * k
            // scales their difference to the amplitude of b2. For a tone there, b2 * b2 + q * q is
            // therefore steady instead of pulsing at twice its frequency.
            const float q = 0.5f * b.k[i] * (b1 - b2 - 2 * lp2);
            b.energy[i] += b2 * b2 + q * q;
        }
    b.count += n;
}

// One tone to measure: band indexes centreHz of the layout made for sampleRate, so the same index
// is only usable at rates where that band is active.
struct ToneCase
{
    double sampleRate;
    int band;
};

class ToneAtACentre : public ::testing::TestWithParam<ToneCase>
{
};

TEST_P (ToneAtACentre, readsMeanPowerOneInItsBandOverEveryHop)
{
    const auto [sampleRate, band] = GetParam();
    const BandLayout layout = layoutAt (sampleRate);
    AnalysisBank bank = preparedBank (layout);
    // A hop is 1/1500 s rounded to whole samples: 32 at 48 kHz, 29 (from 29.4) at 44.1 kHz and 64
    // at 96 kHz.
    const int hop = int (std::lround (sampleRate / 1500));
    // Half a second lets the onset transient die away. The signal is made in one piece, so the
    // tone runs on without a phase jump from settling into the measured hops.
    const int settle = int (sampleRate / 2);
    const std::vector<float> x = sine (layout.centreHz[band], sampleRate, settle + 40 * hop);
    bank.process (x.data(), settle);

    for (int h = 0; h < 40; ++h)
    {
        // Only the accumulators are zeroed. Calling clear would also wipe the filter states and
        // bring the onset transient back into each hop.
        std::memset (bank.energy, 0, sizeof (bank.energy));
        bank.count = 0;
        bank.process (x.data() + settle + h * hop, hop);
        ASSERT_EQ (bank.count, hop);
        // At band 34 a 32-sample hop covers only about two thirds of a period (1015.94 / 1500), so
        // this tolerance holds on each hop only because the two squares add up to a steady value.
        // A plain squared band-pass would swing with the phase.
        EXPECT_NEAR (bank.energy[band] / float (hop), 1.0, 2e-3) << "hop " << h;
    }
}

TEST_P (ToneAtACentre, readsTheLeakValuesInTheNeighbouringBands)
{
    const auto [sampleRate, band] = GetParam();
    const BandLayout layout = layoutAt (sampleRate);
    BandLeakage leakage;
    designBandLeakage (leakage, layout);
    AnalysisBank bank = preparedBank (layout);
    const int settle = int (sampleRate / 2), measure = int (sampleRate);
    const std::vector<float> x = sine (layout.centreHz[band], sampleRate, settle + measure);
    bank.process (x.data(), settle);
    std::memset (bank.energy, 0, sizeof (bank.energy));
    bank.count = 0;
    bank.process (x.data() + settle, measure);

    // The range is clamped to the active bands, so the end bands 0 and 59 at 48 kHz are checked
    // against neighbours on one side only.
    for (int i = std::max (0, band - 3); i <= std::min (layout.activeCount - 1, band + 3); ++i)
    {
        const double mean = bank.energy[i] / double (bank.count);
        // The first index of leak is the detector that reads and the second is the band that holds
        // the tone.
        const double expected = leakage.leak[i][band];
        // A zero in the table stands for a leak too small to be stored, not for a reading of
        // exactly zero, so the measured mean only has to stay under a small bound.
        if (expected > 0)
            EXPECT_NEAR (mean, expected, 0.01 * expected + 1e-5) << "detector " << i;
        else
            EXPECT_LT (mean, 1.5e-4) << "detector " << i;
    }
}

// GoogleTest accepts only letters, digits and underscores here and needs distinct names, for
// example 48000Hz_band34.
std::string toneCaseName (const ::testing::TestParamInfo<ToneCase>& info)
{
    return std::to_string (int (info.param.sampleRate)) + "Hz_band" + std::to_string (info.param.band);
}

// Band 34 is the band nearest 1 kHz (1015.94 Hz); 0 and 59 are the ends at 48 kHz.
INSTANTIATE_TEST_SUITE_P (Bands, ToneAtACentre,
                          ::testing::Values (ToneCase { 48000, 0 }, ToneCase { 48000, 6 }, ToneCase { 48000, 20 },
                                             ToneCase { 48000, 34 }, ToneCase { 48000, 50 }, ToneCase { 48000, 59 },
                                             ToneCase { 44100, 34 }, ToneCase { 96000, 60 }),
                          toneCaseName);

TEST (AnalysisBank, matchesThePlainLoopBitForBitForAnyPieceLengthAtEveryWidth)
{
    for (const int bits : { 128, 256, 512 })
    {
        const velmor::testing::KernelWidth width (bits);
        // Skipping with continue keeps the remaining widths in the run; GTEST_SKIP would leave the
        // whole test at the first width the processor lacks.
        if (! width.available())
            continue;
        for (const double rate : { 48000.0, 96000.0 })
        {
            AnalysisBank bank = preparedBank (layoutAt (rate));
            // The reference starts as a copy, so both banks share coefficients and states. Neither
            // is reset between pieces, so a difference in one piece carries on into the later
            // ones. The pieces add up to 1436 of the 4000 samples.
            AnalysisBank reference = bank;
            const std::vector<float> x = noise (4000, 1);
            int position = 0;
            for (int piece : { 1, 7, 32, 300, 3, 64, 1000, 29 })
            {
                bank.process (x.data() + position, piece);
                referenceProcess (reference, x.data() + position, piece);
                position += piece;
                ASSERT_EQ (bank.count, reference.count);
                // The list compiles only if the members share one type, which is why the size of
                // energy fits all five. Comparing bytes is stricter than comparing floats: it
                // tells 0 from -0.
                for (const auto member : { &AnalysisBank::energy, &AnalysisBank::s1a, &AnalysisBank::s2a,
                                           &AnalysisBank::s1b, &AnalysisBank::s2b })
                    EXPECT_EQ (std::memcmp (bank.*member, reference.*member, sizeof (bank.energy)), 0)
                        << "after piece " << piece << " at " << bits << " bits, " << rate << " Hz";
            }
        }
    }
}

TEST (AnalysisBank, silenceAddsNoEnergyButCountsItsSamples)
{
    AnalysisBank bank = preparedBank (layoutAt (48000));
    const std::vector<float> silence (100, 0.0f);
    bank.process (silence.data(), 100);
    // An empty block must leave the count at 100.
    bank.process (silence.data(), 0);
    EXPECT_EQ (bank.count, 100);
    for (float e : bank.energy)
        EXPECT_EQ (e, 0.0f);
}

TEST (AnalysisBank, clearZeroesStatesAndAccumulatorsButKeepsTheCoefficients)
{
    const BandLayout layout = layoutAt (48000);
    AnalysisBank bank = preparedBank (layout);
    const std::vector<float> x = noise (200, 2);
    bank.process (x.data(), 200);
    bank.clear();
    const AnalysisBank fresh = preparedBank (layout);
    // Coefficients and states are compared with a bank that has processed nothing, so clear may
    // neither leave a trace of the noise nor touch what prepare set.
    for (auto field : { &AnalysisBank::k, &AnalysisBank::a1, &AnalysisBank::a2, &AnalysisBank::a3, &AnalysisBank::s1a,
                        &AnalysisBank::s2a, &AnalysisBank::s1b, &AnalysisBank::s2b, &AnalysisBank::energy })
        EXPECT_EQ (std::memcmp (bank.*field, fresh.*field, sizeof (bank.*field)), 0);
    EXPECT_EQ (bank.count, 0);
    EXPECT_EQ (bank.k[10], layout.analysisK[10]);
}

TEST (AnalysisBank, convertingToMidSideAndBackRestoresTheStatesAndClearsTheAccumulators)
{
    const BandLayout layout = layoutAt (48000);
    AnalysisBank left = preparedBank (layout), right = preparedBank (layout);
    const std::vector<float> l = noise (500, 3), r = noise (500, 4);
    left.process (l.data(), 500);
    right.process (r.data(), 500);
    const AnalysisBank leftBefore = left, rightBefore = right;

    // The filters are linear, so their states convert like samples: mid is half the sum and side
    // half the difference. Afterwards left holds mid and right holds side. Energies are sums of
    // squares and cannot be converted that way, so they start again from zero.
    convertBankStereo (left, right, true);
    EXPECT_EQ (left.count, 0);
    EXPECT_EQ (right.count, 0);
    EXPECT_EQ (left.energy[20], 0.0f);
    EXPECT_FLOAT_EQ (left.s1a[20], 0.5f * (leftBefore.s1a[20] + rightBefore.s1a[20]));
    EXPECT_FLOAT_EQ (right.s2b[20], 0.5f * (leftBefore.s2b[20] - rightBefore.s2b[20]));

    convertBankStereo (left, right, false);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        // The tolerance grows with both channels, because left comes back as mid plus side: a
        // small left state next to a large right one carries the rounding error of the large one.
        const float scale = 1e-6f * (1.0f + std::abs (leftBefore.s1a[i]) + std::abs (rightBefore.s1a[i]));
        EXPECT_NEAR (left.s1a[i], leftBefore.s1a[i], scale);
        EXPECT_NEAR (right.s1a[i], rightBefore.s1a[i], scale);
        EXPECT_NEAR (left.s2b[i], leftBefore.s2b[i], 1e-6f * (1.0f + std::abs (leftBefore.s2b[i])));
        EXPECT_NEAR (right.s2a[i], rightBefore.s2a[i], 1e-6f * (1.0f + std::abs (rightBefore.s2a[i])));
    }
}

TEST (AnalysisBank, convertedBanksGoOnAsIfTheyHadBeenFedMidAndSideAllAlong)
{
    const BandLayout layout = layoutAt (48000);
    AnalysisBank left = preparedBank (layout), right = preparedBank (layout);
    AnalysisBank mid = preparedBank (layout), side = preparedBank (layout);
    const std::vector<float> l = noise (800, 5), r = noise (800, 6);
    std::vector<float> m (800), s (800);
    for (size_t j = 0; j < 800; ++j)
        m[j] = 0.5f * (l[j] + r[j]), s[j] = 0.5f * (l[j] - r[j]);

    left.process (l.data(), 400);
    right.process (r.data(), 400);
    mid.process (m.data(), 400);
    side.process (s.data(), 400);
    convertBankStereo (left, right, true);
    left.process (m.data() + 400, 400);
    right.process (s.data() + 400, 400);
    // The conversion has emptied the accumulators of left and right, so the energies of mid and
    // side must restart here as well for the second halves to be comparable. Their counts are not
    // reset and not compared.
    std::memset (mid.energy, 0, sizeof (mid.energy));
    std::memset (side.energy, 0, sizeof (side.energy));
    mid.process (m.data() + 400, 400);
    side.process (s.data() + 400, 400);

    for (int i = 0; i < kBandCount; ++i)
    {
        // Rounding took different paths in the two pairs, so the energies agree closely but not
        // bit for bit. The added 1 keeps the tolerance from vanishing in bands with little energy.
        EXPECT_NEAR (left.energy[i], mid.energy[i], 1e-4f * (1.0f + mid.energy[i])) << i;
        EXPECT_NEAR (right.energy[i], side.energy[i], 1e-4f * (1.0f + side.energy[i])) << i;
    }
}
} // namespace
} // namespace velmor::dsp
