// The backdrop: its colours at design points, its rendered pixels at scales 1 and 2 (the
// expected values worked out here from the blob, vignette, grid and dither formulas), the
// per-scale cache and drawing at an offset.
#include "ui/Backdrop.h"

#include "tests/ui/TestPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::ui
{
namespace
{

// The logical size that coordinates passed to the backdrop refer to; rendered images measure this
// times the scale.
constexpr double designWidth = 1120.0, designHeight = 720.0;

// One elliptical light. Centre and radii are fractions of the design size, and strength and colour
// run from 0 to 255.
struct ExpectedBlob
{
    // A centre may lie outside the picture: cy 1.1 puts the first light at y = 792, below the
    // bottom edge at 720, so its upper part alone is seen.
    double cx, cy, rx, ry;
    double a, r, g, b;
    // Where the light has faded to nothing, measured in radii. With rx 1.2 and reach 0.6 the first
    // light ends 0.6 x 1344 = 806.4 to either side.
    double reach;
};

// The light sources: centre and radii as fractions of the design size, strength, colour, reach.
const ExpectedBlob expectedBlobs[] = {
    { 0.5, 1.1, 1.2, 0.8, 0x8c, 0x16, 0x14, 0x2e, 0.6 },
    { 0.5, 0.3, 0.78, 0.52, 0x42, 0x22, 0x20, 0x4e, 0.72 },
    { 0.52, 0.29, 0.3, 0.2, 0x09, 0x6e, 0x64, 0xc8, 0.72 },
    { 0.5, 0.34, 0.5, 0.32, 0x05, 0x5a, 0x55, 0xb4, 0.72 },
    { 0.5, 0.83, 0.24, 0.2, 0x06, 0x82, 0x7d, 0xd2, 0.72 },
};

// Starts from the unlit background, blends the lights over it in table order, then darkens the
// result by the vignette. The order matters: a blend moves towards its colour from what the
// earlier lights left, and the vignette dims the lights too.
std::array<double, 3> expectedColour (double x, double y)
{
    std::array<double, 3> c { 4.0, 6.0, 10.0 };
    for (const auto& blob : expectedBlobs)
    {
        // Distance in units of the ellipse's own radii, so 1 lies on the ellipse whatever its
        // shape.
        const double d = std::hypot ((x - blob.cx * designWidth) / (blob.rx * designWidth),
                                     (y - blob.cy * designHeight) / (blob.ry * designHeight));
        if (d / blob.reach < 1.0)
        {
            // Opacity falls linearly from the full strength at the centre to 0 at the reach. The
            // second light at (560, 300): d = 84 / 374.4 = 0.224, so 66 / 255 x (1 - 0.312) =
            // 0.178.
            const double a = blob.a / 255.0 * (1.0 - d / blob.reach);
            c[0] += (blob.r - c[0]) * a;
            c[1] += (blob.g - c[1]) * a;
            c[2] += (blob.b - c[2]) * a;
        }
    }
    const double v = std::hypot ((x - 0.5 * designWidth) / (0.75 * designWidth),
                                 (y - 0.45 * designHeight) / (0.7 * designHeight));
    // No darkening up to 0.55, then a linear fall to 0.58 at a distance of 1, held there beyond
    // it.
    const double factor = v <= 0.55 ? 1.0 : 1.0 - 0.42 * std::min ((v - 0.55) / 0.45, 1.0);
    for (auto& channel : c)
        channel *= factor;
    return c;
}

// Interleaved gradient noise in a tile of 64 x 64 pixels, from 0 up to but not including 1. It
// depends on device pixels, not on design coordinates, so its grain stays one pixel fine at any
// scale.
double expectedNoise (int px, int py)
{
    auto frac = [] (double u) { return u - std::floor (u); };
    const int x = px % 64, y = py % 64;
    return frac (52.982918 * frac (0.06711056 * x + 0.00583715 * y));
}

// The pixel before truncation: bilinear between grid nodes 4 pixels apart, plus the dither.
std::array<double, 3> expectedPixelValue (int px, int py, double scale)
{
    // A node takes the colour at the centre of device pixel (4i, 4j), brought back to design
    // units: at scale 2, node 1 lies at 4.5 / 2 = 2.25.
    auto node = [scale] (int i, int j) { return expectedColour ((4 * i + 0.5) / scale, (4 * j + 0.5) / scale); };
    const int c = px / 4, r = py / 4;
    // Pixel 563 falls in cell 140 with fx = 0.75. For the last column, 1119, the right node is 280
    // at x = 1120.5, just outside the picture, where the formula still holds.
    const double fx = (px % 4) * 0.25, fy = (py % 4) * 0.25;
    std::array<double, 3> out {};
    for (size_t k = 0; k < 3; ++k)
    {
        const double left = node (c, r)[k] + (node (c, r + 1)[k] - node (c, r)[k]) * fy;
        const double right = node (c + 1, r)[k] + (node (c + 1, r + 1)[k] - node (c + 1, r)[k]) * fy;
        // The noise goes in before truncation, so a level of 10.3 becomes 11 where the noise is
        // 0.7 or more and 10 elsewhere, which keeps the fraction on average.
        out[k] = left + (right - left) * fx + expectedNoise (px, py);
    }
    return out;
}

// The stored byte is the value truncated; a value within rounding of a whole level may land on
// either side of it.
void expectLevel (int actual, double value, const char* channel, int px, int py)
{
    // The upper limit stays below 256 so that truncating gives 255 at most.
    const double clamped = std::clamp (value, 0.0, 255.999);
    const int low = static_cast<int> (std::floor (clamped));
    const double nearest = std::round (clamped);
    // For 12.0004 both 12 and 11 pass, since a tiny arithmetic difference decides which side of 12
    // the rendered value fell on.
    if (std::abs (clamped - nearest) < 1.0e-3)
        EXPECT_TRUE (actual == static_cast<int> (nearest) || actual == static_cast<int> (nearest) - 1)
            << channel << " at " << px << ", " << py << ": " << actual << " for " << value;
    else
        EXPECT_EQ (actual, low) << channel << " at " << px << ", " << py << " for " << value;
}

class BackdropTest : public ::testing::Test
{
protected:
    // Declared before the backdrop so that JUCE is initialised before it is built and shut down
    // after it is destroyed.
    juce::ScopedJuceInitialiser_GUI framework;
    Backdrop backdrop;
};

TEST_F (BackdropTest, colourAtCornerIsDarkenedBackgroundAndCentreIsLit)
{
    // None of the lights reaches this corner. Its vignette distance is hypot (0.667, 0.643) =
    // 0.926, giving 1 - 0.42 x 0.376 / 0.45 = 0.649.
    const auto corner = backdrop.colourAt (0.0f, 0.0f);
    EXPECT_NEAR (corner[0], 4.0 * 0.649, 0.01);
    EXPECT_NEAR (corner[1], 6.0 * 0.649, 0.01);
    EXPECT_NEAR (corner[2], 10.0 * 0.649, 0.01);

    const auto centre = backdrop.colourAt (560.0f, 300.0f);
    EXPECT_NEAR (centre[0], 10.8, 0.05);
    EXPECT_NEAR (centre[1], 12.0, 0.05);
    EXPECT_NEAR (centre[2], 24.9, 0.05);

    for (const auto& p : { juce::Point<float> (0, 0), { 560, 300 }, { 100, 650 }, { 1119, 719 }, { 780, 140 } })
    {
        const auto actual = backdrop.colourAt (p.x, p.y);
        const auto expected = expectedColour (p.x, p.y);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (actual[k], expected[k], 1.0e-3) << p.toString();
    }
}

TEST_F (BackdropTest, renderedPixelsFollowGridInterpolationAndDither)
{
    struct Case
    {
        float scale;
        std::vector<juce::Point<int>> pixels;
    };
    // The pixels include grid nodes such as (560, 300), points between nodes such as (563, 302),
    // and the last pixel of either image, which needs nodes past the edge.
    const Case cases[] = {
        { 1.0f, { { 0, 0 }, { 560, 300 }, { 563, 302 }, { 100, 650 }, { 1119, 719 }, { 333, 201 }, { 781, 77 } } },
        { 2.0f, { { 0, 0 }, { 1120, 600 }, { 1001, 203 }, { 2239, 1439 }, { 1563, 1299 }, { 7, 5 } } },
    };

    for (const auto& c : cases)
    {
        const auto image = backdrop.render (c.scale);
        ASSERT_EQ (image.getWidth(), static_cast<int> (std::ceil (designWidth * c.scale)));
        ASSERT_EQ (image.getHeight(), static_cast<int> (std::ceil (designHeight * c.scale)));
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);
        velmor::testing::writeTestPicture (image, "backdrop-scale-" + juce::String (c.scale, 0));

        for (const auto& p : c.pixels)
        {
            const auto colour = image.getPixelAt (p.x, p.y);
            const auto expected = expectedPixelValue (p.x, p.y, c.scale);
            expectLevel (colour.getRed(), expected[0], "red", p.x, p.y);
            expectLevel (colour.getGreen(), expected[1], "green", p.x, p.y);
            expectLevel (colour.getBlue(), expected[2], "blue", p.x, p.y);
        }
    }
}

// The dither spans less than one level and the gradient is shallow, so a jump of two levels
// between horizontal neighbours would mean a visible grid or blob edge.
TEST_F (BackdropTest, neighbouringPixelsDifferByTheDitherNotBySteps)
{
    const auto image = backdrop.render (1.0f);
    int largest = 0;
    for (int y = 100; y < 620; y += 37)
        for (int x = 1; x < 1120; ++x)
        {
            const auto a = image.getPixelAt (x - 1, y), b = image.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()) });
        }
    EXPECT_LE (largest, 1);
}

// Draws the backdrop into an image through a transform of the given scale.
juce::Image drawAtScale (Backdrop& backdrop, float scale, juce::Rectangle<int> logical = { 0, 0, 8, 8 },
                         juce::Point<float> origin = {})
{
    // At least one pixel each way, and cleared to black so that undrawn parts can be told apart.
    juce::Image target (juce::Image::RGB, juce::jmax (1, juce::roundToInt (logical.getWidth() * scale)),
                        juce::jmax (1, juce::roundToInt (logical.getHeight() * scale)), true);
    juce::Graphics g (target);
    // The scale reaches the backdrop through the context's transform alone; the area passed to
    // draw stays in logical units.
    g.addTransform (juce::AffineTransform::scale (scale));
    backdrop.draw (g, logical.toFloat(), origin);
    return target;
}

// Lists the scales in cache order, so comparing the result checks the order of entries as well as
// which ones are kept.
std::vector<float> cachedScales (const Backdrop& backdrop)
{
    std::vector<float> scales;
    for (const auto& entry : backdrop.cache)
        scales.push_back (entry.scale);
    return scales;
}

TEST_F (BackdropTest, cacheKeepsTheThreeMostRecentScalesDroppingTheOldest)
{
    for (float scale : { 1.0f, 2.0f, 1.0f, 2.0f, 1.005f })
        drawAtScale (backdrop, scale);
    // 1.005 is close enough to reuse the 1.0 entry. The order shows that a hit does not move an
    // entry: otherwise 1.0 would now stand last.
    EXPECT_EQ (cachedScales (backdrop), (std::vector<float> { 1.0f, 2.0f }));

    drawAtScale (backdrop, 1.5f);
    drawAtScale (backdrop, 1.25f);
    // 1.5 fills the third place, then 1.25 pushes out 1.0, the entry made first.
    EXPECT_EQ (cachedScales (backdrop), (std::vector<float> { 2.0f, 1.5f, 1.25f }));
    EXPECT_EQ (backdrop.cache[0].image.getWidth(), 2240);
}

TEST_F (BackdropTest, scalesOutsideTheRangeRenderAtItsEnds)
{
    drawAtScale (backdrop, 0.3f);
    ASSERT_EQ (backdrop.cache.size(), 1u);
    EXPECT_FLOAT_EQ (backdrop.cache[0].scale, 0.5f);
    EXPECT_EQ (backdrop.cache[0].image.getWidth(), 560);

    // A one-unit area keeps the target tiny, though the cached image is still the whole backdrop
    // at the limit of 6: 720 x 6 = 4320 high.
    drawAtScale (backdrop, 7.0f, { 0, 0, 1, 1 });
    ASSERT_EQ (backdrop.cache.size(), 2u);
    EXPECT_FLOAT_EQ (backdrop.cache[1].scale, 6.0f);
    EXPECT_EQ (backdrop.cache[1].image.getHeight(), 4320);
}

TEST_F (BackdropTest, drawingAtAnOriginBlitsTheMatchingPartOneToOne)
{
    for (float scale : { 1.0f, 2.0f })
    {
        const auto full = backdrop.render (scale);
        // A 200 x 100 view whose top-left sits at (300, 200) in backdrop coordinates.
        const auto drawn = drawAtScale (backdrop, scale, { 0, 0, 200, 100 }, { 300.0f, 200.0f });
        for (const auto& p : { juce::Point<int> (0, 0), { 10, 10 }, { 123, 45 }, { 199, 99 } })
        {
            const auto device = (p.toFloat() * scale).toInt();
            // At scale 2 the point (10, 10) is read at (20, 20) and must equal pixel (620, 420) of
            // the full render. Exact equality holds only if nothing is resampled on the way.
            const auto source = (p.toFloat() + juce::Point<float> (300.0f, 200.0f)) * scale;
            EXPECT_EQ (drawn.getPixelAt (device.x, device.y).getARGB(),
                       full.getPixelAt (juce::roundToInt (source.x), juce::roundToInt (source.y)).getARGB())
                << "scale " << scale << " at " << p.toString();
        }
    }
}

TEST_F (BackdropTest, drawingOutsideTheAreaLeavesTheImageUntouched)
{
    juce::Image target (juce::Image::RGB, 40, 40, true);
    {
        juce::Graphics g (target);
        backdrop.draw (g, { 10.0f, 10.0f, 10.5f, 10.0f }, {});
    }
    EXPECT_EQ (target.getPixelAt (5, 5).getARGB(), 0xff000000u);
    EXPECT_EQ (target.getPixelAt (25, 15).getARGB(), 0xff000000u);   // clip is the integer rectangle around the area
    // The area ends at 20.5, so column 20 is half covered, yet it is painted because the clip
    // widens to 21.
    EXPECT_NE (target.getPixelAt (20, 15).getARGB(), 0xff000000u);
    EXPECT_NE (target.getPixelAt (15, 15).getARGB(), 0xff000000u);
}

} // namespace
} // namespace velmor::ui
