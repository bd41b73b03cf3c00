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
}

namespace
{
// The unmixing iterations, W bands at a time with the sums held in vector registers: each
// prediction sums its detector's row in ascending band order and each correction its
// centre's column in ascending detector order, exactly the order of the plain loops over
// the stored ranges. A group of neighbouring blocks of bands runs over the union of its
// members' ranges; the entries outside a member's own range are zero and add exactly
// nothing, so the result is bit for bit that of the scalar form at either vector width.
template <typename V>
struct UnmixKernel
{
    static constexpr int width = int (sizeof (V) / sizeof (float));
    static constexpr int blocks = kPaddedBands / width;
    static constexpr int pairBlocks = 8; // blocks of two groups that run side by side
    static_assert (blocks % pairBlocks == 0);

    /** The rows from .. to that a group of blocks sums (none when to < from). */
    struct Rows
    {
        int from = 0, to = -1;
    };

    /** Per eight neighbouring blocks, how they split into two groups (split blocks in the
        first) and the rows of each group. */
    struct Plan
    {
        int split[blocks / pairBlocks] {};
        Rows first[blocks / pairBlocks], second[blocks / pairBlocks];
    };

    /** The union of the stored ranges [first, last] (within n) of the members of the blocks
        from .. to - 1. */
    static Rows unionOf (const int* first, const int* last, int n, int from, int to) noexcept
    {
        Rows r { n, -1 };
        for (int m = from * width; m < std::min (n, to * width); ++m)
        {
            if (last[m] < first[m])
                continue;
            r.from = std::min (r.from, first[m]);
            r.to = std::max (r.to, std::min (last[m], n - 1));
        }
        return r;
    }

    /** Each eight blocks split into two groups of three to five, the split that makes the
        longer group's rows fewest: the groups run side by side, so about as long as the
        longer one. */
    static void makePlan (const int* first, const int* last, int n, Plan& plan) noexcept
    {
        for (int p = 0; p < blocks / pairBlocks; ++p)
        {
            const int b0 = p * pairBlocks;
            int best = std::numeric_limits<int>::max();
            for (int split = 3; split <= 5; ++split)
            {
                const Rows a = unionOf (first, last, n, b0, b0 + split);
                const Rows b = unionOf (first, last, n, b0 + split, b0 + pairBlocks);
                const int longer = std::max (a.to - a.from, b.to - b.from);
                if (longer < best)
                {
                    best = longer;
                    plan.split[p] = split;
                    plan.first[p] = a;
                    plan.second[p] = b;
                }
            }
        }
    }

    /** acc[i] += weight_k x rows_k[block i] for the Count blocks from offset on. */
    template <int Count>
    [[gnu::always_inline]] static void addRow (V (&acc)[Count], const float (*rows)[kPaddedBands],
                                               const float* weight, int k, int offset) noexcept
    {
        const float w = weight[k];
        for (int i = 0; i < Count; ++i)
        {
            V row;
            loadVector (row, rows[k] + offset + i * width);
            acc[i] += w * row;
        }
    }

    /** The sums of two groups of blocks (Split and eight minus Split of them) from block b0
        on, the two running over their rows side by side. */
    template <int Split>
    [[gnu::always_inline]] static void pairRows (const float (*rows)[kPaddedBands], const float* weight, int b0,
                                                 const Rows& a, const Rows& b, float* out) noexcept
    {
        constexpr int rest = pairBlocks - Split;
        const int offsetA = b0 * width, offsetB = (b0 + Split) * width;
        V accA[Split] {};
        V accB[rest] {};
        int ka = a.from, kb = b.from;
        for (; ka <= a.to && kb <= b.to; ++ka, ++kb)
        {
            addRow (accA, rows, weight, ka, offsetA);
            addRow (accB, rows, weight, kb, offsetB);
        }
        for (; ka <= a.to; ++ka)
            addRow (accA, rows, weight, ka, offsetA);
        for (; kb <= b.to; ++kb)
            addRow (accB, rows, weight, kb, offsetB);
        for (int i = 0; i < Split; ++i)
            storeVector (out + offsetA + i * width, accA[i]);
        for (int i = 0; i < rest; ++i)
            storeVector (out + offsetB + i * width, accB[i]);
    }

    /** out_b = sum over the rows of its group of weight_k x rows_k[block b], for every block. */
    [[gnu::always_inline]] static void weightedRows (const float (*rows)[kPaddedBands], const float* weight,
                                                     const Plan& plan, float* out) noexcept
    {
        for (int p = 0; p < blocks / pairBlocks; ++p)
        {
            const int b0 = p * pairBlocks;
            if (plan.split[p] == 3)
                pairRows<3> (rows, weight, b0, plan.first[p], plan.second[p], out);
            else if (plan.split[p] == 4)
                pairRows<4> (rows, weight, b0, plan.first[p], plan.second[p], out);
            else
                pairRows<5> (rows, weight, b0, plan.first[p], plan.second[p], out);
        }
    }

    [[gnu::always_inline]] static void run (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
    {
        // Detector m sees the centres of its row; centre j is seen by the detectors of its column.
        Plan predict, correct;
        makePlan (L.rowFirst, L.rowLast, n, predict);
        makePlan (L.columnFirst, L.columnLast, n, correct);

        alignas (32) float predicted[kPaddedBands] {};
        alignas (32) float ratio[kPaddedBands] {};
        alignas (32) float correction[kPaddedBands] {};
        for (int iteration = 0; iteration < 8; ++iteration)
        {
            // Prediction: each band's estimate spread over the detectors it reaches.
            weightedRows (L.leakByColumn, x, predict, predicted);
            for (int m = 0; m < n; ++m)
                ratio[m] = y[m] / std::max (predicted[m], eps);

            // Back-projection of the ratios through each detector's row, then the update.
            weightedRows (L.leak, ratio, correct, correction);
            for (int j = 0; j < n; ++j)
                x[j] = x[j] * correction[j] * L.inverseColumnSum[j];
        }
    }
};

void unmixNarrow (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
{
    UnmixKernel<FloatV4>::run (L, n, y, x, eps);
}

VELMOR_WIDE_KERNEL void unmixWide (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
{
    UnmixKernel<FloatV8>::run (L, n, y, x, eps);
}
} // namespace

void unmixBandPowers (const BandLeakage& leakage, const float measured[kPaddedBands],
                      float unmixed[kPaddedBands]) noexcept
{
    const BandLeakage& L = leakage;
    const int n = std::clamp (L.bandCount, 0, kBandCount);

    // The measurement, clipped at 0; NaN and infinity count as 0.
    float y[kPaddedBands] {};
    for (int i = 0; i < n; ++i)
    {
        const float v = measured[i];
        y[i] = (v > 0.0f) & (v <= std::numeric_limits<float>::max()) ? v : 0.0f;
    }
    float x[kPaddedBands]; // the estimate
    std::copy (std::begin (y), std::end (y), std::begin (x));

    const float largest = bandMax (y, n, 0.0f);
    if (largest > 1e-18f)
    {
        const float eps = largest * 1e-9f + 1e-20f;
        chooseKernel (unmixNarrow, unmixWide) (L, n, y, x, eps);
    }

    std::copy (std::begin (x), std::end (x), unmixed);
}
} // namespace velmor::dsp
