// Tests of the masking spread between bands and of the band importance weights.
#include "engine/MaskingSpread.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;

struct Spread
{
    explicit Spread (double sampleRate) : layout (velmor::testing::layoutAt (sampleRate))
    {
        buildMaskingSpread (masking, layout);
    }

    [[nodiscard]] float at (int masker, int band) const
    {
        return masking.spread[static_cast<size_t> (masker * kStride + band)];
    }

    BandLayout layout;
    MaskingSpread masking;
};
} // namespace

TEST (MaskingSpread, aBandMasksItselfAtAlmostFullPower)
{
    const Spread s (48000.0);
    ASSERT_EQ (s.masking.bandCount, 60);
    for (int m = 0; m < s.masking.bandCount; ++m)
        EXPECT_NEAR (s.at (m, m), 0.9997f, 1e-4f) << m;
}

TEST (MaskingSpread, maskingReachesFurtherUpwardThanDownward)
{
    // On the Bark scale the spread falls by about 10 dB per Bark upward and 25 dB downward,
    // so wherever the grid does not cut a row short, it reaches about twice as far up.
    const Spread s (48000.0);
    const int n = s.masking.bandCount;
    int rowsChecked = 0;
    for (int m = 0; m < n; ++m)
    {
        const int first = s.masking.firstBand[m];
        const int last = s.masking.lastBand[m];
        if (first == 0 || last == n - 1)
            continue;
        SCOPED_TRACE (m);
        ++rowsChecked;
        const float up = s.layout.bark[last] - s.layout.bark[m];
        const float down = s.layout.bark[m] - s.layout.bark[first];
        EXPECT_GT (up, 1.7f * down);
        if (s.layout.centreHz[m] >= 1000.0f) // above 1 kHz, where bands are about evenly spaced in Bark
        {
            EXPECT_GT (last - m, m - first);
        }
    }
    EXPECT_GT (rowsChecked, 20);

    // It falls away from the masker on both sides.
    for (int m : { 15, 30, 45 })
    {
        EXPECT_LT (s.at (m, m + 1), s.at (m, m));
        EXPECT_LT (s.at (m, m + 2), s.at (m, m + 1));
        EXPECT_LT (s.at (m, m - 1), s.at (m, m));
        EXPECT_LT (s.at (m, m - 2), s.at (m, m - 1));
    }
}

TEST (MaskingSpread, firstAndLastBandBoundTheStoredEntries)
{
    for (double sampleRate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const Spread s (sampleRate);
        const int n = s.masking.bandCount;
        for (int m = 0; m < n; ++m)
        {
            SCOPED_TRACE (m);
            const int first = s.masking.firstBand[m];
            const int last = s.masking.lastBand[m];
            ASSERT_LE (first, m);
            ASSERT_GE (last, m);
            for (int k = 0; k < kStride; ++k)
            {
                const float v = s.at (m, k);
                if (k < first || k > last)
                    EXPECT_EQ (v, 0.0f) << k;
                else
                    EXPECT_GT (v, 1e-5f) << k; // stored entries are above -50 dB
            }
        }
        EXPECT_EQ (s.masking.firstBand[0], 0);
        EXPECT_EQ (s.masking.lastBand[n - 1], n - 1);
    }
}

TEST (MaskingSpread, bandsBeyondTheActiveOnesMaskNothing)
{
    // Built at 96 kHz first, so the rebuild must clear band 60 rather than keep its row.
    BandLayout layout;
    MaskingSpread masking;
    designBandLayout (layout, 96000.0);
    buildMaskingSpread (masking, layout);
    designBandLayout (layout, 48000.0);
    buildMaskingSpread (masking, layout);

    ASSERT_EQ (masking.bandCount, 60);
    EXPECT_EQ (masking.firstBand[60], 60);
    EXPECT_EQ (masking.lastBand[60], -1);
    for (int k = 0; k < kStride; ++k)
    {
        EXPECT_EQ (masking.spread[static_cast<size_t> (60 * kStride + k)], 0.0f);
        EXPECT_EQ (masking.spread[static_cast<size_t> (k * kStride + 60)], 0.0f);
    }
    for (int m = 0; m < 60; ++m)
        EXPECT_LE (masking.lastBand[m], 59);
}

TEST (MaskingSpread, importancePeaksAt2kHzAndFallsTo035FarFromIt)
{
    const Spread s (48000.0);
    const auto& w = s.masking.bandImportance;
    EXPECT_NEAR (w[40], 1.0f, 1e-3f);  // 2032 Hz
    EXPECT_NEAR (w[34], 0.88f, 0.01f); // 1016 Hz
    EXPECT_NEAR (w[46], 0.88f, 0.01f); // 4064 Hz
    EXPECT_NEAR (w[0], 0.35f, 1e-3f);
    for (int i = 1; i <= 40; ++i)
        EXPECT_GT (w[i], w[i - 1]);
    for (int i = 60; i < kStride; ++i)
        EXPECT_EQ (w[i], 0.0f);
    EXPECT_GT (Spread (96000.0).masking.bandImportance[60], 0.35f);
}
} // namespace velmor::dsp
