#pragma once
// How strongly sound in one band masks every other band (Schroeder spreading on the Bark
// scale), and the fixed importance of each band for the clarity metric.
#include "engine/BandLayout.h"

#include <vector>

namespace velmor::dsp
{
struct MaskingSpread
{
    int bandCount = kBandCount;
    /** 64 x 64 floats: spread[m * 64 + k] = share of masker band m's power that masks band k. */
    std::vector<float> spread;
    int firstBand[kBandCount] {}; // per masker: lowest k with a stored entry (N when empty)
    int lastBand[kBandCount] {};  // per masker: highest k with a stored entry (-1 when empty)
    float bandImportance[kPaddedBands] {};
};

/** Fills every field from a layout (allocates on first use). */
void buildMaskingSpread (MaskingSpread& spread, const BandLayout& layout);
} // namespace velmor::dsp
