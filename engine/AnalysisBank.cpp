// The analysis band-passes: two trapezoidal state-variable sections per band and the
// energy of the band-pass output and its quadrature partner.
#include "engine/AnalysisBank.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velmor::dsp
{
void AnalysisBank::prepare (const BandLayout& layout) noexcept
{
    std::memcpy (k, layout.analysisK, sizeof (k));
    std::memcpy (a1, layout.analysisA1, sizeof (a1));
    std::memcpy (a2, layout.analysisA2, sizeof (a2));
    std::memcpy (a3, layout.analysisA3, sizeof (a3));
}

void AnalysisBank::clear() noexcept
{
    std::fill (std::begin (s1a), std::end (s1a), 0.0f);
    std::fill (std::begin (s2a), std::end (s2a), 0.0f);
    std::fill (std::begin (s1b), std::end (s1b), 0.0f);
    std::fill (std::begin (s2b), std::end (s2b), 0.0f);
    std::fill (std::begin (energy), std::end (energy), 0.0f);
    count = 0;
}

namespace
{
// The per-sample loop, a few vectors of bands at a time: their states stay in registers for
// the whole piece, and the vectors in flight together hide the latency of each band's
// recursion. Every band and sample performs exactly the arithmetic of the plain scalar loop
// in the same order (no fused multiply-add), so every width gives identical results.
template <typename V>
struct BankKernel
{
    static constexpr int width = int (sizeof (V) / sizeof (float));

    /** One trapezoidal state-variable section on input in: band-pass and low-pass outputs,
        and the two states moved on. */
    [[gnu::always_inline]] static void section (const V& in, V& s1, V& s2, const V& a1, const V& a2, const V& a3,
                                                V& bp, V& lp) noexcept
    {
        const V e = in - s2;
        bp = a1 * s1 + a2 * e;
        lp = s2 + a2 * s1 + a3 * e;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
    }

    template <int Group>
    [[gnu::always_inline]] static void run (AnalysisBank& b, int first, const float* x, int n) noexcept
    {
        // The coefficients of the pass side by side (k, a1, a2, a3 and k / 2 per vector),
        // read from memory as operands so that the registers hold the states.
        alignas (64) float coefficients[Group][5][width];
        V s1a[Group], s2a[Group], s1b[Group], s2b[Group], energy[Group];
        for (int g = 0; g < Group; ++g)
        {
            const int i = first + g * width;
            for (int l = 0; l < width; ++l)
            {
                coefficients[g][0][l] = b.k[i + l];
                coefficients[g][1][l] = b.a1[i + l];
                coefficients[g][2][l] = b.a2[i + l];
                coefficients[g][3][l] = b.a3[i + l];
                coefficients[g][4][l] = 0.5f * b.k[i + l]; // exact: the scalar form's 0.5f * k
            }
            loadVector (s1a[g], b.s1a + i);
            loadVector (s2a[g], b.s2a + i);
            loadVector (s1b[g], b.s1b + i);
            loadVector (s2b[g], b.s2b + i);
            loadVector (energy[g], b.energy + i);
        }

        for (int j = 0; j < n; ++j)
        {
            const V in = x[j] - V {}; // a broadcast: x - (+0) is x, the sign of a zero kept
            const float (*c)[5][width] = coefficients;
            asm ("" : "+r"(c)); // the compiler may not keep them in registers across samples
            for (int g = 0; g < Group; ++g)
            {
                V k, a1, a2, a3, halfK;
                loadVector (k, c[g][0]);
                loadVector (a1, c[g][1]);
                loadVector (a2, c[g][2]);
                loadVector (a3, c[g][3]);
                loadVector (halfK, c[g][4]);

                // First section; b1 is its band-pass output normalised to gain 1 at the centre.
                V bp, lp;
                section (in, s1a[g], s2a[g], a1, a2, a3, bp, lp);
                const V b1 = k * bp;

                // Second section on b1.
                V bp2, lp2;
                section (b1, s1b[g], s2b[g], a1, a2, a3, bp2, lp2);
                const V b2 = k * bp2;

                // Quadrature partner: half the difference of the section's high-pass and
                // low-pass outputs, scaled by k; at the centre it matches b2 a quarter period
                // apart, so b2^2 + q^2 of a steady tone is constant.
                const V q = halfK * (b1 - b2 - 2.0f * lp2);
                energy[g] += b2 * b2 + q * q;
            }
        }

        for (int g = 0; g < Group; ++g)
        {
            const int i = first + g * width;
            storeVector (b.s1a + i, s1a[g]);
            storeVector (b.s2a + i, s2a[g]);
            storeVector (b.s1b + i, s1b[g]);
            storeVector (b.s2b + i, s2b[g]);
            storeVector (b.energy + i, energy[g]);
        }
    }

    [[gnu::always_inline]] static void process (AnalysisBank& b, const float* x, int n) noexcept
    {
        // With 512-bit vectors the 32 registers hold the states of all 64 bands (four
        // vectors) in one pass; with 256-bit ones the 16 registers hold two vectors' (16
        // bands); with 128-bit ones the registers are too few for that and all bands go at once.
        constexpr int group = width == 8 ? 2 : kPaddedBands / width;
        static_assert (kPaddedBands % (group * width) == 0);
        for (int first = 0; first < kPaddedBands; first += group * width)
            run<group> (b, first, x, n);
    }
};

void processNarrow (AnalysisBank& b, const float* x, int n) noexcept { BankKernel<FloatV4>::process (b, x, n); }

VELMOR_WIDE_KERNEL void processWide (AnalysisBank& b, const float* x, int n) noexcept
{
    BankKernel<FloatV8>::process (b, x, n);
}

VELMOR_WIDEST_KERNEL void processWidest (AnalysisBank& b, const float* x, int n) noexcept
{
    BankKernel<FloatV16>::process (b, x, n);
}
} // namespace

void AnalysisBank::process (const float* x, int n) noexcept
{
    if (n <= 0)
        return;
    chooseKernel (processNarrow, processWide, processWidest) (*this, x, n);
    count += n;
}

void AnalysisBank::takeMeanPowers (float meanPower[kPaddedBands]) noexcept
{
    const float samples = float (count);
    for (int i = 0; i < kPaddedBands; ++i)
        meanPower[i] = count >= 1 ? energy[i] / samples : 0.0f;
    std::fill (std::begin (energy), std::end (energy), 0.0f);
    count = 0;
}

void convertBankStereo (AnalysisBank& a, AnalysisBank& b, bool toMidSide) noexcept
{
    const float scale = toMidSide ? 0.5f : 1.0f;
    const auto convert = [scale] (float* x, float* y)
    {
        for (int i = 0; i < kPaddedBands; ++i)
        {
            const float sum = (x[i] + y[i]) * scale;
            const float difference = (x[i] - y[i]) * scale;
            x[i] = sum;
            y[i] = difference;
        }
    };
    convert (a.s1a, b.s1a);
    convert (a.s2a, b.s2a);
    convert (a.s1b, b.s1b);
    convert (a.s2b, b.s2b);
    for (AnalysisBank* bank : { &a, &b })
    {
        std::fill (std::begin (bank->energy), std::end (bank->energy), 0.0f);
        bank->count = 0;
    }
}
} // namespace velmor::dsp
