// Band leakage of the analysis detectors and its Richardson-Lucy unmixing.
#include "engine/BandLeakage.h"
#include "engine/BandMath.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Widens a stored index range [first, last] to take index; an empty range has last < 0.
void includeIndex (int& first, int& last, int index) noexcept
{
    first = last < 0 ? index : std::min (first, index);
    last = std::max (last, index);
}

/** A[m][k], 0 outside the matrix's rows and columns. */
float entryAt (const float (*A)[kPaddedBands], int m, int k) noexcept
{
    return m < kBandCount && k >= 0 && k < kPaddedBands ? A[m][k] : 0.0f;
}

/** Lays out out = A v for vectors of Width bands: per block, its steps by columns or by
    diagonals, whichever are fewer, leaving out every step whose entries are all zero. */
template <int Width>
void layOutProduct (const float (*A)[kPaddedBands], UnmixProduct<Width>& p) noexcept
{
    using Product = UnmixProduct<Width>;
    int step = 0;
    for (int b = 0; b < Product::kBlocks; ++b)
    {
        const int m0 = b * Width;
        // The input of band m0 + l at column k, or at diagonal d (k = m0 + l + d).
        const auto columnOf = [m0] (bool diagonal, int l, int t) { return diagonal ? m0 + l + t : t; };
        const auto used = [&] (bool diagonal, int t)
        {
            for (int l = 0; l < Width; ++l)
                if (entryAt (A, m0 + l, columnOf (diagonal, l, t)) != 0.0f)
                    return true;
            return false;
        };
        const auto countSteps = [&] (bool diagonal)
        {
            int count = 0;
            for (int t = -kPaddedBands; t < kPaddedBands; ++t)
                count += used (diagonal, t) ? 1 : 0;
            return count;
        };
        const bool diagonal = countSteps (true) < countSteps (false);
        p.byDiagonals[b] = diagonal;
        p.firstStep[b] = step;
        for (int t = -kPaddedBands; t < kPaddedBands; ++t)
        {
            if (! used (diagonal, t))
                continue;
            p.input[step] = std::int16_t (Product::kInputPadding + (diagonal ? m0 + t : t));
            for (int l = 0; l < Width; ++l)
                p.entries[step][l] = entryAt (A, m0 + l, columnOf (diagonal, l, t));
            ++step;
        }
    }
    p.firstStep[Product::kBlocks] = step;
}
} // namespace

void designBandLeakage (BandLeakage& leakage, const BandLayout& layout) noexcept
{
    BandLeakage& L = leakage;
    const int n = std::clamp (layout.activeCount, 0, kBandCount);
    const double sr = layout.sampleRate;
    L.bandCount = n;

    for (int i = 0; i < kBandCount; ++i)
    {
        std::fill (std::begin (L.leak[i]), std::end (L.leak[i]), 0.0f);
        std::fill (std::begin (L.leakByColumn[i]), std::end (L.leakByColumn[i]), 0.0f);
        L.rowFirst[i] = L.columnFirst[i] = 0;
        L.rowLast[i] = L.columnLast[i] = -1;
        L.inverseColumnSum[i] = 0.0f;
    }

    for (int i = 0; i < n; ++i)
    {
        const double k = double (layout.analysisK[i]);
        const double detectorTan = std::tan (kPi * double (layout.centreHz[i]) / sr);
        for (int j = 0; j < n; ++j)
        {
            const double fj = std::min (double (layout.centreHz[j]), 0.4999 * sr);
            const double w = std::tan (kPi * fj / sr) / detectorTan;
            const double w2 = w * w;
            const double h = (w * k) * (w * k) + (1.0 - w2) * (1.0 - w2);
            // Power response of one section at f_j, then the mean over a period of the
            // squared quadrature and band-pass outputs of the two-section detector.
            const double p = k * k * w2 / h;
            const double value = 0.5 * (0.25 * k * k * (1.0 + w2) * (1.0 + w2) / h * p + p * p);
            if (value > 1e-4)
            {
                L.leak[i][j] = L.leakByColumn[j][i] = float (value);
                includeIndex (L.rowFirst[i], L.rowLast[i], j);
                includeIndex (L.columnFirst[j], L.columnLast[j], i);
            }
        }
    }

    for (int j = 0; j < n; ++j)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += double (L.leak[i][j]);
        L.inverseColumnSum[j] = sum > 0.0 ? float (1.0 / sum) : 0.0f;
    }

    layOutProduct (L.leak, L.predict8);
    layOutProduct (L.leakByColumn, L.correct8);
    layOutProduct (L.leak, L.predict16);
    layOutProduct (L.leakByColumn, L.correct16);
}

namespace
{
constexpr int kMaxUnmixings = 3;

/** What the kernels unmix: up to three measurements (clipped), their estimates, and eps. */
struct Unmixings
{
    int count = 0;
    const float* y[kMaxUnmixings] {};
    float* x[kMaxUnmixings] {};
    float eps[kMaxUnmixings] {};
};

// The unmixing iterations, a vector of bands at a time over the products' laid-out steps, for
// up to three measurements side by side (their sums are independent, so the processor
// overlaps them, and they share the entries' loads). Each output band adds its stored
// entries' products in ascending order, exactly as the plain loop over its stored range; a
// step's entries for bands it does not concern are zero and add exactly nothing (the inputs
// are finite and not negative), so the result is bit for bit that of the scalar form at
// every width and for every measurement alone.
template <typename V, int PlanWidth>
struct UnmixKernel
{
    static constexpr int width = int (sizeof (V) / sizeof (float));
    static constexpr int parts = PlanWidth / width; // a plan's block in vectors of this width
    using Product = UnmixProduct<PlanWidth>;
    static constexpr int padding = Product::kInputPadding;
    static constexpr int paddedLength = padding + kPaddedBands + padding;

    /** out[u] = A v[u] for the Count inputs (read with their padding) and every block. */
    template <int Count>
    [[gnu::always_inline]] static void product (const Product& p, const float (*padded)[paddedLength],
                                                float (*out)[kPaddedBands]) noexcept
    {
        for (int b = 0; b < Product::kBlocks; ++b)
        {
            V sum[Count][parts] {};
            const int first = p.firstStep[b], last = p.firstStep[b + 1];
            if (p.byDiagonals[b])
            {
                for (int s = first; s < last; ++s)
                    for (int h = 0; h < parts; ++h)
                    {
                        V entries;
                        loadVector (entries, p.entries[s] + h * width);
                        for (int u = 0; u < Count; ++u)
                        {
                            V in;
                            loadVector (in, padded[u] + p.input[s] + h * width);
                            sum[u][h] += entries * in;
                        }
                    }
            }
            else
            {
                for (int s = first; s < last; ++s)
                    for (int h = 0; h < parts; ++h)
                    {
                        V entries;
                        loadVector (entries, p.entries[s] + h * width);
                        for (int u = 0; u < Count; ++u)
                            sum[u][h] += entries * (padded[u][p.input[s]] - V {}); // v - (+0): a broadcast of v
                    }
            }
            for (int u = 0; u < Count; ++u)
                for (int h = 0; h < parts; ++h)
                    storeVector (out[u] + b * PlanWidth + h * width, sum[u][h]);
        }
    }

    template <int Count>
    [[gnu::always_inline]] static void iterate (const Product& predict, const Product& correct,
                                                const float* inverseColumnSum, int n, const Unmixings& w) noexcept
    {
        // The estimates and the ratios with zeros around them, for the diagonals' reads.
        alignas (64) float estimate[Count][paddedLength] {};
        alignas (64) float ratio[Count][paddedLength] {};
        alignas (64) float predicted[Count][kPaddedBands];
        alignas (64) float correction[Count][kPaddedBands];
        for (int u = 0; u < Count; ++u)
            std::copy (w.x[u], w.x[u] + kPaddedBands, estimate[u] + padding);
        for (int iteration = 0; iteration < 8; ++iteration)
        {
            // Prediction: each band's estimate spread over the detectors it reaches.
            product<Count> (predict, estimate, predicted);
            for (int u = 0; u < Count; ++u)
                for (int m = 0; m < n; ++m)
                    ratio[u][padding + m] = w.y[u][m] / std::max (predicted[u][m], w.eps[u]);

            // Back-projection of the ratios through each detector's row, then the update.
            product<Count> (correct, ratio, correction);
            for (int u = 0; u < Count; ++u)
                for (int j = 0; j < n; ++j)
                    estimate[u][padding + j] = estimate[u][padding + j] * correction[u][j] * inverseColumnSum[j];
        }
        for (int u = 0; u < Count; ++u)
            std::copy (estimate[u] + padding, estimate[u] + padding + kPaddedBands, w.x[u]);
    }

    [[gnu::always_inline]] static void run (const Product& predict, const Product& correct, const float* inverseColumnSum,
                                            int n, const Unmixings& w) noexcept
    {
        if (w.count == 3)
            iterate<3> (predict, correct, inverseColumnSum, n, w);
        else if (w.count == 2)
            iterate<2> (predict, correct, inverseColumnSum, n, w);
        else
            iterate<1> (predict, correct, inverseColumnSum, n, w);
    }
};

void unmixNarrow (const BandLeakage& L, int n, const Unmixings& w) noexcept
{
    UnmixKernel<FloatV4, 8>::run (L.predict8, L.correct8, L.inverseColumnSum, n, w);
}

VELMOR_WIDE_KERNEL void unmixWide (const BandLeakage& L, int n, const Unmixings& w) noexcept
{
    UnmixKernel<FloatV8, 8>::run (L.predict8, L.correct8, L.inverseColumnSum, n, w);
}

VELMOR_WIDEST_KERNEL void unmixWidest (const BandLeakage& L, int n, const Unmixings& w) noexcept
{
    UnmixKernel<FloatV16, 16>::run (L.predict16, L.correct16, L.inverseColumnSum, n, w);
}
} // namespace

void unmixBandPowers (const BandLeakage& leakage, const float* const measured[], float* const unmixed[],
                      int count) noexcept
{
    const BandLeakage& L = leakage;
    const int n = std::clamp (L.bandCount, 0, kBandCount);
    count = std::clamp (count, 0, kMaxUnmixings);

    // The measurements, clipped at 0 (NaN and infinity count as 0), and the estimates; those
    // whose largest value is at most 1e-18 are returned clipped, without iterating.
    float y[kMaxUnmixings][kPaddedBands] {};
    float x[kMaxUnmixings][kPaddedBands];
    Unmixings work;
    for (int u = 0; u < count; ++u)
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = measured[u][i];
            y[u][i] = (v > 0.0f) & (v <= std::numeric_limits<float>::max()) ? v : 0.0f;
        }
        std::copy (std::begin (y[u]), std::end (y[u]), std::begin (x[u]));
        const float largest = bandMax (y[u], n, 0.0f);
        if (largest > 1e-18f)
        {
            work.y[work.count] = y[u];
            work.x[work.count] = x[u];
            work.eps[work.count] = largest * 1e-9f + 1e-20f;
            ++work.count;
        }
    }
    if (work.count > 0)
        chooseKernel (unmixNarrow, unmixWide, unmixWidest) (L, n, work);

    for (int u = 0; u < count; ++u)
        std::copy (std::begin (x[u]), std::end (x[u]), unmixed[u]);
}

void unmixBandPowers (const BandLeakage& leakage, const float measured[kPaddedBands],
                      float unmixed[kPaddedBands]) noexcept
{
    const float* const in[1] { measured };
    float* const out[1] { unmixed };
    unmixBandPowers (leakage, in, out, 1);
}
} // namespace velmor::dsp
