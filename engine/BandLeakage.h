#pragma once
// How much a pure tone at each band centre leaks into the neighbouring analysis bands, and
// the unmixing that undoes it: a few Richardson-Lucy iterations that put each tone's power
// back into the band it belongs to. Built once per sample rate; the unmixing runs once per
// control hop on the key's band powers.
#include "engine/BandLayout.h"

namespace velmor::dsp
{
struct BandLeakage
{
    int bandCount = 0; // active bands N
    /** [i][j]: mean energy per sample that detector i accumulates for a unit sine at band
        j's centre; 0 where at or below 1e-4. */
    float leak[kBandCount][kPaddedBands] {};
    /** The same values transposed: [j][i] = leak[i][j]. */
    float leakByColumn[kBandCount][kPaddedBands] {};
    int rowFirst[kBandCount] {};    // per detector i, the first and last j stored
    int rowLast[kBandCount] {};     // (0 and -1 when none)
    int columnFirst[kBandCount] {}; // per centre j, the first and last detector i stored
    int columnLast[kBandCount] {};  // (0 and -1 when none)
    /** Per centre j: 1 / (sum over i of leak[i][j]), 0 when that sum is 0. */
    float inverseColumnSum[kBandCount] {};
};

/** Fills every field from the layout's analysis band-passes. */
void designBandLeakage (BandLeakage& leakage, const BandLayout& layout) noexcept;

/** Estimates the band powers behind measured ones (64 entries; negative or non-finite
    inputs count as 0, entries at or beyond the band count are 0 in the result). The
    result is never negative. measured and unmixed may be the same array. */
void unmixBandPowers (const BandLeakage& leakage, const float measured[kPaddedBands],
                      float unmixed[kPaddedBands]) noexcept;
} // namespace velmor::dsp
