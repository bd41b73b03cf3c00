// Masking between bands for the clarity metric: the Schroeder spreading function on the Bark
// scale (weaker than -50 dB counts as none) and a bell-shaped importance weight over log
// frequency that peaks at 2 kHz.
#include "engine/MaskingSpread.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;
constexpr float kSpreadFloorDb = -50.0f;

/** Schroeder spreading in dB at a Bark distance from masker to band, offset so the
    masker's own band sits at about 0 dB. */
float spreadingDb (float barkDistance) noexcept
{
    const float x = barkDistance + 0.474f;
    return 15.81f + 7.5f * x - 17.5f * std::sqrt (1.0f + x * x);
}
} // namespace

void buildMaskingSpread (MaskingSpread& spread, const BandLayout& layout)
{
    const int n = std::clamp (layout.activeCount, 0, kBandCount);
    spread.bandCount = n;
    // Zeroed on every build: entries that are not written mean "no masking".
    spread.spread.assign (static_cast<size_t> (kStride * kStride), 0.0f);

    for (int m = 0; m < kBandCount; ++m)
    {
        spread.firstBand[m] = n;
        spread.lastBand[m] = -1;
        if (m >= n)
            continue;

        float* row = spread.spread.data() + m * kStride;
        for (int k = 0; k < n; ++k)
        {
            const float s = spreadingDb (layout.bark[k] - layout.bark[m]);
            if (s > kSpreadFloorDb)
            {
                row[k] = std::pow (10.0f, s / 10.0f);
                spread.firstBand[m] = std::min (spread.firstBand[m], k);
                spread.lastBand[m] = std::max (spread.lastBand[m], k);
            }
        }
    }

    for (int i = 0; i < kPaddedBands; ++i)
    {
        if (i < n)
        {
            const float octaves = std::log2 (layout.centreHz[i] / 2000.0f) / 1.6f;
            spread.bandImportance[i] = 0.35f + 0.65f * std::exp (-0.5f * octaves * octaves);
        }
        else
        {
            spread.bandImportance[i] = 0.0f;
        }
    }
}
} // namespace velmor::dsp
