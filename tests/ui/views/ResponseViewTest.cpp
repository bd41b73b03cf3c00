// Tests of the sensitivity picture on a real processor: its maps and handles, the handle
// drags, double-click resets and the wheel as gestures on the real parameters, the hand-over
// from Auto only once a drag moves, the key dot, the labels' texts and places, and headless
// pictures.
#include "ui/views/ResponseView.h"

#include "engine/Curves.h"
#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Typefaces.h"

#include <cmath>
#include <limits>

namespace velmor::testing
{
namespace
{
using ui::ResponseView;

/** The view at the size the Sensitivity page gives it (352 x 190): plot (18, 26, 316, 136). */
class ResponseViewTest : public ProcessorFixture
{
protected:
    // Gives each test a view of known size with Auto off. Start and Range then come from the
    // threshold and span parameters, which begin at -50 dB and 24 dB, so Full begins at -26 dB.
    // Several tests use these numbers without setting them first.
    ResponseViewTest()
    {
        // The offset of 12, 12 within a parent must not matter: the view's plot, handles and mouse
        // positions are all in its own coordinates, so no expected number contains it.
        view.setBounds (12, 12, 352, 190);
        set (ids::autosens, 0.0f);
    }

    [[nodiscard]] juce::Point<float> handle (int h) const { return view.handlePosition (h); }

    // Switches the view to the engine's pair of display values. The threshold and span parameters
    // keep their own values meanwhile, which lets a test tell the two sources apart. Start and
    // range are in dB.
    void setAuto (float start, float range)
    {
        processor->engine.display.autoStartShown = start;
        processor->engine.display.autoRangeShown = range;
        set (ids::autosens, 1.0f);
    }

    /** Expected x of a level on the plot (18, 26, 316, 136). */
    static float xOf (float db) { return 18.0f + 316.0f * (db + 84.0f) / 84.0f; }

    // The order of these two members matters: the mouse is built on the view, so the view has to
    // exist first and be destroyed last.
    ResponseView view { *processor };
    Mouse mouse { view };
};
} // namespace

TEST_F (ResponseViewTest, theMapsPlaceMinus84To0DbAcrossThePlotAndStrengthUpwards)
{
    EXPECT_EQ (view.getPlot(), juce::Rectangle<float> (18.0f, 26.0f, 316.0f, 136.0f));
    EXPECT_FLOAT_EQ (view.dbToX (-84.0f), 18.0f);
    EXPECT_FLOAT_EQ (view.dbToX (0.0f), 334.0f);
    EXPECT_NEAR (view.xToDb (view.dbToX (-37.5f)), -37.5f, 1e-4f);
    EXPECT_FLOAT_EQ (view.strengthToY (0.0f), 162.0f);
    EXPECT_FLOAT_EQ (view.strengthToY (1.0f), 26.0f);

    view.setSize (20, 20); // no room for a plot
    // Mapping x back to a level means dividing by the plot's width, which has nothing left here.
    // The test asks for a finite result and leaves its value open.
    EXPECT_TRUE (std::isfinite (view.xToDb (30.0f)));
}

TEST_F (ResponseViewTest, theCurveIsTheEnginesSensitivityCurveOfTheSettings)
{
    // The settings reach the curve as plain factors: softness 25 as 0.25, and bias -50 as the
    // exponent 2^0.5 = 1.414. The level becomes a position between Start and Full, for example
    // (-45 + 60) / 30 = 0.5.
    set (ids::threshold, -60.0f);
    set (ids::span, 30.0f);
    set (ids::softness, 25.0f);
    set (ids::bias, -50.0f);
    // The levels include both corners, -60 and -30, and points beyond them: -70 gives position
    // -0.33 and -10 gives 1.67. The view must therefore agree with the engine outside 0..1 as
    // well.
    for (const float level : { -70.0f, -60.0f, -52.0f, -45.0f, -31.0f, -30.0f, -10.0f })
        EXPECT_FLOAT_EQ (view.curveStrength (level),
                         dsp::sensitivityCurve ((level + 60.0f) / 30.0f, 0.25f, std::pow (2.0f, 0.5f)))
            << level;

    // The parameters still hold -60 and 30, so a view that read them would fail here. Softness and
    // bias go on coming from the parameters. At -34 dB the position is (-34 + 40) / 12 = 0.5.
    setAuto (-40.0f, 12.0f); // Auto: the engine's Start and Range
    EXPECT_FLOAT_EQ (view.currentStart(), -40.0f);
    EXPECT_FLOAT_EQ (view.currentRange(), 12.0f);
    EXPECT_FLOAT_EQ (view.curveStrength (-34.0f), dsp::sensitivityCurve (0.5f, 0.25f, std::pow (2.0f, 0.5f)));
}

TEST_F (ResponseViewTest, handlesSitOnTheBaselineTheTopAndTheCurve)
{
    // Start -50, Range 24.
    EXPECT_EQ (handle (ResponseView::start), juce::Point<float> (xOf (-50.0f), 162.0f));
    // Full lies at Start + Range, -50 + 24 = -26 dB, and the Curve handle halfway between the two,
    // at -50 + 12 = -38 dB, with its height read off the curve.
    EXPECT_EQ (handle (ResponseView::full), juce::Point<float> (xOf (-26.0f), 26.0f));
    const auto curve = handle (ResponseView::curve);
    EXPECT_FLOAT_EQ (curve.x, xOf (-38.0f));
    EXPECT_FLOAT_EQ (curve.y, view.strengthToY (view.curveStrength (-38.0f)));

    // Start + Range above 0 dB: Full at the right edge, on the curve, below full strength.
    set (ids::threshold, -10.0f);
    // Full would be at +10 dB, beyond the plot. The handle is held at 0 dB, where the curve is
    // halfway up its range, (0 + 10) / 20 = 0.5, so it hangs below the top line instead of sitting
    // on it.
    set (ids::span, 20.0f);
    const auto full = handle (ResponseView::full);
    EXPECT_FLOAT_EQ (full.x, 334.0f);
    EXPECT_FLOAT_EQ (full.y, view.strengthToY (view.curveStrength (0.0f)));
    EXPECT_GT (full.y, 26.0f);
}

// The reach is a distance below 11 px, the limit itself excluded: 10.9 px to the side still finds
// Start and 11.0 px finds nothing. The order of the search decides when several handles are within
// reach.
TEST_F (ResponseViewTest, findHandleAtPrefersFullThenStartThenCurveWithin11Px)
{
    const auto start = handle (ResponseView::start);
    EXPECT_EQ (view.findHandleAt (start), ResponseView::start);
    EXPECT_EQ (view.findHandleAt (start + juce::Point<float> (10.9f, 0.0f)), ResponseView::start);
    EXPECT_EQ (view.findHandleAt (start + juce::Point<float> (11.0f, 0.0f)), ResponseView::none);
    EXPECT_EQ (view.findHandleAt (handle (ResponseView::curve)), ResponseView::curve);

    // A flat plot and Range 1: Start lies within reach of Full, and Full is found first.
    view.setSize (352, 60);
    set (ids::span, 1.0f);
    // A precondition for the next line: with Range 1 the two handles are 3.8 px apart sideways,
    // and the low view brings them close in height too. If they were further apart, the overlap
    // would not be tested at all.
    ASSERT_LT (handle (ResponseView::start).getDistanceFrom (handle (ResponseView::full)), 11.0f);
    EXPECT_EQ (view.findHandleAt (handle (ResponseView::start)), ResponseView::full);
}

// A drag of 40 px is 40 * 84 / 316 = 10.63 dB, so Start goes from -50 to -39.37. Range shrinks by
// the same amount, from 24 to 13.37, which keeps Full at -26. The sum gets nearly twice the
// tolerance of one value because both may be off.
TEST_F (ResponseViewTest, draggingStartMovesStartAndKeepsFull)
{
    ParameterRecorder recorder (*processor);
    const auto start = handle (ResponseView::start);
    mouse.drag (start, start + juce::Point<float> (40.0f, 0.0f));
    EXPECT_NEAR (get (ids::threshold), -39.37f, 0.006f);
    EXPECT_NEAR (get (ids::span), 13.37f, 0.006f);
    EXPECT_NEAR (get (ids::threshold) + get (ids::span), -26.0f, 0.011f);
    // One drag writes two parameters, and each gets a single gesture however many movements the
    // drag has. Threshold opens first and span closes last, so both are covered until the drag is
    // over.
    EXPECT_EQ (recorder.count ("begin"), 2);
    EXPECT_EQ (recorder.count ("end"), 2);
    EXPECT_EQ (recorder.events.front(), "begin threshold");
    EXPECT_EQ (recorder.events.back(), "end span");
}

// Start is held between -80 dB and 1 dB below Full. Going left by 300 px, it stops at -80; keeping
// Full at -26 would need Range 54, so Range stops at 48 and Full moves to -32. Going right by 250
// px, it stops at -27 with Range 1.
TEST_F (ResponseViewTest, startStopsAtMinus80AndOneDbBelowFull)
{
    struct Case
    {
        float dx;
        bool shift;
        float threshold, span;
    };
    // With shift held, a drag counts a fifth of its distance: 40 px act as 8 px, which is 2.13 dB,
    // so Start ends at -47.87 and Range at 21.87.
    for (const auto& c : { Case { -300.0f, false, -80.0f, 48.0f }, Case { 250.0f, false, -27.0f, 1.0f },
                           Case { 40.0f, true, -50.0f + 8.0f * 84.0f / 316.0f, 24.0f - 8.0f * 84.0f / 316.0f } })
    {
        SCOPED_TRACE (c.dx);
        // Both parameters go back to their starting values, since the case before has moved them.
        // The handle has to be asked for after that, or the press would miss it.
        set (ids::threshold, -50.0f);
        set (ids::span, 24.0f);
        const auto start = handle (ResponseView::start);
        mouse.drag (start, start + juce::Point<float> (c.dx, 0.0f), c.shift);
        EXPECT_NEAR (get (ids::threshold), c.threshold, 0.006f);
        EXPECT_NEAR (get (ids::span), c.span, 0.006f);
    }
}

TEST_F (ResponseViewTest, draggingFullKeepsRangeWithin1To48Db)
{
    struct Case
    {
        float dx, span;
    };
    for (const auto& c : { Case { 30.0f, 24.0f + 30.0f * 84.0f / 316.0f }, Case { -200.0f, 1.0f }, Case { 200.0f, 48.0f } })
    {
        SCOPED_TRACE (c.dx);
        set (ids::span, 24.0f);
        ParameterRecorder recorder (*processor);
        const auto full = handle (ResponseView::full);
        mouse.drag (full, full + juce::Point<float> (c.dx, 0.0f));
        EXPECT_NEAR (get (ids::span), c.span, 0.006f);
        EXPECT_FLOAT_EQ (get (ids::threshold), -50.0f);
        EXPECT_EQ (recorder.condensed(), (std::vector<std::string> { "begin span", "set span", "end span" }));
    }
}

TEST_F (ResponseViewTest, fullBeyond0DbFollowsThePointerLeftAndGrowsRight)
{
    // Start -10, Range 20: Full (+10 dB) sits at the right edge; dragging it left puts it
    // under the pointer, dragging it right goes on from its real value.
    struct Case
    {
        float dx, span, handleX;
    };
    // To the left the drag counts from the shown place, 0 dB: -30 px is -7.97 dB, so Range becomes
    // -7.97 + 10 = 2.03. Even 1 px drops Range from 20 to 9.73. To the right it counts from the
    // real value: 20 px add 5.32 dB to Range 20, and the handle stays at the edge, x 334.
    for (const auto& c : { Case { -30.0f, -30.0f * 84.0f / 316.0f + 10.0f, 304.0f }, Case { -1.0f, 10.0f - 84.0f / 316.0f, 333.0f },
                           Case { 20.0f, 20.0f + 20.0f * 84.0f / 316.0f, 334.0f } })
    {
        SCOPED_TRACE (c.dx);
        set (ids::threshold, -10.0f);
        set (ids::span, 20.0f);
        const auto full = handle (ResponseView::full);
        ASSERT_FLOAT_EQ (full.x, 334.0f);
        mouse.drag (full, full + juce::Point<float> (c.dx, 0.0f));
        EXPECT_NEAR (get (ids::span), c.span, 0.006f);
        // The tolerance in pixels follows from the one in dB: 0.006 dB are 0.006 * 3.76 = 0.023
        // px.
        EXPECT_NEAR (handle (ResponseView::full).x, c.handleX, 0.03f);
        EXPECT_FLOAT_EQ (get (ids::threshold), -10.0f);
    }
}

// Moving the handle down lowers bias and moving it up raises it. The second drag is far longer
// than the plot is high, so it shows that bias is held at 100.
TEST_F (ResponseViewTest, draggingCurveDownMakesItReactLater)
{
    const auto curve = handle (ResponseView::curve);
    mouse.drag (curve, curve + juce::Point<float> (0.0f, 50.0f));
    EXPECT_NEAR (get (ids::bias), 20.0f, 0.051f);

    // The first drag has bent the curve and taken the handle with it, so its new place is needed
    // for the second press.
    const auto again = handle (ResponseView::curve);
    mouse.drag (again, again + juce::Point<float> (0.0f, -400.0f));
    EXPECT_FLOAT_EQ (get (ids::bias), 100.0f);
}

TEST_F (ResponseViewTest, aZeroWidthPlotNeverWritesANonFiniteValue)
{
    // With no width, a distance in pixels cannot be turned into dB by division: a movement would
    // give infinity, and no movement 0 / 0, which is not a number. The height is ample, so Start
    // and Full can still be pressed separately.
    view.setSize (30, 200); // plot width 0: Start and Full one above the other
    for (const int h : { ResponseView::start, ResponseView::full })
    {
        SCOPED_TRACE (h);
        const auto at = handle (h);
        ASSERT_EQ (view.findHandleAt (at), h);
        // Out and back: the drag passes the press again once it has moved (0 px over 0 px).
        view.mouseDown (mouse.event (at, at));
        for (const float dx : { 1.0f, 3.0f, 0.0f })
        {
            // The events are made by hand because the path matters: the second argument is where
            // the press was, so the offsets from it are 1, 3 and then 0 px. Both parameters are
            // checked after every step, as a drag of Start writes both of them.
            view.mouseDrag (mouse.event (at + juce::Point<float> (dx, 0.0f), at));
            EXPECT_TRUE (std::isfinite (get (ids::threshold))) << dx;
            EXPECT_TRUE (std::isfinite (get (ids::span))) << dx;
            EXPECT_GE (get (ids::span), 1.0f) << dx;
        }
        view.mouseUp (mouse.event (at, at, 1, juce::ModifierKeys()));
    }
}

// A press alone must not open a gesture, or a mere click would leave a begin and an end with the
// host. The recorder's list has to stay completely empty, begin and end events included.
TEST_F (ResponseViewTest, aPressWithoutMovementSendsNothing)
{
    ParameterRecorder recorder (*processor);
    mouse.click (handle (ResponseView::start));
    mouse.click (handle (ResponseView::curve));
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (ResponseViewTest, doubleClicksResetOneParameterInOneGesture)
{
    struct Case
    {
        const char* id;
        float changed;
        int handle; // none: empty space
    };
    // Each row names a parameter, a value away from its default and the place that resets it.
    // Empty space stands for softness, which has no handle of its own.
    for (const auto& c : { Case { ids::softness, 10.0f, ResponseView::none }, Case { ids::bias, -30.0f, ResponseView::curve },
                           Case { ids::threshold, -70.0f, ResponseView::start }, Case { ids::span, 40.0f, ResponseView::full } })
    {
        SCOPED_TRACE (c.id);
        set (c.id, c.changed);
        ParameterRecorder recorder (*processor);
        // The handle is asked for after the parameter has changed, so the double-click lands where
        // the handle is now: Start at -70 dB, for example, and not at -50.
        mouse.doubleClick (c.handle == ResponseView::none ? juce::Point<float> (30.0f, 40.0f) : handle (c.handle));
        EXPECT_EQ (parameter (c.id).getValue(), parameter (c.id).getDefaultValue());
        EXPECT_EQ (recorder.condensed(), (std::vector<std::string> { "begin " + std::string (c.id), "set " + std::string (c.id),
                                                                      "end " + std::string (c.id) }));
    }
    // The loop compares with whatever default the parameter reports; this line fixes the number
    // for softness.
    EXPECT_FLOAT_EQ (get (ids::softness), 60.0f);
}

// With Auto on, the handles stand at the engine's -40 and -20 dB while the threshold parameter
// still holds -50. Clicking there must neither ask for the hand-over nor write a parameter. The
// recorder starts after Auto is set, so that change is not in its list.
TEST_F (ResponseViewTest, withAutoOnPressesAndDoubleClicksOnStartOrFullChangeNothing)
{
    setAuto (-40.0f, 20.0f);
    int grabs = 0;
    view.onGrab = [&grabs] { ++grabs; };
    ParameterRecorder recorder (*processor);
    for (const int h : { ResponseView::start, ResponseView::full })
    {
        mouse.click (handle (h));
        mouse.doubleClick (handle (h));
    }
    EXPECT_EQ (grabs, 0);
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (get (ids::autosens), 1.0f);
    EXPECT_FLOAT_EQ (get (ids::threshold), -50.0f);
}

TEST_F (ResponseViewTest, withAutoOnTheHandOverComesWithTheFirstMovementAndTheDragGoesOnFromIt)
{
    setAuto (-40.0f, 20.0f);
    // This callback plays the page's part. It copies the shown Start and Range before it turns
    // Auto off; the other way round, a reading in between would show the old -50 and 24.
    view.onGrab = [this]
    {
        set (ids::threshold, -40.0f); // what the page's hand-over does
        set (ids::span, 20.0f);
        set (ids::autosens, 0.0f);
    };
    const auto start = handle (ResponseView::start);
    EXPECT_FLOAT_EQ (start.x, xOf (-40.0f));
    mouse.drag (start, start + juce::Point<float> (40.0f, 0.0f));
    // The drag counts from the -40 that was handed over, so 10.63 dB lead to -29.37. Counting from
    // the parameter's old -50 would end at -39.37. Full stays at -20.
    EXPECT_NEAR (get (ids::threshold), -40.0f + 40.0f * 84.0f / 316.0f, 0.006f);
    EXPECT_NEAR (get (ids::threshold) + get (ids::span), -20.0f, 0.011f);

    // The Curve handle never hands over.
    setAuto (-40.0f, 20.0f);
    // Auto was switched on again just before, since the first drag had turned it off. Bias is a
    // setting of its own in either mode, so dragging the Curve handle has no need to end Auto.
    int grabs = 0;
    view.onGrab = [&grabs] { ++grabs; };
    const auto curve = handle (ResponseView::curve);
    mouse.drag (curve, curve + juce::Point<float> (0.0f, 10.0f));
    EXPECT_EQ (grabs, 0);
    EXPECT_EQ (get (ids::autosens), 1.0f);
}

TEST_F (ResponseViewTest, theWheelChangesSoftnessBy40PerUnitInOneGesture)
{
    struct Case
    {
        float from, delta;
        bool reversed;
        float expected;
    };
    // A wheel step of 0.25 is worth 0.25 * 40 = 10, so 60 becomes 70, or 50 when the wheel is
    // reversed. Steps of a whole unit would reach 130 and -30 and are held at 100 and 0.
    for (const auto& c : { Case { 60.0f, 0.25f, false, 70.0f }, Case { 60.0f, 0.25f, true, 50.0f },
                           Case { 90.0f, 1.0f, false, 100.0f }, Case { 10.0f, -1.0f, false, 0.0f } })
    {
        set (ids::softness, c.from);
        ParameterRecorder recorder (*processor);
        mouse.wheel (c.delta, c.reversed);
        EXPECT_NEAR (get (ids::softness), c.expected, 0.051f);
        EXPECT_EQ (recorder.count ("begin softness"), 1);
        EXPECT_EQ (recorder.count ("end softness"), 1);
    }
}

// Without a hovered handle the help is that of the whole picture; over a handle it is the handle's
// own. Leaving the view has to clear the hover, or the last handle's help would stay.
TEST_F (ResponseViewTest, hoverPicksTheHandleAndItsHelp)
{
    EXPECT_EQ (view.getHelpText().first, "Sensitivity");
    mouse.move (handle (ResponseView::full));
    EXPECT_EQ (view.getHoveredHandle(), ResponseView::full);
    EXPECT_EQ (view.getHelpText(), std::make_pair (juce::String ("Full"),
                                                   juce::String ("The key level where Velmor reaches full strength. Drag sideways.")));
    mouse.move (handle (ResponseView::curve));
    EXPECT_EQ (view.getHelpText().first, "Curve");
    view.mouseExit (mouse.event ({}, {}));
    EXPECT_EQ (view.getHoveredHandle(), ResponseView::none);
}

TEST_F (ResponseViewTest, theKeyDotFollowsTheLoudestBandInsideTheLimits)
{
    auto& display = processor->engine.display;
    // Band 50 is the louder one, but with the high fade at 0 nothing beyond the limit counts, so
    // band 30 sets the target. This shows that the limits are applied before the loudest band is
    // picked.
    display.activeBandCount = 60;
    display.keyLevelDb[30] = -30.0f; // 640 Hz, inside 200 Hz .. 5 kHz
    display.keyLevelDb[50] = -10.0f; // 6.5 kHz, outside once the high fade is hard
    set (ids::edgehi, 0.0f);

    view.advanceKeyDot (0.03); // rises with 30 ms
    EXPECT_FLOAT_EQ (view.getKeyDotTargetDb(), -30.0f);
    // After one time constant the dot has gone 1 - 1/e = 63 % of the way from -150 to -30 dB,
    // which is -74.1.
    EXPECT_NEAR (view.getKeyDotDb(), -150.0f + 120.0f * (1.0f - std::exp (-1.0f)), 1e-3f);
    for (int i = 0; i < 100; ++i)
        view.advanceKeyDot (0.03);
    EXPECT_NEAR (view.getKeyDotDb(), -30.0f, 1e-3f);

    set (ids::tilt, 3.0f); // the tilt lifts bands above 1 kHz and lowers those below
    // A step of 0 seconds renews the target and leaves the dot where it is. The fall below counts
    // from -30 and depends on that. The tilt at 640 Hz is 3 * log2 (0.64) = -1.93 dB, so the
    // target is -31.93.
    view.advanceKeyDot (0.0);
    EXPECT_NEAR (view.getKeyDotTargetDb(), -30.0f + 3.0f * std::log2 (0.64f), 1e-4f);

    set (ids::tilt, 0.0f);
    display.keyLevelDb[30] = -150.0f; // silence: falls with 250 ms
    view.advanceKeyDot (0.25);
    EXPECT_FLOAT_EQ (view.getKeyDotTargetDb(), -150.0f);
    // Falling has its own, slower time constant: after 250 ms the dot has covered 63 % of the 120
    // dB and stands at -105.9.
    EXPECT_NEAR (view.getKeyDotDb(), -30.0f - 120.0f * (1.0f - std::exp (-1.0f)), 1e-3f);

    // A reading that is not a number counts as none, in whichever band it comes first.
    for (int i = 0; i < dsp::kBandCount; ++i)
        display.keyLevelDb[i] = std::numeric_limits<float>::quiet_NaN();
    // One real reading among bands that are not numbers has to win. Comparisons with such a value
    // are false, so a maximum that started from one would never let go of it.
    display.keyLevelDb[30] = -30.0f;
    view.advanceKeyDot (0.03);
    EXPECT_FLOAT_EQ (view.getKeyDotTargetDb(), -30.0f);
    display.keyLevelDb[30] = std::numeric_limits<float>::quiet_NaN();
    view.advanceKeyDot (0.03);
    EXPECT_FLOAT_EQ (view.getKeyDotTargetDb(), -150.0f);
    // The dot is smoothed from its own last value. If a target that is not a number got into it
    // once, no later reading could bring it back.
    EXPECT_TRUE (std::isfinite (view.getKeyDotDb()));
}

TEST_F (ResponseViewTest, formatSignedIntegerTakesValueAndSignFromOneRoundingWithTheMinusSign)
{
    // The minus is more than one byte in UTF-8. CharPointer_UTF8 makes juce::String read the bytes
    // as one character, while its plain char constructor expects ASCII.
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    struct Case
    {
        float value;
        juce::String text;
    };
    // Rounding comes first and the sign is taken from the result, so -0.4 gives "0" without a
    // minus while -0.6 gives the minus and 1.
    for (const auto& c : { Case { -39.37f, minus + "39" }, Case { 13.5f, "14" }, Case { -0.4f, "0" }, Case { 0.4f, "0" },
                           Case { -0.6f, minus + "1" }, Case { -80.0f, minus + "80" },
                           // Halves round away from zero, the sign with them: never "1" for -0.5.
                           Case { -0.5f, minus + "1" }, Case { 0.5f, "1" }, Case { -24.5f + 24.0f, minus + "1" } })
        EXPECT_EQ (ui::formatSignedInteger (c.value), c.text) << c.value;
}

TEST_F (ResponseViewTest, theStartLabelFlipsToTheRightNearTheLeftEdge)
{
    // Ink in the 80 x 12 label boxes left (from x - 86) and right (from x + 10) of Start.
    const auto inkIn = [] (const juce::Image& image, juce::Rectangle<int> box)
    {
        // Columns are clipped to the picture, because the left box may begin outside it. The
        // picture is taken at scale 1, so its pixels match the view's coordinates.
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = std::max (box.getX(), 0); x < std::min (box.getRight(), image.getWidth()); ++x)
                n += brightness (image, x, y) > 60.0f ? 1 : 0;
        return n;
    };
    // At -50 dB Start is at x 146 and the left box begins at 60, so the label fits there. At -80
    // dB Start is at x 33 and the box would begin at -53, so the label has to go to the right. The
    // factor of 20 tolerates a few bright pixels of other things on the empty side.
    for (const float start : { -50.0f, -80.0f })
    {
        set (ids::threshold, start);
        const auto image = takePicture (view, "response_start_label_" + juce::String (-static_cast<int> (start)));
        const auto h = handle (ResponseView::start).roundToInt();
        const int left = inkIn (image, { h.x - 86, h.y - 18, 80, 12 });
        const int right = inkIn (image, { h.x + 10, h.y - 18, 80, 12 });
        if (h.x - 86 >= 20)
            EXPECT_GT (left, 20 * right + 10) << start;
        else
            EXPECT_GT (right, 20 * left + 10) << start;
    }
}

TEST_F (ResponseViewTest, fullStrengthAndTheHandleLabelsNeverCoverEachOther)
{
    const auto faces = ui::Typefaces::getShared(); // the faces once, as an open editor holds them
    // Tells whether the caption is in a bad place: empty, outside the view's 352 px, or meeting
    // one of the two labels. Widening it by 1 px on each side demands a small gap, not merely that
    // the texts do not overlap.
    const auto covers = [this]
    {
        const auto caption = view.placeFullStrengthCaption().textArea.expanded (1.0f, 0.0f);
        return caption.isEmpty() || caption.getX() < 0.0f || caption.getRight() > 352.0f
            || caption.intersects (view.placeHandleLabel (ResponseView::full).textArea)
            || caption.intersects (view.placeHandleLabel (ResponseView::start).textArea);
    };
    // The loops visit 161 Starts and 95 Ranges, 15295 pairs. Counting the bad ones gives a single
    // failure with a number in place of thousands of messages.
    int covered = 0;
    for (float start = -80.0f; start <= 0.0f; start += 0.5f)
        for (float range = 1.0f; range <= 48.0f; range += 0.5f)
        {
            set (ids::threshold, start);
            set (ids::span, range);
            covered += covers() ? 1 : 0;
        }
    EXPECT_EQ (covered, 0);

    // As painted: over the top line the only ink is that of the two texts, each where its
    // area says, at Full -29 (the caption at the right end), -12 and -6.
    for (const float range : { 1.0f, 18.0f, 24.0f })
        for (const float scale : { 1.0f, 2.0f })
        {
            set (ids::threshold, -30.0f);
            set (ids::span, range);
            const auto name = "response_full_" + juce::String (static_cast<int> (30.0f - range)) + "_x"
                              + juce::String (static_cast<int> (scale));
            const auto image = takePicture (view, name, scale);
            // The text areas are in the view's coordinates and are scaled to the picture's pixels.
            // The extra 1.5 px at each side make room for the soft edges of the letters.
            const auto label = view.placeHandleLabel (ResponseView::full).textArea.expanded (1.5f, 0.0f) * scale;
            const auto caption = view.placeFullStrengthCaption().textArea.expanded (1.5f, 0.0f) * scale;
            int inLabel = 0, inCaption = 0, stray = 0;
            for (int y = static_cast<int> (10.0f * scale); y < static_cast<int> (21.0f * scale); ++y)
            {
                // The ground is read in each row anew, at x 4, left of the plot. Ink is then
                // whatever is at least 40 brighter than its own row, so a ground that changes
                // downwards does no harm.
                const float ground = brightness (image, static_cast<int> (4.0f * scale), y);
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (brightness (image, x, y) < ground + 40.0f)
                        continue;
                    // The middle of the pixel is tested, so a pixel on the border of an area is
                    // counted by where most of it lies.
                    const juce::Point<float> p { x + 0.5f, y + 0.5f };
                    inLabel += label.contains (p) ? 1 : 0;
                    inCaption += caption.contains (p) ? 1 : 0;
                    stray += label.contains (p) || caption.contains (p) ? 0 : 1;
                }
            }
            // Without these two minimums a picture with no text at all would pass the check for
            // stray ink.
            EXPECT_GT (inLabel, 10) << name;
            EXPECT_GT (inCaption, 10) << name;
            EXPECT_EQ (stray, 0) << name;
        }
}

TEST_F (ResponseViewTest, picturesShowTheGridHandlesAndKeyDot)
{
    auto& display = processor->engine.display;
    // Band 30 at -30 dB is given 200 steps of 30 ms, 6 s in all, so the dot has settled before the
    // picture is taken. With Start -50 and Range 24 it sits at 20 / 24 = 0.83 of the way to Full.
    display.keyLevelDb[30] = -30.0f;
    for (int i = 0; i < 200; ++i)
        view.advanceKeyDot (0.03);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto name = "response_manual_x" + juce::String (static_cast<int> (scale));
        const auto image = takePicture (view, name, scale);
        ASSERT_EQ (image.getWidth(), static_cast<int> (352 * scale));
        const auto at = [scale] (juce::Point<float> p) { return (p * scale).roundToInt(); };

        // A handle's centre is its inset-coloured disc.
        const auto startCentre = at (handle (ResponseView::start) + juce::Point<float> (0.0f, -1.5f));
        EXPECT_LT (brightness (image, startCentre.x, startCentre.y), 20.0f) << name;

        // The key dot: bright at its centre.
        const auto dot = at ({ juce::jlimit (18.0f, 334.0f, view.dbToX (view.getKeyDotDb())),
                               view.strengthToY (view.curveStrength (view.getKeyDotDb())) });
        EXPECT_GT (brightness (image, dot.x, dot.y), 200.0f) << name;

        // The -72 dB grid line above the curve is lighter than the columns beside it.
        const int gx = static_cast<int> (std::round (xOf (-72.0f)));
        const int gy = static_cast<int> (40.0f * scale);
        EXPECT_GT (brightness (image, static_cast<int> (gx * scale), gy),
                   brightness (image, static_cast<int> ((gx - 3) * scale), gy) + 1.0f) << name;
    }

    // The Auto pictures carry no expectation beyond being taken; the returned images are dropped
    // on purpose.
    setAuto (-40.0f, 20.0f);
    for (const float scale : { 1.0f, 2.0f })
        (void) takePicture (view, "response_auto_x" + juce::String (static_cast<int> (scale)), scale);
}
} // namespace velmor::testing
