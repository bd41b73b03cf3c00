// The clarity metric: how much of the key, weighted per band, stands out of the music's
// spread masking. A band counts fully when the spread key lies 9 dB or more above the spread
// music, not at all 6 dB or more below it, and along a smoothstep in between. Also the
// masking spread itself and the per-band weights the metric uses.
//
// The cut search evaluates many cuts against one key, so the key's side of the metric (its
// level per weighted band and the weight total) is computed once by clarityKeyLevels and
// reused by evaluateCutAtKeyLevels; evaluateCut is the two in one.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;
constexpr float kDbPerOctave = 3.0103f;          // power dB = 3.0103 x log2 (power)
constexpr float kCutToPowerExponent = -0.230258509f; // 10^(-0.1 c) = e^(c x -0.1 ln 10)
constexpr float kPowerFloor = 1e-15f;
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

float metricLevelDb (float power) noexcept
{
    return kDbPerOctave * std::log2 (safeMax (power + kSpreadOffset, kPowerFloor));
}
} // namespace

void applyMaskingSpread (const MaskingSpread& spread, const float powers[kPaddedBands],
                         float out[kPaddedBands]) noexcept
{
    // Summed in a local array, which the compiler knows the matrix rows cannot overlap.
    alignas (16) float sum[kPaddedBands] {};
    const int n = spreadBands (spread);
    const float* matrix = spread.spread.data();
    for (int m = 0; m < n; ++m)
    {
        const float p = powers[m];
        if (! (p > 0.0f))
            continue;
        // Only the row's stored span is non-zero. For a finite power it is widened to whole
        // groups of four (the entries added are zeros of the same row), so that every row
        // reads and writes the sum in the same aligned groups.
        const float* row = matrix + m * kStride;
        const int first = std::max (spread.firstBand[m], 0);
        const int end = std::min (spread.lastBand[m], kPaddedBands - 1) + 1;
        const bool finite = p < std::numeric_limits<float>::infinity();
        const int from = finite ? first & ~3 : first;
        const int to = finite ? (end + 3) & ~3 : end;
        for (int k = from; k < to; ++k)
            sum[k] += p * row[k];
    }
    std::copy (sum, sum + kPaddedBands, out);
}

float clarityKeyLevels (const MaskingSpread& spread, const float spreadKey[kPaddedBands],
                        const float weights[kPaddedBands], float keyLevelDb[kPaddedBands]) noexcept
{
    const int n = spreadBands (spread);
    float total = 0.0f;
    for (int j = 0; j < kPaddedBands; ++j)
    {
        keyLevelDb[j] = 0.0f;
        if (j < n && weights[j] > 0.0f)
        {
            keyLevelDb[j] = metricLevelDb (spreadKey[j]);
            total += weights[j];
        }
    }
    return total;
}

float evaluateCutAtKeyLevels (const MaskingSpread& spread, const float keyLevelDb[kPaddedBands],
                              const float weights[kPaddedBands], float totalWeight,
                              const float music[kPaddedBands], const float* cutDb) noexcept
{
    if (! (totalWeight > 0.0f))
        return -1.0f;
    const int n = spreadBands (spread);

    // The music after the cut, spread into its masking pattern.
    float cutMusic[kPaddedBands] {};
    for (int i = 0; i < n; ++i)
    {
        float m = music[i];
        if (cutDb != nullptr && cutDb[i] > 0.0f)
            m *= std::exp (kCutToPowerExponent * cutDb[i]);
        cutMusic[i] = m;
    }
    float masker[kPaddedBands];
    applyMaskingSpread (spread, cutMusic, masker);

    // The masker's levels first, then the bands' shares: two short loops keep the logarithms
    // independent of each other and of the sum.
    float maskerDb[kPaddedBands];
    for (int j = 0; j < n; ++j)
        maskerDb[j] = weights[j] > 0.0f ? metricLevelDb (masker[j]) : 0.0f;
    float sum = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        if (weights[j] > 0.0f)
        {
            // Full from 9 dB above the masker, none from 6 dB below (smoothstep clamps to 0..1).
            sum += smoothstep ((keyLevelDb[j] - maskerDb[j] + 6.0f) / 15.0f) * weights[j];
        }
    }
    return sum / totalWeight;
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
    float kMax = 0.0f;
    for (int i = 0; i < n; ++i)
        if (strength[i] > 0.0f)
            kMax = safeMax (keyProfile[i], kMax);

    bool any = false;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        out[i] = 0.0f;
        if (i >= n || ! (strength[i] > 0.0f) || ! (kMax > 1e-13f))
            continue;
        const float r = keyProfile[i] / kMax;
        if (r >= kWeightFloorRatio)
        {
            // r^0.3 through exp2: the same value to float precision, cheaper than powf.
            out[i] = std::exp2 (kLoudnessExponent * std::log2 (r)) * strength[i] * spread.bandImportance[i];
            any = true;
        }
    }
    return any;
}
} // namespace velmor::dsp
