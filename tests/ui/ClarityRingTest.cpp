// The clarity ring: geometry at scale 1 and 2, its hit area, binding, the smoothed cut glow and
// its repaint threshold, typed values and pictures with and without the glow.
#include "ui/ClarityRing.h"

#include "ui/Colours.h"
#include "ui/RotaryDrawing.h"
#include "ui/VelmorLookAndFeel.h"

#include "tests/ui/WidgetTestSupport.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
using testing::GestureCounter;
using testing::leftButton;
using testing::mouseAt;

// Binds one ring of 220 by 220 to the tree's target parameter for each test. The member order
// matters: `ring` is declared last, so it is destroyed first and its attachment goes while the
// tree still owns the parameter.
struct ClarityRingTest : ::testing::Test
{
    testing::ParameterTree tree;
    juce::RangedAudioParameter& target = tree.parameter ("target"); // 40..100 %, default 80
    ClarityRing ring;

    ClarityRingTest()
    {
        ring.setBounds (0, 0, 220, 220);
        ring.setParameter (target, "Clarity", "%");
    }

    // The parameter stores a normalised value, so this converts it to percent: a stored 2/3 reads
    // as 40 + 60 x 2/3 = 80.
    [[nodiscard]] float real() const { return target.convertFrom0to1 (target.getValue()); }
};

TEST_F (ClarityRingTest, geometryScalesWithItsSize)
{
    struct Case { int size; float s; };
    // The layout is checked at its design size and at double that size. Lengths grow with `s`, but
    // the caption's height stays at 16, which is why its top is 8 above a centre that does scale.
    for (const auto& c : { Case { 220, 1.0f }, Case { 440, 2.0f } })
    {
        SCOPED_TRACE (c.size);
        ring.setBounds (0, 0, c.size, c.size);
        const float s = c.s, mid = (float) c.size / 2.0f;
        EXPECT_FLOAT_EQ (ring.getRingRadius(), 74.0f * s);
        EXPECT_FLOAT_EQ (ring.getDialRadius(), 62.0f * s);
        EXPECT_EQ (ring.getValueTextBounds(), juce::Rectangle<float> (62.0f * s, 75.0f * s, 96.0f * s, 44.0f * s));
        EXPECT_EQ (ring.getValueEntryBounds(), juce::Rectangle<int> (juce::roundToInt (mid - 50 * s), juce::roundToInt (mid - 33 * s),
                                                                     juce::roundToInt (100 * s), juce::roundToInt (40 * s)));
        const auto caption = ring.getCaptionBounds();
        EXPECT_NEAR (caption.getX(), mid - 49.6f * s, 1e-4f);
        EXPECT_NEAR (caption.getY(), mid + 23.0f * s - 8.0f, 1e-4f);
        EXPECT_NEAR (caption.getWidth(), 99.2f * s, 1e-4f);
        EXPECT_EQ (caption.getHeight(), 16.0f);

        // Clicks count within 88 s of the centre only: the square's corners do not react.
        const int inside = (int) std::floor (mid + 88.0f * s / std::sqrt (2.0f)) - 1;
        // The limit itself counts as inside: at size 220 the point (198, 110) is exactly 88 from
        // the centre and reacts, while 199 does not. On the diagonal `inside` is floor (110 +
        // 62.2) - 1 = 171, about 86 away from the centre.
        EXPECT_TRUE (ring.hitTest ((int) mid, (int) mid));
        EXPECT_TRUE (ring.hitTest ((int) (mid + 88 * s), (int) mid));
        EXPECT_FALSE (ring.hitTest ((int) (mid + 88 * s) + 1, (int) mid));
        EXPECT_TRUE (ring.hitTest (inside, inside));
        EXPECT_FALSE (ring.hitTest (c.size - 5, c.size - 5));
        EXPECT_FALSE (ring.hitTest (2, 2));
    }
}

// Binding again with the same parameter and title must be a no-op, so the attachment's address may
// not change. A different title makes a new attachment, which must still carry the default, the
// current value and later changes.
TEST_F (ClarityRingTest, bindingTheSameParameterAndTitleKeepsTheAttachment)
{
    const auto* first = ring.getAttachment();
    ring.setParameter (target, "Clarity", "%");
    EXPECT_EQ (ring.getAttachment(), first);
    ring.setParameter (target, "Target", "%");
    // Only its presence is checked here. A new attachment could be placed at the address the old
    // one had, so comparing the pointers would prove nothing.
    EXPECT_NE (ring.getAttachment(), nullptr);
    EXPECT_EQ (ring.getTitle(), "Target");
    EXPECT_DOUBLE_EQ (ring.getDoubleClickReturnValue(), 80.0);
    EXPECT_NEAR (ring.getValue(), 80.0, 1e-4);

    tree.set ("target", 55.0f); // the new attachment follows the parameter
    EXPECT_NEAR (ring.getValue(), 55.0, 1e-4);
}

TEST_F (ClarityRingTest, unboundRingDragsInsteadOfOpeningAMenuAndTakesNoTypedValue)
{
    // This ring never gets a parameter, unlike the fixture's. The right-button press, the value
    // entry and the text conversion must all cope with that.
    ClarityRing unbound;
    unbound.setBounds (0, 0, 220, 220);
    const juce::Point<float> centre (110.0f, 60.0f);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    unbound.mouseDown (mouseAt (unbound, centre, right, centre)); // no menu window is made
    unbound.mouseUp (mouseAt (unbound, centre, {}, centre));
    unbound.showValueEntry();
    EXPECT_EQ (unbound.getValueEntry(), nullptr);
    // (110, 97) is the middle of the value's box, which spans 62 to 158 across and 75 to 119 down.
    // On a bound ring a double click here opens the entry.
    unbound.mouseDoubleClick (mouseAt (unbound, { 110.0f, 97.0f }, leftButton(), { 110.0f, 97.0f }, 2));
    EXPECT_EQ (unbound.getValueEntry(), nullptr);
    EXPECT_EQ (unbound.getTextFromValue (50.0), "");
}

TEST_F (ClarityRingTest, dragIsOneGestureOver320PixelsWithTheFineFactor)
{
    GestureCounter gestures (target);
    // This point is 50 above the centre: within the hit radius of 88, yet above the value's box,
    // which starts at y = 75.
    const juce::Point<float> from (110.0f, 60.0f);
    struct Case { int mods; float pixels; float expected; };
    const Case cases[] {
        { 0, 64.0f, 92.0f },                                    // 80 + 60 x 64 / 320
        { juce::ModifierKeys::shiftModifier, -150.0f, 86.0f },  // x 0.21333: 32 px, -6
    };
    int pairs = 0;
    // The cases build on each other. The second drag starts from the 92 left by the first: 150 px
    // down with shift count as 32, so the value falls by 60 x 32 / 320 = 6 to 86.
    for (const auto& c : cases)
    {
        ring.mouseDown (mouseAt (ring, from, leftButton (c.mods), from));
        // The way is split into two moves, half and then whole, to show that the value follows the
        // total distance from the press and that several moves still make one gesture. Upward is
        // negative y, hence the sign.
        ring.mouseDrag (mouseAt (ring, from.translated (0.0f, -c.pixels / 2), leftButton (c.mods), from, 1, true));
        ring.mouseDrag (mouseAt (ring, from.translated (0.0f, -c.pixels), leftButton (c.mods), from, 1, true));
        ring.mouseUp (mouseAt (ring, from.translated (0.0f, -c.pixels), juce::ModifierKeys (c.mods), from, 1, true));
        ++pairs;
        // The tolerance is half of the parameter's 0.1 step plus a little for float error.
        EXPECT_NEAR (real(), c.expected, 0.051f) << c.pixels;
        EXPECT_EQ (gestures.begins, pairs);
        EXPECT_EQ (gestures.ends, pairs);
    }
}

TEST_F (ClarityRingTest, wheelResetAndTypedValueAreOneGestureEach)
{
    GestureCounter gestures (target);
    ring.mouseWheelMove (mouseAt (ring, { 110.0f, 110.0f }), testing::wheelStep (0.1f)); // 0.015 of 60: +0.9
    EXPECT_NEAR (real(), 80.9f, 1e-3f);
    // With ctrl held the wheel uses the same fine factor as a shift drag: 0.9 x 0.21333 = 0.192,
    // so 80.9 becomes 80.708 before it is rounded.
    ring.mouseWheelMove (mouseAt (ring, { 110.0f, 110.0f }, juce::ModifierKeys::ctrlModifier), testing::wheelStep (-0.1f));
    EXPECT_NEAR (real(), 80.7f, 1e-3f); // 0.192 rounds to the 0.1 step
    EXPECT_EQ (gestures.begins, 2);

    ring.mouseDoubleClick (mouseAt (ring, { 110.0f, 60.0f }, leftButton(), { 110.0f, 60.0f }, 2)); // the dial, not the value
    EXPECT_NEAR (real(), 80.0f, 1e-4f);
    EXPECT_EQ (gestures.begins, 3);

    ring.mouseDoubleClick (mouseAt (ring, { 110.0f, 97.0f }, leftButton(), { 110.0f, 97.0f }, 2));
    auto* entry = ring.getValueEntry();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getText(), "80 %");
    EXPECT_EQ (entry->getBounds(), ring.getValueEntryBounds());
    // The unit may be left out when typing, although the entry opens with it in its text.
    entry->setText ("65.5", false);
    ring.finishValueEntry (true);
    // Pending messages have to run before the entry is looked for again, and before another one is
    // opened.
    testing::runMessages();
    EXPECT_EQ (ring.getValueEntry(), nullptr);
    EXPECT_NEAR (real(), 65.5f, 1e-4f);
    EXPECT_EQ (gestures.begins, 4);
    EXPECT_EQ (gestures.ends, 4);

    // Text without a usable number must leave the value alone and start no gesture, even though
    // the entry is confirmed with `true`. The counter therefore stays at 4 after the loop.
    for (const char* junk : { "", "clear", "nan" })
    {
        ring.showValueEntry();
        ring.getValueEntry()->setText (junk, false);
        ring.finishValueEntry (true);
        testing::runMessages();
    }
    EXPECT_NEAR (real(), 65.5f, 1e-4f);
    EXPECT_EQ (gestures.begins, 4);

    // Menu choice 2 goes back to the default of 80, as a gesture of its own.
    ring.handleMenuChoice (2);
    EXPECT_NEAR (real(), 80.0f, 1e-4f);
    EXPECT_EQ (gestures.begins, 5);
}

TEST_F (ClarityRingTest, valueTextHasNoUnitSinceTheSuffixIsDrawnApart)
{
    // The value is shown as a whole number, so 62.4 reads "62". In the other direction blank text
    // gives the current value back, and 120 is limited to the range's end at 100.
    EXPECT_EQ (ring.getTextFromValue (80.0), "80");
    EXPECT_EQ (ring.getTextFromValue (62.4), "62");
    EXPECT_NEAR (ring.getValueFromText ("  "), ring.getValue(), 1e-9);
    EXPECT_NEAR (ring.getValueFromText ("120"), 100.0, 1e-9);
}

TEST_F (ClarityRingTest, cutLevelSmoothsAndRepaintsOnlyPastTheThreshold)
{
    ring.setVisible (true);
    auto repaints = testing::countRepaints (ring);

    // The level approaches its target exponentially. The elapsed time given here equals the time
    // constant of 0.084 s, so from 0 the level covers 1 - 1/e of the way to 1.
    ring.setCutLevel (1.0f, 0.084);
    EXPECT_NEAR (ring.getCutLevel(), 1.0f - std::exp (-1.0f), 1e-5f); // 63.2 %
    EXPECT_EQ (*repaints, 1); // first move from the -1 marker

    // Small steps: a repaint only once the total move since the last exceeds 0.06.
    ClarityRing quiet;
    quiet.setBounds (0, 0, 220, 220);
    quiet.setVisible (true);
    auto quietRepaints = testing::countRepaints (quiet);
    quiet.setCutLevel (0.0f, 1.0); // 0 vs -1: repaints once and marks 0
    EXPECT_EQ (*quietRepaints, 1);
    // `painted` mirrors the level the ring should have drawn last. Comparing with that, rather
    // than with the previous step, lets small changes add up: the first step moves only about
    // 0.006, so a per-step comparison would never repaint.
    float painted = 0.0f;
    int expected = 1;
    for (int i = 0; i < 200; ++i)
    {
        quiet.setCutLevel (0.5f, 0.001);
        if (std::abs (quiet.getCutLevel() - painted) > 0.06f)
        {
            painted = quiet.getCutLevel();
            ++expected;
        }
        ASSERT_EQ (*quietRepaints, expected) << i;
    }
    // These bounds guard the loop itself. If the level never moved, `expected` would stay at 1 and
    // each pass would still succeed.
    EXPECT_GT (expected, 3);
    EXPECT_LT (expected, 10); // a level near 0.45 in steps of 0.06: about seven repaints

    // After 100 s nothing is left of the smoothing, so the result shows the clamped target alone.
    ring.setCutLevel (-3.0f, 100.0); // clamped to 0
    EXPECT_NEAR (ring.getCutLevel(), 0.0f, 1e-6f);

    ring.setCutLevel (0.5f, 1.0);
    // A NaN let into the level would remain in each later step, since the new level is computed
    // from the old one. A negative time would run the smoothing backwards: -1 s would undo the 1 s
    // step above and bring the level back to 0.
    ring.setCutLevel (std::numeric_limits<float>::quiet_NaN(), 0.1); // ignored, never sticks
    ring.setCutLevel (0.5f, std::numeric_limits<double>::quiet_NaN());
    ring.setCutLevel (0.5f, -1.0);
    EXPECT_NEAR (ring.getCutLevel(), 0.5f, 1e-4f);
}

TEST_F (ClarityRingTest, shadowIsMadeOncePerSizeAndScale)
{
    // The image is 440 wide, but the first two paints run at scale 1, so the shadow is expected at
    // the ring's own 220 pixels.
    juce::Image image (juce::Image::ARGB, 440, 440, true);
    {
        juce::Graphics g (image);
        ring.paint (g);
    }
    // Keeping this handle also keeps the first shadow's pixels alive. A shadow made anew could
    // therefore not reuse their address, and the pointer comparison below is conclusive.
    const auto first = ring.getShadowImage();
    EXPECT_EQ (first.getWidth(), 220);
    {
        juce::Graphics g (image);
        ring.paint (g);
    }
    EXPECT_EQ (ring.getShadowImage().getPixelData(), first.getPixelData()); // kept

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        ring.paint (g);
    }
    EXPECT_EQ (ring.getShadowImage().getWidth(), 440); // a new scale renders anew

    // The shadow's own formula at scale 2 (k = 2), down the column left of the centre: the
    // lowered disc's centre is at (220, 240) pixels, its radius 124.
    const auto& shadow = ring.getShadowImage();
    // `beyond` is the distance past the disc's edge in layout units, so it is doubled for pixels.
    // At 0 the sampled pixel's centre lies half a pixel outside the edge, where erfc is about
    // 0.983 and the alpha 75. Well inside the disc it approaches 0.6 x 255 = 153.
    for (const float beyond : { -20.0f, 0.0f, 12.0f, 30.0f })
    {
        const int px = 219, py = (int) std::floor (240.0f + 124.0f + 2.0f * beyond);
        const float dist = std::hypot ((float) px + 0.5f - 220.0f, (float) py + 0.5f - 240.0f);
        const int expected = juce::roundToInt (0.3f * 255.0f * std::erfc ((dist - 124.0f) / (24.0f * 1.4142135f)));
        EXPECT_EQ (shadow.getPixelAt (px, py).getAlpha(), expected) << beyond;
    }
}

TEST_F (ClarityRingTest, picturesWithAndWithoutCutGlow)
{
    const auto bg = Palette::background;
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto suffix = "_x" + juce::String ((int) scale);
        // Positions stay in the 220 unit layout at both scales; the picture's scale is applied to
        // the finished points. `s` therefore remains 1.
        const float s = 1.0f;
        const juce::Point<float> c (110.0f, 110.0f);

        const auto plain = testing::takePicture (ring, "ring_80" + suffix, scale);
        // Sixty steps of 0.1 s are over seventy time constants, so the glow is at its full level
        // in the picture.
        for (int i = 0; i < 60; ++i)
            ring.setCutLevel (1.0f, 0.1);
        const auto glowing = testing::takePicture (ring, "ring_80_glow" + suffix, scale);
        // Takes the glow away again, since the next scale begins with a picture that must not have
        // one.
        ring.setCutLevel (0.0f, 100.0);

        // Corners: nothing drawn.
        EXPECT_EQ (plain.getPixelAt (1, 1), bg);

        // The glow lightens the dial's lower middle (its gradient centre 0.62 of the way down).
        const auto glowAt = juce::Point<float> (c.x, c.y - 62.0f * s + 0.62f * 124.0f * s) * scale;
        // The sample lies at y = 124.9, between the value's box, which ends at 119, and the
        // caption's, which starts at 125. Text cannot hide the glow there.
        const auto a = plain.getPixelAt ((int) glowAt.x, (int) glowAt.y);
        const auto b = glowing.getPixelAt ((int) glowAt.x, (int) glowAt.y);
        EXPECT_GT (b.getBlue(), a.getBlue() + 4);
        EXPECT_GT (b.getRed(), a.getRed() + 3);

        // The pointer at 80 % (t = 2/3): a disc of fff1f0fa, 5.6 across, on radius 74.
        const auto pointer = pointOnArc (c, 74.0f, rotary::angleOf (2.0f / 3.0f)) * scale;
        // t is (80 - 40) / 60. The middle of the disc is read, away from its softened edge.
        EXPECT_LE (testing::colourDistance (plain.getPixelAt ((int) pointer.x, (int) pointer.y), juce::Colour (0xfff1f0fau)), 3);

        // The arc at t = 0.4 in the ramp's colour, the track beyond the value at t = 0.9.
        const auto arc = pointOnArc (c, 74.0f, rotary::angleOf (0.4f)) * scale;
        EXPECT_LE (testing::colourDistance (plain.getPixelAt ((int) arc.x, (int) arc.y), accentRamp (0.4f)), 4);

        // A major tick at the top (i = 20): from radius 81 to 86, white at 0.22.
        const auto tick = juce::Point<float> (c.x, c.y - 84.0f) * scale;
        const auto tickPixel = plain.getPixelAt ((int) tick.x, (int) tick.y);
        if (scale == 2.0f)
        {
            EXPECT_LE (testing::colourDistance (tickPixel, testing::over (bg, juce::Colours::white.withAlpha (0.22f))), 3);
        }
    }
}

TEST_F (ClarityRingTest, valueAtTheStartDrawsNoArcButThePointer)
{
    // 40 is the lower end of the range, so t is 0 and the arc has no length. Half way along, the
    // plain track must show, while the pointer still sits at the start angle.
    tree.set ("target", 40.0f);
    const auto picture = testing::takePicture (ring, "ring_40_x2", 2.0f);
    const auto track = testing::over (Palette::background, oklch (0.29f, 0.045f, 285.0f, 0.62f));
    const juce::Point<float> c (110.0f, 110.0f);
    const auto arc = pointOnArc (c, 74.0f, rotary::angleOf (0.5f)) * 2.0f;
    EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) arc.x, (int) arc.y), track), 3);
    const auto pointer = pointOnArc (c, 74.0f, rotary::startAngle) * 2.0f;
    EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) pointer.x, (int) pointer.y), juce::Colour (0xfff1f0fau)), 3);
}

TEST_F (ClarityRingTest, pictureWhileTypingShowsOnlyTheCaption)
{
    ring.setParameter (target, "Target", "dB"); // a new title rebinds; this suffix sits on the baseline
    testing::takePicture (ring, "ring_suffix_baseline_x2", 2.0f);
    // This local object is destroyed at the end of the test body, before the fixture's ring. The
    // ring has to be detached from it first.
    VelmorLookAndFeel lookAndFeel; // the editor's: the value entry as a pill
    ring.setLookAndFeel (&lookAndFeel);

    // The ring's own drawing, without the entry on top of it.
    const auto paintAlone = [this]
    {
        juce::Image image (juce::Image::RGB, 220, 220, true);
        juce::Graphics g (image);
        g.fillAll (Palette::background);
        // Calling `paint` directly draws the ring without its child components, so the entry
        // cannot cover what is being measured.
        ring.paint (g);
        return image;
    };
    const auto brightest = [] (const juce::Image& image, juce::Rectangle<float> area)
    {
        // The text is much lighter than the dial, so the brightest pixel of a box tells whether
        // there is text in it.
        float most = 0.0f;
        for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getPerceivedBrightness());
        return most;
    };
    const auto closed = paintAlone();
    ring.showValueEntry();
    testing::takePicture (ring, "ring_typing_x2", 2.0f);
    const auto typing = paintAlone();

    // The number and its unit make way for the entry; the caption under them stays.
    const auto number = ring.getValueTextBounds(), caption = ring.getCaptionBounds();
    EXPECT_GT (brightest (closed, number), 0.85f);
    EXPECT_LT (brightest (typing, number), 0.25f) << "only the dark dial face under the entry";
    EXPECT_GT (brightest (typing, caption), 0.35f);
    EXPECT_NEAR (brightest (typing, caption), brightest (closed, caption), 0.25f);

    // Closes the entry without taking its text. The messages run while the look and feel still
    // exists, and only then is it detached.
    ring.finishValueEntry (false);
    testing::runMessages();
    ring.setLookAndFeel (nullptr);
}
} // namespace
} // namespace velmor::ui
