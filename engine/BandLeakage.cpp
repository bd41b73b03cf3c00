// Band leakage of the analysis detectors and its Richardson-Lucy unmixing.
#include "engine/BandLeakage.h"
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
// the stored ranges. A block of bands runs over the union of its members' ranges; the
// entries outside a member's own range are zero and add exactly nothing, so the result is
// bit for bit that of the scalar form at either vector width.
template <typename V>
struct UnmixKernel
{
    static constexpr int width = int (sizeof (V) / sizeof (float));
    static constexpr int blocks = kPaddedBands / width;

    /** Union of the stored ranges [first, last] of the members of each block, within n. */
    static void blockRanges (const int* first, const int* last, int n, int* lo, int* hi) noexcept
    {
        for (int b = 0; b < blocks; ++b)
        {
            lo[b] = n;
            hi[b] = -1;
            for (int m = b * width; m < std::min (n, (b + 1) * width); ++m)
            {
                if (last[m] < first[m])
                    continue;
                lo[b] = std::min (lo[b], first[m]);
                hi[b] = std::max (hi[b], std::min (last[m], n - 1));
            }
        }
    }

    /** out_b = sum over k in lo_b..hi_b of weight_k x rows_k[block b], for the blocks below
        used. Four blocks run together over the union of their ranges, so four independent
        sums hide the latency of the additions. */
    [[gnu::always_inline]] static void weightedRows (const float (*rows)[kPaddedBands], const float* weight,
                                                     const int* lo, const int* hi, int used, float* out) noexcept
    {
        constexpr int together = 4;
        for (int b0 = 0; b0 < used; b0 += together)
        {
            int first = kPaddedBands;
            int last = -1;
            for (int b = b0; b < std::min (used, b0 + together); ++b)
            {
                first = std::min (first, lo[b]);
                last = std::max (last, hi[b]);
            }
            V acc[together] {};
            for (int k = first; k <= last; ++k)
            {
                const float w = weight[k];
                for (int g = 0; g < together; ++g)
                {
                    V row;
                    loadVector (row, rows[k] + (b0 + g) * width);
                    acc[g] += w * row;
                }
            }
            for (int g = 0; g < together; ++g)
                storeVector (out + (b0 + g) * width, acc[g]);
        }
    }

    [[gnu::always_inline]] static void run (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
    {
        // Detector m sees the centres of its row; centre j is seen by the detectors of its column.
        int predictLo[blocks], predictHi[blocks], correctLo[blocks], correctHi[blocks];
        blockRanges (L.rowFirst, L.rowLast, n, predictLo, predictHi);
        blockRanges (L.columnFirst, L.columnLast, n, correctLo, correctHi);
        const int used = (n + width - 1) / width;

        alignas (32) float predicted[kPaddedBands] {};
        alignas (32) float ratio[kPaddedBands] {};
        alignas (32) float correction[kPaddedBands] {};
        for (int iteration = 0; iteration < 8; ++iteration)
        {
            // Prediction: each band's estimate spread over the detectors it reaches.
            weightedRows (L.leakByColumn, x, predictLo, predictHi, used, predicted);
            for (int m = 0; m < n; ++m)
                ratio[m] = y[m] / std::max (predicted[m], eps);

            // Back-projection of the ratios through each detector's row, then the update.
            weightedRows (L.leak, ratio, correctLo, correctHi, used, correction);
            for (int j = 0; j < n; ++j)
                x[j] = x[j] * correction[j] * L.inverseColumnSum[j];
        }
    }
};

using UnmixFunction = void (*) (const BandLeakage&, int, const float*, float*, float) noexcept;

void unmixNarrow (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
{
    UnmixKernel<FloatV4>::run (L, n, y, x, eps);
}

VELMOR_WIDE_KERNEL void unmixWide (const BandLeakage& L, int n, const float* y, float* x, float eps) noexcept
{
    UnmixKernel<FloatV8>::run (L, n, y, x, eps);
}

// Chosen when the library loads, so the audio thread never runs a guarded initialisation.
const UnmixFunction unmix = chooseKernel<UnmixFunction> (unmixNarrow, unmixWide);
} // namespace

void unmixBandPowers (const BandLeakage& leakage, const float measured[kPaddedBands],
                      float unmixed[kPaddedBands]) noexcept
{
    const BandLeakage& L = leakage;
    const int n = std::clamp (L.bandCount, 0, kBandCount);

    // The measurement, clipped at 0; NaN and infinity count as 0.
    float y[kPaddedBands];
    float x[kPaddedBands]; // the estimate
    float largest = 0.0f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float v = measured[i];
        y[i] = i < n && v > 0.0f && v <= std::numeric_limits<float>::max() ? v : 0.0f;
        x[i] = y[i];
        largest = std::max (largest, y[i]);
    }

    if (largest > 1e-18f)
    {
        const float eps = largest * 1e-9f + 1e-20f;
        (unmix != nullptr ? unmix : unmixNarrow) (L, n, y, x, eps); // null only before the library's initialisation
    }

    std::copy (std::begin (x), std::end (x), unmixed);
}
} // namespace velmor::dsp
