// The spectrum view as the editor of the working range, against a real processor: handle
// geometry, drags, fine drags, wheel turns, resets, pins, typed limits, and the gestures and
// undo entries they make.
#include "processor/Parameters.h"
#include "tests/ui/EditorTestSupport.h"
#include "tests/ui/views/SpectrumProbe.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/ValueEntry.h"
#include "ui/views/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor
{
namespace
{
using ui::SpectrumView;
using testing::Mouse;
using testing::ParameterRecorder;

/** x of a frequency on the 1120 px wide plot, computed here from the log map. */
float xOf (float hz) { return 1120.0f * std::log2 (hz / 20.0f) / 10.0f; }
// Inverse of xOf. Ten octaves over 1120 px make 112 px per octave, so x 0 is 20 Hz, x 112 is 40 Hz
// and x 1120 is 20480 Hz.
float hzOf (float x) { return 20.0f * std::exp2 (10.0f * x / 1120.0f); }
constexpr float handleRow = 14.0f + 338.0f - 16.0f; // 336

// Drives a bare view with no editor around it, so a test sees only what the view itself does to
// the processor. The processor comes from the base class and exists before the view's initialiser
// uses it.
class SpectrumInteractionTest : public testing::ProcessorFixture
{
protected:
    // The width has to match the 1120 in xOf and hzOf. With another size every expected x in these
    // tests would be off.
    SpectrumInteractionTest() { view->setSize (1120, 376); }

    /** Paints once, so that the value labels have their places. */
    void paintOnce() { (void) view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    /** A wheel turn at a point, with the given modifiers. */
    void wheelAt (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {})
    {
        // The point is passed as both the current and the press position, so the event carries no
        // drag distance.
        view->mouseWheelMove (testing::mouseAt (*view, at, mods, at), testing::wheelStep (deltaY));
    }

    /** Whether every change of a parameter lies inside a gesture, and how many gestures
        changed something. */
    static int changingGestures (const ParameterRecorder& r)
    {
        // Walks the recorded events in order. "begin, set, set, end" counts one, "begin, end"
        // counts none. One flag serves all parameters, so the gestures are expected one after
        // another and not overlapping.
        int n = 0;
        bool open = false, changed = false;
        for (const auto& e : r.events)
        {
            // rfind with position 0 can match only at the start of the text, so this is a prefix
            // test that does not search the rest of the event.
            if (e.rfind ("begin ", 0) == 0)
                open = true, changed = false;
            else if (e.rfind ("set ", 0) == 0)
            {
                EXPECT_TRUE (open) << "a change outside a gesture: " << e;
                changed = true;
            }
            else if (e.rfind ("end ", 0) == 0)
            {
                n += changed ? 1 : 0;
                open = false;
            }
        }
        // Catches a begin without its end, which the loop alone would not report.
        EXPECT_FALSE (open) << "a gesture left open";
        return n;
    }

    std::unique_ptr<ui::SpectrumView> view = std::make_unique<ui::SpectrumView> (*processor);
    // Declared after the view because it is built from *view. Members are initialised in
    // declaration order, so swapping the two would dereference a pointer that does not exist yet.
    Mouse mouse { *view };
};

TEST_F (SpectrumInteractionTest, handlesSitOnTheHandleRowWhereTheLimitsAndFadesAre)
{
    // Nothing has been set yet, so 200 Hz and 5000 Hz are the parameters' defaults. They land at
    // about x 372.06 and x 892.17.
    EXPECT_NEAR (view->limitHandlePosition (SpectrumView::lowSide).x, xOf (200.0f), 1e-3f);
    EXPECT_EQ (view->limitHandlePosition (SpectrumView::lowSide).y, handleRow);
    EXPECT_NEAR (view->limitHandlePosition (SpectrumView::highSide).x, xOf (5000.0f), 1e-3f);

    set (ids::edgelo, 1.0f);
    const auto diamond = view->fadeHandlePosition (SpectrumView::lowSide);
    EXPECT_NEAR (diamond.x, 260.06f, 0.01f); // one octave below 200 Hz: 100 Hz
    EXPECT_EQ (diamond.y, handleRow);

    // A narrow fade keeps the diamond 15 px outside the limit handle.
    set (ids::edgelo, 0.0f);
    // With no width the fade would end on the limit itself, at x 372.06, and the two handles would
    // cover each other. The minimum distance puts the diamond at 357.06.
    EXPECT_NEAR (view->fadeHandlePosition (SpectrumView::lowSide).x, xOf (200.0f) - 15.0f, 1e-3f);
    set (ids::edgehi, 0.0f);
    EXPECT_NEAR (view->fadeHandlePosition (SpectrumView::highSide).x, xOf (5000.0f) + 15.0f, 1e-3f);

    // A limit at its stop: the handle stays 8 px inside the plot.
    set (ids::focuslo, 20.0f);
    // 20 Hz maps to x 0, so without the 8 px margin half of the handle would lie outside the plot.
    EXPECT_EQ (view->limitHandlePosition (SpectrumView::lowSide).x, 8.0f);
}

TEST_F (SpectrumInteractionTest, draggingTheLowLimitStopsBelowTheHighOneInOneGesture)
{
    ParameterRecorder recorder (*processor);
    mouse.drag (view->limitHandlePosition (SpectrumView::lowSide), { 1100.0f, handleRow });
    EXPECT_NEAR (get (ids::focuslo), 0.79f * 5000.0f, 0.5f); // 3950 Hz, not the 18 kHz under x 1100
    // Taken together, these counts show that the only gesture of the drag is the one on focuslo. A
    // gesture on the high limit, or one for each mouse move, would raise the first count.
    EXPECT_EQ (recorder.count ("begin"), 1);
    EXPECT_EQ (recorder.count ("begin focuslo"), 1);
    EXPECT_EQ (recorder.count ("end focuslo"), 1);
    EXPECT_EQ (changingGestures (recorder), 1);
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::noSide) << "a drag does not pin";
    EXPECT_EQ (ui::SpectrumProbe::dragSide (*view), SpectrumView::noSide);

    // The high limit cannot go below 1.26 times the low one.
    mouse.drag (view->limitHandlePosition (SpectrumView::highSide), { 10.0f, handleRow });
    // The low limit is now near 3950 Hz, so the high one stops at about 4977 Hz although the
    // pointer went on to x 10.
    EXPECT_NEAR (get (ids::focushi), 1.26f * get (ids::focuslo), 1.0f);
}

TEST_F (SpectrumInteractionTest, smallMovesChangeNothingAndLargerOnesApplyFromThePressWithoutAJump)
{
    // Handles grabbed beside their line or centre: each moves by the pointer's movement since
    // the press, never to the pointer.
    struct Grab
    {
        const char* what;
        SpectrumView::Side side;
        SpectrumView::Grip grip;
        juce::Point<float> offset; // from the handle's centre
    };
    const Grab grabs[] {
        { "the low limit's ring, 10 px right of its line", SpectrumView::lowSide, SpectrumView::limitLine, { 10.0f, 0.0f } },
        { "the high limit's line, 5 px left of it, far above the ring", SpectrumView::highSide, SpectrumView::limitLine,
          { -5.0f, -180.0f } },
        { "the high softness handle, 6 px above its centre", SpectrumView::highSide, SpectrumView::softnessHandle,
          { 0.0f, -6.0f } },
    };
    // Asks the view again on each call, because the position follows the parameters. A stored
    // point would not show what the drag did.
    const auto handleOf = [this] (const Grab& g)
    {
        return g.grip == SpectrumView::limitLine ? view->limitHandlePosition (g.side) : view->softnessHandlePosition (g.side);
    };
    // 2 px is the largest movement that still counts as none and 3 px lies just beyond it. At 3 px
    // the handle has to move the full 3 px, not just the 1 px by which the threshold was passed.
    for (const auto& g : grabs)
        for (const float move : { 0.0f, 2.0f, 3.0f, 20.0f })
        {
            SCOPED_TRACE (juce::String (g.what) + ", moved " + juce::String (move));
            // The previous round may have moved these values, so each round starts from the same
            // ones. Softness 0 leaves room for the upward drag.
            set (ids::focuslo, 200.0f);
            set (ids::focushi, 5000.0f);
            set (ids::smoothhi, 0.0f);
            // The probe hands out a reference to the view's own state, so the pin is set without a
            // click. The limit lines are tested without a pin.
            ui::SpectrumProbe::pinnedSide (*view) = g.grip == SpectrumView::softnessHandle ? g.side : SpectrumView::noSide;
            const auto before = handleOf (g);
            const auto from = before + g.offset;
            // Shows that the offset point hits the intended handle. Otherwise the drag below could
            // pass or fail on another one.
            ASSERT_EQ (view->findHandleAt (from), std::make_pair (g.side, g.grip));

            // Created after the set calls above, so that it holds only what the drag does.
            ParameterRecorder recorder (*processor);
            // The limits sideways; the softness up, from the straight ramp toward soft shoulders.
            const juce::Point<float> by = g.grip == SpectrumView::limitLine ? juce::Point<float> (move, 0.0f) : juce::Point<float> (0.0f, -move);
            mouse.drag (from, from + by);
            if (move <= 2.0f)
            {
                EXPECT_EQ (recorder.count ("set"), 0) << "no movement beyond 2 px changes nothing";
                EXPECT_EQ (handleOf (g), before);
                continue;
            }
            // Within the value's step (0.1 % of softness is up to 0.2 px on the curve).
            const auto after = handleOf (g);
            // The tolerance is half of the 0.2 px step named above, the most that rounding to a
            // step can shift the handle. For the softness handle by.x is 0, so this also checks
            // that it does not wander sideways.
            EXPECT_NEAR (after.x - before.x, by.x, 0.1f);
            EXPECT_NEAR (after.y - before.y, by.y, 0.1f);
        }

    // A press and release on the ring without movement is a click: it pins, and sets nothing.
    const auto ring = view->limitHandlePosition (SpectrumView::lowSide) + juce::Point<float> (10.0f, 0.0f);
    // The loop ends with the high side pinned. Clearing that gives the click a known start, since
    // a click also unpins.
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::noSide;
    ParameterRecorder recorder (*processor);
    mouse.click (ring);
    EXPECT_EQ (recorder.count ("set"), 0);
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::lowSide);
}

TEST_F (SpectrumInteractionTest, shiftDragsMoveFiveTimesSlower)
{
    const auto from = view->limitHandlePosition (SpectrumView::lowSide);
    mouse.drag (from, from + juce::Point<float> (100.0f, 0.0f), true);
    // A fifth of 100 px is 20 px, from about x 372 to 392, which is 226.3 Hz. Rounding the start
    // drops 0.06 px, less than 0.1 Hz here and well within the tolerance.
    EXPECT_NEAR (get (ids::focuslo), hzOf (std::round (from.x) + 20.0f), 0.5f);

    // The fade width: 100 px outward is one octave at full speed, a fifth of one with shift.
    set (ids::edgelo, 1.0f);
    // The diamond can be grabbed only while its side is active, and the pin makes it so without a
    // hover.
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::lowSide;
    const auto diamond = view->fadeHandlePosition (SpectrumView::lowSide);
    // Outward on the low side is to the left, hence the minus. 112 px is one octave on this plot,
    // so at a fifth of the speed the width goes from 1 to 1.2 octaves.
    mouse.drag (diamond, diamond - juce::Point<float> (112.0f, 0.0f), true);
    EXPECT_NEAR (get (ids::edgelo), 1.0f + 0.2f, 0.011f);
    // The slow drag has moved the diamond, so the width is put back and the position read again
    // before the same distance is dragged at full speed.
    set (ids::edgelo, 1.0f);
    mouse.drag (view->fadeHandlePosition (SpectrumView::lowSide), view->fadeHandlePosition (SpectrumView::lowSide) - juce::Point<float> (112.0f, 0.0f));
    EXPECT_NEAR (get (ids::edgelo), 2.0f, 0.011f);
}

TEST_F (SpectrumInteractionTest, theFadeDiamondIsFoundOnlyForTheActiveSideAndResetsToThreeOctaves)
{
    set (ids::edgelo, 1.0f);
    const auto diamond = view->fadeHandlePosition (SpectrumView::lowSide);
    // The side tells whether something can be grabbed. The part is still filled in, here with
    // fadeRegion, so a caller must not judge by the part alone.
    EXPECT_EQ (view->findHandleAt (diamond), std::make_pair (SpectrumView::noSide, SpectrumView::fadeRegion)) << "no side active: nothing there";

    // Hovered through its limit line, then onto the diamond.
    mouse.move ({ xOf (200.0f), 200.0f });
    // Hovering the limit line makes the low side active without a pin. That has to last until the
    // pointer reaches the diamond, or the diamond could never be found by hovering.
    EXPECT_EQ (ui::SpectrumProbe::hoverSide (*view), SpectrumView::lowSide);
    EXPECT_EQ (ui::SpectrumProbe::hoverPart (*view), SpectrumView::limitLine);
    mouse.move (diamond);
    EXPECT_EQ (ui::SpectrumProbe::hoverPart (*view), SpectrumView::fadeWidthHandle);

    ParameterRecorder recorder (*processor);
    mouse.doubleClick (diamond);
    EXPECT_EQ (get (ids::edgelo), 3.0f);
    EXPECT_EQ (changingGestures (recorder), 1);

    // Pinned works the same with the pointer gone.
    view->mouseExit (testing::mouseAt (*view, {}));
    // The exit above ends the hover, so from here only the pin can make the side active. The
    // handler is called directly because a mouse move first would bring a hover back.
    set (ids::edgelo, 1.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::lowSide;
    view->mouseDoubleClick (testing::mouseAt (*view, diamond, {}, diamond, 2));
    EXPECT_EQ (get (ids::edgelo), 3.0f);
}

TEST_F (SpectrumInteractionTest, wheelTurnsChangeTheFadeWidthOrWithShiftTheSoftness)
{
    set (ids::edgelo, 1.0f);
    const auto handle = view->limitHandlePosition (SpectrumView::lowSide);
    ParameterRecorder recorder (*processor);
    wheelAt (handle, 0.5f);
    // Half a wheel unit adds 0.3 octaves, which makes 0.6 octaves for a full unit.
    EXPECT_NEAR (get (ids::edgelo), 1.3f, 1e-4f);
    wheelAt (handle, 0.5f, juce::ModifierKeys::shiftModifier);
    // smoothlo is not set in this test, so the 45 also depends on that parameter's default and
    // changes with it.
    EXPECT_NEAR (get (ids::smoothlo), 45.0f, 1e-3f);
    EXPECT_EQ (changingGestures (recorder), 2);
    EXPECT_EQ (recorder.count ("begin"), 2);

    // Away from every handle the pinned side takes the turn; with none pinned nothing does.
    recorder.clear();
    // x 600 lies between the limits at about 372 and 892, out of reach of both. The unpinned case
    // comes first, while no side is active.
    wheelAt ({ 600.0f, 100.0f }, 1.0f);
    EXPECT_EQ (recorder.count ("begin"), 0);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::highSide;
    wheelAt ({ 600.0f, 100.0f }, -1.0f);
    EXPECT_NEAR (get (ids::edgehi), 2.0f - 0.6f, 1e-4f);
    // Ten units would add 6 octaves, so the result shows the stop at 3 octaves.
    wheelAt ({ 600.0f, 100.0f }, 10.0f);
    EXPECT_EQ (get (ids::edgehi), 3.0f);
}

TEST_F (SpectrumInteractionTest, theSoftnessCurveIsGrabbedBesideItsMiddleAndCannotBeHitWhenFlat)
{
    set (ids::edgelo, 2.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::lowSide;
    const float xe = view->fadeEdgeX (SpectrumView::lowSide), xl = xOf (200.0f);
    const float row = handleRow, top = 14.0f + 26.0f;
    // Two octaves put the fade edge at about x 148, so the middle is near x 260 and y 188. A
    // symmetric curve passes through this point at every softness, which is why the test needs no
    // particular smoothlo.
    const juce::Point<float> middle { (xe + xl) / 2.0f, row - 0.5f * (row - top) };
    EXPECT_EQ (view->findHandleAt (middle), std::make_pair (SpectrumView::lowSide, SpectrumView::softnessCurve));
    // Pressed without a release, because the part and grab position checked next belong to a drag
    // in progress.
    view->mouseDown (testing::mouseAt (*view, middle, testing::leftButton(), middle));
    EXPECT_EQ (ui::SpectrumProbe::dragPart (*view), SpectrumView::softnessCurve);
    // At the exact middle the softness has no effect on the height, so a drag from there could not
    // tell which softness is meant. The grab is moved to 0.36 or 0.64 of the fade, and both are
    // equally near, so either is accepted.
    EXPECT_TRUE (ui::SpectrumProbe::softnessGrabPosition (*view) == 0.36f || ui::SpectrumProbe::softnessGrabPosition (*view) == 0.64f)
        << ui::SpectrumProbe::softnessGrabPosition (*view);
    view->mouseUp (testing::mouseAt (*view, middle, {}, middle));

    EXPECT_EQ (view->findHandleAt (view->softnessHandlePosition (SpectrumView::lowSide)), std::make_pair (SpectrumView::lowSide, SpectrumView::softnessHandle));
    set (ids::edgelo, 0.0f);
    EXPECT_NE (view->findHandleAt (view->softnessHandlePosition (SpectrumView::lowSide)).second, 3);
    // The point still comes from the two octave fade. With no width there is no curve left to pass
    // through it.
    EXPECT_NE (view->findHandleAt (middle).second, SpectrumView::softnessCurve);
}

TEST_F (SpectrumInteractionTest, everySoftnessHandleCanBePressedAndItsCaptionIsClearOfTheListenSelector)
{
    view->setVisible (true); // so that the view and its children take presses
    const auto selector = ui::SpectrumProbe::listenSelector (*view).getBounds().toFloat();
    struct Fade
    {
        SpectrumView::Side side;
        float lo, hi, octaves;
    };
    constexpr auto low = SpectrumView::lowSide, high = SpectrumView::highSide;
    // The rows move the fade along the right part of the plot, in wide and narrow forms. In the
    // fourth row the fade would reach about 22.6 kHz, past the plot's right end at 20480 Hz.
    const Fade fades[] {
        { high, 200.0f, 5000.0f, 2.0f }, // the defaults
        { high, 200.0f, 2000.0f, 3.0f },  { high, 200.0f, 10000.0f, 1.0f }, { high, 200.0f, 16000.0f, 0.5f },
        { low, 8000.0f, 16000.0f, 1.0f }, { low, 12000.0f, 20000.0f, 3.0f },
    };
    for (const auto& f : fades)
        for (int softness = 0; softness <= 100; softness += 10)
        {
            SCOPED_TRACE (juce::String (f.side) + " " + juce::String (f.lo) + " " + juce::String (f.hi) + " "
                          + juce::String (f.octaves) + " oct, softness " + juce::String (softness));
            // High limit first. In this table each new high limit lies above the low limit of the
            // row before, so the two never cross between the calls.
            set (ids::focushi, f.hi);
            set (ids::focuslo, f.lo);
            set (f.side == low ? ids::edgelo : ids::edgehi, f.octaves);
            set (f.side == low ? ids::smoothlo : ids::smoothhi, (float) softness);
            // Set again for every case, so that none depends on what the press and release of the
            // case before did to the pin.
            ui::SpectrumProbe::pinnedSide (*view) = f.side;

            const auto handle = view->softnessHandlePosition (f.side);
            // getComponentAt returns the deepest child under the point. Getting the view itself
            // back means that no child covers the handle.
            EXPECT_EQ (view->getComponentAt (handle), view.get()) << "a press there reaches the picture";
            // The square keeps 11 px free on each side of the handle's centre, so a handle that
            // merely touches the selector fails too.
            EXPECT_FALSE (selector.intersects (juce::Rectangle<float> (22.0f, 22.0f).withCentre (handle)));
            EXPECT_FALSE (selector.intersects (view->handleCaptionBounds (f.side, handle, ui::softnessCaption)));
            view->mouseDown (testing::mouseAt (*view, handle, testing::leftButton(), handle));
            EXPECT_EQ (ui::SpectrumProbe::dragSide (*view), f.side);
            EXPECT_EQ (ui::SpectrumProbe::dragPart (*view), SpectrumView::softnessHandle);
            view->mouseUp (testing::mouseAt (*view, handle, {}, handle));
        }

    // Dragged up toward the selector, the handle stays under the pointer; let go, it moves clear.
    set (ids::focuslo, 200.0f);
    set (ids::focushi, 5000.0f);
    set (ids::edgehi, 2.0f);
    set (ids::smoothhi, 30.0f);
    ui::SpectrumProbe::pinnedSide (*view) = SpectrumView::highSide;
    const auto from = view->softnessHandlePosition (SpectrumView::highSide);
    const auto to = from - juce::Point<float> (0.0f, 25.0f);
    view->mouseDown (testing::mouseAt (*view, from, testing::leftButton(), from));
    // Sent by hand, without the release, so that the handle's position can be checked in the
    // middle of the drag.
    view->mouseDrag (testing::mouseAt (*view, to, testing::leftButton(), from, 1, true));
    EXPECT_NEAR (view->softnessHandlePosition (SpectrumView::highSide).y, to.y, 0.2f);
    EXPECT_GT (get (ids::smoothhi), 66.0f) << "the softness that used to put the handle under the selector";
    view->mouseUp (testing::mouseAt (*view, to, {}, from, 1, true));
    // The softness is the same as during the drag, but the position is asked for again because the
    // release lets the view place the handle elsewhere.
    EXPECT_FALSE (selector.intersects (juce::Rectangle<float> (22.0f, 22.0f).withCentre (view->softnessHandlePosition (SpectrumView::highSide))));
    testing::takePicture (*view, "spectrum-soft-high-fade-beside-the-selector", 2.0f);
}

TEST_F (SpectrumInteractionTest, softnessForCurvePointInvertsTheFadeCurve)
{
    for (float softness : { 0.0f, 0.25f, 0.7f, 1.0f })
        for (float m : { 0.2f, 0.36f, 0.75f })
        {
            // The exponent runs from 1 to 4. At softness 0 it is 1 and v equals m, a straight
            // ramp; at softness 1 and m 0.75 it is 4 and v is about 0.988. The function has to
            // find the softness from m and v alone.
            const float p = 1.0f + 3.0f * softness;
            const float v = std::pow (m, p) / (std::pow (m, p) + std::pow (1.0f - m, p));
            EXPECT_NEAR (ui::SpectrumView::softnessForCurvePoint (m, v), softness, 1e-3f) << m;
        }
    // At m 0.5 every exponent gives v 0.5, so no softness can be worked out and the function
    // answers with the fixed value 0.5.
    EXPECT_EQ (ui::SpectrumView::softnessForCurvePoint (0.5f, 0.9f), 0.5f);
    // A point left of the middle but near the top lies on no curve of this family: it would need
    // an exponent of about -5.4. The answer stops at softness 0.
    EXPECT_EQ (ui::SpectrumView::softnessForCurvePoint (0.3f, 0.99f), 0.0f);
}

TEST_F (SpectrumInteractionTest, clicksPinAndUnpinAndEmptySpaceOrEscapeUnpins)
{
    const auto handle = view->limitHandlePosition (SpectrumView::highSide);
    mouse.click (handle);
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::highSide);
    mouse.click (handle);
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::noSide);

    mouse.click (handle);
    // The point lies between the two limits, away from their lines and handles, and so counts as
    // empty space.
    mouse.click ({ 600.0f, 60.0f });
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::noSide);

    mouse.click (handle);
    // The return value says whether the key was used. The plain Escape two lines below can return
    // true only if neither of these keys has already cleared the pin.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (view->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (*view), SpectrumView::noSide);
    EXPECT_FALSE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "nothing pinned: not used";
    EXPECT_FALSE (view->getWantsKeyboardFocus());
}

TEST_F (SpectrumInteractionTest, aTypedLowLimitAboveTheHighOneKeepsThemApart)
{
    // With the high limit at 4000 Hz the low one may go up to 0.79 x 4000 = 3160 Hz, the value
    // expected after typing 5000.
    set (ids::focushi, 4000.0f);
    paintOnce();
    const auto label = ui::SpectrumProbe::valueLabelBounds (*view)[0];
    // An empty rectangle would still have a centre, and the double click would then miss the label
    // without saying why.
    ASSERT_FALSE (label.isEmpty());
    view->mouseDoubleClick (testing::mouseAt (*view, label.getCentre(), {}, label.getCentre(), 2));
    ASSERT_NE (ui::SpectrumProbe::valueEditor (*view), nullptr);
    EXPECT_EQ ((int) ui::SpectrumProbe::valueEditor (*view)->getProperties()["side"], 0);
    EXPECT_EQ (ui::SpectrumProbe::valueEditor (*view)->getText(), "200 Hz");

    // Created after the field has opened, so it counts only what Return does. A number without a
    // unit is read as Hz.
    ParameterRecorder recorder (*processor);
    ui::SpectrumProbe::valueEditor (*view)->setText ("5000");
    ui::SpectrumProbe::valueEditor (*view)->onReturnKey();
    EXPECT_NEAR (get (ids::focuslo), 3160.0f, 0.5f);
    EXPECT_EQ (changingGestures (recorder), 1);
    EXPECT_EQ (recorder.count ("begin"), 1);

    // The field goes one message later; what else commits it (a press elsewhere, a focus loss
    // that lasts) does nothing more after Return.
    auto* field = dynamic_cast<ui::ValueEntryField*> (ui::SpectrumProbe::valueEditor (*view).get());
    // The field still exists here although Return has been handled, which is what makes a second
    // commit possible.
    ASSERT_NE (field, nullptr);
    field->commit();
    EXPECT_EQ (recorder.count ("begin"), 1);
    // Lets the delayed removal run. After this the pointer in field must not be used any more.
    testing::runMessages (30);
    EXPECT_EQ (ui::SpectrumProbe::valueEditor (*view), nullptr);
}

TEST_F (SpectrumInteractionTest, typedHighLimitsAreClampedAndJunkChangesNothing)
{
    paintOnce();
    // Opens the field, types and finishes it, then runs the pending messages so that the old field
    // is gone before the next call opens one.
    const auto typeHigh = [this] (const juce::String& text, bool commit = true)
    {
        view->showValueEntry (SpectrumView::highSide);
        ui::SpectrumProbe::valueEditor (*view)->setText (text);
        view->finishValueEntry (commit);
        testing::runMessages (20);
    };

    ParameterRecorder recorder (*processor);
    for (const auto* junk : { "", "   ", "abc", "Hz", "kHz?" })
    {
        typeHigh (junk);
        EXPECT_EQ (get (ids::focushi), 5000.0f) << junk;
    }
    // 800 Hz would be allowed, as it is above 1.26 x 200 = 252 Hz. Only the missing commit keeps
    // the limit at 5000 Hz.
    typeHigh ("800", false); // Escape
    EXPECT_EQ (get (ids::focushi), 5000.0f);
    EXPECT_EQ (recorder.count ("begin"), 0);
    EXPECT_EQ (recorder.count ("set"), 0);

    typeHigh ("10"); // below the range: 20 Hz, then 1.26 x the low limit
    EXPECT_NEAR (get (ids::focushi), 252.0f, 0.5f);
    typeHigh ("99 kHz"); // above the range
    // 20480 Hz is 20 Hz plus ten octaves, the right end of the plot.
    EXPECT_EQ (get (ids::focushi), 20480.0f);
    typeHigh ("2.5k");
    EXPECT_NEAR (get (ids::focushi), 2500.0f, 0.5f);
    // One gesture for each of the three accepted entries. The junk and the cancelled entry do not
    // even open an empty one.
    EXPECT_EQ (changingGestures (recorder), 3);
}

//==============================================================================
// Through the editor: undo entries and Escape.

class SpectrumInEditorTest : public testing::EditorTest
{
protected:
    // Reaches into the open editor, so openEditor has to run first in each test.
    ui::SpectrumView& spectrum() { return content().spectrum; }

    /** The framework's order: the view's own handler, then the editor as listener. */
    void click (juce::Point<float> at)
    {
        auto& v = spectrum();
        v.mouseDown (testing::mouseAt (v, at, testing::leftButton(), at));
        v.mouseUp (testing::mouseAt (v, at, {}, at));
        editor->mouseUp (testing::mouseAt (v, at, {}, at));
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        auto& v = spectrum();
        // The drag itself goes only to the view. The editor is then given just the release, with
        // the event still in the view's coordinates.
        Mouse { v }.drag (from, to);
        editor->mouseUp (testing::mouseAt (v, to, {}, from));
    }

    void commit()
    {
        // Calls the editor's timer handler directly, so a test need not wait for the timer before
        // it counts the history entries.
        editor->timerCallback();
    }
};

TEST_F (SpectrumInEditorTest, eachDragWheelTurnResetAndTypedValueIsOneUndoEntry)
{
    openEditor();
    auto& v = spectrum();
    // All later counts are relative to this one, so entries that already exist do not matter.
    const int before = processor.history.getNumEntries();

    drag (v.limitHandlePosition (SpectrumView::lowSide), { 500.0f, handleRow });
    commit();
    EXPECT_EQ (processor.history.getNumEntries(), before + 1);

    // Read after the drag, which has moved the low limit to about x 500. The earlier position
    // would miss the handle.
    const auto handle = v.limitHandlePosition (SpectrumView::lowSide);
    v.mouseWheelMove (testing::mouseAt (v, handle, {}, handle), testing::wheelStep (-1.0f));
    editor->mouseWheelMove (testing::mouseAt (v, handle, {}, handle), testing::wheelStep (-1.0f));
    commit();
    EXPECT_EQ (processor.history.getNumEntries(), before + 2);

    // The move makes the low side active, without which the double click would not find the
    // diamond. The turn before has left the width below 3 octaves, so the reset really changes
    // something and can make an entry.
    v.mouseMove (testing::mouseAt (v, handle, {}, handle));
    v.mouseDoubleClick (testing::mouseAt (v, v.fadeHandlePosition (SpectrumView::lowSide), {}, v.fadeHandlePosition (SpectrumView::lowSide), 2));
    editor->mouseUp (testing::mouseAt (v, handle, {}, handle));
    commit();
    EXPECT_EQ (processor.history.getNumEntries(), before + 3);

    v.showValueEntry (SpectrumView::highSide);
    ui::SpectrumProbe::valueEditor (v)->setText ("8 kHz");
    ui::SpectrumProbe::valueEditor (v)->onReturnKey(); // no mouse event: the view tells the window
    commit();
    EXPECT_EQ (processor.history.getNumEntries(), before + 4);
    EXPECT_NEAR (testing::getParameter (processor, ids::focushi), 8000.0f, 0.5f);

    click ({ 600.0f, 60.0f }); // a click that changes nothing adds nothing
    commit();
    EXPECT_EQ (processor.history.getNumEntries(), before + 4);
}

TEST_F (SpectrumInEditorTest, theWindowPassesEscapeToThePinnedViewAndLeavesOtherKeys)
{
    openEditor();
    auto& v = spectrum();
    const juce::KeyPress escape (juce::KeyPress::escapeKey), space (juce::KeyPress::spaceKey);
    EXPECT_FALSE (editor->keyPressed (escape)) << "nothing pinned";
    EXPECT_FALSE (editor->getWantsKeyboardFocus());

    click (v.limitHandlePosition (SpectrumView::lowSide));
    // Everything below depends on the pin, so the test stops here if the click did not set it.
    ASSERT_EQ (ui::SpectrumProbe::pinnedSide (v), SpectrumView::lowSide);
    EXPECT_TRUE (editor->getWantsKeyboardFocus()) << "the window holds the focus while pinned";
    EXPECT_FALSE (v.getWantsKeyboardFocus()) << "the picture itself never takes it";

    EXPECT_FALSE (editor->keyPressed (space)) << "left to the host";
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    // Neither the space key nor Escape with Ctrl may clear the pin. Only then does the plain
    // Escape below show anything.
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (v), SpectrumView::lowSide);
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (v), SpectrumView::noSide);
    EXPECT_FALSE (editor->getWantsKeyboardFocus()) << "unpinned: the focus is given back";

    // Pins again to check the second way out: a click on empty space has to give the focus back
    // just as Escape does.
    click (v.limitHandlePosition (SpectrumView::highSide));
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    click ({ 600.0f, 60.0f }); // empty space unpins
    EXPECT_EQ (ui::SpectrumProbe::pinnedSide (v), SpectrumView::noSide);
    EXPECT_FALSE (editor->getWantsKeyboardFocus());
}
TEST_F (SpectrumInEditorTest, theStatusStripExplainsWhatIsUnderThePointerInThePicture)
{
    openEditor();
    auto& v = spectrum();
    const auto hover = [this, &v] (juce::Point<float> at)
    {
        v.mouseMove (testing::mouseAt (v, at, {}, at));
        editor->mouseMove (testing::mouseAt (v, at, {}, at)); // the window listens after the view
        return content().statusTitle;
    };
    // The order matters. Hovering the limit first makes the low side active, and only then is the
    // diamond in the next line recognised as the fade width.
    EXPECT_EQ (hover (v.limitHandlePosition (SpectrumView::lowSide)), "Low limit");
    EXPECT_EQ (hover (v.fadeHandlePosition (SpectrumView::lowSide)), "Fade width");
    EXPECT_EQ (hover ({ 640.0f, 120.0f }), "The picture");
    // y 120 is far above the handle row, so this shows that the limit is recognised along its line
    // and not only at its ring.
    EXPECT_EQ (hover ({ v.frequencyToX (5000.0f), 120.0f }), "High limit");
    // Still the text of the last hover, the high limit. Another hover in between would replace it.
    EXPECT_TRUE (content().statusText.startsWith ("Velmor works only below this line."));
}

} // namespace
} // namespace velmor
