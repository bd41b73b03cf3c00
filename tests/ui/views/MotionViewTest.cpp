// Tests of the timing picture on a real processor: the simulated burst and held-key curves
// against the engine's own channel cut over the same key, where the Attack and Release marks
// land and that their handles sit on the curve, where "A held key" goes, the window and burst
// limits, the time labels, the handle drags and resets as gestures, and headless pictures.
#include "ui/views/MotionView.h"

#include "engine/Engine.h"
#include "processor/ParameterPointers.h"
#include "processor/Parameters.h"
#include "tests/ui/views/MotionTestSupport.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Typefaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmor::testing
{
namespace
{
using ui::MotionView;

/** The view at the size the Timing page gives it (340 x 190): plot (18, 14, 304, 148). */
class MotionViewTest : public ProcessorFixture
{
protected:
    // The view sits at (12, 12), yet the tests expect coordinates without that offset: the plot's
    // left edge is 18, not 30. Points handed to the mouse are local to the view in the same way.
    MotionViewTest() { view.setBounds (12, 12, 340, 190); }

    // Cases fill this by position, so the field order matters: hold comes before release. Times
    // are in ms, and smooth is a percentage.
    struct Timing
    {
        float attack, hold, release, smooth, lookahead;
        bool autoTiming;
    };

    // Sets all six parameters, so a case inherits nothing from the one before it in the same test.
    void apply (const Timing& t)
    {
        set (ids::attack, t.attack);
        set (ids::hold, t.hold);
        set (ids::release, t.release);
        set (ids::smooth, t.smooth);
        set (ids::lookahead, t.lookahead);
        set (ids::autotime, t.autoTiming ? 1.0f : 0.0f);
    }

    /** The engine's own cut in one band while the key plays over the scenario's gate (open
        while 0 <= t + lookahead < burst): its channel cut run once per step of the scenario
        (the engine's hop set to that step), on the processor's settings with the clarity
        asked at 100 %, so that the cut goes as deep as it may while the key plays. With held,
        the key has held fully, as the key-holds detector learns it. As a share of its peak. */
    [[nodiscard]] std::vector<float> engineCut (const ui::MotionScenario& s, float lookahead, bool held)
    {
        auto engine = std::make_unique<dsp::Engine>();
        engine->hopSeconds = s.stepMs / 1000.0f;
        const ParameterPointers pointers (processor->parameters);
        dsp::ParameterSnapshot settings;
        fillParameterSnapshot (pointers, settings);
        settings.target = 1.0f;
        engine->setSettings (settings);
        engine->reset();
        for (int i = 0; i < dsp::kPaddedBands; ++i)
            engine->keyWeights[i] = i < engine->activeBands() ? 1.0f : 0.0f;
        engine->effectiveStartDb = -50.0f;
        engine->effectiveInvRange = 1.0f / 24.0f;
        if (held)
        {
            engine->keyNearPeak = true;
            engine->keyPresence = 1.0f;
            engine->learnedHeld = 1.0f;
            engine->updateKeyHolds();
        }

        // The key at -20 dB in bands 20 to 40 (200 Hz to 2 kHz) over music as loud.
        std::array<float, dsp::kPaddedBands> keyDb {}, keyProfile {}, music {};
        std::array<float, dsp::kPaddedBands> silentDb {}, silence {};
        keyDb.fill (-150.0f);
        silentDb.fill (-150.0f);
        for (int i = 20; i <= 40; ++i)
        {
            keyDb[static_cast<std::size_t> (i)] = -20.0f;
            keyProfile[static_cast<std::size_t> (i)] = music[static_cast<std::size_t> (i)] = 0.01f;
        }
        constexpr std::size_t band = 30;
        std::vector<float> cut;
        for (std::size_t i = 0; i < s.samples.size(); ++i)
        {
            const float t = s.startMs + static_cast<float> (i) * s.stepMs + lookahead;
            const bool key = t >= 0.0f && t < s.burstMs;
            const dsp::ChannelCutInputs in { key ? keyDb.data() : silentDb.data(), key ? keyProfile.data() : silence.data(),
                                             nullptr, music.data(), -1.0f, true, true };
            float deepest = 0.0f, without = -1.0f, with = -1.0f;
            engine->computeChannelCut (0, in, deepest, without, with);
            cut.push_back (engine->cutEnvelopes[0][band].stage2);
        }
        EXPECT_GT (*std::max_element (cut.begin(), cut.end()), 1.0f) << "a cut of at least 1 dB";
        return shareOfPeak (cut);
    }

    static std::vector<float> shareOfPeak (std::vector<float> v)
    {
        const float peak = *std::max_element (v.begin(), v.end());
        for (auto& x : v)
            x /= peak;
        return v;
    }

    static float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float most = a.size() == b.size() ? 0.0f : std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            most = std::max (most, std::abs (a[i] - b[i]));
        return most;
    }

    [[nodiscard]] juce::Point<float> handleAt (int h) { return view.handlePosition (view.buildScenario(), h); }

    /** The cut curve as drawn: sample i at its share of the window, every sample. */
    [[nodiscard]] std::vector<juce::Point<float>> drawnCurve (const ui::MotionScenario& s, const std::vector<float>& values) const
    {
        std::vector<juce::Point<float>> points;
        const auto last = static_cast<float> (std::max<std::size_t> (values.size(), 2) - 1);
        for (std::size_t i = 0; i < values.size(); ++i)
            points.push_back ({ view.timeToX (s, s.startMs + static_cast<float> (i) * s.spanMs / last), view.cutToY (values[i]) });
        return points;
    }

    /** The distance of p from a polyline. */
    static float distanceFrom (const std::vector<juce::Point<float>>& line, juce::Point<float> p)
    {
        float nearest = std::numeric_limits<float>::max();
        juce::Point<float> on;
        for (std::size_t i = 1; i < line.size(); ++i)
            nearest = std::min (nearest, juce::Line<float> (line[i - 1], line[i]).getDistanceFromPoint (p, on));
        return nearest;
    }

    /** 588 timings: 7 attacks, 7 releases, 4 holds and 3 smooths. */
    template <typename Check>
    void forEachTiming (bool autoTiming, Check&& check)
    {
        for (const float attack : { 0.1f, 1.0f, 5.0f, 20.0f, 60.0f, 150.0f, 250.0f })
            for (const float release : { 5.0f, 30.0f, 100.0f, 300.0f, 800.0f, 1500.0f, 3000.0f })
                for (const float hold : { 0.0f, 20.0f, 100.0f, 500.0f })
                    for (const float smooth : { 0.0f, 50.0f, 100.0f })
                    {
                        const Timing t { attack, hold, release, smooth, 0.0f, autoTiming };
                        apply (t);
                        check (t);
                    }
    }

    MotionView view { *processor };
    // Must stay below view: members are constructed in declaration order, and this one is given
    // view.
    Mouse mouse { view };
};
} // namespace

TEST_F (MotionViewTest, theBurstIsTheEnginesEnvelopeOverTheSameGate)
{
    // The picture's curves have the shape of the engine's own cut over the same key: the
    // burst as a key that does not hold, the dashed curve as one that held fully.
    for (const auto& t : { Timing { 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, true }, Timing { 2.0f, 40.0f, 600.0f, 0.0f, 10.0f, false },
                           Timing { 100.0f, 500.0f, 3000.0f, 100.0f, 30.0f, true } })
    {
        SCOPED_TRACE (::testing::Message() << "attack " << t.attack << " release " << t.release);
        apply (t);
        const auto s = view.buildScenario();
        ASSERT_FALSE (s.samples.empty());
        EXPECT_LT (largestDifference (shareOfPeak (s.samples), engineCut (s, t.lookahead, false)), 1e-4f);

        const auto held = view.simulate (s);
        if (t.autoTiming)
        {
            EXPECT_LT (largestDifference (shareOfPeak (held), engineCut (s, t.lookahead, true)), 1e-4f);
        }
        else
        {
            EXPECT_TRUE (held.empty());
        }
    }
}

TEST_F (MotionViewTest, theMarksSitAtOneTimeConstantOfAttackAndAfterHoldPlusRelease)
{
    // Each mark is where the simulated cut first crosses its level: 63.2 %, and 36.8 % of the
    // peak once the key has ended. With Smooth 0 (one stage) that is one attack after the key
    // starts and one release after the key and the hold end; with Smooth the second stage
    // brings the cut back later than the times alone say.
    struct Case
    {
        Timing timing;
        bool oneStage;
    };
    for (const auto& c : { Case { { 8.0f, 0.0f, 160.0f, 0.0f, 0.0f, false }, true },
                           Case { { 20.0f, 50.0f, 400.0f, 0.0f, 10.0f, false }, true },
                           Case { { 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, false }, false },
                           Case { { 30.0f, 100.0f, 800.0f, 100.0f, 5.0f, true }, false },
                           Case { { 250.0f, 0.0f, 160.0f, 50.0f, 0.0f, false }, false } })
    {
        const auto& t = c.timing;
        SCOPED_TRACE (::testing::Message() << "attack " << t.attack << ", smooth " << t.smooth);
        apply (t);
        const auto s = view.buildScenario();
        const auto timeOf = [&s] (std::size_t i) { return s.startMs + static_cast<float> (i) * s.stepMs; };
        const auto cutAt = [&] (float ms)
        {
            const float position = (ms - s.startMs) / s.stepMs;
            const auto i = static_cast<std::size_t> (position);
            return s.samples[i] + (s.samples[i + 1] - s.samples[i]) * (position - static_cast<float> (i));
        };

        float peak = 0.0f;
        for (std::size_t i = 0; timeOf (i) < s.releaseMarkMs - s.stepMs; ++i)
        {
            peak = std::max (peak, s.samples[i]);
            if (timeOf (i) < s.attackMarkMs - s.stepMs)
            {
                ASSERT_LT (s.samples[i], 0.632f) << "reached before the Attack mark at " << timeOf (i);
            }
            if (timeOf (i) + t.lookahead >= s.burstMs)
            {
                ASSERT_GT (s.samples[i], 0.368f * peak) << "back before the Release mark at " << timeOf (i);
            }
        }
        EXPECT_NEAR (cutAt (s.attackMarkMs), 0.632f, 1e-3f);
        EXPECT_NEAR (cutAt (s.releaseMarkMs), 0.368f * peak, 1e-3f);
        EXPECT_FLOAT_EQ (s.attackMarkCut, 0.632f);
        EXPECT_NEAR (s.releaseMarkCut, 0.368f * peak, 1e-3f);

        const float attackTimes = t.attack - t.lookahead;
        const float releaseTimes = s.burstMs - t.lookahead + t.hold + t.release;
        if (c.oneStage)
        {
            EXPECT_NEAR (s.attackMarkMs, attackTimes, s.stepMs);
            EXPECT_NEAR (s.releaseMarkMs, releaseTimes, 2.0f * s.stepMs);
        }
        else
        {
            EXPECT_GT (s.releaseMarkMs, releaseTimes + 3.0f);
        }
    }
}

TEST_F (MotionViewTest, bothHandlesSitOnTheCurve)
{
    // Within a quarter pixel of the curve as drawn, with Auto timing off and on (a longer
    // window, coarser steps), at attack 250 ms too (a peak of 0.89, not 1).
    int off = 0;
    for (const bool autoTiming : { false, true })
        forEachTiming (autoTiming, [&] (const Timing& t)
        {
            const auto s = view.buildScenario();
            const auto curve = drawnCurve (s, s.samples);
            for (const int h : { MotionView::attackHandle, MotionView::releaseHandle })
            {
                const float d = distanceFrom (curve, view.handlePosition (s, h));
                if (d > 0.25f && off++ < 5)
                    ADD_FAILURE() << (h == MotionView::attackHandle ? "Attack" : "Release") << " " << d << " px off at attack "
                                  << t.attack << ", release " << t.release << ", hold " << t.hold << ", smooth " << t.smooth
                                  << (autoTiming ? ", auto" : "");
            }
        });
    EXPECT_EQ (off, 0);
}

TEST_F (MotionViewTest, aHeldKeyIsLabelledBesideItsCurveWheneverItIsShown)
{
    const auto faces = ui::Typefaces::getShared(); // the faces once, as an open editor holds them
    int missing = 0;
    forEachTiming (true, [&] (const Timing& t)
    {
        const auto s = view.buildScenario();
        const auto held = view.simulate (s);
        const auto box = view.heldKeyLabelBox (s, held);
        if (box.isEmpty() && missing++ < 5)
            ADD_FAILURE() << "no room at attack " << t.attack << ", release " << t.release << ", hold " << t.hold << ", smooth " << t.smooth;
        if (box.isEmpty())
            return;
        EXPECT_TRUE (view.getPlot().contains (box));
        // Clear of the burst's curve and of the held key's from the end of the key on.
        auto heldFromTheEnd = drawnCurve (s, held);
        heldFromTheEnd.erase (heldFromTheEnd.begin(), std::find_if (heldFromTheEnd.begin(), heldFromTheEnd.end(),
                                                                    [&] (auto p) { return p.x >= view.timeToX (s, s.burstMs); }));
        for (const auto& curve : { drawnCurve (s, s.samples), heldFromTheEnd })
            for (std::size_t i = 1; i < curve.size(); ++i)
                ASSERT_FALSE (box.intersects (juce::Line<float> (curve[i - 1], curve[i])))
                    << "attack " << t.attack << ", release " << t.release << ", hold " << t.hold << ", smooth " << t.smooth;
    });
    EXPECT_EQ (missing, 0);
}

TEST_F (MotionViewTest, burstAndWindowStayWithinTheirLimits)
{
    struct Case
    {
        Timing timing;
        // A span of -1 means the case checks only the burst. Attack 1 and 100 show the burst's
        // limits of 60 and 480 ms. With a release of 3000 the tail alone would be 4.2 x 3000 =
        // 12600 ms, so the window stops at 6000.
        float burst, span;
    };
    for (const auto& c : { Case { { 1.0f, 0.0f, 160.0f, 50.0f, 0.0f, false }, 60.0f, -1.0f },
                           Case { { 100.0f, 0.0f, 160.0f, 50.0f, 0.0f, false }, 480.0f, -1.0f },
                           Case { { 8.0f, 0.0f, 3000.0f, 50.0f, 0.0f, false }, 90.0f, 6000.0f },
                           // burst 90, lead-in 34.2 ms, tail 4.2 x 160 ms: 90 + 672 + 20 + 34.2 ms.
                           Case { { 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, false }, 90.0f, 816.2f },
                           // Auto timing: the tail is 3 x 2.6 x 160 + 120 ms.
                           Case { { 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, true }, 90.0f, 1512.2f } })
    {
        apply (c.timing);
        const auto s = view.buildScenario();
        EXPECT_FLOAT_EQ (s.burstMs, c.burst);
        if (c.span > 0.0f)
        {
            EXPECT_NEAR (s.spanMs, c.span, 1e-3f);
        }
        EXPECT_LE (s.samples.size(), 3001u);
        // One more sample than whole steps, because the first lies at the window's start. At the
        // full 6000 ms, the cap of 3001 samples means steps of about 2 ms or longer.
        EXPECT_EQ (s.samples.size(), static_cast<std::size_t> (s.spanMs / s.stepMs) + 1);
    }
}

TEST_F (MotionViewTest, lookaheadStartsTheCutBeforeTheKey)
{
    apply ({ 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, false });
    auto s = view.buildScenario();
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        if (s.startMs + static_cast<float> (i) * s.stepMs < 0.0f)
        {
            ASSERT_EQ (s.samples[i], 0.0f) << i;
        }

    set (ids::lookahead, 10.0f);
    s = view.buildScenario();
    // The index is cut down to a whole number, so this reads the sample at or just before ms. The
    // time must lie inside the window, since the index isn't checked.
    const auto at = [&s] (float ms) { return s.samples[static_cast<std::size_t> ((ms - s.startMs) / s.stepMs)]; };
    // The gate now opens at -10 ms: half a millisecond earlier there is still no cut, and 5 ms
    // into the 8 ms attack it is well under way.
    EXPECT_EQ (at (-10.5f), 0.0f);
    EXPECT_GT (at (-5.0f), 0.1f);
}

TEST_F (MotionViewTest, theTimeAxisSpansThePlotAndCrossingsFallBackToTheRightEdge)
{
    const auto s = view.buildScenario();
    EXPECT_FLOAT_EQ (view.timeToX (s, s.startMs), 18.0f);
    // The right edge is 18 + 304 = 322.
    EXPECT_NEAR (view.timeToX (s, s.startMs + s.spanMs), 322.0f, 1e-3f);
    EXPECT_FLOAT_EQ (view.cutToY (1.0f), 14.0f + 0.86f * 148.0f);
    // A deeper cut is drawn lower, with the full cut at 86 % of the plot's height. One pixel below
    // that is a level the curve can't reach, so the crossing falls back to the right edge.
    // firstCrossingX takes a y in pixels, not a cut.
    EXPECT_FLOAT_EQ (view.firstCrossingX (s, view.cutToY (1.0f) + 1.0f), 322.0f);
    EXPECT_LT (view.firstCrossingX (s, view.cutToY (0.5f)), view.timeToX (s, s.attackMarkMs));
}

TEST_F (MotionViewTest, timeLabelsSwitchFromMsToSeconds)
{
    struct Case
    {
        float ms;
        const char* text;
    };
    // From 1000 ms the label is in seconds without trailing zeros. Below 10 ms one decimal always
    // stays (4.0 ms), while from 10 ms up it shows only when it isn't zero (10 ms, 12.5 ms).
    for (const auto& c : { Case { 1500.0f, "1.5 s" }, Case { 1000.0f, "1 s" }, Case { 2250.0f, "2.25 s" }, Case { 4.0f, "4.0 ms" },
                           Case { 0.1f, "0.1 ms" }, Case { 180.0f, "180 ms" }, Case { 12.5f, "12.5 ms" }, Case { 10.0f, "10 ms" } })
        EXPECT_EQ (ui::formatTimeLabel (c.ms), juce::String (c.text)) << c.ms;
}

TEST_F (MotionViewTest, draggingAttackAndReleaseDoublesOrHalvesPer60Px)
{
    struct Case
    {
        int handle;
        float dx;
        bool shift;
        const char* id;
        float expected;
    };
    // The value is multiplied by 2^(dx / 60), and Shift makes the drag four times finer: 240 px
    // with Shift count as 60, so 8 becomes 16. The 600 px drags are a factor of 1024 and end at
    // the parameter's limits, as with 8 x 1024 = 8192 giving 250.
    for (const auto& c : { Case { MotionView::attackHandle, 60.0f, false, ids::attack, 16.0f },
                           Case { MotionView::attackHandle, 240.0f, true, ids::attack, 16.0f },
                           Case { MotionView::attackHandle, 600.0f, false, ids::attack, 250.0f },
                           Case { MotionView::attackHandle, -600.0f, false, ids::attack, 0.1f },
                           Case { MotionView::releaseHandle, -60.0f, false, ids::release, 80.0f },
                           Case { MotionView::releaseHandle, -600.0f, false, ids::release, 5.0f },
                           Case { MotionView::releaseHandle, 600.0f, false, ids::release, 3000.0f } })
    {
        SCOPED_TRACE (::testing::Message() << c.id << " " << c.dx);
        set (ids::attack, 8.0f);
        set (ids::release, 160.0f);
        // Created after the starting values are set, so that only the drag's own events are
        // recorded.
        ParameterRecorder recorder (*processor);
        const auto from = handleAt (c.handle);
        ASSERT_EQ (view.findHandleAt (from), c.handle);
        mouse.drag (from, from + juce::Point<float> (c.dx, 0.0f), c.shift);
        EXPECT_NEAR (get (c.id), c.expected, 0.006f);
        const std::string id (c.id);
        // Exactly one gesture on the handle's own parameter, even when the drag runs into a limit.
        EXPECT_EQ (recorder.condensed(), (std::vector<std::string> { "begin " + id, "set " + id, "end " + id }));
    }
}

TEST_F (MotionViewTest, doubleClickingAHandleResetsItInOneGestureAndElsewhereNothing)
{
    set (ids::attack, 30.0f);
    set (ids::release, 900.0f);
    ParameterRecorder recorder (*processor);
    // A double click on an empty part of the plot and a single click on a handle must both leave
    // the parameters alone, without even an empty gesture.
    mouse.doubleClick ({ 30.0f, 150.0f });
    mouse.click (handleAt (MotionView::attackHandle));
    EXPECT_TRUE (recorder.events.empty());

    mouse.doubleClick (handleAt (MotionView::attackHandle));
    EXPECT_EQ (recorder.condensed(), (std::vector<std::string> { "begin attack", "set attack", "end attack" }));
    EXPECT_FLOAT_EQ (get (ids::attack), 8.0f);
    // The position is worked out afresh because the reset of Attack moved this handle too: the
    // burst's length depends on the attack, and the release mark follows the burst's end.
    mouse.doubleClick (handleAt (MotionView::releaseHandle));
    EXPECT_FLOAT_EQ (get (ids::release), 160.0f);
}

TEST_F (MotionViewTest, helpFollowsTheHandleAndTheAutoTimingSwitch)
{
    mouse.move (handleAt (MotionView::releaseHandle));
    EXPECT_EQ (view.getHelpText().first, "Release");
    // Moves off the handle first, since a hovered handle shows its own help. The text then follows
    // the switch without another mouse move.
    mouse.move ({ 30.0f, 150.0f });
    set (ids::autotime, 1.0f);
    EXPECT_TRUE (view.getHelpText().second.contains ("The dashed line"));
    set (ids::autotime, 0.0f);
    EXPECT_TRUE (view.getHelpText().second.endsWith ("The light above the line is the room it makes."));
}

TEST_F (MotionViewTest, picturesShowTheBurstTheHandlesAndTheHeldKeyOnlyWithAutoTiming)
{
    const auto faces = ui::Typefaces::getShared();
    struct Case
    {
        const char* name;
        Timing timing;
    };
    for (const auto& c : { Case { "motion_auto", { 8.0f, 0.0f, 160.0f, 50.0f, 0.0f, true } },
                           Case { "motion_auto_long_release", { 60.0f, 100.0f, 800.0f, 50.0f, 0.0f, true } },
                           Case { "motion_manual_lookahead", { 8.0f, 30.0f, 300.0f, 50.0f, 10.0f, false } } })
        for (const float scale : { 1.0f, 2.0f })
        {
            apply (c.timing);
            const auto name = juce::String (c.name) + "_x" + juce::String (static_cast<int> (scale));
            const auto image = takePicture (view, name, scale);
            const auto s = view.buildScenario();
            const auto px = [scale] (float v) { return static_cast<int> (std::floor (v * scale)); };

            // Handle discs are dark at their centres; the key bar is bright.
            const auto attack = handleAt (MotionView::attackHandle);
            EXPECT_LT (brightness (image, px (attack.x), px (attack.y)), 25.0f) << name;
            EXPECT_GT (brightness (image, px (view.timeToX (s, 0.5f * s.burstMs)), px (14.0f + 148.0f - 1.75f)), 180.0f) << name;

            // The held key: dashes and the gaps between them along its curve, and its label's
            // ink in the label's box; no held key with Auto timing off.
            if (c.timing.autoTiming)
            {
                const auto dashes = countHeldKeyDashes (view, image, scale);
                const auto box = view.heldKeyLabelBox (s, view.simulate (s));
                EXPECT_GT (dashes.lit, 20) << name;
                EXPECT_GT (dashes.dark, 20) << name;
                int ink = 0;
                for (int y = px (box.getY()); y < px (box.getBottom()); ++y)
                    for (int x = px (box.getX()); x < px (box.getRight()); ++x)
                        ink += brightness (image, x, y) > 90.0f ? 1 : 0;
                EXPECT_GT (ink, static_cast<int> (20.0f * scale * scale)) << name;
            }
            else
            {
                EXPECT_TRUE (view.simulate (s).empty()) << name;
            }
        }
}
} // namespace velmor::testing
