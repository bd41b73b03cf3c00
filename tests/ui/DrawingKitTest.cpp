// The drawing kit's functions, drawn headless into images: fixed non-text pixels computed from
// the fill and stroke geometry, ink positions of text, and the text helpers' results. Every
// picture is written under the test program's folder, ui/pictures/.
#include "ui/DrawingKit.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace velmor::ui
{
namespace
{

// Shared base of the drawing tests. `gui` is declared before `faces`, so JUCE is running when the
// typefaces are fetched and is shut down only after this fixture has let go of them.
class DrawingKitTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<Typefaces> faces = Typefaces::getShared();

    // Without a fill the image is transparent, so ink shows up as alpha. With an opaque fill the
    // pixels can be compared as final colours.
    static juce::Image blank (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), fill);
        return image;
    }

    // Written over the window's background colour, so light ink on transparent images shows.
    static void writePicture (const juce::Image& drawn, const juce::String& name)
    {
        auto image = blank (drawn.getWidth(), drawn.getHeight(), Palette::background);
        juce::Graphics (image).drawImageAt (drawn, 0, 0);

        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory().getChildFile ("ui/pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // A JUCE file stream starts at the end of an existing file, so a picture left by an
        // earlier run has to go first or the new one would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // A failed assertion leaves this function only: the test is marked as failed, but its own
        // checks still run.
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
};

// 8-bit channels of a colour drawn at alpha a over an opaque one.
struct Rgb
{
    double r, g, b;
    // Moves each channel from the lower colour towards the upper one by `a`. For example red 0x04
    // under 0x0b at 230/255 becomes 4 + 7 x 0.902 = 10.3.
    [[nodiscard]] Rgb over (juce::uint32 rgb, double a) const
    {
        const auto blend = [a] (double below, double above) { return below + (above - below) * a; };
        return { blend (r, (rgb >> 16) & 0xff), blend (g, (rgb >> 8) & 0xff), blend (b, rgb & 0xff) };
    }
};

// Alpha is not compared, so this suits images that started from an opaque fill.
void expectPixel (const juce::Image& image, int x, int y, Rgb expected, double tolerance)
{
    const auto p = image.getPixelAt (x, y);
    EXPECT_NEAR (p.getRed(), expected.r, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR (p.getGreen(), expected.g, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR (p.getBlue(), expected.b, tolerance) << "at " << x << ", " << y;
}

// Must equal `Palette::background`: pixels outside the card and the panel are compared with it at
// tolerance 0.
const Rgb background { 0x04, 0x06, 0x0a };

TEST_F (DrawingKitTest, cardFillsOutlinesAndLightsItsTopEdge)
{
    auto image = blank (200, 140, Palette::background);
    {
        juce::Graphics g (image);
        drawCard (g, { 20.0f, 20.0f, 160.0f, 100.0f }, 12.0f, 0.9f);
    }
    writePicture (image, "card");

    // The expected colours are stacked in drawing order: fill, outline, sheen. 0.9 x 255 = 229.5
    // is stored as 230, and the sheen's 0.085 x 0.7 x 255 = 15.2 as 15.
    const Rgb fill = background.over (0x0b0d18, 230.0 / 255.0);   // alpha 0.9 as a byte
    const Rgb outlined = fill.over (0xffffff, 14.0 / 255.0);
    // The sheen: a 0.8 px line over the top row, at the gradient's top alpha 0.085 x 0.7.
    const Rgb sheened = outlined.over (0xffffff, 0.8 * 15.0 / 255.0);

    // The card covers rows 20 to 119 and starts at column 20, so (100, 70) is plain fill and the
    // next three points lie on its top, bottom and left edges.
    expectPixel (image, 100, 70, fill, 1.0);
    expectPixel (image, 100, 20, sheened, 2.5);
    expectPixel (image, 100, 119, outlined, 1.5);   // the sheen has faded out at the bottom
    expectPixel (image, 20, 70, outlined.over (0xffffff, 0.8 * 0.0082), 2.0);   // side: sheen at mid height
    expectPixel (image, 5, 5, background, 0.0);
    // The corner's circle has its centre at (32, 32) and radius 12. This pixel's centre is 10.5
    // away in both directions, a distance of 14.8, so the card does not reach it.
    expectPixel (image, 21, 21, background, 2.0);    // outside the rounded corner
    expectPixel (image, 190, 130, background, 0.0);
}

// Not a check: the pieces together at scale 2, as they look in the editor, for a person.
TEST_F (DrawingKitTest, kitPictureAtScaleTwo)
{
    auto image = blank (840, 400, Palette::background);
    {
        juce::Graphics g (image);
        // The layout below uses 420 by 200 units, which this transform doubles to fill the 840 by
        // 400 image.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        drawCard (g, { 20.0f, 20.0f, 180.0f, 150.0f }, 12.0f, 0.86f);
        drawCapsText (g, "Clarity", { 36.0f, 32.0f, 148.0f, 14.0f }, juce::Justification::centredLeft,
                      Palette::textDim, 11.503906f);
        g.setFont (makeFont (41.171875f, light, 0.0f, true));
        g.setColour (Palette::text);
        g.drawText ("18.4", juce::Rectangle<float> (36.0f, 52.0f, 148.0f, 48.0f), juce::Justification::centredLeft, false);
        g.setFont (makeFont (14.53125f, regular, 0.0f, true));
        g.setColour (Palette::textMuted);
        g.drawText (minusSign() + "6.5 dB at " + formatFrequency (2250.0f), juce::Rectangle<float> (36.0f, 104.0f, 148.0f, 18.0f),
                    juce::Justification::centredLeft, false);
        drawHelpLine (g, "Depth", "How far the music is turned down", { 36.0f, 130.0f, 160.0f, 30.0f },
                      13.925781f, Palette::text, Palette::textMuted);

        const juce::Rectangle<float> panel { 220.0f, 20.0f, 180.0f, 150.0f };
        drawPanel (g, panel, 8.0f);
        juce::Path curve;
        // Sixty short segments trace a sine that dies away, giving the glow a curved path with
        // bends in both directions.
        for (int i = 0; i <= 60; ++i)
        {
            const float x = panel.getX() + 10.0f + 160.0f * i / 60.0f;
            const float y = panel.getCentreY() + 40.0f * std::sin (i * 0.15f) * std::exp (-i * 0.02f);
            i == 0 ? curve.startNewSubPath (x, y) : curve.lineTo (x, y);
        }
        strokeGlow (g, curve, Palette::accent, 1.5f, 6.0f, 0.5f, 5, true);
        // The five dots sample the accent ramp at 0, 0.25, 0.5, 0.75 and 1.
        for (int i = 0; i < 5; ++i)
            g.setColour (accentRamp (i / 4.0f)), g.fillEllipse (panel.getX() + 20.0f + 34.0f * i, panel.getBottom() - 22.0f, 12.0f, 12.0f);
        drawTopSheen (g, { 240.0f, 30.0f, 60.0f, 20.0f }, 10.0f, 0.8f);
    }
    writePicture (image, "kit");
}

// An alpha of 3 has to behave like 1. The fill then hides the background completely, so both cards
// show the exact fill colour at their centre.
TEST_F (DrawingKitTest, cardClampsItsFillAlpha)
{
    auto over = blank (40, 40, Palette::background), opaque = blank (40, 40, Palette::background);
    {
        juce::Graphics g1 (over), g2 (opaque);
        drawCard (g1, { 0.0f, 0.0f, 40.0f, 40.0f }, 4.0f, 3.0f);
        drawCard (g2, { 0.0f, 0.0f, 40.0f, 40.0f }, 4.0f, 1.0f);
    }
    expectPixel (over, 20, 20, { 0x0b, 0x0d, 0x18 }, 0.0);
    expectPixel (opaque, 20, 20, { 0x0b, 0x0d, 0x18 }, 0.0);
}

TEST_F (DrawingKitTest, panelDarkensAndItsOutlineBrightensTowardsTheBottom)
{
    auto image = blank (200, 140, Palette::background);
    {
        juce::Graphics g (image);
        drawPanel (g, { 20.0f, 20.0f, 160.0f, 100.0f }, 8.0f);
    }
    writePicture (image, "panel");

    // The framework blends in 8 bits and truncates: up to 2 levels below the exact blend. The
    // outline is checked over the fill as drawn.
    expectPixel (image, 100, 70, background.over (0x020308, 0x6b / 255.0), 2.0);
    // Reading the fill back keeps its own rounding error out of the outline checks, which then
    // need to allow for one blend only.
    const auto drawn = image.getPixelAt (100, 70);
    const Rgb fill { (double) drawn.getRed(), (double) drawn.getGreen(), (double) drawn.getBlue() };
    expectPixel (image, 100, 20, fill, 1.0);                                  // alpha 0 at the top
    // The outline's alpha rises from 0 at the top to 13/255 at the bottom. It is taken at pixel
    // centres: row 119 is 99.5 of 100 down, hence 0.995, and row 70 is 50.5 down, hence 0.505.
    expectPixel (image, 100, 119, fill.over (0xffffff, 13.0 / 255.0 * 0.995), 2.0);
    expectPixel (image, 20, 70, fill.over (0xffffff, 13.0 / 255.0 * 0.505), 2.0);   // side at mid height
    expectPixel (image, 10, 70, background, 0.0);
}

// A horizontal line at y = 50 stroked with a glow: white, width 2, glow 8, 4 layers.
class GlowTest : public DrawingKitTest
{
protected:
    juce::Path line;
    GlowTest() { line.startNewSubPath (10.0f, 50.0f); line.lineTo (190.0f, 50.0f); }

    // The stroke width is fixed at 2, which gives the 1 px half width in the layer formula. `core`
    // decides whether the line itself is drawn on top of its glow.
    juce::Image glow (juce::Colour colour, float glowSize, float glowAlpha, int layers, bool core) const
    {
        auto image = blank (200, 100);
        juce::Graphics g (image);
        strokeGlow (g, line, colour, 2.0f, glowSize, glowAlpha, layers, core);
        return image;
    }

    // The expected picture when there is no glow. It is compared pixel by pixel, so the width, the
    // curved joins and the rounded ends have to match those of the core in `strokeGlow`.
    juce::Image coreOnly() const
    {
        auto image = blank (200, 100);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.strokePath (line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    // Expects two images of equal size, since the loops run over the size of `a` alone. It stops
    // at the first difference.
    static bool same (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
};

TEST_F (GlowTest, layersFollowTheGaussianWidths)
{
    // Half widths of the four layers: 1 + 8 sqrt(-2 ln((i - 0.5) / 4)) / sqrt(-2 ln(0.5 / 4)),
    // about 9, 6.49, 4.80 and 3.03 px. Each layer adds alpha 0.6 / 4.
    const auto piled = [] (int layers) { return 255.0 * (1.0 - std::pow (1.0 - 38.0 / 255.0, layers)); };

    const auto image = glow (juce::Colours::white, 8.0f, 0.6f, 4, false);
    writePicture (image, "glow");

    struct Row { int y; int layers; };
    // Rows are judged by their centres. Row 52 is 2.5 from the line and inside all four half
    // widths; row 53 is 3.5 away, past the narrowest at 3.03, so three layers remain. Row 58 is
    // 8.5 away and within the widest alone, and row 60 at 10.5 is outside.
    const Row rows[] = { { 50, 4 }, { 49, 4 }, { 52, 4 }, { 53, 3 }, { 47, 4 }, { 46, 3 }, { 55, 2 }, { 57, 1 },
                         { 58, 1 }, { 41, 1 }, { 60, 0 }, { 38, 0 } };
    for (const auto& row : rows)
        EXPECT_NEAR (image.getPixelAt (100, row.y).getAlpha(), piled (row.layers), 3.0) << "row " << row.y;
    // The colour stays pure white however thin the glow is; only its alpha falls off.
    EXPECT_EQ (image.getPixelAt (100, 57).getRed(), 255);

    // The core on top is opaque; a half-transparent colour halves every layer.
    EXPECT_EQ (glow (juce::Colours::white, 8.0f, 0.6f, 4, true).getPixelAt (100, 50).getAlpha(), 255);
    // Row 57 has a single layer, so the expected alpha can be given directly: 0.6 / 4 x 0.5 =
    // 0.075.
    EXPECT_NEAR (glow (juce::Colours::white.withAlpha (0.5f), 8.0f, 0.6f, 4, false).getPixelAt (100, 57).getAlpha(),
                 0.075 * 255.0, 1.5);
}

TEST_F (GlowTest, noGlowWithoutSizeAlphaOrLayers)
{
    struct Case { float glowSize, glowAlpha; int layers; };
    // Each case switches the glow off in one way: a size at or below 0.25, no alpha or a negative
    // one, no layers or a negative count.
    for (const Case c : { Case { 0.25f, 0.6f, 4 }, Case { 0.0f, 0.6f, 4 }, Case { 8.0f, 0.0f, 4 },
                          Case { 8.0f, 0.6f, 0 }, Case { 8.0f, -1.0f, 4 }, Case { 8.0f, 0.6f, -2 } })
    {
        SCOPED_TRACE (juce::String (c.glowSize) + " " + juce::String (c.glowAlpha) + " " + juce::String (c.layers));
        // With the core, the plain line must remain unchanged; without it, nothing at all may be
        // drawn.
        EXPECT_TRUE (same (glow (juce::Colours::white, c.glowSize, c.glowAlpha, c.layers, true), coreOnly()));
        EXPECT_TRUE (same (glow (juce::Colours::white, c.glowSize, c.glowAlpha, c.layers, false), blank (200, 100)));
    }
    // The counterpart to the first case: 0.3 is just large enough to draw a glow. It also shows
    // that `same` does tell images apart.
    EXPECT_FALSE (same (glow (juce::Colours::white, 0.3f, 0.6f, 4, false), blank (200, 100)));
}

// The bounds of every pixel with any ink on a transparent image.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The edges start out reversed, so the first pixel with ink sets all four. If `right` is still
    // -1 after the loops there was no ink, and an empty rectangle is returned.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    // The rectangle's right and bottom are exclusive, hence the + 1: a single inked pixel at (3,
    // 5) gives a box of 1 by 1 there.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// The tests below share one font height and one area. The image is larger than the area on all
// sides, so ink that strays outside would still be seen.
class HelpLineTest : public DrawingKitTest
{
protected:
    static constexpr float height = 13.925781f;
    const juce::Rectangle<float> area { 10.0f, 10.0f, 380.0f, 24.0f };

    // Draws on a transparent image, so `inkBounds` finds the text alone.
    juce::Image help (const juce::String& title, const juce::String& text, juce::Rectangle<float> where) const
    {
        auto image = blank (400, 44);
        juce::Graphics g (image);
        drawHelpLine (g, title, text, where, height, Palette::text, Palette::textMuted);
        return image;
    }
};

TEST_F (HelpLineTest, titleThreeSpacesThenTheText)
{
    const juce::String title ("Sensitivity"), text ("How strongly the key is heard");
    const auto image = help (title, text, area);
    writePicture (image, "help-line");

    // The title is set in the medium weight and the text in the regular one, so the expected width
    // has to be measured with both fonts. The tolerances allow for the space that glyphs leave at
    // their sides.
    const juce::Font titleFont = makeFont (height, medium), textFont = makeFont (height, regular);
    const auto ink = inkBounds (image);
    EXPECT_NEAR (ink.getX(), area.getX(), 2.0);
    EXPECT_NEAR (ink.getRight(), area.getX() + titleFont.getStringWidthFloat (title + "   ")
                                     + textFont.getStringWidthFloat (text), 3.0);
    // Vertically centred: the line box of one font height sits in the middle of the area.
    EXPECT_GE (ink.getY(), std::floor (area.getCentreY() - height / 2.0f));
    EXPECT_LE (ink.getBottom(), std::ceil (area.getCentreY() + height / 2.0f));

    // Nothing in the gap of three spaces between the title and the text.
    const int gapFrom = juce::roundToInt (area.getX() + titleFont.getStringWidthFloat (title)) + 1;
    const int gapTo = juce::roundToInt (area.getX() + titleFont.getStringWidthFloat (title + "   ")) - 1;
    // If the gap were empty or reversed, the clipped image would hold no pixels and the next check
    // would pass without testing anything.
    ASSERT_LT (gapFrom, gapTo);
    EXPECT_TRUE (inkBounds (image.getClippedImage ({ gapFrom, 0, gapTo - gapFrom, 44 })).isEmpty());
}

TEST_F (HelpLineTest, emptyPartsAddNoSpaces)
{
    const juce::String title ("Sensitivity"), text ("How strongly");

    // The text alone starts at the left edge, where a plain left-justified text starts.
    auto plain = blank (400, 44);
    {
        juce::Graphics g (plain);
        g.setFont (makeFont (height, regular));
        g.setColour (Palette::textMuted);
        g.drawText (text, area, juce::Justification::centredLeft, false);
    }
    // If the three spaces were added without a title, the text would start further right than the
    // plain one.
    const auto textAlone = inkBounds (help ({}, text, area));
    EXPECT_NEAR (textAlone.getX(), inkBounds (plain).getX(), 1.0);
    EXPECT_NEAR (textAlone.getWidth(), inkBounds (plain).getWidth(), 1.0);

    const auto titleAlone = inkBounds (help (title, {}, area));
    EXPECT_NEAR (titleAlone.getRight(), area.getX() + makeFont (height, medium).getStringWidthFloat (title), 3.0);

    EXPECT_TRUE (inkBounds (help ({}, {}, area)).isEmpty());
}

TEST_F (HelpLineTest, staysInsideItsArea)
{
    // The fractional edges are intended: the area runs from 40.3 to 160.7 and from 14.6 to 29.8,
    // which rounds to whole pixels 40 to 161 and 15 to 30. Ink must stay within those.
    const juce::Rectangle<float> narrow { 40.3f, 14.6f, 120.4f, 15.2f };
    const auto image = help ("Far too long", "a text that wraps onto several lines and cannot fit", narrow);
    writePicture (image, "help-line-clipped");
    const auto ink = inkBounds (image);
    // Without this, a line that was not drawn at all could pass as one that stays inside its area.
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (narrow.toNearestIntEdges().contains (ink)) << ink.toString();
}

// The status strip is one line high: a help text too long for it is made smaller, and then
// shows whole on two lines that fill the strip; only a text too long even for those is cut.
TEST_F (HelpLineTest, aTextTooLongForOneLineShrinksThenTakesTwoLinesAndIsCutOnlyBeyondThat)
{
    // The strip is 24 high, exactly two lines of 12. This is why one line shrinks no further than
    // 12 before the text goes over to two.
    const juce::Rectangle<float> strip { 10.0f, 0.0f, 380.0f, 24.0f };
    const juce::String title ("The picture");
    const juce::String twoLines ("The glowing shape is your music and the fine glowing line is the key. Where the "
                                 "music steps down under a faint line, the line is where the music was.");
    const juce::String aLittleLong ("The glowing shape is your music, the fine line is your key"); // just too long at full size
    const juce::String farTooLong = twoLines + " " + twoLines + " " + twoLines;
    const auto fit = [&] (const juce::String& text) { return layoutHelpLine (title, text, strip, height, Palette::text, Palette::textMuted); };
    // The text is whole when the last line's range ends at the last character of title, three
    // spaces and text. The line count is tested first, because an empty layout has no last line to
    // ask.
    const auto whole = [&] (const HelpLineLayout& f, const juce::String& text)
    {
        const auto& lines = f.layout;
        return lines.getNumLines() > 0
            && lines.getLine (lines.getNumLines() - 1).stringRange.getEnd() == (title + "   " + text).length();
    };

    // Guards the premise: at full size this text must really be wider than the strip, or the
    // shrinking below would not be tested.
    ASSERT_GT (makeFont (height, medium).getStringWidthFloat (title + "   ") + makeFont (height).getStringWidthFloat (aLittleLong),
               strip.getWidth());
    // First stage: the text stays on one line and the font shrinks to somewhere between 12 and the
    // full 13.93.
    const auto smaller = fit (aLittleLong);
    EXPECT_EQ (smaller.layout.getNumLines(), 1);
    EXPECT_LT (smaller.fontHeight, height);
    EXPECT_GE (smaller.fontHeight, 12.0f) << "no smaller than two lines would be";
    EXPECT_TRUE (whole (smaller, aLittleLong));

    // Second stage: two lines of at most 12, which may shrink on towards `helpLineSmallest`, as
    // long as the whole text is kept and both lines fit into the strip's height.
    const auto two = fit (twoLines);
    EXPECT_EQ (two.layout.getNumLines(), 2);
    EXPECT_LE (two.fontHeight, 12.0f) << "two lines of 12 fill the strip's 24 px";
    EXPECT_GE (two.fontHeight, helpLineSmallest);
    EXPECT_LE (two.layout.getHeight(), strip.getHeight() + 0.01f);
    EXPECT_FALSE (two.cut);
    EXPECT_TRUE (whole (two, twoLines));

    // Last stage: the font is already at its smallest and two lines are still not enough, so the
    // layout reports the cut instead of adding a third line.
    const auto cut = fit (farTooLong);
    EXPECT_TRUE (cut.cut);
    EXPECT_EQ (cut.layout.getNumLines(), 2);
    EXPECT_FLOAT_EQ (cut.fontHeight, helpLineSmallest);

    // On the picture: two rows of ink, inside the strip.
    const auto picture = help (title, twoLines, strip);
    // A short text on one line serves as the measure. Ink more than 8 px taller than this can only
    // come from a second row.
    const auto oneLine = help (title, "The glowing shape", strip);
    writePicture (picture, "help-line-two-lines");
    writePicture (help (title, farTooLong, strip), "help-line-cut");
    const auto ink = inkBounds (picture);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_TRUE (strip.toNearestIntEdges().contains (ink)) << ink.toString();
    EXPECT_GT (ink.getHeight(), inkBounds (oneLine).getHeight() + 8) << "two rows of text";
}

TEST_F (DrawingKitTest, capsTextIsUpperCaseAndSpacedOut)
{
    const float h = 11.503906f;
    EXPECT_FLOAT_EQ (capsTextWidth ("Preset", h), capsTextWidth ("PRESET", h));
    // Six letters have five gaps between them, each widened by 0.18 of the font height: 5 x 0.18 x
    // 11.5 is about 10.4 px more than the unspaced capitals. The 0.5 leaves room for rounding.
    EXPECT_GT (capsTextWidth ("Preset", h), makeFont (h, medium).getStringWidthFloat ("PRESET") + 5 * 0.18f * h - 0.5f);
    EXPECT_FLOAT_EQ (capsTextWidth ({}, h), 0.0f);

    auto lower = blank (120, 30), upper = blank (120, 30);
    {
        juce::Graphics g1 (lower), g2 (upper);
        // Lower and upper case input must put ink in the same place, which shows that the drawing
        // converts the case as the width measurement does.
        drawCapsText (g1, "preset", { 0, 0, 120, 30 }, juce::Justification::centred, Palette::textDim, h);
        drawCapsText (g2, "PRESET", { 0, 0, 120, 30 }, juce::Justification::centred, Palette::textDim, h);
    }
    writePicture (lower, "caps");
    EXPECT_EQ (inkBounds (lower), inkBounds (upper));
    EXPECT_FALSE (inkBounds (lower).isEmpty());
}

// These tests compare `layoutBalanced` with JUCE's plain layout of the same paragraph and width,
// so the plain result serves as the reference.
class BalancedTest : public DrawingKitTest
{
protected:
    static juce::AttributedString paragraph (const juce::String& text)
    {
        juce::AttributedString s;
        s.append (text, makeFont (14.53125f, regular), Palette::textMuted);
        return s;
    }

    // Measures the text on each line rather than the layout's overall width, since evenness is a
    // matter of the single lines.
    static std::vector<float> lineWidths (const juce::TextLayout& layout)
    {
        std::vector<float> widths;
        for (int i = 0; i < layout.getNumLines(); ++i)
            widths.push_back (layout.getLine (i).getLineBoundsX().getLength());
        return widths;
    }
};

TEST_F (BalancedTest, twoUnevenLinesBecomeTwoEvenOnes)
{
    const auto text = paragraph ("Turns the music down where the key needs room to be heard clearly");
    const float full = makeFont (14.53125f, regular).getStringWidthFloat (
        "Turns the music down where the key needs room to be heard clearly");
    // At 0.8 of the full length the text needs a second line. The plain layout fills the first
    // line as far as it can and leaves a short rest, whereas an even split gives two lines of
    // about half the length each.
    const float width = 0.8f * full;

    juce::TextLayout plain, balanced;
    plain.createLayout (text, width);
    layoutBalanced (balanced, text, width);

    // Both counts must hold before the lines are indexed below, as `uneven[1]` and `even[1]` would
    // not exist otherwise.
    ASSERT_EQ (plain.getNumLines(), 2);
    ASSERT_EQ (balanced.getNumLines(), 2);
    const auto uneven = lineWidths (plain), even = lineWidths (balanced);
    EXPECT_GT (uneven[0] - uneven[1], 0.4f * full);
    EXPECT_LT (std::abs (even[0] - even[1]), 0.2f * full);
    // Balancing may make the lines narrower, but not wider than the width that was asked for,
    // apart from 1 px of tolerance.
    EXPECT_LE (balanced.getWidth(), width + 1.0f);
}

TEST_F (BalancedTest, neverMoreLinesThanAtTheFullWidth)
{
    const auto text = paragraph ("one two three four five six seven eight nine ten eleven twelve thirteen");
    // From narrow to wide, the text goes from many lines to few. Balancing may move the breaks but
    // may not pay for evenness with an extra line.
    for (const float width : { 60.0f, 90.0f, 140.0f, 200.0f })
    {
        juce::TextLayout plain, balanced;
        plain.createLayout (text, width);
        layoutBalanced (balanced, text, width);
        EXPECT_EQ (balanced.getNumLines(), plain.getNumLines()) << width;
    }
}

TEST_F (BalancedTest, oneLineEmptyTextAndAnOverlongWordKeepThePlainLayout)
{
    struct Case { const char* text; float width; };
    // Three layouts with nothing to balance: a single short line, no text, and one word wider than
    // the 30 px available. The line count and the width must equal those of the plain layout.
    for (const Case c : { Case { "Short", 300.0f }, Case { "", 300.0f },
                          Case { "Supercalifragilistic", 30.0f } })
    {
        juce::TextLayout plain, balanced;
        plain.createLayout (paragraph (c.text), c.width);
        layoutBalanced (balanced, paragraph (c.text), c.width);
        EXPECT_EQ (balanced.getNumLines(), plain.getNumLines()) << c.text;
        EXPECT_LE (balanced.getNumLines(), 1) << c.text;
        EXPECT_FLOAT_EQ (balanced.getWidth(), plain.getWidth()) << c.text;
    }
}

TEST (FrequencyTextTest, hertzBelowAThousandAndTrimmedKilohertzFrom)
{
    struct Case { float hz; const char* text; };
    // The unit is chosen before rounding, so 999.6 stays in Hz and reads 1000. Exact halves in Hz
    // go to the even number: 12.5 gives 12 and 13.5 gives 14. Below 10 kHz there are up to two
    // decimals, above that one, and trailing zeros are dropped: 9999 rounds to 10.00 and reads "10
    // kHz", while the zeros of 100 kHz stay.
    const Case cases[] = {
        { 0.0f, "0 Hz" }, { 20.0f, "20 Hz" }, { 440.0f, "440 Hz" }, { 12.5f, "12 Hz" }, { 13.5f, "14 Hz" },
        { 999.4f, "999 Hz" }, { 999.6f, "1000 Hz" },                 // rounded in the Hz branch
        { 1000.0f, "1 kHz" }, { 1500.0f, "1.5 kHz" }, { 2250.0f, "2.25 kHz" }, { 1006.0f, "1.01 kHz" },
        { 9999.0f, "10 kHz" }, { 10000.0f, "10 kHz" }, { 10050.0f, "10.1 kHz" }, { 15500.0f, "15.5 kHz" },
        { 20000.0f, "20 kHz" }, { 100000.0f, "100 kHz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.hz), juce::String (c.text)) << c.hz;
}

TEST (MinusSignTest, isTheOneMinusSignCharacter)
{
    const juce::String& minus = minusSign();
    EXPECT_EQ (minus.length(), 1);
    EXPECT_EQ (minus[0], static_cast<juce::juce_wchar> (0x2212));
    // Two calls return the same object, so a caller can keep the reference without a copy of the
    // string.
    EXPECT_EQ (&minusSign(), &minus);
    // U+2212 takes three bytes in UTF-8, unlike the plain hyphen with its single byte.
    EXPECT_EQ (minus.toUTF8().sizeInBytes(), 4u);   // three bytes and the terminator
}

} // namespace
} // namespace velmor::ui
