// The spectrum picture's cached layers: band colours in gamut, fade weights and row profiles,
// glow kernels, the noise dither, image sizes and the column-wise update on a fade change.
#include "tests/ui/views/SpectrumTestSupport.h"
#include "ui/Backdrop.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor
{
namespace
{
using testing::SpectrumFixture;
using namespace velmor::ui;

// The colour functions here take hue as an angle in radians, while the tables below list it in
// degrees, so each hue is multiplied by this first.
constexpr float degrees = 3.14159265f / 180.0f;

// Tests linear light, not encoded sRGB. The limits 0 and 1 are the same in both, so the gamma
// curve need not be applied. Both ends count as inside.
bool inGamut (float l, float c, float h)
{
    const auto rgb = oklchToLinearRgb (l, c, h);
    return rgb.r >= 0.0f && rgb.r <= 1.0f && rgb.g >= 0.0f && rgb.g <= 1.0f && rgb.b >= 0.0f && rgb.b <= 1.0f;
}

TEST (SpectrumLayersColours, chromaIsBisectedToTheEdgeOfTheGamut)
{
    // The first four pairs are band colours at the ends of the range: base at 20 Hz, base at 20480
    // Hz, pale at 20 Hz and darker at 20 Hz. The last two add a dark colour and one close to
    // white, where little chroma fits.
    const std::pair<float, float> cases[] { { 0.64f, 262.0f }, { 0.72f, 332.0f }, { 0.88f, 240.0f },
                                            { 0.52f, 259.0f }, { 0.31f, 290.0f }, { 0.99f, 10.0f } };
    for (const auto& [l, h] : cases)
    {
        const float c = maxInGamutChroma (l, h * degrees);
        EXPECT_TRUE (inGamut (l, c, h * degrees)) << l << " " << h;
        // Pins the result from above: one step of 1e-5 further must leave the gamut. Without this,
        // a function that returned 0 would pass the check before it.
        EXPECT_FALSE (inGamut (l, c + 1e-5f, h * degrees)) << l << " " << h;
    }
}

TEST (SpectrumLayersColours, bandColoursFollowTheirLightnessHueAndChromaRules)
{
    // 20480 Hz is ten octaves above 20 Hz, the end of the colour range. 40000 Hz lies beyond it
    // and must give the same colours, because b is clamped.
    for (float f : { 20.0f, 80.0f, 640.0f, 5000.0f, 20480.0f, 40000.0f })
    {
        // Position in the range, counted in octaves: 80 Hz gives 2 / 10 = 0.2 and 640 Hz gives 5 /
        // 10 = 0.5. At 640 Hz the base then has lightness 0.68 and hue 297 degrees.
        const float b = std::clamp (std::log2 (f / 20.0f) / 10.0f, 0.0f, 1.0f);
        const float l = 0.64f + 0.08f * b, h = (262.0f + 70.0f * b) * degrees;
        const auto c = bandColours (f);
        EXPECT_NEAR (c.base.lightness, l, 1e-6f);
        EXPECT_NEAR (c.base.hue, h, 1e-5f);
        // Chroma gets only an upper bound, since the edge of the gamut may force it lower.
        // Lightness and hue have to match exactly, within float error.
        EXPECT_LE (c.base.chroma, 0.21f + 1e-6f);
        EXPECT_NEAR (c.lighter.lightness, l + 0.07f, 1e-6f);
        EXPECT_LE (c.lighter.chroma, 0.9f * c.base.chroma + 1e-6f);
        EXPECT_NEAR (c.darker.lightness, l - 0.12f, 1e-6f);
        EXPECT_NEAR (c.darker.hue, h - 3.0f * degrees, 1e-5f);
        EXPECT_NEAR (c.pale.lightness, 0.88f, 1e-6f);
        // The pale colour is turned back by 22 degrees at 20 Hz, to 240, and by nothing at the top
        // of the range.
        EXPECT_NEAR (c.pale.hue, h - 22.0f * (1.0f - b) * degrees, 1e-5f);
        for (const auto& colour : { c.base, c.lighter, c.darker, c.pale })
            EXPECT_TRUE (inGamut (colour.lightness, colour.chroma, colour.hue)) << f;
    }
}

TEST (SpectrumLayersColours, linearRgbMatchesTheKitsConversion)
{
    const Oklch colour { 0.31f, 0.105f, 290.0f * degrees };
    float rgb[3];
    oklchToSrgb255 (colour, rgb);
    const auto kit = fromOklch (colour);
    // The float result is not rounded while the kit's channels are whole numbers. Rounding moves a
    // value by up to 0.5, and the last hundredth is for float error.
    EXPECT_NEAR (rgb[0], kit.getRed(), 0.51f);
    EXPECT_NEAR (rgb[1], kit.getGreen(), 0.51f);
    EXPECT_NEAR (rgb[2], kit.getBlue(), 0.51f);
}

TEST (SpectrumLayersColours, keyHueRunsFrom296To314Degrees)
{
    // The hue is flat from 20 to 80 Hz and ends at 314 at 20480 Hz. Here it goes to oklch in
    // degrees, unlike the radians in the Oklch struct above.
    const std::pair<float, float> cases[] { { 20.0f, 296.0f }, { 80.0f, 296.0f }, { 20480.0f, 314.0f } };
    for (const auto& [f, hue] : cases)
        EXPECT_EQ (frequencyColour (f, 0.7f, 0.1f, 1.0f), oklch (0.7f, 0.1f, hue, 1.0f)) << f;
}

TEST (SpectrumLayersProfiles, fadeWeightsAreZeroInsideTheRangeAndAtMostSixtyTwoHundredths)
{
    SpectrumFixture fx;
    fx.tree.set ("edgelo", 0.5f);
    fx.tree.set ("edgehi", 0.5f);
    fx.view->computeFadeWeights (1.0f);
    const auto& w = ui::SpectrumProbe::fadeWeights (*fx.view);
    // One weight for each pixel column: 1120 points wide at scale 1. Asserted, as the reads below
    // index into the table.
    ASSERT_EQ (w.size(), 1120u);
    EXPECT_NEAR (w.front(), 0.62f, 1e-4f); // 20 Hz: far below the low fade
    EXPECT_NEAR (w.back(), 0.62f, 1e-4f);  // 20 kHz: far above the high fade
    const int inside = (int) fx.view->frequencyToX (1000.0f);
    // Compared exactly: the smoothing at the two limits must leave no remainder in the middle of
    // the range.
    EXPECT_EQ (w[(size_t) inside], 0.0f);
    for (float v : w)
        EXPECT_LE (v, 0.62f + 1e-6f);
}

TEST (SpectrumLayersProfiles, aHardEdgeIsSmoothedSymmetricallyAroundTheLimit)
{
    for (float scale : { 1.0f, 2.0f })
    {
        SpectrumFixture fx;
        fx.tree.set ("edgelo", 0.0f);
        fx.tree.set ("focuslo", 400.0f);
        fx.view->computeFadeWeights (scale);
        const auto& w = ui::SpectrumProbe::fadeWeights (*fx.view);
        const int limit = (int) std::lround (fx.view->frequencyToX (400.0f) * scale);
        // A step from 0.62 to 0 that is smoothed equally to both sides passes through half its
        // height, 0.31, at the limit itself. Smoothing in one direction only would shift that
        // point.
        EXPECT_NEAR (w[(size_t) limit], 0.31f, 0.03f) << scale;
        // The 1120 points span ten octaves, so an octave is 112 points, or 224 columns at scale 2.
        // The checks below look half an octave to each side of the limit.
        const int octave = (int) (112.0f * scale);
        EXPECT_GT (w[(size_t) (limit - octave / 2)], 0.5f) << scale;
        EXPECT_LT (w[(size_t) (limit + octave / 2)], 0.1f) << scale;
    }
}

TEST (SpectrumLayersProfiles, rowProfilesFollowTheirSmoothSteps)
{
    SpectrumFixture fx;
    fx.view->computeFadeWeights (2.0f);
    fx.view->computeLayerColours (2.0f);
    const auto ss = [] (float x) { x = std::clamp (x, 0.0f, 1.0f); return x * x * (3.0f - 2.0f * x); };
    // At scale 2 the centre of row 703 is at y = 351.75 and that of row 704 at 352.25, so the pair
    // straddles the plot's bottom at 352. Row 751 is the last of the picture.
    for (int j : { 0, 40, 300, 703, 704, 751 })
    {
        const float y = ((float) j + 0.5f) / 2.0f;
        // Height above the plot's bottom as a share of its 338 points: 0 at y = 352, 1 at y = 14,
        // and slightly negative in the rows below the plot. Row 300 gives (352 - 150.25) / 338 =
        // 0.597.
        const float u = (352.0f - y) / 338.0f;
        EXPECT_NEAR (ui::SpectrumProbe::rowFade (*fx.view)[(size_t) j], y > 352.0f ? 0.0f : ss ((y + 6.0f) / 130.0f), 1e-6f) << j;
        EXPECT_NEAR (ui::SpectrumProbe::rowWeight (*fx.view)[(size_t) j], y >= 352.0f ? 0.0f : 0.5f * ss ((u + 0.03f) / 0.75f) + 0.09f, 1e-6f) << j;
        // Unlike the two profiles before it, the blend has no cut at the plot's bottom. The clamp
        // in ss holds it at 0.12 there, and it levels off at 0.96 from u = 0.69 upward.
        EXPECT_NEAR (ui::SpectrumProbe::rowBlend (*fx.view)[(size_t) j], 0.84f * ss ((u - 0.03f) / 0.66f) + 0.12f, 1e-6f) << j;
    }
}

TEST (SpectrumLayersKernels, lengthsAndEntriesFollowReachAndScale)
{
    struct Case
    {
        float scale;
        int lengths[5];
    };
    const Case cases[] { { 1.0f, { 38, 88, 44, 12, 23 } }, { 2.0f, { 76, 176, 88, 23, 45 } },
                         { 0.5f, { 19, 44, 22, 6, 12 } }, { 0.1f, { 4, 9, 5, 2, 3 } } };
    // Reach of each kernel in view points. A table has four entries per pixel, so its length is
    // the reach times 4 times the scale, rounded up: 2.8 at scale 1 gives 11.2, hence 12.
    const float reach[5] { 9.5f, 22.0f, 11.0f, 2.8f, 5.6f };
    const auto shape = [] (int k, float d)
    {
        switch (k)
        {
            case 0: return std::exp (-d * d / 17.64f);
            case 1: return std::exp (-d * d / 121.0f);
            case 2: return std::exp (-d / 4.0f);
            case 3: return std::exp (-d * d / 1.21f);
            default: return std::exp (-d * d / 9.61f);
        }
    };
    for (const auto& c : cases)
    {
        SpectrumFixture fx;
        fx.view->buildGlowKernels (c.scale);
        for (int k = 0; k < 5; ++k)
        {
            const auto& table = ui::SpectrumProbe::glowKernels (*fx.view)[(size_t) k];
            // The extra entry is a closing zero, so a lookup at the full length still reads a
            // valid value and adds no light.
            ASSERT_EQ ((int) table.size(), c.lengths[k] + 1) << c.scale << " " << k;
            EXPECT_EQ (table.back(), 0);
            for (int i : { 0, c.lengths[k] / 2, c.lengths[k] - 1 })
            {
                // Entry i stands for the middle of its quarter pixel, converted back to view
                // points so that the glow keeps its size at each scale.
                const float d = ((float) i + 0.5f) * 0.25f / c.scale;
                // This window, squared below, brings the curve smoothly to zero at the reach.
                // Without it the exponential would end in a visible step.
                const float q = 1.0f - (d / reach[k]) * (d / reach[k]);
                const float v = std::clamp (shape (k, d) * q * q, 0.0f, 1.0f);
                // Entries are fixed point with 4096 for 1.0. For kernel 3 at scale 1 and i = 6, d
                // is 1.625, the shape 0.1128 and q squared 0.4398, so v * 4096 is 203.2 and the
                // entry must be 203.
                EXPECT_NEAR (table[(size_t) i], v * 4096.0f, 0.5f) << c.scale << " " << k << " " << i;
            }
        }
    }
}

TEST (SpectrumLayersKernels, noiseDitherQuantisesTheInterleavedGradientNoise)
{
    SpectrumFixture fx;
    fx.view->buildGlowKernels (1.0f);
    const auto frac = [] (double v) { return v - std::floor (v); };
    const std::pair<int, int> points[] { { 0, 0 }, { 5, 0 }, { 63, 63 }, { 17, 40 } };
    for (const auto& [x, y] : points)
    {
        // The reference is worked out in double and the tile is read as float, hence the tolerance
        // of 1e-4 below. At (5, 0) the inner part is 0.33555 and n comes to 0.7786.
        const double n = frac (52.982918 * frac (0.06711056 * x + 0.00583715 * y));
        EXPECT_NEAR (getNoiseTile()[(size_t) y][(size_t) x], n, 1e-4);
        // The table is one row of 64 after another and holds steps from 0 to 15: 0.7786 becomes
        // 12. The expected step comes from the tile's own value, so a rounding difference in n
        // cannot tip it over a step.
        EXPECT_EQ (ui::SpectrumProbe::noiseDither (*fx.view)[(size_t) (y * 64 + x)], std::clamp ((int) (getNoiseTile()[(size_t) y][(size_t) x] * 16.0f), 0, 15));
    }
}

TEST (SpectrumLayersImages, atAFractionalScaleTheEdgePixelsDoNotHoldWhatTheirMemoryHeldBefore)
{
    // At 1.15 the backdrop, drawn as a scaled image, covers only a share of the last of the 1288
    // pixel columns. The layers are made right after an image of their size, white or black, was
    // let go.
    const auto lastColumnAfter = [] (juce::Colour before)
    {
        {
            // Made without clearing and let go at the end of this block, so the allocator may hand
            // the same memory, still filled with the given colour, to the layers made next.
            juce::Image left (juce::Image::RGB, 1288, 433, false, juce::SoftwareImageType());
            left.clear (left.getBounds(), before);
        }
        SpectrumFixture fx;
        Backdrop backdrop; // the editor's, drawn behind the picture as a scaled image
        ui::SpectrumProbe::backdrop (*fx.view) = &backdrop;
        fx.view->updateLayers (1.15f);
        return std::pair { ui::SpectrumProbe::backgroundLayer (*fx.view).getPixelAt (1287, 10), ui::SpectrumProbe::fillLayer (*fx.view).getPixelAt (1287, 300) };
    };
    const auto white = lastColumnAfter (juce::Colours::white), black = lastColumnAfter (juce::Colours::black);
    // A column that is only partly covered blends with what lies below it. If that were leftover
    // memory, the white and the black run would differ here.
    EXPECT_EQ (white.first, black.first);
    EXPECT_EQ (white.second, black.second);
}

TEST (SpectrumLayersImages, sizesFollowViewAndScaleWithAtLeastOnePixel)
{
    struct Case
    {
        int w, h;
        float scale;
        int pw, ph;
    };
    // The last two rows round to no pixels or have no size at all. Both must still give a 1 by 1
    // image.
    const Case cases[] { { 1120, 376, 1.0f, 1120, 376 }, { 1120, 376, 2.0f, 2240, 752 },
                         { 1120, 376, 1.25f, 1400, 470 }, { 1, 1, 0.5f, 1, 1 }, { 0, 0, 1.0f, 1, 1 } };
    for (const auto& c : cases)
    {
        SpectrumFixture fx (c.w, c.h);
        fx.view->advance (0.016);
        // True reports that the layers were made anew. The same call after the render must return
        // false, as view and scale are unchanged.
        EXPECT_TRUE (fx.view->updateLayers (c.scale));
        for (const auto* image : { &ui::SpectrumProbe::backgroundLayer (*fx.view), &ui::SpectrumProbe::fillLayer (*fx.view), &ui::SpectrumProbe::pictureImage (*fx.view) })
        {
            EXPECT_EQ (image->getWidth(), c.pw);
            EXPECT_EQ (image->getHeight(), c.ph);
            EXPECT_EQ (image->getFormat(), juce::Image::RGB);
        }
        juce::RectangleList<int> changed;
        fx.view->renderPicture (changed, true);
        EXPECT_EQ (changed.getBounds(), juce::Rectangle<int> (0, 0, c.pw, c.ph));
        EXPECT_FALSE (fx.view->updateLayers (c.scale)); // nothing changed since
    }
}

TEST (SpectrumLayersUpdate, aSoftnessChangeReRendersOnlyColumnsAboveTheHighLimit)
{
    for (float scale : { 1.0f, 2.0f })
    {
        SpectrumFixture fx;
        fx.settle (10);
        fx.renderAll (scale);
        // The addresses of the pixel data show later whether an image was replaced: a new image
        // would have its data elsewhere. The column cache is copied, because the update changes it
        // in place.
        const auto* pixels = ui::SpectrumProbe::pictureImage (*fx.view).getPixelData();
        const auto* bg = ui::SpectrumProbe::backgroundLayer (*fx.view).getPixelData();
        const auto before = ui::SpectrumProbe::columnCache (*fx.view);

        fx.tree.set ("smoothhi", 90.0f);
        // False although columns are emptied: the return value tells of remade images, and a fade
        // change keeps those.
        EXPECT_FALSE (fx.view->updateLayers (scale));
        EXPECT_EQ (ui::SpectrumProbe::pictureImage (*fx.view).getPixelData(), pixels);
        EXPECT_EQ (ui::SpectrumProbe::backgroundLayer (*fx.view).getPixelData(), bg);

        // The smoothed weights move a little below the limit too (0.13 octave time constant).
        const int highLine = (int) std::floor (fx.view->frequencyToX (5000.0f / std::sqrt (2.0f)) * scale);
        int emptied = 0;
        for (size_t c = 0; c < before.size(); ++c)
        {
            if (ui::SpectrumProbe::columnCache (*fx.view)[c].hash == before[c].hash)
                continue;
            ++emptied;
            // A hash of 0 marks a column as emptied, to be drawn by the next renderPicture.
            // Columns with an unchanged hash were skipped above.
            EXPECT_EQ (ui::SpectrumProbe::columnCache (*fx.view)[c].hash, 0u);
            EXPECT_GE ((int) c, highLine) << scale;
        }
        // Guards the loop: with no column emptied, its checks would pass without having tested
        // anything.
        EXPECT_GT (emptied, 0);

        juce::RectangleList<int> changed;
        fx.view->renderPicture (changed, false);
        EXPECT_FALSE (changed.isEmpty());
        EXPECT_GE (changed.getBounds().getX(), highLine);
    }
}
TEST (SpectrumLayersLines, aLimitAtItsEndStopIsDrawnFainter)
{
    // The light a low limit line adds to a black image, summed over the columns around it and
    // over its height: proportional to the line's alpha.
    const auto lineLight = [] (float limitHz)
    {
        SpectrumFixture fx;
        fx.tree.set ("focuslo", limitHz);
        juce::Image image (juce::Image::RGB, 1120, 376, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            fx.view->drawLimitLines (g, false);
        }
        double light = 0.0;
        // Light is summed because a line between two columns shares its brightness among them, so
        // one pixel would depend on the exact position. At 22 Hz the line is about 15 points in,
        // well within the 40 columns.
        for (int y = 0; y < 376; ++y)
            for (int x = 0; x < 40; ++x)
                light += image.getPixelAt (x, y).getBrightness();
        return light;
    };
    const double atStop = lineLight (20.5f), off = lineLight (20.6f), further = lineLight (22.0f);
    // The end stop reaches up to somewhere between 20.5 and 20.6 Hz. The ratio of the two alphas
    // is about 0.27, and beyond the stop the light no longer depends on the frequency.
    EXPECT_NEAR (atStop / off, 0.08 / 0.3, 0.04);
    EXPECT_NEAR (further / off, 1.0, 0.05);
}
} // namespace
} // namespace velmor
