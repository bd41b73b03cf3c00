// The knob: geometry, one gesture per change however it is made, fine drag, typed values,
// the shown value, repaint rules and pictures of its states.
#include "ui/Knob.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"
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

// Drives a knob with synthetic mouse events, typed texts and rendered pictures, and reads the
// outcome back from the parameter it is attached to. Most tests follow one path: an input goes to
// the knob, the knob writes the parameter, and a gesture counter on that parameter shows whether
// the change was bracketed by exactly one begin and one end. Other tests go the opposite way,
// setting the parameter through the tree and watching the knob's value, repaints or pixels. The
// value entry is removed by a posted message, so a test that closes it has to run the message
// queue before it looks again.
struct KnobTest : ::testing::Test
{
    // Belongs to the fixture, so each test starts from the defaults; within one test the values
    // carry over from step to step.
    testing::ParameterTree tree;

    // The parameter holds a value from 0 to 1; this turns it into the parameter's own unit, so 0.6
    // of softness reads as 60.
    [[nodiscard]] float real (const char* id) { return tree.parameter (id).convertFrom0to1 (tree.parameter (id).getValue()); }

    static void drag (Knob& knob, juce::Point<float> from, juce::Point<float> to, int mods = 0)
    {
        knob.mouseDown (mouseAt (knob, from, leftButton (mods), from));
        knob.mouseDrag (mouseAt (knob, to, leftButton (mods), from, 1, true));
        knob.mouseUp (mouseAt (knob, to, juce::ModifierKeys (mods), from, 1, true));
    }

    /** Opens the value entry, types text and finishes it (commit or not), then lets the
        posted removal run. */
    static void type (Knob& knob, const juce::String& text, bool commit = true)
    {
        knob.showValueEntry();
        ASSERT_NE (knob.getValueEntry(), nullptr);
        knob.getValueEntry()->setText (text, false);
        knob.finishValueEntry (commit);
        // Finishing merely posts the removal, so the entry may still be there until the queue has
        // run.
        testing::runMessages();
        EXPECT_EQ (knob.getValueEntry(), nullptr);
    }
};

// The expected rectangles follow a few rules. The diameter is the smallest of the preferred one, w
// - 6 and h - 46, and not below 0. The dial starts at y = 1, the name 9 px under it and the value
// text 18 px below the name's top. The hot zone is the value text grown by 2 px sideways and 3 px
// up and down. For 84 x 80 this gives 80 - 46 = 34, a name at 1 + 34 + 9 = 44 and a value at 62.
TEST_F (KnobTest, geometryFollowsSizeAndDiameter)
{
    using R = juce::Rectangle<float>;
    struct Case
    {
        const char* what;
        int w, h;
        float preferred, d;
        R dial, name, value, hotZone;
        // The entry is 22 px high and at most 84 wide, or w - 4 in a narrower knob. It is centred
        // on the value text unless that would push it out at the bottom: for 84 x 80 the centred
        // top would be about 60, so it moves up to 80 - 22 = 58.
        juce::Rectangle<int> entry;
    };
    const Case cases[] {
        { "84 x 100, default diameter", 84, 100, 40.0f, 40.0f, { 22, 1, 40, 40 }, { 0, 50, 84, 14 }, { 0, 68, 84, 19 },
          { -2, 65, 88, 25 }, { 2, 66, 80, 22 } },
        { "84 x 80: the dial leaves 46 px", 84, 80, 40.0f, 34.0f, { 25, 1, 34, 34 }, { 0, 44, 84, 14 }, { 0, 62, 84, 19 },
          { -2, 59, 88, 25 }, { 2, 58, 80, 22 } },
        { "the main column's knob", 84, 100, 54.0f, 54.0f, { 15, 1, 54, 54 }, { 0, 64, 84, 14 }, { 0, 82, 84, 19 },
          { -2, 79, 88, 25 }, { 2, 78, 80, 22 } },
        { "a page's knob", 112, 108, 62.0f, 62.0f, { 25, 1, 62, 62 }, { 0, 72, 112, 14 }, { 0, 90, 112, 19 },
          { -2, 87, 116, 25 }, { 14, 86, 84, 22 } },
        { "narrow: w - 6", 40, 100, 54.0f, 34.0f, { 3, 1, 34, 34 }, { 0, 44, 40, 14 }, { 0, 62, 40, 19 },
          { -2, 59, 44, 25 }, { 2, 60, 36, 22 } },
        { "too low for a dial", 84, 40, 40.0f, 0.0f, { 42, 1, 0, 0 }, { 0, 10, 84, 14 }, { 0, 28, 84, 19 },
          { -2, 25, 88, 25 }, { 2, 18, 80, 22 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Knob knob (tree.parameter ("depth"), "Max Cut", Knob::Polarity::unipolar);
        // A wish rather than a fixed size: the bounds may shrink the dial below it, as 54 becomes
        // 34 in the 40 px wide case.
        knob.preferredDiameter = c.preferred;
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_FLOAT_EQ (knob.getDiameter(), c.d);
        EXPECT_EQ (knob.getDialBounds(), c.dial);
        EXPECT_EQ (knob.getNameBounds(), c.name);
        EXPECT_EQ (knob.getValueTextBounds(), c.value);
        EXPECT_EQ (knob.getValueHotZone(), c.hotZone);
        EXPECT_EQ (knob.getValueEntryBounds(), c.entry);
        // A child component is clipped to its parent, so an entry reaching past the knob would
        // lose part of its border.
        EXPECT_TRUE (knob.getLocalBounds().contains (c.entry)) << "the value entry lies whole inside the knob";
    }
}

// Both sizes push the entry down to the knob's bottom edge (78 + 22 = 100 and 86 + 22 = 108),
// where the lower border is the first thing to be cut off.
TEST_F (KnobTest, theValueEntryShowsWholeWithItsBorderInTheColumnsAndThePagesKnobs)
{
    // Declared outside the loops so that it outlives the knobs that use it.
    VelmorLookAndFeel lookAndFeel; // the editor's: the entry drawn as a pill with a hairline
    for (const auto& [w, h, d] : { std::tuple { 84, 100, 54.0f }, std::tuple { 112, 108, 62.0f } })
        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + " at " + juce::String (scale));
            Knob knob (tree.parameter ("depth"), "Max Cut", Knob::Polarity::unipolar);
            knob.setLookAndFeel (&lookAndFeel);
            knob.preferredDiameter = d;
            knob.setBounds (0, 0, w, h);
            knob.showValueEntry();
            const auto picture = testing::takePicture (knob, "knob-entry-" + juce::String (h) + "-x" + juce::String ((int) scale), scale);
            // The entry's bounds are in the knob's coordinates; the scale turns them into picture
            // pixels.
            const auto box = knob.getValueEntryBounds().toFloat() * scale;
            ASSERT_LE (box.getBottom(), (float) picture.getHeight());
            // The hairline along the box's bottom edge, lighter than the pill's fill just above it
            // (just past the rounded end, left of the selected text).
            const int x = (int) (box.getX() + 12.0f * scale);
            // For the 84 x 100 knob at scale 1 this is row 99 at x = 14, the picture's last row;
            // the fill is read at row 96.
            const auto edge = picture.getPixelAt (x, (int) box.getBottom() - 1);
            const auto fill = picture.getPixelAt (x, (int) (box.getBottom() - 4.0f * scale));
            EXPECT_GT (edge.getPerceivedBrightness(), fill.getPerceivedBrightness() + 0.03f)
                << edge.toDisplayString (false) << " over " << fill.toDisplayString (false);
            knob.finishValueEntry (false);
            // Lets the posted removal run while the knob is still alive, before the look-and-feel
            // is taken off.
            testing::runMessages();
            // The knob lets go of the look-and-feel while both objects still exist.
            knob.setLookAndFeel (nullptr);
        }
}

TEST_F (KnobTest, followsTheParameterAndShowsItsTextWithUnit)
{
    Knob knob (tree.parameter ("attack"), "Attack", Knob::Polarity::unipolar);
    EXPECT_NEAR (knob.getValue(), 8.0, 1e-5);
    // Written to the tree and not through the knob, which shows that the knob listens to its
    // parameter.
    tree.set ("attack", 250.0f); // host automation
    EXPECT_NEAR (knob.getValue(), 250.0, 1e-4);
    EXPECT_EQ (knob.getTextFromValue (0.55), "0.6 ms");
    EXPECT_EQ (knob.getTextFromValue (12.34), "12.34 ms");
    EXPECT_EQ (knob.getName(), "Attack");
    EXPECT_EQ (knob.getTitle(), "Attack");
    EXPECT_FALSE (knob.getWantsKeyboardFocus());
}

// A full sweep takes 220 px, or 1100 with Shift or Ctrl held. Four move events between one press
// and one release must still count as one gesture, since a host records each gesture as a single
// edit.
TEST_F (KnobTest, dragIsOneGestureOver220PixelsAndAFifthAsFastWithShiftOrCtrl)
{
    auto& softness = tree.parameter ("softness"); // 0..100 %, linear, default 60
    Knob knob (softness, "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    GestureCounter gestures (softness);

    // Positive pixels mean a drag upwards, which raises the value.
    struct Case { int mods; float pixels; float expected; };
    // The cases share one parameter, so each starts where the last one ended: 60, 80, 90, 80, 0.
    // Reordering them changes the expected values.
    const Case cases[] {
        { 0, 44.0f, 80.0f },                                      // 60 + 44 / 220 of the range
        { juce::ModifierKeys::shiftModifier, 110.0f, 90.0f },     // a fifth: 22 / 220
        { juce::ModifierKeys::ctrlModifier, -110.0f, 80.0f },
        { 0, -1000.0f, 0.0f },                                    // clamped at the start
    };
    int pairs = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pixels);
        // Two steps: a jump over 400 px in one event counts as the pointer being put back.
        const juce::Point<float> from (42.0f, 20.0f);
        knob.mouseDown (mouseAt (knob, from, leftButton (c.mods), from));
        // Even the longest drag, 1000 px, then moves by 250 px an event, under the 400 px limit
        // for a jump.
        const float step = c.pixels / 4.0f;
        for (int i = 1; i <= 4; ++i)
            knob.mouseDrag (mouseAt (knob, from.translated (0.0f, -step * (float) i), leftButton (c.mods), from, 1, true));
        // The release carries the keys but no mouse button, since the button is up by then.
        knob.mouseUp (mouseAt (knob, from.translated (0.0f, -c.pixels), juce::ModifierKeys (c.mods), from, 1, true));
        ++pairs;
        EXPECT_NEAR (real ("softness"), c.expected, 0.051f);
        EXPECT_EQ (gestures.begins, pairs);
        EXPECT_EQ (gestures.ends, pairs);
    }
}

// The jumping event changes nothing but becomes the new reference point, so the next move is
// measured from where the pointer landed. If the old point were kept, the last move would count as
// 523 px and be dropped as well.
TEST_F (KnobTest, pointerJumpOver400PixelsMovesNothing)
{
    auto& softness = tree.parameter ("softness");
    Knob knob (softness, "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    const juce::Point<float> from (42.0f, 20.0f);
    knob.mouseDown (mouseAt (knob, from, leftButton(), from));
    knob.mouseDrag (mouseAt (knob, { 42.0f, -22.0f }, leftButton(), from, 1, true)); // 42 px up: +19.1
    knob.mouseDrag (mouseAt (knob, { 42.0f, -523.0f }, leftButton(), from, 1, true)); // a 501 px jump
    EXPECT_NEAR (real ("softness"), 60.0f + 42.0f / 2.2f, 0.06f);
    knob.mouseDrag (mouseAt (knob, { 42.0f, -545.0f }, leftButton(), from, 1, true)); // 22 px more: +10
    // 42 + 22 = 64 px count in all and the 501 px do not: 60 + 64 / 2.2 is about 89.1.
    EXPECT_NEAR (real ("softness"), 60.0f + 64.0f / 2.2f, 0.06f);
    knob.mouseUp (mouseAt (knob, { 42.0f, -545.0f }, {}, from, 1, true));
}

TEST_F (KnobTest, doubleClickAltClickAndMenuResetEachInOneGesture)
{
    auto& depth = tree.parameter ("depth"); // default 9 dB
    Knob knob (depth, "Max Cut", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    GestureCounter gestures (depth);
    // Near the dial's centre, well clear of the value text, where a double-click opens the entry
    // instead of resetting.
    const juce::Point<float> dial (42.0f, 21.0f);

    // Moves the value off its default so that the reset has something to write. A change made
    // through the tree adds no gesture to the count.
    tree.set ("depth", 20.0f);
    knob.mouseDoubleClick (mouseAt (knob, dial, leftButton(), dial, 2));
    EXPECT_FLOAT_EQ (real ("depth"), 9.0f);
    EXPECT_EQ (gestures.begins, 1);

    tree.set ("depth", 20.0f);
    knob.mouseDown (mouseAt (knob, dial, leftButton (juce::ModifierKeys::altModifier), dial));
    // The release must not open a second gesture: the count is read after it and has risen by one.
    knob.mouseUp (mouseAt (knob, dial, juce::ModifierKeys (juce::ModifierKeys::altModifier), dial));
    EXPECT_FLOAT_EQ (real ("depth"), 9.0f);
    EXPECT_EQ (gestures.begins, 2);

    tree.set ("depth", 20.0f);
    // Choice 2 is the menu's reset; calling the handler directly tests it without showing a menu.
    knob.handleMenuChoice (2);
    EXPECT_FLOAT_EQ (real ("depth"), 9.0f);
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);

    // A begin and end around an unchanged value would leave an empty edit in the host, so the knob
    // makes no gesture at all.
    knob.handleMenuChoice (2); // already there: nothing to write
    EXPECT_EQ (gestures.begins, 3);
}

// The steps add up: 0.15 x 0.1 of a 0..100 range is 1.5, giving 61.5, and a fifth of that is 0.3,
// giving 61.8. Each wheel event is a gesture of its own, as there is no press or release to
// bracket several.
TEST_F (KnobTest, wheelStepIsOneGestureAndAFifthAsFarWithShift)
{
    auto& softness = tree.parameter ("softness");
    Knob knob (softness, "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    GestureCounter gestures (softness);
    const juce::Point<float> dial (42.0f, 21.0f);

    knob.mouseWheelMove (mouseAt (knob, dial), testing::wheelStep (0.1f)); // 0.15 x 0.1 of the range
    EXPECT_NEAR (real ("softness"), 61.5f, 1e-3f);
    knob.mouseWheelMove (mouseAt (knob, dial, juce::ModifierKeys::shiftModifier), testing::wheelStep (0.1f));
    EXPECT_NEAR (real ("softness"), 61.8f, 1e-3f);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);

    // Inertial events are the momentum a trackpad keeps sending after the fingers have left it;
    // the knob takes neither a value nor a gesture from them.
    auto inertial = testing::wheelStep (0.1f);
    inertial.isInertial = true;
    knob.mouseWheelMove (mouseAt (knob, dial), inertial);
    EXPECT_NEAR (real ("softness"), 61.8f, 1e-3f);
    EXPECT_EQ (gestures.begins, 2);
}

TEST_F (KnobTest, disabledKnobPassesTheWheelToItsParent)
{
    // Stands in for a scrolling container: it counts the wheel events that reach it, so the view
    // can still scroll with the pointer over a disabled knob.
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;
    Knob knob (tree.parameter ("softness"), "Softness", Knob::Polarity::unipolar);
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 84, 100);
    knob.setEnabled (false);
    knob.mouseWheelMove (mouseAt (knob, { 42.0f, 21.0f }), testing::wheelStep (0.1f));
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_FLOAT_EQ (real ("softness"), 60.0f);
}

// Covers what a user may type: units left out, shortened or scaled (1.2 kHz is 1200), words for
// the direction of the bias, stray spaces, and numbers outside the range, which are clamped rather
// than refused.
TEST_F (KnobTest, typedTextsThatTheParameterReadsAreAcceptedInOneGesture)
{
    struct Case { const char* id; const char* text; float expected; };
    // The first text begins with the typographic minus sign as UTF-8 bytes. The literal is split
    // because a hex escape takes in all hex digits that follow, and would swallow the 12.
    const Case cases[] {
        { "threshold", "\xe2\x88\x92" "12 dB", -12.0f },
        { "threshold", "-12", -12.0f },
        { "focushi", "1.2 kHz", 1200.0f },
        { "focushi", "1.2k", 1200.0f },
        { "release", "1.5 s", 1500.0f },
        { "release", "1.5s", 1500.0f },
        { "attack", "150 ms", 150.0f },
        { "bias", "Late 30", -30.0f },
        { "bias", "early 40", 40.0f },
        { "bias", "even", 0.0f },
        { "mix", "  62.5 % ", 62.5f },
        { "softness", "150", 100.0f },  // clamped to the range
        { "softness", "-5", 0.0f },
        { "depth", "12.345", 12.35f }, // snapped to the 0.01 step
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (juce::CharPointer_UTF8 (c.text)));
        // A fresh tree for each case, because a text that gives the value already set makes no
        // gesture: with a shared tree the second -12 would count 0.
        testing::ParameterTree fresh;
        auto& p = fresh.parameter (c.id);
        Knob knob (p, c.id, Knob::Polarity::unipolar);
        knob.setBounds (0, 0, 84, 100);
        GestureCounter gestures (p);
        // The bytes are read as UTF-8 explicitly, since a juce::String made from a plain char
        // pointer expects ASCII.
        type (knob, juce::String (juce::CharPointer_UTF8 (c.text)));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.expected, 0.006f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

// An unreadable text counts as no change, not as zero: the parameter keeps its exact value and
// sees no gesture and no change message. A direction word without an amount, such as late, is
// unreadable too.
TEST_F (KnobTest, junkEmptyAndEscapedTextsLeaveTheValueAndMakeNoGesture)
{
    struct Case { const char* id; const char* text; bool commit; };
    const Case cases[] {
        { "mix", "", true }, { "mix", "   ", true }, { "mix", "abc", true }, { "mix", "nan", true },
        { "mix", "inf", true }, { "bias", "late", true }, { "bias", "sideways", true },
        { "mix", "50", false }, // Escape
        { "depth", "9.001", true }, // the value it has once snapped to the 0.01 step
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- '" + c.text + "'");
        testing::ParameterTree fresh;
        auto& p = fresh.parameter (c.id);
        const float before = p.getValue();
        Knob knob (p, c.id, Knob::Polarity::unipolar);
        knob.setBounds (0, 0, 84, 100);
        GestureCounter gestures (p);
        type (knob, c.text, c.commit);
        // Compared exactly, because the value must not even be rewritten by a round trip through
        // its text.
        EXPECT_EQ (p.getValue(), before);
        EXPECT_EQ (gestures.begins, 0);
        EXPECT_EQ (gestures.changes, 0);
        // The escaped 50 is a readable text, so it would convert to 50 and not to the current
        // value. The others fall back to the current value, or snap to it: 9.001 becomes 9.
        if (c.commit)
        {
            EXPECT_DOUBLE_EQ (knob.getValueFromText (c.text), knob.getValue());
        }
    }
}

TEST_F (KnobTest, valueEntryOpensOnDoubleClickOverTheValueWithTheTextSelected)
{
    auto& mix = tree.parameter ("mix");
    Knob knob (mix, "Mix", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    // With the default 40 px dial the value text spans y 68 to 87, so 77 is about its middle.
    const juce::Point<float> value (42.0f, 77.0f);

    knob.mouseDown (mouseAt (knob, value, leftButton(), value));
    knob.mouseUp (mouseAt (knob, value, {}, value));
    // Opening on a press would also get in the way of a drag that starts over the value.
    EXPECT_EQ (knob.getValueEntry(), nullptr); // a click opens nothing

    knob.mouseDoubleClick (mouseAt (knob, value, leftButton(), value, 2));
    auto* entry = knob.getValueEntry();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getText(), "100 %");
    // All five characters of the text are selected, so typing replaces the value at once.
    EXPECT_EQ (entry->getHighlightedRegion(), juce::Range<int> (0, 5));
    EXPECT_EQ (entry->getBounds(), knob.getValueEntryBounds());
    EXPECT_TRUE ((bool) entry->getProperties()["valueEntry"]);
    // As a child of the knob, the entry has its bounds in the knob's coordinates, which the
    // comparison with getValueEntryBounds relies on.
    EXPECT_EQ (entry->getParentComponent(), &knob);
}

// The same double-click at the same place opens the entry on an active knob; on an inactive one it
// is a reset, here from 30 back to 100.
TEST_F (KnobTest, inactiveKnobResetsOnDoubleClickOverItsValue)
{
    Knob knob (tree.parameter ("mid"), "Mid", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    knob.active = false;
    tree.set ("mid", 30.0f);
    knob.mouseDoubleClick (mouseAt (knob, { 42.0f, 77.0f }, leftButton(), { 42.0f, 77.0f }, 2));
    EXPECT_EQ (knob.getValueEntry(), nullptr);
    EXPECT_FLOAT_EQ (real ("mid"), 100.0f);
}

// A shown value stands in on the dial for the parameter's own. While one is set, a press or the
// opening of the entry first calls onMouseDown, which gives the owner the chance to react before
// the knob is edited.
TEST_F (KnobTest, shownValueCallsThePressHookFirstAndRepaintsOnlyOnRealChanges)
{
    Knob knob (tree.parameter ("threshold"), "Start", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    // A component starts out invisible, and repaint does nothing on an invisible one, so the
    // counter would stay at 0.
    knob.setVisible (true);
    int hooks = 0;
    knob.onMouseDown = [&] { ++hooks; };

    const juce::Point<float> dial (42.0f, 21.0f);
    knob.mouseDown (mouseAt (knob, dial, leftButton(), dial));
    knob.mouseUp (mouseAt (knob, dial, {}, dial));
    EXPECT_EQ (hooks, 0); // no shown value engaged

    auto repaints = testing::countRepaints (knob);
    knob.setShownValue (-40.0f);
    EXPECT_EQ (*repaints, 1);
    knob.setShownValue (-40.04f); // within 0.05: stored, not repainted
    EXPECT_EQ (*repaints, 1);
    // The new number is kept although nothing was redrawn, so the getter is exact while the
    // picture may lag by less than 0.05.
    EXPECT_FLOAT_EQ (*knob.getShownValue(), -40.04f);
    // 0.14 away from the stored value, so over the limit.
    knob.setShownValue (-39.9f);
    EXPECT_EQ (*repaints, 2);
    knob.setShownValue (std::nullopt);
    EXPECT_EQ (*repaints, 3);
    // NaN is turned into no value. Nothing was shown before either, so the state is unchanged and
    // there is no repaint.
    knob.setShownValue (std::numeric_limits<float>::quiet_NaN()); // not a value: nothing shown
    EXPECT_FALSE (knob.getShownValue().has_value());
    EXPECT_EQ (*repaints, 3);
    knob.setShownValue (std::nullopt);
    EXPECT_EQ (*repaints, 3);
    knob.setShownValue (std::numeric_limits<float>::quiet_NaN()); // not a value: nothing shown
    EXPECT_FALSE (knob.getShownValue().has_value());
    EXPECT_EQ (*repaints, 3);

    knob.setShownValue (-40.0f);
    knob.mouseDown (mouseAt (knob, dial, leftButton(), dial));
    knob.mouseUp (mouseAt (knob, dial, {}, dial));
    EXPECT_EQ (hooks, 1);
    knob.showValueEntry();
    // The entry calls the hook too, without any mouse press.
    EXPECT_EQ (hooks, 2);
    knob.finishValueEntry (false);
    testing::runMessages();
}

// The hot zone spans y 65 to 90, so of the five moves just the step from 30 to 70 crosses its
// edge.
TEST_F (KnobTest, repaintsOnlyWhenItsStateChanges)
{
    Knob knob (tree.parameter ("mix"), "Mix", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    knob.setVisible (true);
    auto repaints = testing::countRepaints (knob);

    // Moves that stay on one side of the value text's edge repaint once, when crossing it.
    for (const float y : { 20.0f, 30.0f, 70.0f, 75.0f, 80.0f })
        knob.mouseMove (mouseAt (knob, { 42.0f, y }));
    EXPECT_EQ (*repaints, 1);
    EXPECT_TRUE (knob.isOverValueText());

    // A paint with no animation running asks for no further paint.
    juce::Image image (juce::Image::ARGB, 84, 100, true);
    juce::Graphics g (image);
    *repaints = 0;
    // Painting straight into an image leaves the window out of it; a paint that asked for another
    // paint would keep the knob redrawing for as long as it is visible.
    knob.paint (g);
    EXPECT_EQ (*repaints, 0);

    tree.set ("mix", 50.0f); // a value change repaints
    // At least one, because a single change may mark the knob for repainting more than once.
    EXPECT_GE (*repaints, 1);
}

// Pictures ---------------------------------------------------------------------------------

struct KnobPictureTest : KnobTest
{
    // An 84 x 100 knob: d 40, centre (42, 21), track width 1.7 at radius 19.15. The face's
    // shadows (radius up to 21.8, 5.3 below the centre) reach the arc's lower part: the checks
    // stay on its upper part, sweep positions 0.3 to 0.7.
    static constexpr float ra = 20.0f - 0.85f;
    const juce::Point<float> centre { 42.0f, 21.0f };

    // Reads the pixel on the middle line of the arc's track at sweep position t: 0 is the minimum,
    // 0.5 the top of the dial, 1 the maximum. The point is found in knob units and then scaled, so
    // the same t works for any picture scale.
    juce::Colour arcPixel (const juce::Image& picture, float t, float scale) const
    {
        const auto p = pointOnArc (centre, ra, rotary::angleOf (t)) * scale;
        return picture.getPixelAt ((int) p.x, (int) p.y);
    }
};

TEST_F (KnobPictureTest, arcTrackAndPointerAtMinDefaultAndMax)
{
    auto& softness = tree.parameter ("softness"); // default 60 %
    Knob knob (softness, "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    const auto bg = Palette::background;
    // The track is translucent, so the expected colour is its blend with the background and not
    // the colour itself.
    const auto track = testing::over (bg, oklch (0.29f, 0.045f, 285.0f, 0.62f));
    const float scale = 2.0f; // the track is 3.4 px wide: its middle pixels are fully covered

    // One knob is pictured at three values. The pictures at scale 1 are rendered but not compared,
    // as the thin track is not fully covered there.
    tree.set ("softness", 0.0f);
    const auto atMin = testing::takePicture (knob, "knob_min_x2", scale);
    testing::takePicture (knob, "knob_min_x1", 1.0f);
    tree.set ("softness", 60.0f);
    const auto atDefault = testing::takePicture (knob, "knob_default_x2", scale);
    testing::takePicture (knob, "knob_default_x1", 1.0f);
    tree.set ("softness", 100.0f);
    const auto atMax = testing::takePicture (knob, "knob_max_x2", scale);
    testing::takePicture (knob, "knob_max_x1", 1.0f);

    // At the top of the dial (t = 0.5): track at the minimum, the ramp's middle once passed.
    EXPECT_LE (testing::colourDistance (arcPixel (atMin, 0.5f, scale), track), 3);
    EXPECT_LE (testing::colourDistance (arcPixel (atDefault, 0.5f, scale), accentRamp (0.5f)), 6);
    EXPECT_LE (testing::colourDistance (arcPixel (atMax, 0.5f, scale), accentRamp (0.5f)), 3);
    // Past the value: track at the default, the ramp at the maximum (without a bipolar start
    // the ramp's value at sweep position p is p itself).
    EXPECT_LE (testing::colourDistance (arcPixel (atDefault, 0.7f, scale), track), 3);
    EXPECT_LE (testing::colourDistance (arcPixel (atMax, 0.7f, scale), accentRamp (0.7f)), 6);

    // The pointer dot (3.2 across, radius 10.2) at the value's angle over the face.
    const auto dotAt = [&] (float t) { return pointOnArc (centre, 15.0f - 4.8f, rotary::angleOf (t)) * scale; };
    const auto pointer = oklch (0.985f, 0.015f, 304.0f, 0.92f);
    // At the maximum the pointer has left the place it had at the minimum, so the picture at the
    // minimum gives the bare face under the dot to blend the expected colour with.
    const auto maxDot = dotAt (1.0f);
    EXPECT_LE (testing::colourDistance (atMax.getPixelAt ((int) maxDot.x, (int) maxDot.y),
                                        testing::over (atMin.getPixelAt ((int) maxDot.x, (int) maxDot.y), pointer)), 3);
}

TEST_F (KnobPictureTest, hoverInactiveShownAndBipolar)
{
    const auto bg = Palette::background;
    const float scale = 2.0f;

    Knob knob (tree.parameter ("softness"), "Softness", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    // At the maximum the whole arc is lit, so the later checks can read the ramp at any sweep
    // position.
    tree.set ("softness", 100.0f);
    const auto plain = testing::takePicture (knob, "knob_plain_x2", scale);

    knob.mouseEnter (mouseAt (knob, centre));
    knob.mouseMove (mouseAt (knob, { 42.0f, 77.0f })); // over the value text: outline pill
    const auto hover = testing::takePicture (knob, "knob_hover_x2", scale);
    testing::takePicture (knob, "knob_hover_x1", 1.0f);
    // Ends the hover, so that the pictures that follow show one state at a time.
    knob.mouseExit (mouseAt (knob, centre));
    // The brighter face shows at the dial's centre.
    EXPECT_GT (hover.getPixelAt (84, 42).getPerceivedBrightness(), plain.getPixelAt (84, 42).getPerceivedBrightness());

    knob.active = false;
    const auto inactive = testing::takePicture (knob, "knob_inactive_x2", scale);
    testing::takePicture (knob, "knob_inactive_x1", 1.0f);
    // The wide tolerance of 16 below is for the glow, which the expected colour leaves out.
    const auto inactiveArc = arcPixel (inactive, 0.5f, scale);
    // 35 % of the ramp over what lies under it (the glow and the background).
    EXPECT_LE (testing::colourDistance (inactiveArc, testing::over (bg, accentRamp (0.5f).withAlpha (0.35f))), 16);
    knob.active = true;

    // The parameter stays at 100 while 50 is shown. Position 0.4 lies below the shown value and
    // must have the ramp for shown values, not the accent ramp.
    knob.setShownValue (50.0f);
    const auto shown = testing::takePicture (knob, "knob_shown_x2", scale);
    testing::takePicture (knob, "knob_shown_x1", 1.0f);
    EXPECT_LE (testing::colourDistance (arcPixel (shown, 0.4f, scale), arcRampColour (true, 0.4f)), 6);
    knob.setShownValue (std::nullopt);

    Knob bipolar (tree.parameter ("tilt"), "Key Tilt", Knob::Polarity::bipolar); // -6..6, default 0 in the middle
    bipolar.setBounds (0, 0, 84, 100);
    const auto track = testing::over (bg, oklch (0.29f, 0.045f, 285.0f, 0.62f));
    // At its default a bipolar arc has no length, so there is bare track on both sides of the
    // middle.
    const auto atDefault = testing::takePicture (bipolar, "knob_bipolar_default_x2", scale);
    EXPECT_LE (testing::colourDistance (arcPixel (atDefault, 0.3f, scale), track), 3);
    EXPECT_LE (testing::colourDistance (arcPixel (atDefault, 0.7f, scale), track), 3);
    tree.set ("tilt", -6.0f); // the arc runs from the default down to the start, ramp 0 to 1
    const auto atLow = testing::takePicture (bipolar, "knob_bipolar_low_x2", scale);
    // The ramp runs from the default at 0.5 outwards to the start at 0, so position 0.35 is (0.5 -
    // 0.35) / 0.5 = 0.3 of the way along it.
    EXPECT_LE (testing::colourDistance (arcPixel (atLow, 0.35f, scale), accentRamp (0.3f)), 6);
    // The side above the default stays unlit, which a unipolar arc drawn from the minimum would
    // not show.
    EXPECT_LE (testing::colourDistance (arcPixel (atLow, 0.7f, scale), track), 3);
}

TEST_F (KnobPictureTest, activityLightsADotBesideTheName)
{
    Knob knob (tree.parameter ("sibilance"), "Esses", Knob::Polarity::unipolar);
    knob.setBounds (0, 0, 84, 100);
    knob.activity = 1.0f;
    const auto picture = testing::takePicture (knob, "knob_activity_x2", 2.0f);
    // The dot sits 6 px past the right end of the centred name, so its x depends on the text's
    // width. y = 57 is the middle of the name's row, which spans 50 to 64.
    const float x = 42.0f + capsTextWidth ("Esses", 11.503906f) / 2.0f + 6.0f, y = 57.0f;
    EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) (x * 2), (int) (y * 2)), Palette::accent), 3);
}
} // namespace
} // namespace velmor::ui
