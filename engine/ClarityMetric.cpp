// The clarity metric, the masking spread and the metric's weights (ClarityMetric.h).
//
// The cut search evaluates many cuts against one key, so the key's side of the metric (its
// level per weighted band and the weight total) is computed once by clarityKeyLevels and
// reused by evaluateCutAtKeyLevels; evaluateCut is the two in one.
#include "engine/ClarityMetric.h"

#include "engine/BandMath.h"
#include "engine/Curves.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;
constexpr float kCutToPowerExponent = -0.230258509f; // 10^(-0.1 c) = e^(c x -0.1 ln 10)
constexpr double kLog2OfE = 1.4426950408889634;      // e^x = 2^(x log2 (e))
constexpr float kSpreadOffset = 1e-14f; // keeps silent bands of the metric at a finite level
constexpr float kLoudnessExponent = 0.3f;
constexpr float kWeightFloorRatio = 1e-5f; // 50 dB below the loudest weighted band

/** Bands of the spread that carry meaning; 0 when its matrix was never built. */
int spreadBands (const MaskingSpread& spread) noexcept
{
    if (spread.spread.size() < static_cast<size_t> (kStride * kStride))
        return 0;
    return std::clamp (spread.bandCount, 0, kBandCount);
}

/** The metric's levels of n spread powers: dB of each power plus the offset, floored. */
void metricLevelsDb (const float power[kPaddedBands], float levelDb[kPaddedBands], int n) noexcept
{
    for (int i = 0; i < n; ++i)
        levelDb[i] = power[i] + kSpreadOffset;
    bandLevelsDb (levelDb, levelDb, n);
}
} // namespace

namespace
{
/** The spread of a power spectrum, W floats at a time: each masker row is added over its
    stored span, widened for a finite power to whole aligned vectors (the entries added are
    zeros of the same row, which add exactly nothing), in ascending masker order, so the
    result is the same at either vector width. Summed in a local array, which the compiler
    knows the matrix rows cannot overlap. */
template <typename V>
[[gnu::always_inline]] inline void spreadRows (const MaskingSpread& spread, int n, const float* powers,
                                                float* out) noexcept
{
    constexpr int width = int (sizeof (V) / sizeof (float));
    alignas (32) float sum[kPaddedBands] {};
    const float* matrix = spread.spread.data();
    for (int m = 0; m < n; ++m)
    {
        const float p = powers[m];
        if (! (p > 0.0f))
            continue;
        const float* row = matrix + m * kStride;
        const int first = std::max (spread.firstBand[m], 0);
        const int end = std::min (spread.lastBand[m], kPaddedBands - 1) + 1;
        if (! (p < std::numeric_limits<float>::infinity()))
        {
            // Infinity times the zeros beside the span would be NaN: the span alone.
            for (int k = first; k < end; ++k)
                sum[k] += p * row[k];
            continue;
        }
        const V weight = V {} + p;
        for (int k = first & -width; k < end; k += width)
        {
            V total, entries;
            loadVector (total, sum + k);
            loadVector (entries, row + k);
            total += weight * entries;
            storeVector (sum + k, total);
        }
    }
    std::copy (sum, sum + kPaddedBands, out);
}

void spreadNarrow (const MaskingSpread& spread, int n, const float* powers, float* out) noexcept
{
    spreadRows<FloatV4> (spread, n, powers, out);
}

VELMOR_WIDE_KERNEL void spreadWide (const MaskingSpread& spread, int n, const float* powers, float* out) noexcept
{
    spreadRows<FloatV8> (spread, n, powers, out);
}
} // namespace

void applyMaskingSpread (const MaskingSpread& spread, const float powers[kPaddedBands],
                         float out[kPaddedBands]) noexcept
{
    chooseKernel (spreadNarrow, spreadWide) (spread, spreadBands (spread), powers, out);
}

float clarityKeyLevels (const MaskingSpread& spread, const float spreadKey[kPaddedBands],
                        const float weights[kPaddedBands], float keyLevelDb[kPaddedBands]) noexcept
{
    const int n = spreadBands (spread);
    metricLevelsDb (spreadKey, keyLevelDb, n);
    float counted[kPaddedBands] {}; // the weights of the bands that count
    for (int j = 0; j < n; ++j)
    {
        const bool weighted = weights[j] > 0.0f;
        keyLevelDb[j] = weighted ? keyLevelDb[j] : 0.0f;
        counted[j] = weighted ? weights[j] : 0.0f;
    }
    std::fill (keyLevelDb + n, keyLevelDb + kPaddedBands, 0.0f);
    return bandSum (counted, n);
}

float evaluateCutAtKeyLevels (const MaskingSpread& spread, const float keyLevelDb[kPaddedBands],
                              const float weights[kPaddedBands], float totalWeight,
                              const float music[kPaddedBands], const float* cutDb) noexcept
{
    if (! (totalWeight > 0.0f))
        return -1.0f;
    const int n = spreadBands (spread);

    // The music after the cut (the power factor of every cut band at once), spread into its
    // masking pattern.
    float cutMusic[kPaddedBands] {};
    if (cutDb != nullptr)
    {
        for (int i = 0; i < n; ++i)
            cutMusic[i] = cutDb[i] > 0.0f ? kCutToPowerExponent * cutDb[i] : 0.0f;
        exp2Bands (cutMusic, cutMusic, n, kLog2OfE);
        for (int i = 0; i < n; ++i)
            cutMusic[i] = cutDb[i] > 0.0f ? music[i] * cutMusic[i] : music[i];
    }
    else
    {
        std::copy (music, music + n, cutMusic);
    }
    float masker[kPaddedBands];
    applyMaskingSpread (spread, cutMusic, masker);

    // The masker's levels, then each band's share: full from 9 dB above the masker, none from
    // 6 dB below (smoothstep clamps to 0..1), times its weight.
    float share[kPaddedBands];
    metricLevelsDb (masker, share, n);
    for (int j = 0; j < n; ++j)
    {
        const float counted = smoothstep ((keyLevelDb[j] - share[j] + 6.0f) / 15.0f) * weights[j];
        share[j] = weights[j] > 0.0f ? counted : 0.0f;
    }
    return bandSum (share, n) / totalWeight;
}

float evaluateCut (const MaskingSpread& spread, const float spreadKey[kPaddedBands],
                   const float music[kPaddedBands], const float* cutDb,
                   const float weights[kPaddedBands]) noexcept
{
    float keyLevelDb[kPaddedBands];
    const float total = clarityKeyLevels (spread, spreadKey, weights, keyLevelDb);
    return evaluateCutAtKeyLevels (spread, keyLevelDb, weights, total, music, cutDb);
}

bool bandLoudnessWeights (const MaskingSpread& spread, const float keyProfile[kPaddedBands],
                          const float strength[kPaddedBands], float out[kPaddedBands]) noexcept
{
    const int n = spreadBands (spread);
    float ratio[kPaddedBands] {};
    for (int i = 0; i < n; ++i)
        ratio[i] = strength[i] > 0.0f ? keyProfile[i] : 0.0f;
    const float kMax = bandMax (ratio, n, 0.0f); // over the bands with strength

    // The loudness ratios of the bands that may carry weight, then all their powers at once.
    int counts[kPaddedBands] {};
    int any = 0;
    for (int i = 0; i < n; ++i)
    {
        ratio[i] = keyProfile[i] / kMax;
        counts[i] = (strength[i] > 0.0f) & (kMax > 1e-13f) & (ratio[i] >= kWeightFloorRatio);
        any |= counts[i];
    }
    powBands (ratio, kLoudnessExponent, ratio, n);
    for (int i = 0; i < n; ++i)
    {
        const float weight = ratio[i] * strength[i] * spread.bandImportance[i];
        out[i] = counts[i] != 0 ? weight : 0.0f;
    }
    std::fill (out + n, out + kPaddedBands, 0.0f);
    return any != 0;
}
} // namespace velmor::dsp
