// Tests of the Sensitivity page on a real processor: its layout, the picture's handles on the
// page, the hand-over from Auto (knobs, handles and the switch) in order and in one undo entry,
// the shown automatic values and help texts, what a tick repaints, typed values, and
// headless pictures.
#include "ui/pages/SensitivityPage.h"

#include "processor/Parameters.h"
#include "tests/ui/views/ViewTestSupport.h"

namespace velmor::testing
{
namespace
{
using ui::ResponseView;

class SensitivityPageTest : public ProcessorFixture
{
protected:
    SensitivityPageTest()
    {
        page.setBounds (36, 446, 840, 214);
        page.setVisible (true);
        // Tests start with Auto off, and those that need it on call autoOn().
        set (ids::autosens, 0.0f);
    }

    /** Auto on with the engine showing Start -40.5 dB and Range 20.25 dB. */
    void autoOn()
    {
        // The shown values are stored before the switch goes on, so whatever reacts to the switch
        // already finds them.
        auto& display = processor->engine.display;
        display.autoStartShown = -40.5f;
        display.autoRangeShown = 20.25f;
        set (ids::autosens, 1.0f);
    }

    // A component without the property gives an empty string.
    [[nodiscard]] juce::String helpOf (juce::Component& c) { return c.getProperties()["help"].toString(); }

    // The order of these three members matters: view is taken from page, and mouse is built on
    // view.
    ui::SensitivityPage page { *processor };
    ResponseView& view = page.getView();
    Mouse mouse { view };
};

// Start and Range are written while Auto is still on and the switch goes last, so once Auto is off
// both parameters already hold its values.
const std::vector<std::string> handOver { "begin threshold", "set threshold", "end threshold", "begin span", "set span",
                                          "end span", "begin autosens", "set autosens", "end autosens" };

// Compares only the beginning of a recording, since a drag adds its own events after the
// hand-over. A recording shorter than n is returned whole, so the comparison fails instead of
// reading past the end.
std::vector<std::string> firstOf (const std::vector<std::string>& events, std::size_t n)
{
    return { events.begin(), events.begin() + static_cast<std::ptrdiff_t> (std::min (n, events.size())) };
}
} // namespace

TEST_F (SensitivityPageTest, laysOutThePictureSwitchStatusAndKnobs)
{
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (12, 12, 352, 190));
    EXPECT_EQ (view.getPlot(), juce::Rectangle<float> (18.0f, 26.0f, 316.0f, 136.0f));
    EXPECT_EQ (page.getAutoSwitch().getBounds(), juce::Rectangle<int> (400, 30, 84, 28));
    EXPECT_EQ (page.getStatusBox(), juce::Rectangle<float> (488.0f, 30.0f, 328.0f, 28.0f));
    int i = 0;
    // The slots start at 380, 492, 604 and 716, and the last one ends at 828, 12 px before the
    // page's right edge.
    for (auto* knob : { &page.getStartKnob(), &page.getRangeKnob(), &page.getSoftnessKnob(), &page.getCurveKnob() })
    {
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (380 + 112 * i++, 76, 112, 108));
        EXPECT_FLOAT_EQ (knob->preferredDiameter, 62.0f);
    }
    EXPECT_EQ (page.getChildComponent (0), &view); // the picture first
}

TEST_F (SensitivityPageTest, handlesOnThePageEditTheRealParameters)
{
    const auto start = view.handlePosition (ResponseView::start);
    // The plot is 316 px wide for 84 dB, so 40 px are 10.63 dB and Start goes from -50 to -39.37.
    // Range shrinks by the same amount, which leaves its upper end at -26.
    mouse.drag (start, start + juce::Point<float> (40.0f, 0.0f));
    EXPECT_NEAR (get (ids::threshold), -39.37f, 0.006f);
    EXPECT_NEAR (get (ids::span), 13.37f, 0.006f);

    const auto curve = view.handlePosition (ResponseView::curve);
    mouse.drag (curve, curve + juce::Point<float> (0.0f, 50.0f));
    EXPECT_NEAR (get (ids::bias), 20.0f, 0.051f);

    // Softness is moved off its default first, so that the double-click has something to reset.
    set (ids::softness, 5.0f);
    mouse.doubleClick ({ 30.0f, 40.0f });
    EXPECT_FLOAT_EQ (get (ids::softness), 60.0f);
}

TEST_F (SensitivityPageTest, grabbingStartWithAutoOnHandsOverInOrderAndInOneUndoEntry)
{
    autoOn();
    // The history restarts with Auto already on. That state is the first of the two entries
    // counted below and the one that undo returns to.
    processor->history.reset();
    ParameterRecorder recorder (*processor);
    const auto start = view.handlePosition (ResponseView::start);
    mouse.drag (start, start + juce::Point<float> (40.0f, 0.0f));

    EXPECT_EQ (firstOf (recorder.events, handOver.size()), handOver);
    EXPECT_EQ (get (ids::autosens), 0.0f);
    EXPECT_NEAR (get (ids::threshold), -40.5f + 40.0f * 84.0f / 316.0f, 0.006f); // the drag goes on from Auto's Start
    // Start and Range still add up to Auto's -40.5 + 20.25, so the upper end stayed put during the
    // drag. The tolerance covers two values that are each rounded to 0.01.
    EXPECT_NEAR (get (ids::threshold) + get (ids::span), -20.25f, 0.011f);

    // The editor pushes once after the gestures: one entry, and one undo brings Auto back.
    processor->history.push();
    EXPECT_EQ (processor->history.getNumEntries(), 2);
    processor->history.undo();
    EXPECT_EQ (get (ids::autosens), 1.0f);
    // Start returns to its value from before Auto's was written, so the hand-over and the drag
    // were undone together.
    EXPECT_FLOAT_EQ (get (ids::threshold), -50.0f);
}

TEST_F (SensitivityPageTest, grabbingFullOrTheStartAndRangeKnobsWithAutoOnHandsOver)
{
    autoOn();
    {
        ParameterRecorder recorder (*processor);
        const auto full = view.handlePosition (ResponseView::full);
        mouse.drag (full, full + juce::Point<float> (-10.0f, 0.0f));
        EXPECT_EQ (firstOf (recorder.events, handOver.size()), handOver);
    }
    for (auto* knob : { &page.getStartKnob(), &page.getRangeKnob() })
    {
        // The hand-over just before switched Auto off, so it has to go on again for each knob.
        autoOn();
        page.refresh (1.0 / 60.0); // the knobs show Auto's values
        ASSERT_TRUE (knob->getShownValue().has_value());
        // Created after autoOn(), so that switching Auto on is not part of the recording.
        ParameterRecorder recorder (*processor);
        const auto centre = knob->getDialBounds().getCentre();
        // A press and release without movement: the hand-over belongs to the press, and the
        // parameters end exactly on Auto's values. In the Range knob's turn both already hold
        // those values, and the events are still expected.
        knob->mouseDown (mouseAt (*knob, centre, leftButton(), centre));
        knob->mouseUp (mouseAt (*knob, centre, {}, centre));
        EXPECT_EQ (firstOf (recorder.events, handOver.size()), handOver) << knob->getName();
        EXPECT_FLOAT_EQ (get (ids::threshold), -40.5f);
        EXPECT_FLOAT_EQ (get (ids::span), 20.25f);
        EXPECT_EQ (get (ids::autosens), 0.0f);
    }
}

TEST_F (SensitivityPageTest, softnessAndCurveKnobsLeaveAutoOn)
{
    autoOn();
    page.refresh (1.0 / 60.0);
    // Neither press may switch Auto off, so one check after both is enough.
    for (auto* knob : { &page.getSoftnessKnob(), &page.getCurveKnob() })
    {
        const auto centre = knob->getDialBounds().getCentre();
        knob->mouseDown (mouseAt (*knob, centre, leftButton(), centre));
        knob->mouseUp (mouseAt (*knob, centre, {}, centre));
    }
    EXPECT_EQ (get (ids::autosens), 1.0f);
}

TEST_F (SensitivityPageTest, clickingAutoOffKeepsWhatAutoFoundAndClickingOnTouchesNothing)
{
    autoOn();
    auto& autoSwitch = page.getAutoSwitch();
    const juce::Point<float> at { 10.0f, 14.0f };
    // The press alone flips the switch; no release is sent.
    autoSwitch.mouseDown (mouseAt (autoSwitch, at, leftButton(), at));
    EXPECT_EQ (get (ids::autosens), 0.0f);
    EXPECT_FLOAT_EQ (get (ids::threshold), -40.5f);
    EXPECT_FLOAT_EQ (get (ids::span), 20.25f);

    // A Start unlike Auto's -40.5 shows whether switching on writes anything: a copied value would
    // replace the -60.
    set (ids::threshold, -60.0f);
    ParameterRecorder recorder (*processor);
    autoSwitch.mouseDown (mouseAt (autoSwitch, at, leftButton(), at));
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin autosens", "set autosens", "end autosens" }));
    EXPECT_FLOAT_EQ (get (ids::threshold), -60.0f);
}

TEST_F (SensitivityPageTest, whileAutoIsOnTheKnobsShowAndFollowTheAutomaticValues)
{
    autoOn();
    page.refresh (1.0 / 60.0);
    // The shown value is an override separate from the parameter. It is empty while Auto is off,
    // as checked at the end.
    EXPECT_EQ (page.getStartKnob().getShownValue(), std::optional<float> (-40.5f));
    EXPECT_EQ (page.getRangeKnob().getShownValue(), std::optional<float> (20.25f));
    EXPECT_EQ (page.statusText(), "Start and Range follow your key's level.");
    EXPECT_TRUE (helpOf (page.getStartKnob()).startsWith ("Auto has put it where"));
    EXPECT_TRUE (helpOf (page.getRangeKnob()).startsWith ("Auto has fitted it"));

    // No parameter changes here, so the knob can learn of the new value only from the tick.
    processor->engine.display.autoStartShown = -35.0f;
    page.refresh (1.0 / 60.0);
    EXPECT_EQ (page.getStartKnob().getShownValue(), std::optional<float> (-35.0f));

    set (ids::autosens, 0.0f);
    page.refresh (1.0 / 60.0);
    EXPECT_FALSE (page.getStartKnob().getShownValue().has_value());
    EXPECT_EQ (page.statusText(), "Start and Range are set by hand.");
    EXPECT_EQ (helpOf (page.getStartKnob()), "The key level where Velmor starts to react. Quieter parts of the key are ignored.");
}

TEST_F (SensitivityPageTest, theStatusLineRepaintsOnlyWhenAutoFlips)
{
    auto& repaints = watchRepaints (page);
    const juce::Rectangle<int> statusArea { 486, 28, 332, 32 }; // the status box grown by 2
    // The page already counts the Auto setting as shown, so even the first tick leaves the status
    // line alone.
    page.refresh (1.0 / 60.0); // Auto off, as last shown
    page.refresh (1.0 / 60.0);
    EXPECT_EQ (repaints.count (statusArea), 0);
    autoOn();
    page.refresh (1.0 / 60.0);
    page.refresh (1.0 / 60.0);
    // Two ticks after one flip give one repaint of the box, and the page as a whole is not
    // repainted for it.
    EXPECT_EQ (repaints.count (statusArea), 1);
    EXPECT_EQ (repaints.count (page.getLocalBounds()), 0);
}

TEST_F (SensitivityPageTest, thePictureChangesOnlyWhenWhatItShowsMoves)
{
    // Asking also clears the answer: a second call is true only if something has moved since the
    // first.
    EXPECT_TRUE (page.takePictureChange()); // first look
    EXPECT_FALSE (page.takePictureChange()); // a static setting: nothing

    set (ids::softness, 61.0f);
    EXPECT_TRUE (page.takePictureChange());
    EXPECT_FALSE (page.takePictureChange());

    // Softness up 1.1 and Curve down 3.7 together (a weighted sum with 0.37 and 0.11 would
    // not move) still count as a change.
    set (ids::softness, 62.1f);
    set (ids::bias, 96.3f);
    EXPECT_TRUE (page.takePictureChange());

    // The key dot moves by less than a quarter dB: no change; by more: a change.
    processor->engine.display.keyLevelDb[30] = -30.0f;
    // 300 ticks of 1/60 s are five seconds, time for the dot to settle before the picture's state
    // is taken as the reference.
    for (int i = 0; i < 300; ++i)
        page.refresh (1.0 / 60.0);
    (void) page.takePictureChange();
    processor->engine.display.keyLevelDb[30] = -30.1f;
    for (int i = 0; i < 300; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_FALSE (page.takePictureChange());
    // Now the dot ends about 1 dB from the reference, well over the quarter dB that counts.
    processor->engine.display.keyLevelDb[30] = -31.0f;
    for (int i = 0; i < 300; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_TRUE (page.takePictureChange());

    // Below -83 dB the dot is not drawn, so its fall there changes nothing.
    processor->engine.display.keyLevelDb[30] = -150.0f;
    // This ends only because the ticks let the dot fall towards -150 dB; a dot that stood still
    // would keep the loop running.
    while (view.keyDotIsDrawn())
        page.refresh (1.0 / 60.0);
    (void) page.takePictureChange();
    // The dot may go on falling during these ticks, so the question is asked after each one.
    for (int i = 0; i < 30; ++i)
    {
        page.refresh (1.0 / 60.0);
        EXPECT_FALSE (page.takePictureChange()) << view.getKeyDotDb();
    }
}

TEST_F (SensitivityPageTest, onScreenAStaticSettingCostsNoPictureRepaintAndAChangeOne)
{
    // The page has to be on screen, because its tick does not repaint the picture of a page that
    // is not showing.
    StandInWindow window (page);
    ASSERT_TRUE (page.isShowing());
    // Uses up the change that the first look reports, so the watcher added afterwards sees only
    // later repaints.
    page.refresh (1.0 / 60.0); // the first look
    auto& repaints = watchRepaints (view);
    for (int i = 0; i < 30; ++i)
        page.refresh (1.0 / 60.0);
    EXPECT_TRUE (repaints.areas.empty());

    set (ids::bias, 40.0f); // from a host or a preset
    for (int i = 0; i < 30; ++i)
        page.refresh (1.0 / 60.0);
    // The list must match exactly: one repaint of the whole view over 30 ticks, with no smaller
    // areas beside it.
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { view.getLocalBounds() }));
}

TEST_F (SensitivityPageTest, aHiddenPageNeverRepaintsItsPicture)
{
    auto& repaints = watchRepaints (view);
    // A real change is waiting, so only the page being off screen can hold the repaint back.
    set (ids::softness, 20.0f);
    page.refresh (1.0 / 60.0); // not on screen
    EXPECT_TRUE (repaints.areas.empty());
}

TEST_F (SensitivityPageTest, aTypedValueIsOneGestureAndJunkLeavesTheValueAlone)
{
    auto& knob = page.getSoftnessKnob();
    knob.showValueEntry();
    ASSERT_NE (knob.getValueEntry(), nullptr);
    knob.getValueEntry()->setText ("abc", false);
    {
        ParameterRecorder recorder (*processor);
        // Text that is not a number must not even open a gesture, so the recording stays empty
        // although the entry is confirmed.
        knob.finishValueEntry (true);
        EXPECT_TRUE (recorder.events.empty());
    }
    EXPECT_FLOAT_EQ (get (ids::softness), 60.0f);
    // Lets the queued messages run before the entry is opened a second time.
    runMessages();

    knob.showValueEntry();
    knob.getValueEntry()->setText ("25", false);
    ParameterRecorder recorder (*processor);
    knob.finishValueEntry (true);
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin softness", "set softness", "end softness" }));
    EXPECT_FLOAT_EQ (get (ids::softness), 25.0f);
    runMessages();
}

TEST_F (SensitivityPageTest, picturesWithAutoOffAndOn)
{
    processor->engine.display.keyLevelDb[30] = -36.0f;
    for (int i = 0; i < 60; ++i)
        page.refresh (1.0 / 60.0);
    // Manual comes first because autoOn() is not undone inside the loop.
    for (const bool automatic : { false, true })
    {
        if (automatic)
            autoOn();
        page.refresh (1.0 / 60.0);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("sensitivity_page_") + (automatic ? "auto" : "manual") + "_x"
                              + juce::String (static_cast<int> (scale));
            const auto image = takePicture (page, name, scale);
            ASSERT_EQ (image.getWidth(), static_cast<int> (840 * scale));
            // The Start handle's centre (page coordinates) is its dark disc.
            const auto startHandle = (view.handlePosition (ResponseView::start) + view.getPosition().toFloat()
                                      + juce::Point<float> (0.0f, -1.5f)) * scale;
            // The handle's position is scaled with the picture, so the same spot is read at both
            // sizes.
            EXPECT_LT (brightness (image, juce::roundToInt (startHandle.x), juce::roundToInt (startHandle.y)), 25.0f) << name;
        }
    }
}
} // namespace velmor::testing
