// Tests of the main column on a real processor whose engine display is filled by hand: the
// layout across the page transition at scale 1 and 2, the smoothed readings, the explanation
// sentences and their hold times, the cut indicator, what a tick repaints, hit testing and
// headless pictures.
#include "ui/views/MainColumn.h"

#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"
#include "ui/Colours.h"

#include <cmath>
#include <limits>

namespace velmor::testing
{
namespace
{
constexpr double tick = 1.0 / 60.0;

class MainColumnTest : public ProcessorFixture
{
protected:
    MainColumnTest()
    {
        column.setBounds (0, 0, 1120, 250);
        column.setVisible (true);
    }

    dsp::EngineDisplay& display() { return processor->engine.display; }

    void readings (float without, float with)
    {
        display().clarityWithout = without;
        display().clarityWith = with;
    }

    /** Ticks for about seconds (whole ticks, rounded). */
    void run (double seconds)
    {
        for (int i = 0, n = static_cast<int> (std::lround (seconds / tick)); i < n; ++i)
            column.refresh (tick);
    }

    ui::MainColumn column { *processor };
};

/** The With row's fill colour at a fraction of its width: the ramp's three stops, blended
    in RGB between them as the gradient fill does. */
juce::Colour accentAt (float f)
{
    return f < 0.5f ? ui::accentRamp (0.0f).interpolatedWith (ui::accentRamp (0.5f), f * 2.0f)
                    : ui::accentRamp (0.5f).interpolatedWith (ui::accentRamp (1.0f), f * 2.0f - 1.0f);
}

/** Ring bounds for transition t, computed here from the column's geometry. */
juce::Rectangle<int> ringAt (double t)
{
    const double s = (180.0 - 30.0 * t) * 220.0 / 180.0;
    return { static_cast<int> (std::lround (560.0 + 436.0 * t - s / 2.0)), static_cast<int> (std::lround (132.0 - 8.0 * t - s / 2.0)),
             static_cast<int> (std::lround (s)), static_cast<int> (std::lround (s)) };
}
} // namespace

TEST_F (MainColumnTest, layoutFollowsTheTransitionAtScaleOneAndTwo)
{
    struct Case
    {
        float t;
        juce::Rectangle<int> ring;
        bool knobsVisible;
        float knobAlpha;
    };
    const Case cases[] = {
        { 0.0f, { 450, 22, 220, 220 }, true, 1.0f },
        { 0.25f, ringAt (0.25), true, 115.0f / 255.0f }, // k = 0.45: alpha byte 115
        { 0.5f, { 677, 27, 202, 202 }, false, 0.0f },    // centred on (778, 128)
        { 1.0f, { 904, 32, 183, 183 }, false, 0.0f },
    };
    juce::Component window;
    window.addAndMakeVisible (column);
    for (const float scale : { 1.0f, 2.0f })
    {
        column.setTransform (juce::AffineTransform::scale (scale));
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.t) + " at scale " + juce::String (scale));
            column.setTransition (c.t);
            auto& ring = column.getRing();
            EXPECT_EQ (ring.getBounds(), c.ring);
            EXPECT_EQ (window.getLocalArea (&ring, ring.getLocalBounds()),
                       (c.ring.toFloat() * scale).toNearestInt());
            int i = 0;
            for (auto* knob : { &column.getDepthKnob(), &column.getMixKnob(), &column.getOutputKnob() })
            {
                EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (704 + 92 * i++, 84, 84, 100));
                EXPECT_EQ (knob->isVisible(), c.knobsVisible);
                EXPECT_FLOAT_EQ (knob->getAlpha(), c.knobAlpha);
                EXPECT_FLOAT_EQ (knob->preferredDiameter, 54.0f);
            }
            EXPECT_FLOAT_EQ (column.readoutOpacity(), juce::jlimit (0.0f, 1.0f, 1.0f - 2.2f * c.t));
        }
    }
    window.removeChildComponent (&column);
}

TEST_F (MainColumnTest, transitionMovesOnlyBy1e4OrMoreAndIsClamped)
{
    auto& repaints = watchRepaints (column);
    column.setTransition (0.00009f);
    EXPECT_EQ (column.transition, 0.0f);
    EXPECT_TRUE (repaints.areas.empty());

    column.setTransition (0.0001f);
    EXPECT_EQ (column.transition, 0.0001f);
    EXPECT_EQ (repaints.count (column.getLocalBounds()), 1);

    column.setTransition (7.0f);
    EXPECT_EQ (column.transition, 1.0f);
    EXPECT_EQ (column.getRing().getBounds(), juce::Rectangle<int> (904, 32, 183, 183));
    column.setTransition (-3.0f);
    EXPECT_EQ (column.transition, 0.0f);
}

TEST_F (MainColumnTest, controlsAreBoundWithTheirNamesAndHelp)
{
    EXPECT_EQ (column.getChildComponent (0), &column.getRing());
    EXPECT_EQ (column.getChildComponent (3), &column.getOutputKnob());
    EXPECT_EQ (column.getRing().getParameter(), processor->parameters.getParameter (ids::target));
    struct Case
    {
        juce::Component* c;
        const char* title;
        const char* textStart;
    };
    for (const auto& c : { Case { &column.getRing(), "Clarity", "How clearly the key should come through" },
                           Case { &column, "Key clarity", "How clearly the key comes through the music, with Velmor" },
                           Case { &column.getDepthKnob(), "Max cut", "The most Velmor may turn" },
                           Case { &column.getMixKnob(), "Mix", "How much of Velmor's change you hear." },
                           Case { &column.getOutputKnob(), "Output", "Volume after Velmor." } })
    {
        EXPECT_EQ (c.c->getProperties()["helpTitle"].toString(), c.title);
        EXPECT_TRUE (c.c->getProperties()["help"].toString().startsWith (c.textStart)) << c.title;
    }

    // The knobs write their own parameters.
    column.getMixKnob().setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get (ids::mix), 50.0f);
}

TEST_F (MainColumnTest, readingsEaseJumpAfterNoneAndFallAwaySlowly)
{
    EXPECT_EQ (column.getClarityWithShown(), -1.0f);
    readings (0.4f, 0.7f);
    column.refresh (tick);
    EXPECT_FLOAT_EQ (column.getClarityWithShown(), 0.7f) << "a fresh reading shows at once";
    EXPECT_FLOAT_EQ (column.getClarityWithoutShown(), 0.4f);

    readings (0.4f, 0.8f);
    column.refresh (0.05);
    EXPECT_NEAR (column.getClarityWithShown(), 0.7f + 0.1f * (1.0f - std::exp (-0.05f / 0.13f)), 1e-6f);

    // Gone: falls at 1.2 per second, none once below 0.
    readings (-1.0f, -1.0f);
    const float start = column.getClarityWithoutShown();
    column.refresh (0.1);
    EXPECT_NEAR (column.getClarityWithoutShown(), start - 0.12f, 1e-6f);
    run (0.2);
    EXPECT_GT (column.getClarityWithoutShown(), 0.0f);
    run (0.2);
    EXPECT_EQ (column.getClarityWithoutShown(), -1.0f);

    EXPECT_EQ (ui::MainColumn::smoothClarity (-1.0f, -1.0f, 0.5f, 0.1f), -1.0f);
    EXPECT_EQ (ui::MainColumn::smoothClarity (0.05f, -1.0f, 0.5f, 0.1f), -1.0f);
    EXPECT_EQ (ui::MainColumn::smoothClarity (-1.0f, 0.0f, 0.5f, 0.1f), 0.0f);

    // A reading that is not a number counts as none and never sticks.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (ui::MainColumn::smoothClarity (-1.0f, nan, 0.5f, 0.1f), -1.0f);
    EXPECT_FLOAT_EQ (ui::MainColumn::smoothClarity (0.5f, nan, 0.5f, 0.1f), 0.4f);
    readings (nan, nan);
    run (1.0);
    readings (0.3f, 0.6f);
    column.refresh (tick);
    EXPECT_FLOAT_EQ (column.getClarityWithShown(), 0.6f);
}

struct SentenceCase
{
    const char* name;
    float target, mix, without, with, missed, limitIsMaxCut;
    double holdSeconds; // how long the readings must hold before the sentence shows
    const char* sentence;
};

TEST_F (MainColumnTest, explanationsFromTheDisplayAfterTheirHoldTimes)
{
    const SentenceCase cases[] = {
        { "max cut limits", 80.0f, 100.0f, 0.40f, 0.70f, 1.0f, 1.0f, 2.0, "Max cut is the limit here. Allow more to reach 80 %." },
        { "whole percent", 72.6f, 100.0f, 0.40f, 0.60f, 0.9f, 0.6f, 2.0, "Max cut is the limit here. Allow more to reach 73 %." },
        { "out of reach", 80.0f, 100.0f, 0.40f, 0.70f, 1.0f, 0.2f, 2.0, "Out of reach here: a deeper cut wouldn't get to 80 %." },
        { "mix below 100", 80.0f, 99.4f, 0.40f, 0.70f, 0.2f, 1.0f, 2.0, "Mix is below 100 %, so every cut is lighter than Clarity asks." },
        { "smoothing", 80.0f, 99.5f, 0.40f, 0.70f, 0.2f, 1.0f, 2.0, "Attack and Release smooth the cuts, so it lands a little under 80 %." },
        { "already clear", 80.0f, 100.0f, 0.80f, 0.70f, 1.0f, 1.0f, 1.0, "Already as clear as you ask without Velmor, so it holds back." },
        { "as clear as possible", 100.0f, 100.0f, 0.40f, 0.70f, 1.0f, 1.0f, 0.0, "As clear as possible: every cut Max cut allows, wherever it helps." },
        { "close enough", 80.0f, 100.0f, 0.40f, 0.775f, 1.0f, 1.0f, 10.0, "" },
        { "no key yet", 80.0f, 100.0f, -1.0f, -1.0f, 1.0f, 1.0f, 10.0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui::MainColumn fresh (*processor);
        fresh.setBounds (0, 0, 1120, 250);
        set (ids::target, c.target);
        set (ids::mix, c.mix);
        readings (c.without, c.with);
        display().targetMissed = c.missed;
        display().limitIsMaxCut = c.limitIsMaxCut;

        const int ticksToHold = static_cast<int> (std::lround (c.holdSeconds / tick));
        for (int i = 0; i < ticksToHold - 2; ++i)
            fresh.refresh (tick);
        if (c.holdSeconds > 0.0)
        {
            EXPECT_EQ (fresh.getExplanation(), "") << "not before the hold time";
        }
        for (int i = 0; i < 3; ++i)
            fresh.refresh (tick);
        EXPECT_EQ (fresh.getExplanation(), c.sentence);
    }
}

TEST_F (MainColumnTest, sentencesHoldUntilTheReadingComesBack)
{
    readings (0.4f, 0.7f);
    display().targetMissed = 1.0f;
    display().limitIsMaxCut = 1.0f;
    run (2.1);
    ASSERT_EQ (column.getExplanation(), "Max cut is the limit here. Allow more to reach 80 %.");
    readings (0.4f, 0.785f); // within 0.03 but not yet 0.01 of the target
    run (2.0);
    EXPECT_EQ (column.getExplanation(), "Max cut is the limit here. Allow more to reach 80 %.");
    readings (0.4f, 0.792f);
    run (2.0);
    EXPECT_EQ (column.getExplanation(), "");

    // Already clear stays until the Without reading drops 0.02 below the target.
    readings (0.81f, 0.85f);
    run (1.6); // the shown reading eases up past the target first
    ASSERT_EQ (column.getExplanation(), "Already as clear as you ask without Velmor, so it holds back.");
    readings (0.785f, 0.85f);
    run (1.0);
    EXPECT_EQ (column.getExplanation(), "Already as clear as you ask without Velmor, so it holds back.");
    readings (0.775f, 0.85f);
    run (1.0);
    EXPECT_EQ (column.getExplanation(), "");

    // A break in the shortfall starts its two seconds again.
    readings (0.4f, 0.7f);
    run (1.5);
    readings (0.4f, 0.79f);
    run (0.5);
    readings (0.4f, 0.7f);
    run (1.5);
    EXPECT_EQ (column.getExplanation(), "");
}

struct LimitsCase
{
    const char* name;
    int band;           // the one strong band of the long-term key levels
    float history;      // seconds of key history
    float target;
    double seconds;
    const char* sentence;
};

TEST_F (MainColumnTest, aKeyStrongestOutsideTheLimitsIsExplainedAfterThreeSeconds)
{
    const char* below = "Your key is strongest below the low limit. Fit to the key, on the Frequencies page, moves the limits to it.";
    const char* above = "Your key is strongest above the high limit. Fit to the key, on the Frequencies page, moves the limits to it.";
    const LimitsCase cases[] = {
        { "below", 6, 2.0f, 80.0f, 3.05, below },          // 40 Hz under the 200 Hz limit
        { "above", 58, 10.0f, 80.0f, 3.05, above },        // 16 kHz over the 5 kHz limit
        { "over as clear as possible", 6, 2.0f, 100.0f, 3.05, below },
        { "not before 3 s", 6, 2.0f, 80.0f, 2.9, "" },
        { "too little history", 6, 1.9f, 80.0f, 5.0, "" },
        { "inside the limits", 36, 10.0f, 80.0f, 5.0, "" },   // 1.28 kHz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui::MainColumn fresh (*processor);
        set (ids::target, c.target);
        readings (0.5f, 0.79f);
        display().keyHistorySeconds = c.history;
        for (int i = 0; i < dsp::kBandCount; ++i)
            display().longTermKeyDb[i] = i == c.band ? -30.0f : -150.0f;
        for (int i = 0, n = static_cast<int> (std::lround (c.seconds / tick)); i < n; ++i)
            fresh.refresh (tick);
        EXPECT_EQ (fresh.getExplanation(), c.sentence);
    }

    // A silent key (every band far below -110 dB after the tilt) is never outside the limits.
    for (int i = 0; i < dsp::kBandCount; ++i)
        display().longTermKeyDb[i] = -150.0f;
    display().keyHistorySeconds = 30.0f;
    run (4.0);
    EXPECT_EQ (column.getExplanation(), "");
}

TEST_F (MainColumnTest, theRingShowsTheDeepestCutAgainstMaxCut)
{
    set (ids::depth, 12.0f);
    display().deepestCutDb = 6.0f;
    run (2.0);
    EXPECT_NEAR (column.getRing().getCutLevel(), 0.5f, 1e-3f);

    set (ids::depth, 0.0f); // Max cut 0: measured against 1 dB
    display().deepestCutDb = 0.25f;
    run (2.0);
    EXPECT_NEAR (column.getRing().getCutLevel(), 0.25f, 1e-3f);
}

TEST_F (MainColumnTest, aTickRepaintsOnlyTheReadoutAndOnlyWhenItMoved)
{
    const juce::Rectangle<int> readout { 89, 66, 328, 158 };
    EXPECT_EQ (column.readoutRepaintArea(), readout);
    set (ids::target, 60.0f); // reached: no sentence comes to repaint the readout
    readings (0.4f, 0.7f);
    auto& repaints = watchRepaints (column);
    column.refresh (tick); // the first look: the readout, and the ring its cut indicator once
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { readout, column.getRing().getBounds() }));

    repaints.areas.clear();
    run (1.0);
    EXPECT_TRUE (repaints.areas.empty()) << "steady readings repaint nothing";

    readings (0.4f, 0.7015f); // eases towards it, never more than 0.002 from what was painted
    run (1.0);
    EXPECT_TRUE (repaints.areas.empty());

    readings (0.4f, 0.72f);
    run (1.0);
    EXPECT_FALSE (repaints.areas.empty());
    for (const auto& area : repaints.areas)
        EXPECT_EQ (area, readout);

    repaints.areas.clear();
    set (ids::target, 60.1f);
    column.refresh (tick);
    EXPECT_EQ (repaints.count (readout), 1) << "the target mark moved";
    EXPECT_EQ (repaints.count (column.getLocalBounds()), 0);

    // With the page area half open the readout is gone: nothing to repaint.
    column.setTransition (0.5f);
    repaints.areas.clear();
    readings (0.2f, 0.3f);
    set (ids::target, 50.0f);
    run (0.5);
    EXPECT_EQ (repaints.count (readout), 0);
    EXPECT_EQ (repaints.count (column.getLocalBounds()), 0);
}

TEST_F (MainColumnTest, theReadoutAndTheControlsTakeTheMouseAndTheRestLetsItThrough)
{
    struct Case
    {
        float t;
        juce::Point<int> at;
        bool hit;
    };
    for (const auto& c : { Case { 0.0f, { 100, 100 }, true },   // readout
                           Case { 0.0f, { 86, 63 }, true },     // readout's 8 px margin
                           Case { 0.0f, { 84, 63 }, false },
                           Case { 0.0f, { 20, 20 }, false },    // empty
                           Case { 0.0f, { 560, 132 }, true },   // ring
                           Case { 0.0f, { 746, 100 }, true },   // Max cut knob
                           Case { 0.2f, { 100, 100 }, true },   // a = 0.56
                           Case { 0.25f, { 100, 100 }, false }, // a = 0.45
                           Case { 1.0f, { 746, 100 }, false },  // knobs hidden
                           Case { 1.0f, { 996, 124 }, true } }) // the ring, open layout
    {
        column.setTransition (c.t);
        EXPECT_EQ (column.hitTest (c.at.x, c.at.y), c.hit) << c.t << " " << c.at.toString();
    }
}

TEST_F (MainColumnTest, picturesWithAndWithoutTheCutGlow)
{
    // Before the key plays: only the heading and the hint.
    for (const float scale : { 1.0f, 2.0f })
        takePicture (column, "main_column_no_key_x" + juce::String (static_cast<int> (scale)), scale);

    readings (0.41f, 0.72f);
    display().targetMissed = 1.0f;
    display().limitIsMaxCut = 1.0f;
    run (2.1);
    ASSERT_TRUE (column.getExplanation().isNotEmpty());

    float plainDial[2] {};
    for (const bool glow : { false, true })
    {
        set (ids::depth, 12.0f);
        display().deepestCutDb = glow ? 12.0f : 0.0f;
        run (2.0);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("main_column_") + (glow ? "glow" : "plain") + "_x" + juce::String (static_cast<int> (scale));
            const auto image = takePicture (column, name, scale);
            ASSERT_EQ (image.getWidth(), static_cast<int> (1120 * scale));
            const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
            const auto bg = ui::Palette::background;

            // With row track (top 126): the ramp near its start; the Without row (top 172)
            // filled to 41 % in the muted colour, then the bare track.
            EXPECT_LE (colourDistance (at (103.5f, 127.0f), accentAt (10.5f / 320.0f)), 14) << name;
            const auto track = over (bg, juce::Colours::white.withAlpha (0.06f));
            EXPECT_LE (colourDistance (at (150.0f, 173.0f), over (track, ui::Palette::textMuted.withAlpha (0.45f))), 3) << name;
            EXPECT_LE (colourDistance (at (300.0f, 173.0f), track), 3) << name;
            // The target mark at 80 %, x 348.25 to 349.75, across the With row's track: a pixel
            // at scale 2 lies wholly inside it, one at scale 1 three quarters.
            const auto mark = scale > 1.0f ? ui::Palette::text : over (bg, ui::Palette::text.withAlpha (0.75f));
            EXPECT_LE (colourDistance (at (349.0f, 124.0f), mark), 3) << name;

            // The cut glow lights the dial's lower middle (centre (560, 132), dial radius 62).
            const float dial = brightness (image, juce::roundToInt (560.0f * scale), juce::roundToInt ((132.0f - 62.0f + 0.62f * 124.0f) * scale));
            auto& plain = plainDial[scale > 1.0f ? 1 : 0];
            if (glow)
            {
                EXPECT_GT (dial, plain + 2.0f) << name;
            }
            else
            {
                plain = dial;
            }
        }
    }
}
TEST_F (MainColumnTest, pictureWithAPageOpenShowsOnlyTheRing)
{
    readings (0.41f, 0.72f);
    run (0.5);
    column.setTransition (1.0f);
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto name = "main_column_page_open_x" + juce::String (static_cast<int> (scale));
        const auto image = takePicture (column, name, scale);
        // The readout and the knobs are gone: the background shows where they were.
        for (const auto at : { juce::Point<float> (103.5f, 127.0f), juce::Point<float> (746.0f, 134.0f) })
            EXPECT_EQ (image.getPixelAt (juce::roundToInt (at.x * scale), juce::roundToInt (at.y * scale)),
                       ui::Palette::background) << name << " " << at.toString();
    }
}
} // namespace velmor::testing
