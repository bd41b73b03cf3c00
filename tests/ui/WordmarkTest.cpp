// The wordmark: box-filter weights, the mark resampled in linear light (checked against a
// direct box filter of the embedded picture worked out here), its placement on device pixels
// and the cache of six renderings.
#include "ui/Wordmark.h"

#include "tests/ui/TestPictures.h"

#include "VelmorLogoData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::ui
{
namespace
{

// Eight cells spread over four pixels are each half a pixel wide, so pixel i covers cells 2i and
// 2i + 1 completely. One half is exact in binary, which is why the weights can be compared without
// a tolerance.
TEST (BoxFilterWeights, halvingGivesEveryPixelTwoHalves)
{
    const auto taps = makeBoxFilterWeights (4, 8, 0.0f, 4.0f);
    ASSERT_EQ (taps.size(), 4u);
    for (size_t i = 0; i < taps.size(); ++i)
    {
        EXPECT_EQ (taps[i].first, static_cast<int> (2 * i));
        EXPECT_EQ (taps[i].weights, (std::vector<float> { 0.5f, 0.5f })) << "pixel " << i;
    }
}

TEST (BoxFilterWeights, innerPixelsSumToOneAndTheEdgeCarriesTheRemainder)
{
    // 512 cells over 28.25 pixels: 28 whole pixels, a quarter pixel, then nothing.
    const auto taps = makeBoxFilterWeights (30, 512, 0.0f, 28.25f);
    // Each cell is 28.25 / 512 = 0.055 pixels wide, so about 18 small floats add up per pixel; the
    // tolerance absorbs their rounding.
    for (size_t i = 0; i < 28; ++i)
    {
        float sum = 0;
        for (float w : taps[i].weights)
        {
            EXPECT_GE (w, 0.0f);
            sum += w;
        }
        EXPECT_NEAR (sum, 1.0f, 1.0e-4f) << "pixel " << i;
    }
    // The cells end at 28.25, so pixel 28 is covered for a quarter only. Its weights are not
    // scaled up to one, which is what lets the picture's last row or column fade out by its true
    // coverage.
    float edge = 0;
    for (float w : taps[28].weights)
        edge += w;
    EXPECT_NEAR (edge, 0.25f, 1.0e-4f);
    EXPECT_TRUE (taps[29].weights.empty());
}

TEST (BoxFilterWeights, offsetShiftsTheCells)
{
    // Cells of one pixel starting half a pixel in.
    const auto taps = makeBoxFilterWeights (3, 2, 0.5f, 2.0f);
    // Cell 0 spans 0.5 to 1.5 and cell 1 spans 1.5 to 2.5. Pixel 1 therefore gets half of each,
    // while pixel 2 touches only cell 1 and has to start there.
    ASSERT_EQ (taps.size(), 3u);
    EXPECT_EQ (taps[0].first, 0);
    EXPECT_EQ (taps[0].weights, (std::vector<float> { 0.5f }));
    EXPECT_EQ (taps[1].first, 0);
    EXPECT_EQ (taps[1].weights, (std::vector<float> { 0.5f, 0.5f }));
    EXPECT_EQ (taps[2].first, 1);
    EXPECT_EQ (taps[2].weights, (std::vector<float> { 0.5f }));
}

TEST (BoxFilterWeights, degenerateSizesGiveNoWeights)
{
    // No pixels give an empty list. With no cells or no width, any pixel that is listed must have
    // no weights.
    EXPECT_TRUE (makeBoxFilterWeights (0, 8, 0.0f, 4.0f).empty());
    for (const auto& tap : makeBoxFilterWeights (3, 0, 0.0f, 4.0f))
        EXPECT_TRUE (tap.weights.empty());
    for (const auto& tap : makeBoxFilterWeights (3, 8, 0.0f, 0.0f))
        EXPECT_TRUE (tap.weights.empty());
}

// The sRGB decoding curve on 0..1. It applies to straight colour values, so premultiplied ones
// must be divided by their alpha first.
double toLinear (double v) { return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); }
double toSrgb (double v)
{
    // Rounding can push a filtered value slightly outside 0..1; clamping first keeps the result in
    // range and pow away from negative numbers.
    v = std::clamp (v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow (v, 1.0 / 2.4) - 0.055;
}

// Reads the premultiplied bytes as stored, whereas getPixelAt would divide by the alpha and lose
// precision. The cast is valid only for ARGB images, and x and y must lie inside the picture.
juce::PixelARGB rawPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

// The picture as the header shows it: over the window's background colour.
juce::Image onWindowBackground (const juce::Image& image)
{
    // The new picture's memory is not cleared, so the fill has to cover all of it before the mark
    // is blended on top.
    juce::Image shown (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    juce::Graphics g (shown);
    g.fillAll (juce::Colour (0xff04060au));
    g.drawImageAt (image, 0, 0);
    return shown;
}

class WordmarkTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the framework starts and shuts down around
    // each one. Since shutdown also empties the logo cache, tests can count its entries from zero.
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F (WordmarkTest, markIsResampledWithABoxFilterInLinearLight)
{
    const auto mark = juce::ImageCache::getFromMemory (VelmorLogo::mark_png, VelmorLogo::mark_pngSize)
                          .convertedToFormat (juce::Image::ARGB);
    // The table and the loops below are sized for exactly this picture, so another size must stop
    // the test here.
    ASSERT_EQ (mark.getWidth(), 512);
    ASSERT_EQ (mark.getHeight(), 453);

    // Linear, premultiplied mark pixels.
    std::vector<std::array<double, 4>> source (512 * 453);
    for (int y = 0; y < 453; ++y)
        for (int x = 0; x < 512; ++x)
        {
            const auto p = rawPixel (mark, x, y);
            const double a = p.getAlpha() / 255.0;
            auto& s = source[static_cast<size_t> (y * 512 + x)];
            // The colour is made straight, linearised and weighted by alpha again. Red 64 with
            // alpha 128 is 0.5 straight, 0.214 linear and 0.107 premultiplied. Fully transparent
            // pixels stay zero, which avoids a division by zero.
            if (a > 0)
                s = { toLinear (p.getRed() / 255.0 / a) * a, toLinear (p.getGreen() / 255.0 / a) * a,
                      toLinear (p.getBlue() / 255.0 / a) * a, a };
        }

    // The device heights are 40, 24 and 23.25 pixels; the last one leaves a bottom row that is
    // only a quarter covered.
    for (const auto& [height, scale] : { std::pair (20.0f, 2.0f), std::pair (24.0f, 1.0f), std::pair (15.5f, 1.5f) })
    {
        const auto entry = renderLogo (height, scale);
        const double hp = height * scale;
        const double cellX = 1.1302428 * hp / 512.0, cellY = hp / 453.0;
        const int columns = static_cast<int> (std::ceil (1.1302428 * hp)), rows = static_cast<int> (std::ceil (hp));
        // The length of a cell that falls inside one pixel, along one axis, or zero if they don't
        // meet. The product of both axes is the covered area.
        auto overlap = [] (double cellStart, double cellEnd, int pixel) {
            return std::max (0.0, std::min (cellEnd, pixel + 1.0) - std::max (cellStart, static_cast<double> (pixel)));
        };

        int mismatches = 0;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                std::array<double, 4> sum {};
                // The first and last source columns that can touch this pixel. The upper limit
                // stops the last, partly covered pixel from reading past the picture, and a cell
                // that merely touches the border adds zero.
                const int x0 = static_cast<int> (i / cellX), x1 = std::min (511, static_cast<int> ((i + 1) / cellX));
                const int y0 = static_cast<int> (j / cellY), y1 = std::min (452, static_cast<int> ((j + 1) / cellY));
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                    {
                        const double w = overlap (x * cellX, (x + 1) * cellX, i) * overlap (y * cellY, (y + 1) * cellY, j);
                        for (size_t k = 0; k < 4; ++k)
                            sum[k] += source[static_cast<size_t> (y * 512 + x)][k] * w;
                    }
                // The summed alpha is the pixel's coverage. The colours are divided by it before
                // the sRGB curve and multiplied again afterwards, because the curve must not be
                // applied to premultiplied values.
                const double s = std::clamp (sum[3], 0.0, 1.0);
                std::array<double, 4> expected {};
                if (s > 0)
                    expected = { toSrgb (sum[0] / s) * s * 255.0, toSrgb (sum[1] / s) * s * 255.0,
                                 toSrgb (sum[2] / s) * s * 255.0, s * 255.0 };

                const auto p = rawPixel (entry.image, i, j);
                const std::array<int, 4> actual { p.getRed(), p.getGreen(), p.getBlue(), p.getAlpha() };
                // One level of difference is allowed for rounding. Every larger one is counted,
                // but only the first five are printed.
                for (size_t k = 0; k < 4; ++k)
                    if (std::abs (actual[k] - expected[k]) > 1.0 && ++mismatches <= 5)
                        ADD_FAILURE() << "height " << height << " scale " << scale << " pixel " << i << ", " << j
                                      << " channel " << k << ": " << actual[k] << " for " << expected[k];
            }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST_F (WordmarkTest, renderingHasTheWordRightOfTheMarkAndLogicalBounds)
{
    for (const auto& [height, scale] : { std::pair (20.0f, 1.0f), std::pair (20.0f, 2.0f), std::pair (48.0f, 2.0f) })
    {
        const auto entry = renderLogo (height, scale);
        const float hp = height * scale;
        EXPECT_EQ (entry.image.getFormat(), juce::Image::ARGB);
        // The picture is two device pixels taller than the logo: 20 at scale 1 gives 22 rows. The
        // bounds leave this margin out and are in logical units.
        EXPECT_EQ (entry.image.getHeight(), static_cast<int> (std::ceil (hp + 2.0f)));
        EXPECT_FLOAT_EQ (entry.bounds.getHeight(), height);
        EXPECT_FLOAT_EQ (entry.bounds.getX(), 0.0f);
        EXPECT_NEAR (entry.bounds.getWidth() * scale + 2.0f, static_cast<float> (entry.image.getWidth()), 1.0f);
        // The word: white glyphs (premultiplied grey = alpha) starting 0.314 heights past the mark.
        const int textStart = static_cast<int> (std::floor (1.4442428f * hp));
        int strongest = 0;
        for (int y = 0; y < entry.image.getHeight(); ++y)
            for (int x = 0; x < entry.image.getWidth(); ++x)
            {
                const auto p = rawPixel (entry.image, x, y);
                // At 20 device pixels the mark ends within column 22 and the word starts at 28, so
                // columns 24 to 26 are checked. The columns next to either side are left out
                // because antialiasing may reach them.
                if (x > static_cast<int> (std::ceil (1.1302428f * hp)) && x < textStart - 1)
                {
                    EXPECT_EQ (p.getAlpha(), 0) << "gap at " << x << ", " << y;
                }
                if (x >= textStart)
                {
                    EXPECT_TRUE (p.getRed() == p.getAlpha() && p.getGreen() == p.getAlpha() && p.getBlue() == p.getAlpha());
                    strongest = std::max (strongest, static_cast<int> (p.getAlpha()));
                }
            }
        // Fully transparent pixels also pass the grey test above, so this proves that letters were
        // really drawn.
        EXPECT_GT (strongest, 200) << "height " << height << " scale " << scale;
        EXPECT_GT (entry.image.getWidth(), textStart + static_cast<int> (1.5f * hp)) << "six letters follow the mark";
        velmor::testing::writeTestPicture (onWindowBackground (entry.image), "wordmark-" + juce::String (height, 0) + "-scale-"
                                                            + juce::String (scale, 0));
    }
}

TEST_F (WordmarkTest, heightsOfZeroOrLessGiveAnEmptyPictureNotACrash)
{
    for (const float height : { 0.0f, -5.0f })
    {
        const auto entry = renderLogo (height, 2.0f);
        ASSERT_TRUE (entry.image.isValid()) << height;
        EXPECT_EQ (entry.image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

juce::Image drawLogoAtScale (float scale, float x, float y, float height, juce::Rectangle<float>& covered)
{
    juce::Image target (juce::Image::ARGB, juce::roundToInt (200 * scale), juce::roundToInt (40 * scale), true);
    juce::Graphics g (target);
    // Positions and the returned rectangle are logical, while the picture is in device pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    covered = drawLogo (g, x, y, height);
    return target;
}

TEST_F (WordmarkTest, drawLogoSnapsToDevicePixelsAndBlitsOneToOne)
{
    juce::Rectangle<float> covered;
    const auto target = drawLogoAtScale (2.0f, 3.3f, 10.3f, 20.0f, covered);
    // 3.3 x 2 = 6.6 snaps to device pixel 7, which is 3.5 logical; 10.3 x 2 = 20.6 snaps to 21, or
    // 10.5.
    EXPECT_FLOAT_EQ (covered.getX(), 3.5f);
    EXPECT_FLOAT_EQ (covered.getY(), 10.5f);
    EXPECT_FLOAT_EQ (covered.getHeight(), 20.0f);

    const auto logos = cachedLogos();
    ASSERT_EQ (logos.size(), 1u);
    EXPECT_FLOAT_EQ (logos[0].scale, 2.0f);
    EXPECT_FLOAT_EQ (covered.getWidth(), logos[0].bounds.getWidth());
    const auto& image = logos[0].image;
    // 7 and 21 are the snapped device position. Drawing over a cleared picture without resampling
    // must reproduce the rendering's bytes exactly; the steps of 3 and 2 just take a sample.
    for (int v = 0; v < image.getHeight() && 21 + v < target.getHeight(); v += 3)
        for (int u = 0; u < image.getWidth() && 7 + u < target.getWidth(); u += 2)
            ASSERT_EQ (rawPixel (target, 7 + u, 21 + v).getNativeARGB(), rawPixel (image, u, v).getNativeARGB())
                << u << ", " << v;

    // Halves round away from zero: 2 x 1.25 = 2.5 goes to 3.
    const auto again = drawLogoAtScale (2.0f, 1.25f, 0.0f, 20.0f, covered);
    EXPECT_FLOAT_EQ (covered.getX(), 1.5f);
    EXPECT_EQ (cachedLogos().size(), 1u) << "the same height and scale are rendered once";

    velmor::testing::writeTestPicture (onWindowBackground (target), "wordmark-drawn-scale-2");
}

TEST_F (WordmarkTest, cacheKeepsSixRenderingsDroppingTheOldest)
{
    juce::Rectangle<float> covered;
    for (int i = 0; i < 6; ++i)
        drawLogoAtScale (1.0f, 0.0f, 0.0f, 10.0f + static_cast<float> (i), covered);
    drawLogoAtScale (1.0f, 0.0f, 0.0f, 12.0f, covered);
    // A height within a small tolerance must reuse the entry for 12. A seventh entry would push
    // out height 10 and still leave six, so the order checked below is what shows the reuse.
    drawLogoAtScale (1.0f, 0.0f, 0.0f, 12.0005f, covered);
    ASSERT_EQ (cachedLogos().size(), 6u);

    drawLogoAtScale (2.0f, 0.0f, 0.0f, 10.0f, covered);
    const auto logos = cachedLogos();
    ASSERT_EQ (logos.size(), 6u);
    // The same height at another scale is a new rendering, and it drops height 10 at scale 1.
    // Height 12 keeps its place although it was used again, so age counts from rendering and not
    // from last use.
    const float expectedHeights[] = { 11, 12, 13, 14, 15, 10 };
    const float expectedScales[] = { 1, 1, 1, 1, 1, 2 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ (logos[i].height, expectedHeights[i]);
        EXPECT_FLOAT_EQ (logos[i].scale, expectedScales[i]);
    }
}

TEST_F (WordmarkTest, theMarkIsDecodedWithoutTheFrameworksImageCache)
{
    const auto picture = renderLogo (22.0f, 1.0f);
    ASSERT_TRUE (picture.image.isValid());
    // The framework's cache keys a picture from memory by the data's address.
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (VelmorLogo::mark_png))).isValid())
        << "the image cache, with its timer, holds the mark";
}

TEST (WordmarkShutdown, frameworkShutdownDeletesTheCache)
{
    {
        // The framework lives in an inner block instead of the fixture, so that it has shut down
        // before the last check. cachedLogos() must still be callable then and report nothing.
        juce::ScopedJuceInitialiser_GUI framework;
        juce::Rectangle<float> covered;
        drawLogoAtScale (1.0f, 0.0f, 0.0f, 20.0f, covered);
        EXPECT_EQ (cachedLogos().size(), 1u);
    }
    EXPECT_TRUE (cachedLogos().empty());
}

} // namespace
} // namespace velmor::ui
