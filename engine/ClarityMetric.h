#pragma once
// The clarity metric: how much of the key, weighted per band, stands out of the music's spread
// masking (a band counts fully when the spread key lies 9 dB or more above the spread music,
// not at all 6 dB or more below it, along a smoothstep in between), with the masking spread it
// rests on and the per-band weights it uses. Free functions over the masking spread, so that
// the cut search, the channel cut, the frame stage and the tests use one definition.
#include "engine/BandLayout.h"
#include "engine/MaskingSpread.h"

namespace velmor::dsp
{
/** Spread masking pattern of a power spectrum (64 entries each). */
void applyMaskingSpread (const MaskingSpread& spread, const float powers[kPaddedBands],
                         float out[kPaddedBands]) noexcept;

/** Clarity (0..1) of the key against the music after a cut (dB per band, or null for none);
    -1 when no band carries weight. */
[[nodiscard]] float evaluateCut (const MaskingSpread& spread, const float spreadKey[kPaddedBands],
                                 const float music[kPaddedBands], const float* cutDb,
                                 const float weights[kPaddedBands]) noexcept;

/** Per-band clarity weights; true when at least one band carries weight. */
bool bandLoudnessWeights (const MaskingSpread& spread, const float keyProfile[kPaddedBands],
                          const float strength[kPaddedBands], float out[kPaddedBands]) noexcept;

/** The key's side of evaluateCut, for many cuts against one key: the spread key's level in
    dB in every band that carries weight (0 elsewhere); returns the weight total. */
float clarityKeyLevels (const MaskingSpread& spread, const float spreadKey[kPaddedBands],
                        const float weights[kPaddedBands], float keyLevelDb[kPaddedBands]) noexcept;

/** evaluateCut given the key levels and weight total from clarityKeyLevels. */
[[nodiscard]] float evaluateCutAtKeyLevels (const MaskingSpread& spread, const float keyLevelDb[kPaddedBands],
                                            const float weights[kPaddedBands], float totalWeight,
                                            const float music[kPaddedBands], const float* cutDb) noexcept;
} // namespace velmor::dsp
