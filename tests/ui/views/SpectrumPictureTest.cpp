// The spectrum picture: which columns a render touches and reports, the curves it samples,
// and the pixels of three fixed displays at scales 1 and 2 (written to the build tree),
// checked against the layer and line formulas.
#include "tests/ui/TestPictures.h"
#include "tests/ui/views/SpectrumTestSupport.h"
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor
{
namespace
{
using testing::Bgr;
using testing::flatOnScreen;
using testing::pixelAt;
using testing::SpectrumFixture;
using namespace velmor::ui;

// Cubic smoothstep: inputs up to 0 give 0, inputs from 1 give 1, and the slope is flat at both
// ends. For example 0.25 gives 0.0625 * 2.5 = 0.15625.
float smooth01 (float x)
{
    x = std::clamp (x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

/** Music with a broad hump around 300 Hz (on screen, after the tilt). */
float music (float f) { return std::max (flatOnScreen (-28.0f, f) - 2.0f * std::pow (std::log2 (f / 300.0f), 2.0f), -150.0f); }

// One display to draw. The curves are functions of the frequency in Hz, with -150 dB for no
// signal, and the name ends up in test names and picture file names, so it must hold letters and
// digits only.
struct Display
{
    const char* name;
    std::function<float (float)> key;
    std::function<float (float)> cut;
    int activeBands;
    bool stereoCut;
    float keyLevelOnScreen; // tilted key level at 1 kHz, or 0 without a key line there
};

// The tests pick entries by index, so the order matters: entry 0 must have no cut, and entry 1
// must cut exactly 6 dB at 1000 Hz, where its exponential is 1. A new entry also needs its index
// in the Values list of the instantiation below.
const Display displays[] {
    { "noKey", [] (float) { return -150.0f; }, [] (float) { return 0.0f; }, 60, false, 0.0f },
    { "voiceKeyWithCuts",
      [] (float f) { return f >= 200.0f && f <= 4000.0f ? flatOnScreen (-36.2f, f) : -150.0f; },
      [] (float f) { return f >= 250.0f && f <= 3500.0f ? 6.0f * std::exp (-std::pow (std::log2 (f / 1000.0f), 2.0f)) : 0.0f; },
      60, false, -36.2f },
    { "sixtyOneBandsAt96k", [] (float f) { return flatOnScreen (-50.2f, f); },
      [] (float f) { return 3.0f + 2.0f * std::sin (std::log2 (f / 20.0f)); }, 61, true, -50.2f },
};

// Puts a display into the fixture and lets it settle. The second channel's cuts are derived from
// the first's, so setDisplay has to run before the loop.
void show (SpectrumFixture& fx, const Display& d)
{
    fx.setDisplay (music, d.key, d.cut, d.activeBands);
    if (d.stereoCut)
    {
        fx.tree.set ("stereo", 1.0f);
        for (int i = 0; i < dsp::kBandCount; ++i)
            fx.display.cutDb[1][i] = fx.display.cutDb[0][i] + 1.5f;
    }
    fx.settle();
}

// The parameters are an index into displays and the scale in pixels per view unit.
class SpectrumPictureDisplays : public ::testing::TestWithParam<std::tuple<int, float>>
{
};

// Works out the expected pixels from the formulas, in view units, and compares them with the
// rendered ones. The plot spans y = 14 at the top to y = 352 at the bottom, which is where the
// height 338 comes from.
TEST_P (SpectrumPictureDisplays, backgroundFillAndKeyLineLieWhereTheFormulasPutThem)
{
    const auto& d = displays[std::get<0> (GetParam())];
    const float s = std::get<1> (GetParam());
    SpectrumFixture fx;
    show (fx, d);
    fx.renderAll (s);
    const auto& view = *fx.view;
    const auto& picture = ui::SpectrumProbe::pictureImage (view);
    testing::writeTestPicture (picture, juce::String ("spectrum-") + d.name + "-x" + juce::String ((int) s));
    testing::writeRawPicture (picture, juce::String ("spectrum-") + d.name + "-x" + juce::String ((int) s));

    // The palette's background, untouched, above the curves between the limits.
    const int c700 = (int) (view.frequencyToX (700.0f) * s);
    // The expected colours below have no fade term, so they hold only in a column whose fade
    // weight is zero.
    ASSERT_EQ (ui::SpectrumProbe::fadeWeights (view)[(size_t) c700], 0.0f);
    const Bgr bg = pixelAt (picture, c700, (int) std::lround (19.0f * s));
    EXPECT_EQ (bg.r, 0x04);
    EXPECT_EQ (bg.g, 0x06);
    EXPECT_EQ (bg.b, 0x0a);

    // Deep under the music: the fill layer's tint of the column's darker colour.
    {
        // The height u is 0 at the plot's bottom and 1 at its top, taken at the row's centre. At
        // scale 1, y = 330.5 gives u = 0.0636, a weight of about 0.111 and a blend of about 0.126,
        // so the tint is faint here.
        const int row = (int) std::lround (330.0f * s);
        const float y = ((float) row + 0.5f) / s, u = (352.0f - y) / 338.0f;
        const float weight = 0.5f * smooth01 ((u + 0.03f) / 0.75f) + 0.09f;
        const float blend = 0.84f * smooth01 ((u - 0.03f) / 0.66f) + 0.12f;
        float base[3], darker[3];
        // The hue goes in as radians here, while oklch further down is given degrees.
        oklchToSrgb255 ({ 0.31f, 0.105f, 290.0f * 3.14159265f / 180.0f }, base);
        oklchToSrgb255 (bandColours (view.xToFrequency (((float) c700 + 0.5f) / s)).darker, darker);
        // The noise repeats every 64 pixels in both directions and is indexed by row first: row
        // 330 reads tile row 10.
        const float noise = getNoiseTile()[(size_t) (row & 63)][(size_t) (c700 & 63)];
        const float background[3] { 4.0f, 6.0f, 10.0f };
        int expected[3];
        for (int k = 0; k < 3; ++k)
        {
            const float target = base[k] + (darker[k] - base[k]) * blend;
            // The noise is added before the cast cuts off the fraction, so it can decide which of
            // two neighbouring values a pixel takes. The tolerance of 1 below absorbs small
            // rounding differences.
            expected[k] = std::clamp ((int) (background[k] + (target - background[k]) * weight + noise), 0, 255);
        }
        const Bgr px = pixelAt (picture, c700, row);
        EXPECT_NEAR (px.r, expected[0], 1);
        EXPECT_NEAR (px.g, expected[1], 1);
        EXPECT_NEAR (px.b, expected[2], 1);
    }

    // Below the plot the background stays, so the frequency labels stay sharp.
    {
        // The first row that lies wholly below the plot, 352 at scale 1 and 704 at scale 2. The
        // comparison takes three bytes per pixel and leaves out any padding at the end of a line.
        const int firstKept = (int) std::ceil (352.0f * s);
        const juce::Image::BitmapData a (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (ui::SpectrumProbe::backgroundLayer (view), juce::Image::BitmapData::readOnly);
        for (int r = firstKept; r < picture.getHeight(); ++r)
            ASSERT_EQ (std::memcmp (a.getLinePointer (r), b.getLinePointer (r), (size_t) (3 * picture.getWidth())), 0) << r;
    }

    // Zero is a marker here and not a level, so the exact comparison holds: the display without a
    // key has no line to check.
    if (d.keyLevelOnScreen == 0.0f)
        return;

    // The key line's core at full strength shows the line colour itself: lighter and paler
    // the higher the line, its hue from the frequency.
    const int band = 34; // 1016 Hz
    // The column lies just right of the centre of band 34, so its colour is a blend of the colours
    // of bands 34 and 35, with t as the share of the latter.
    const float x0 = view.frequencyToX (dsp::bandCentreHz (band)) * s, x1 = view.frequencyToX (dsp::bandCentreHz (band + 1)) * s;
    const int column = (int) x0 + 2;
    const float t = ((float) column + 0.5f - x0) / (x1 - x0);
    // The key is level on screen, so its height at 1000 Hz also holds at this column, slightly
    // above 1000 Hz.
    const float keyY = view.levelToY (d.keyLevelOnScreen, 1000.0f);
    const float height = (352.0f - keyY) / 338.0f;
    // Lightness rises and chroma falls with the line's height. A height of 0.52 gives st = 0.5,
    // bigU = 0.5 and bigV = 0.406, hence lightness 0.8425 and chroma 0.082.
    const float st = std::clamp ((height - 0.18f) / 0.68f, 0.0f, 1.0f);
    const float bigU = 3.0f * st * st - 2.0f * st * st * st, bigV = std::pow (1.0f - bigU, 1.3f);
    const auto lineColour = [&] (int b)
    {
        // Octaves above 20 Hz as a share of ten, so 20 Hz is 0 and 20480 Hz is 1. The hue stays at
        // 296 degrees up to position 0.2 (80 Hz) and reaches 314 at 0.85.
        const float position = std::log2 (dsp::bandCentreHz (b) / 20.0f) / 10.0f;
        const float hue = 296.0f + 18.0f * smooth01 ((position - 0.2f) / 0.65f);
        return oklch (0.7f + 0.285f * bigU, 0.015f + 0.165f * bigV, hue);
    };
    const auto a = lineColour (band), b = lineColour (band + 1);
    // Blends in sixteenths and then rounds to the nearest whole value: 200 and 210 at t = 0.25
    // give 3240, and (3240 + 8) >> 4 is 203.
    const auto channel = [t] (int p, int q) { return ((int) std::lround (((float) p + ((float) q - (float) p) * t) * 16.0f) + 8) >> 4; };

    const float rowY = keyY * s;
    const int row = (int) std::floor (rowY);
    const int core = (int) std::lround (2.8f * s);
    // Distances are in quarter pixels, with 4 * row + 2 as the row's centre. The core is 3 at
    // scale 1 and 6 at scale 2, so the centre may lie at most one or four quarters from the line.
    // A changed level or layout that breaks this stops here, before the colour checks mislead.
    ASSERT_LE (std::abs (4 * row + 2 - (int) std::lround (4.0f * rowY)), core - 2) << "the row must lie in the line's core";
    const Bgr px = pixelAt (picture, column, row);
    EXPECT_NEAR (px.r, channel (a.getRed(), b.getRed()), 1);
    EXPECT_NEAR (px.g, channel (a.getGreen(), b.getGreen()), 1);
    EXPECT_NEAR (px.b, channel (a.getBlue(), b.getBlue()), 1);

    // Away from the line the picture is darker than the line's core.
    const Bgr far = pixelAt (picture, column, row - (int) (12.0f * s));
    EXPECT_LT (far.r + far.g + far.b, px.r + px.g + px.b);
}

INSTANTIATE_TEST_SUITE_P (
    ThreeDisplaysAtTwoScales, SpectrumPictureDisplays,
    ::testing::Combine (::testing::Values (0, 1, 2), ::testing::Values (1.0f, 2.0f)),
    [] (const ::testing::TestParamInfo<std::tuple<int, float>>& param)
    {
        // Test names must be unique, and the cast drops fractions, so a scale of 1.5 would collide
        // with 1.
        return std::string (displays[std::get<0> (param.param)].name) + "AtScale" + std::to_string ((int) std::get<1> (param.param));
    });

TEST (SpectrumPictureRender, anUnchangedDisplayComposesNothingAndForceComposesEverything)
{
    for (float s : { 1.0f, 2.0f })
    {
        SpectrumFixture fx;
        show (fx, displays[1]);
        const auto all = fx.renderAll (s);
        // A reference to the view's own picture, so the marks set below go into the very pixels
        // that the next render either keeps or overwrites.
        auto& picture = ui::SpectrumProbe::pictureImage (*fx.view);
        EXPECT_EQ (all.getNumRectangles(), 1);
        EXPECT_EQ (all.getBounds(), picture.getBounds());

        // A marked pixel in every column shows whether a render touched that column.
        for (int c = 0; c < picture.getWidth(); ++c)
            picture.setPixelAt (c, (int) (330.0f * s), juce::Colour (0xff010203));
        juce::RectangleList<int> changed;
        fx.view->renderPicture (changed, false);
        EXPECT_TRUE (changed.isEmpty());
        for (int c = 0; c < picture.getWidth(); ++c)
            ASSERT_EQ (picture.getPixelAt (c, (int) (330.0f * s)), juce::Colour (0xff010203)) << c;

        changed.clear();
        fx.view->renderPicture (changed, true);
        EXPECT_EQ (changed.getBounds(), picture.getBounds());
        for (int c = 0; c < picture.getWidth(); ++c)
            ASSERT_NE (picture.getPixelAt (c, (int) (330.0f * s)), juce::Colour (0xff010203)) << c;
    }
}

TEST (SpectrumPictureRender, changedColumnsComeBackAsAtMostEightRectanglesOnePerEighth)
{
    for (float s : { 1.0f, 2.0f })
    {
        SpectrumFixture fx;
        show (fx, displays[1]);
        fx.renderAll (s);
        const int width = ui::SpectrumProbe::pictureImage (*fx.view).getWidth();
        // The width of an eighth, rounded up so that eight groups cover every column: 1120 columns
        // give 140.
        const int group = (width + 7) / 8;

        for (int i = 0; i < dsp::kBandCount; ++i)
            fx.display.musicLevelDb[i] = fx.display.musicLevelDb[i] + 9.0f;
        // Settling and rendering here uses up the change of all bands, so that the next render
        // reports only what band 39 moves.
        fx.settle (60);
        juce::RectangleList<int> changed;
        fx.view->renderPicture (changed, false);
        EXPECT_EQ (changed.getNumRectangles(), 8);
        // The right edge is exclusive, hence the - 1: with groups of 140, a rectangle from 140 to
        // 280 lies wholly in group 1.
        for (const auto& r : changed)
            EXPECT_EQ (r.getX() / group, (r.getRight() - 1) / group) << r.toString();

        // A change in one band comes back in at most two neighbouring eighths near it.
        fx.display.musicLevelDb[39] = fx.display.musicLevelDb[39] + 12.0f; // 2032 Hz
        fx.settle (60);
        changed.clear();
        fx.view->renderPicture (changed, false);
        ASSERT_FALSE (changed.isEmpty());
        // Two are allowed because the changed columns may straddle the border between two eighths.
        EXPECT_LE (changed.getNumRectangles(), 2);
        const float x = fx.view->frequencyToX (2032.0f) * s;
        EXPECT_TRUE (changed.getBounds().getHorizontalRange().contains ((int) x));
        EXPECT_LT (changed.getBounds().getWidth(), width / 4);
    }
}

TEST (SpectrumPictureRender, withoutACutTheCutCurveIsTheMusicCurve)
{
    SpectrumFixture fx;
    show (fx, displays[0]);
    fx.renderAll (1.0f);
    EXPECT_EQ (ui::SpectrumProbe::cutColumnY (*fx.view), ui::SpectrumProbe::musicColumnY (*fx.view));

    SpectrumFixture cut;
    show (cut, displays[1]);
    cut.renderAll (1.0f);
    const int c = (int) cut.view->frequencyToX (1000.0f);
    const float expected = cut.view->levelToY (music (1000.0f) - 6.0f, 1000.0f);
    EXPECT_NEAR (ui::SpectrumProbe::cutColumnY (*cut.view)[(size_t) c], expected, 0.3f);
    // y grows downwards, so a cut curve that is lower on screen has the larger value.
    for (size_t i = 0; i < ui::SpectrumProbe::cutColumnY (*cut.view).size(); ++i)
        ASSERT_GE (ui::SpectrumProbe::cutColumnY (*cut.view)[i], ui::SpectrumProbe::musicColumnY (*cut.view)[i]);
}

TEST (SpectrumPictureCurves, monotoneCurveNeverOvershootsItsPoints)
{
    const std::vector<juce::Point<float>> points { { 0, 50 }, { 10, 50 }, { 20, 10 }, { 30, 10 }, { 40, 80 }, { 50, 80 } };
    std::vector<float> columns;
    // At scale 2 the points' y range of 10 to 80 becomes 20 to 160, and column c samples the curve
    // at x = (c + 0.5) / 2. Column 10 thus reads x = 5.25, inside the first flat stretch.
    sampleCurveColumns (buildMonotoneCurvePath (points), 2.0f, 100, columns);
    for (int c = 0; c < 100; ++c)
    {
        ASSERT_FALSE (std::isnan (columns[(size_t) c])) << c;
        EXPECT_GE (columns[(size_t) c], 20.0f - 1e-3f) << c;
        EXPECT_LE (columns[(size_t) c], 160.0f + 1e-3f) << c;
    }
    // Flat stretches stay flat; the ends are the end points.
    EXPECT_NEAR (columns[10], 100.0f, 1e-3f);
    EXPECT_NEAR (columns[50], 20.0f, 1e-3f);
    EXPECT_NEAR (columns[99], 160.0f, 1e-3f);
    // A single point spans no columns, so it yields an empty path.
    EXPECT_TRUE (buildMonotoneCurvePath ({ { 1, 1 } }).isEmpty());
}

TEST (SpectrumPictureCurves, uncoveredColumnsTakeTheNearestValueOrLieBelowThePlot)
{
    SpectrumFixture fx;
    fx.view->updateLayers (1.0f);
    std::vector<float> out;
    // Without points every column lies 8 units below the plot's bottom edge.
    fx.view->curveToColumns ({}, out);
    ASSERT_EQ (out.size(), 1120u);
    for (float y : out)
        ASSERT_EQ (y, 352.0f + 8.0f);

    fx.view->curveToColumns ({ { 100.0f, 40.0f }, { 200.0f, 60.0f } }, out);
    EXPECT_NEAR (out[100], 40.1f, 1e-3f); // the column's centre, 100.5
    EXPECT_EQ (out[0], out[100]);
    // Column 199 is the last one whose centre lies between the points, so the columns to its right
    // repeat its value.
    EXPECT_EQ (out[1119], out[199]);
    EXPECT_NEAR (out[150], 50.0f, 0.5f);
}

TEST (SpectrumPicturePaint, paintPutsThePictureOnScreenPixelForPixel)
{
    for (float s : { 1.0f, 2.0f })
    {
        SpectrumFixture fx;
        show (fx, displays[2]);
        // The test itself asks for no render, so the snapshot's paint has to bring the layers and
        // the picture to this scale.
        const auto snapshot = fx.view->createComponentSnapshot (fx.view->getLocalBounds(), true, s);
        testing::writeTestPicture (snapshot, "spectrum-paint-x" + juce::String ((int) s));
        ASSERT_EQ (ui::SpectrumProbe::layerScale (*fx.view), s);
        const auto& picture = ui::SpectrumProbe::pictureImage (*fx.view);
        ASSERT_EQ (snapshot.getWidth(), picture.getWidth());
        // The overlays lie over the picture: the legend with its halo, the listen selector, the
        // limit handles and their labels.
        const auto& v = *fx.view;
        // Tests the pixel's centre in view units, with margins around the overlays, since their
        // soft or antialiased edges would differ from the bare picture.
        const auto underOverlay = [&v, s] (int x, int y)
        {
            const juce::Point<float> p { ((float) x + 0.5f) / s, ((float) y + 0.5f) / s };
            if ((ui::SpectrumProbe::legendHaloShown (v) ? v.legendHaloBounds() : ui::SpectrumProbe::legendBounds (v).expanded (8.0f)).contains (p)
                || ui::SpectrumProbe::listenSelector (v).getBounds().toFloat().contains (p))
                return true;
            for (const auto side : { ui::SpectrumView::lowSide, ui::SpectrumView::highSide })
                if (v.limitHandlePosition (side).getDistanceFrom (p) < 14.0f
                    || ui::SpectrumProbe::valueLabelBounds (v)[side - 1].expanded (3.0f).contains (p))
                    return true;
            return false;
        };
        for (int y = 0; y < picture.getHeight(); y += 7)
            for (int x = 0; x < picture.getWidth(); x += 13)
                if (! underOverlay (x, y))
                {
                    // Only the colour is compared: the snapshot's alpha is forced to 255 to match
                    // the opaque picture.
                    ASSERT_EQ (snapshot.getPixelAt (x, y).withAlpha ((juce::uint8) 255), picture.getPixelAt (x, y)) << x << " " << y;
                }
        EXPECT_TRUE (ui::SpectrumProbe::painted (*fx.view));
        EXPECT_TRUE (ui::SpectrumProbe::pictureCurrent (*fx.view));
    }
}
} // namespace
} // namespace velmor
