// The editor window: its size and scale, the frame clock driven by a fake clock, the undo entry
// after a finished gesture, hover help and notices, and what opening and closing leaves behind.
#include "tests/ui/EditorTestSupport.h"

#include "processor/StartFile.h"
#include "tests/processor/PresetTestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

#include "ui/Help.h"
#include "ui/Segmented.h"
#include "ui/views/MotionView.h"
#include "ui/views/ResponseView.h"

#include <cmath>

namespace velmor::testing
{
namespace
{
//==============================================================================
// Size and scale

TEST_F (EditorTest, scaleOneGivesTheDesignSize)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1120);
    EXPECT_EQ (e.getHeight(), 720);
    EXPECT_FLOAT_EQ (processor.windowScale.load(), 1.0f);
}

// One row of the clamp test: the scale asked for, the window size it must give and the scale the
// processor must hold afterwards.
struct ScaleCase
{
    float scale;
    int width;
    int height;
    float stored;
};

TEST_F (EditorTest, applyWindowScaleClampsTheScaleAndSizesTheWindow)
{
    auto& e = openEditor();
    // Sizes are 1120 x 720 times the clamped scale: 5.0 becomes 2.0, so 2240 x 1440, and 0.1
    // becomes 0.6, so 672 x 432. NaN falls back to 1.0; its row follows the 0.6 row, so a call
    // that merely ignored NaN would leave 672 x 432 and fail.
    for (const auto& c : { ScaleCase { 5.0f, 2240, 1440, 2.0f }, ScaleCase { 0.1f, 672, 432, 0.6f },
                           ScaleCase { 1.5f, 1680, 1080, 1.5f }, ScaleCase { 2.0f, 2240, 1440, 2.0f },
                           ScaleCase { 0.6f, 672, 432, 0.6f }, ScaleCase { std::nanf (""), 1120, 720, 1.0f } })
    {
        SCOPED_TRACE (c.scale);
        e.applyWindowScale (c.scale);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_FLOAT_EQ (processor.windowScale.load(), c.stored);
        // The content keeps its design bounds at each scale, because the scaling lies in its
        // transform.
        EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 1120, 720));
    }
}

TEST_F (EditorTest, aWindowResizedTo1000PxWideStoresItsScale)
{
    auto& e = openEditor();
    // 1000 / 1120 = 0.892857 asks for a height of 642.857, rounded to 643. The height alone would
    // give 643 / 720 = 0.893056, so the stored scale has to come from the width, the smaller of
    // the two.
    e.setSize (1000, 643);
    // Compared exactly: the stored value must be this very float quotient, with no rounding of its
    // own.
    EXPECT_EQ (processor.windowScale.load(), 1000.0f / 1120.0f);
    EXPECT_FLOAT_EQ (processor.windowScale.load(), 0.89285713f);
}

TEST_F (EditorTest, theConstrainerKeepsTheAspectAndTheScaleLimits)
{
    auto& e = openEditor();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1120.0 / 720.0, 1e-9);
    // The limits are the design size times 0.6 and times 2, the same range applyWindowScale clamps
    // to, so the two have to change together.
    EXPECT_EQ (constrainer->getMinimumWidth(), 672);
    EXPECT_EQ (constrainer->getMinimumHeight(), 432);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2240);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
    EXPECT_TRUE (e.isResizable());
}

TEST_F (EditorTest, theScaleSurvivesClosingAndReopening)
{
    // The editor is destroyed in between, so the scale has to live in the processor: 1120 x 1.3 =
    // 1456 and 720 x 1.3 = 936.
    openEditor().applyWindowScale (1.3f);
    closeEditor();
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1456);
    EXPECT_EQ (e.getHeight(), 936);
}

TEST_F (EditorTest, theScaleSurvivesAStateRoundTrip)
{
    openEditor().applyWindowScale (1.25f);
    // Taken while the window is still open, so the scale must reach the processor when it is
    // applied and not only on closing.
    const auto state = stateOf (processor);
    closeEditor();

    VelmorProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    VelmorEditor e (restored);
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 900);
}

TEST_F (EditorTest, openingAndClosingLeavesTheStateUnchanged)
{
    // 0.7333 is the telling row: 1120 x 0.7333 = 821.3 becomes a window 821 wide, and 821 / 1120 =
    // 0.73304. An editor that stored the scale of its rounded opening size would change the state
    // just by being opened.
    for (const float scale : { 1.0f, 1.15f, 0.7333f, 1.9f })
    {
        SCOPED_TRACE (scale);
        processor.windowScale = scale;
        processor.page = 3;
        const auto before = stateOf (processor);
        openEditor();
        closeEditor();
        EXPECT_EQ (stateOf (processor), before);
    }
}

/** A processor as a deliverable makes it (under a wrapper, so the editor writes the start
    file), inside a HOME of its own. */
class WrappedEditorTest : public ::testing::Test
{
protected:
    WrappedEditorTest()
    {
        // The text is copied before unsetenv, which may invalidate the pointer getenv returned.
        if (const char* config = std::getenv ("XDG_CONFIG_HOME"))
            previousConfig = config;
        ::unsetenv ("XDG_CONFIG_HOME"); // the start file then lies in the temporary HOME
    }

    // An empty optional means the variable was not set when the test began, and then it stays
    // unset.
    ~WrappedEditorTest() override
    {
        if (previousConfig.has_value())
            ::setenv ("XDG_CONFIG_HOME", previousConfig->c_str(), 1);
    }

    // A fatal failure in SetUp makes googletest skip the test body, so no test of this fixture
    // writes or deletes a start file outside the temporary home.
    void SetUp() override { ASSERT_TRUE (startFilePath().isAChildOf (home.folder)); }

    /** A processor made as the standalone wrapper makes it. */
    [[nodiscard]] static std::unique_ptr<VelmorProcessor> makeWrapped()
    {
        // The AudioProcessor constructor takes its wrapperType from this setting. It is put back
        // to undefined straight after, or processors made later would count as wrapped too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        auto p = std::make_unique<VelmorProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    std::optional<std::string> previousConfig;
    ScopedTemporaryHome home;
    // Declared last and so destroyed first: JUCE shuts down while the temporary home still exists.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

TEST_F (WrappedEditorTest, closingWithoutAResizeWritesNoStartFile)
{
    auto processor = makeWrapped();
    // Keeps the test from passing for the wrong reason: an unwrapped processor would leave no
    // start file in any case.
    ASSERT_NE (processor->wrapperType, juce::AudioProcessor::wrapperType_Undefined);
    processor->windowScale = 1.15f;
    {
        // The block destroys the editor before the file is looked for, since closing is the moment
        // under test.
        VelmorEditor editor (*processor);
    }
    EXPECT_FALSE (startFilePath().existsAsFile());
}

TEST_F (WrappedEditorTest, closingAfterAResizeStoresTheScaleForNewInstances)
{
    {
        auto processor = makeWrapped();
        VelmorEditor editor (*processor);
        // 1400 / 1120 and 900 / 720 are both 1.25, so width and height agree on the scale to
        // store.
        editor.setSize (1400, 900);
    }
    EXPECT_FLOAT_EQ (loadWindowScale(), 1.25f);

    // The first processor is gone with its block, so the start file is the only way the scale can
    // reach this one.
    auto next = makeWrapped();
    VelmorEditor editor (*next);
    EXPECT_EQ (editor.getWidth(), 1400) << "a new instance opens at the size the user left";
}

/** The window a host puts the editor in: it takes the size the editor asks for, or keeps its
    own (as a host whose window cannot take that size answers). */
struct HostWindowStandIn final : public juce::Component
{
    bool takesTheSize = true;
    // JUCE calls this on the parent when a child is moved or resized, so the window follows within
    // the editor's own setSize call. With the flag off the window keeps its bounds.
    void childBoundsChanged (juce::Component* child) override
    {
        if (takesTheSize)
            setSize (child->getWidth(), child->getHeight());
    }
};

// One kind of host and what must come of choosing 1.5 in it; the host text only labels the trace.
struct ScaleAnswerCase
{
    const char* host;
    juce::AudioProcessor::WrapperType wrapper;
    bool takesTheSize;
    float stored; // the start file's scale once the host answered
    int width;    // the window's width then
};

// A scale chosen in the settings menu goes in the start file only once the host has answered,
// and what goes in is what the window took: a plug-in window the host kept at its size gets
// the editor back at that size.
TEST_F (WrappedEditorTest, aScaleFromTheSettingsMenuIsStoredOnceTheHostHasAnswered)
{
    // A host that follows ends up 1120 x 1.5 = 1680 wide. The one that keeps its size stays at
    // 1120, so 1120 / 1120 = 1.0 is stored and not the 1.5 that was chosen.
    for (const auto& c : { ScaleAnswerCase { "standalone", juce::AudioProcessor::wrapperType_Standalone, true, 1.5f, 1680 },
                           ScaleAnswerCase { "host takes it", juce::AudioProcessor::wrapperType_VST3, true, 1.5f, 1680 },
                           ScaleAnswerCase { "host keeps its size", juce::AudioProcessor::wrapperType_VST3, false, 1.0f, 1120 } })
    {
        SCOPED_TRACE (c.host);
        // The rows share one HOME: a scale stored by the row before would break the check for 0
        // further down.
        startFilePath().deleteFile();
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        VelmorProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        {
            VelmorEditor editor (processor);
            juce::uint32 now = 5000;
            editor.millisecondClock = [&now] { return now; };
            HostWindowStandIn window;
            window.setSize (editor.getWidth(), editor.getHeight());
            window.addAndMakeVisible (editor);
            // Switched only after the editor has been added, so each row starts from a window that
            // fits its editor.
            window.takesTheSize = c.takesTheSize;

            editor.getContent().header.onScale (1.5f);
            // The fake clock has not moved since the choice, so this call comes too early and must
            // store nothing. With the start file deleted, loadWindowScale gives 0.
            editor.timerCallback();
            EXPECT_FLOAT_EQ (loadWindowScale(), 0.0f) << "stored before the host answered";
            // Exactly the waiting time, so the boundary itself already counts as answered.
            now += VelmorEditor::scaleAnswerMs;
            editor.timerCallback();
            EXPECT_FLOAT_EQ (loadWindowScale(), c.stored);
            EXPECT_EQ (editor.getWidth(), c.width);
            EXPECT_FLOAT_EQ (processor.windowScale.load(), static_cast<float> (c.width) / 1120.0f);
            // The window is declared after the editor and is destroyed first, so the editor is
            // taken out of it while both still exist.
            window.removeChildComponent (&editor);
        }
        EXPECT_FLOAT_EQ (loadWindowScale(), c.stored) << "closing the window changed the stored scale";
    }
}

// A window size set from outside and the scale that must follow from it.
struct HostSizeCase
{
    int width, height;
    float scale;
};

// A host may set any size without asking the constrainer: the content is shown as large as
// fits, and the scale kept for the host and the start file stays within 0.6 to 2.
TEST_F (EditorTest, aSizeTheHostSetsShowsTheContentAsLargeAsFitsWithinTheScaleLimits)
{
    auto& e = openEditor();
    // The scale is the smaller of width / 1120 and height / 720, then clamped. 1400 x 2000 gives
    // min (1.25, 2.78) = 1.25; 5000 x 300 gives min (4.46, 0.42) = 0.42, raised to 0.6, so there
    // the content is taller than the window.
    for (const auto& c : { HostSizeCase { 5000, 300, 0.6f }, HostSizeCase { 1, 1, 0.6f }, HostSizeCase { 5000, 3000, 2.0f },
                           HostSizeCase { 1400, 2000, 1.25f }, HostSizeCase { 1400, 900, 1.25f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        e.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (processor.windowScale.load(), c.scale);
        // A plain scale about the origin: spare room is left at the right and bottom, and the
        // content is not centred.
        EXPECT_EQ (content().getTransform(), juce::AffineTransform::scale (c.scale));
    }
}

TEST_F (EditorTest, theProcessorCountsItsOpenEditors)
{
    EXPECT_EQ (processor.openEditors.load(), 0);
    openEditor();
    {
        // Two editors on one processor show that this is a count and not a flag: closing one must
        // leave the other counted.
        VelmorEditor second (processor);
        EXPECT_EQ (processor.openEditors.load(), 2);
    }
    EXPECT_EQ (processor.openEditors.load(), 1);
    closeEditor();
    EXPECT_EQ (processor.openEditors.load(), 0);
}

//==============================================================================
// Frame clock

/** Feeds the editor frames of a fake display and counts spectrum steps and UI ticks. */
struct FrameCounts
{
    int spectrumSteps = 0;
    int ticks = 0;
};

// Frame n falls at start + n * period, multiplied rather than summed so that rounding does not
// pile up. A period of 0 suits a single frame only: a second one at the same time would find the
// first one's stamps and be counted as well.
FrameCounts runFrames (VelmorEditor& e, double start, double period, int frames, bool interacting)
{
    FrameCounts counts;
    for (int n = 0; n < frames; ++n)
    {
        const double t = start + n * period;
        // Stamped before the frame, so the editor sees an interaction of age zero.
        if (interacting)
            EditorProbe::lastInteractionTime (e) = t;
        e.onVBlank (t);
        // Each step and tick stamps the frame's time.
        counts.spectrumSteps += EditorProbe::lastSpectrumTime (e) == t ? 1 : 0;
        // Comparing doubles exactly works because the stamp is a copy of this same t and not a
        // computed value.
        counts.ticks += EditorProbe::lastTickTime (e) == t ? 1 : 0;
    }
    return counts;
}

TEST_F (EditorTest, theFirstFrameStepsTheSpectrumAndTicksOnlyWhileInteracting)
{
    auto& e = openEditor();
    // With no earlier frame to measure from, the first one counts as 1/60 s, or 16.7 ms: past the
    // 14.1 ms a step or a fast tick needs, short of the 30.3 ms of a slow tick.
    auto counts = runFrames (e, 50.0, 0.0, 1, false);
    EXPECT_EQ (counts.spectrumSteps, 1);
    EXPECT_EQ (counts.ticks, 0) << "1/60 s is below the slow interval";

    closeEditor();
    // Only a new editor has a first frame again, so the interacting case cannot reuse the one
    // above.
    auto& second = openEditor();
    counts = runFrames (second, 50.0, 0.0, 1, true);
    EXPECT_EQ (counts.spectrumSteps, 1);
    EXPECT_EQ (counts.ticks, 1);
}

struct DisplayCase
{
    const char* name;
    double period;        // seconds between frame callbacks
    double spectrumRate;  // steps per second
    double fastRate;      // ticks per second while interacting
    double slowRate;      // ticks per second otherwise
};

TEST_F (EditorTest, spectrumAndTicksFollowTheirRatesOnCommonDisplays)
{
    // Steps need 1/62 s less 2 ms (14.1 ms) since the last, slow ticks 1/31 s less 2 ms (30.3 ms):
    // a step or tick happens on every k-th frame, the least k whose k periods reach that.
    const DisplayCase displays[] = {
        { "framework timer at 60 Hz (16 ms)", 0.016, 62.5, 62.5, 31.25 },
        { "60 Hz", 1.0 / 60.0, 60.0, 60.0, 30.0 },
        { "Xvfb fallback 100 Hz", 0.010, 50.0, 50.0, 25.0 },
        { "120 Hz", 1.0 / 120.0, 60.0, 60.0, 30.0 },
        { "144 Hz", 1.0 / 144.0, 48.0, 48.0, 144.0 / 5.0 },
        { "240 Hz", 1.0 / 240.0, 60.0, 60.0, 240.0 / 8.0 },
    };
    // At 144 Hz a frame lasts 6.94 ms. Two make 13.9 ms, just short of 14.1, so steps fall on
    // every third frame: 144 / 3 = 48. Slow ticks take five frames (34.7 ms). The 2 ms allowance
    // matters at the 16 ms timer: 16 is below 1/62 s = 16.13 ms, so without it that rate would
    // halve.
    for (const auto& d : displays)
    {
        SCOPED_TRACE (d.name);
        const int frames = juce::roundToInt (4.0 / d.period); // four seconds
        for (const bool interacting : { false, true })
        {
            // Each run has its own editor because the times start again at 100 s; a kept one would
            // see its clock jump back.
            auto& e = openEditor();
            runFrames (e, 100.0, d.period, 10, interacting); // settle past the first frame
            // Starts one period after the last settling frame, so the join leaves no gap that
            // would shift the count.
            const auto counts = runFrames (e, 100.0 + 10 * d.period, d.period, frames, interacting);
            EXPECT_NEAR (counts.spectrumSteps / 4.0, d.spectrumRate, 0.5);
            EXPECT_NEAR (counts.ticks / 4.0, interacting ? d.fastRate : d.slowRate, 0.5) << "interacting " << interacting;
            // The extra 0.25 a second allows one step more in the four seconds, for where the run
            // happens to begin.
            EXPECT_LE (counts.spectrumSteps / 4.0, 62.5 + 0.25);
            EXPECT_LE (counts.ticks / 4.0, (interacting ? 62.5 : 31.25) + 0.25);
            closeEditor();
        }
    }
}

TEST_F (EditorTest, theInteractionHoldsTheFastRateForSixTenthsOfASecond)
{
    auto& e = openEditor();
    runFrames (e, 10.0, 1.0 / 60.0, 60, true);
    // The 60 frames are numbered 0 to 59, so this is the time of the last stamped interaction.
    const double released = 10.0 + 59.0 / 60.0;
    // Still fast until 0.6 s after the last interaction, slow afterwards.
    auto counts = runFrames (e, released + 1.0 / 60.0, 1.0 / 60.0, 30, false);
    // Frame 30 comes 0.5 s after the release, inside the 0.6 s, so each frame still ticks.
    EXPECT_EQ (counts.ticks, 30);
    // The first of these frames comes 0.617 s after the release. Slow ticks then take every second
    // frame, 60 / 2 = 30, with one either way for the phase.
    counts = runFrames (e, released + 0.6 + 1.0 / 60.0, 1.0 / 60.0, 60, false);
    EXPECT_NEAR (counts.ticks, 30, 1);
}

TEST_F (EditorTest, aStallAdvancesAnimationsByAtMostATenthOfASecond)
{
    auto& e = openEditor();
    auto& c = content();
    runFrames (e, 20.0, 1.0 / 60.0, 10, false);
    c.tabs.setSelected (0, true);
    EXPECT_EQ (c.pageTransition, 0.0f);

    // The last frame was at 20 + 9/60. The gap of 2 s is cut to 0.1 s, which moves the transition
    // by 0.1 / 0.24 = 0.417; uncut, it would have finished at once.
    e.onVBlank (20.0 + 9.0 / 60.0 + 2.0); // two seconds later
    EXPECT_NEAR (c.pageTransition, 0.1f / 0.24f, 1e-5f);
}

TEST_F (EditorTest, thePageTransitionTakesAQuarterSecondLessOneHundredth)
{
    auto& e = openEditor();
    auto& c = content();
    c.tabs.setSelected (2, true);
    // Calling tick directly leaves the frame clock out of it. Each call adds 0.02 / 0.24 = 1/12,
    // so eleven give 0.917 and the twelfth reaches the end.
    for (int i = 0; i < 11; ++i)
        e.tick (0.02);
    EXPECT_NEAR (c.pageTransition, 0.22f / 0.24f, 1e-5f);
    e.tick (0.02);
    EXPECT_NEAR (c.pageTransition, 1.0f, 1e-4f) << "0.24 s opens it fully";
    EXPECT_LE (c.pageTransition, 1.0f) << "never past the target";
    e.tick (0.02);
    EXPECT_NEAR (c.pageTransition, 1.0f, 1e-4f);
    EXPECT_LE (c.pageTransition, 1.0f);
    EXPECT_TRUE (c.pageAt (2).isVisible());

    // -1 selects no tab, and the same twelve ticks bring the transition back to 0.
    c.tabs.setSelected (-1, true);
    for (int i = 0; i < 12; ++i)
        e.tick (0.02);
    EXPECT_NEAR (c.pageTransition, 0.0f, 1e-4f);
    EXPECT_GE (c.pageTransition, 0.0f);
    EXPECT_FALSE (c.pageAt (2).isVisible());
    // The page is hidden but still remembered as the last one used.
    EXPECT_EQ (c.openPage, 2);
}

//==============================================================================
// Undo commit

class UndoCommit : public EditorTest
{
protected:
    void SetUp() override
    {
        openEditor();
        // Counted after opening, so entries the history already holds do not disturb the tests.
        entries = processor.history.getNumEntries();
    }
    // currentModifiers is a static of JUCE: a button left down by a failed test would reach the
    // tests after it.
    void TearDown() override { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }

    int newEntries() const { return processor.history.getNumEntries() - entries; }

    int entries = 0;
};

TEST_F (UndoCommit, aFinishedDragGivesOneEntry)
{
    setParameter (processor, "depth", 7.0f);
    // The release only marks the gesture as pending; the timer call after it makes the entry.
    editor->mouseUp (mouseEventOn (content().column));
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 1);
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 1) << "one entry per gesture";
}

TEST_F (UndoCommit, theEntryComesWithin250MsOfTheRelease)
{
    setParameter (processor, "depth", 4.0f);
    editor->mouseUp (mouseEventOn (content().column));
    const auto released = juce::Time::getMillisecondCounter();
    // Here the editor's real timer has to do the work, so the message loop runs instead of a
    // direct timerCallback. The 2000 ms bound ends the loop if no entry comes.
    while (newEntries() == 0 && juce::Time::getMillisecondCounter() - released < 2000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (newEntries(), 1);
    // 50 ms of slack on top of the 250, for the 10 ms slices of the loop and a busy machine.
    EXPECT_LE (juce::Time::getMillisecondCounter() - released, 300u);
}

TEST_F (UndoCommit, aWheelTurnGivesOneEntry)
{
    setParameter (processor, "mix", 40.0f);
    // A wheel turn has no release, so the wheel event itself must mark the gesture. The details
    // are all zero because the parameter was already changed above.
    editor->mouseWheelMove (mouseEventOn (content().column), {});
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 1);
}

// Return in a value entry and a popup menu's choice are no mouse release over the editor: the
// control itself tells the window, or the change would be folded into the next entry.
TEST_F (UndoCommit, aTypedValueAndAMenuResetEachGiveOneEntry)
{
    auto& mix = content().column.getMixKnob();
    const float before = processor.parameters.getRawParameterValue ("mix")->load();

    mix.showValueEntry();
    auto* entry = mix.getValueEntry();
    ASSERT_NE (entry, nullptr);
    entry->setText ("42", false);
    entry->onReturnKey();
    // Lets whatever Return has posted arrive before the timer looks for a finished gesture.
    testing::runMessages();
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 1);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 42.0f);

    mix.handleMenuChoice (2); // "Reset to default"
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 2);

    {
        // The history is used under the services lock. The block releases it before the parameter
        // is read.
        const auto lock = processor.lockServices();
        processor.history.undo();
    }
    // The values ran from before to 42 to the default. One undo gives 42, the second gives before;
    // with both changes in one entry the first undo would have skipped 42.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 42.0f);
    {
        const auto lock = processor.lockServices();
        processor.history.undo();
    }
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), before);
    {
        const auto lock = processor.lockServices();
        processor.history.redo();
    }
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 42.0f);
}

TEST_F (UndoCommit, nothingIsCommittedWhileAButtonIsStillDown)
{
    setParameter (processor, "depth", 11.0f);
    editor->mouseUp (mouseEventOn (content().column));
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                               juce::ModifierKeys::middleButtonModifier })
    {
        // Set by hand because no real mouse is involved; the timer has to hold back for each of
        // the three buttons.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (button);
        editor->timerCallback();
        EXPECT_EQ (newEntries(), 0);
    }
    // The gesture has to stay pending through the refused calls, so the entry comes with the first
    // call after the release.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 1);
}

TEST_F (UndoCommit, aGestureThatChangedNothingAddsNoEntry)
{
    editor->mouseUp (mouseEventOn (content().column));
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 0);
    // The pending mark must go even without an entry, or a later host move would be committed as
    // if it belonged to this gesture.
    EXPECT_FALSE (EditorProbe::gesturePending (*editor));
}

TEST_F (UndoCommit, noGestureNoEntry)
{
    setParameter (processor, "depth", 13.0f); // a host automation move, not a gesture here
    // The value did change, but with no gesture pending the timer must leave the history alone.
    editor->timerCallback();
    EXPECT_EQ (newEntries(), 0);
}

//==============================================================================
// Hover help and notices

constexpr const char* defaultHelp = "Hover over anything to see what it does.";

TEST_F (EditorTest, theStripStartsWithTheDefaultText)
{
    openEditor();
    EXPECT_EQ (content().statusTitle, "");
    EXPECT_EQ (content().statusText, defaultHelp);
}

TEST_F (EditorTest, hoverShowsTheHelpOfTheNearestComponentThatHasSome)
{
    auto& e = openEditor();
    auto& c = content();
    // These live on the test's stack, and a JUCE component leaves its parent when destroyed, so
    // the editor keeps no pointer to them.
    juce::Component knob, knobPart, plain;
    ui::setHelp (knob, "Max cut", "The deepest cut Velmor may make.");
    knob.addChildComponent (knobPart);
    c.column.addChildComponent (knob);
    c.addChildComponent (plain); // the column itself carries the readout's help

    e.mouseMove (mouseEventOn (knob));
    EXPECT_EQ (c.statusTitle, "Max cut");
    EXPECT_EQ (c.statusText, "The deepest cut Velmor may make.");

    // knobPart has no help of its own, so the search goes up to its parent; entering must lead to
    // the same lookup as moving.
    e.mouseEnter (mouseEventOn (knobPart));
    EXPECT_EQ (c.statusTitle, "Max cut") << "a part of the knob shows the knob's help";

    e.mouseMove (mouseEventOn (plain));
    EXPECT_EQ (c.statusTitle, "");
    EXPECT_EQ (c.statusText, defaultHelp);

    // A null component stands for a pointer over nothing and gives the default text.
    e.updateHoverHelp (nullptr);
    EXPECT_EQ (c.statusText, defaultHelp);
}

TEST_F (EditorTest, aChildOfTheSpectrumViewNeverShowsThePicturesHelp)
{
    auto& e = openEditor();
    auto& c = content();
    juce::Component button;
    c.spectrum.addChildComponent (button);
    // The spectrum view has help, but the climb from a child must not end there: a button in the
    // picture would otherwise be explained as the picture.
    e.updateHoverHelp (&button);
    EXPECT_EQ (c.statusTitle, "");
    EXPECT_EQ (c.statusText, defaultHelp);

    // The picture itself answers for itself: with nothing under the pointer, the picture's help.
    e.updateHoverHelp (&c.spectrum);
    EXPECT_EQ (c.statusTitle, "The picture");
}

TEST_F (EditorTest, aSegmentedControlExplainsTheHoveredSegmentElseItsOwnHelp)
{
    auto& e = openEditor();
    auto& c = content();
    ui::Segmented stereo (*processor.parameters.getParameter ("stereo"), { "Linked", "Mid/Side", "Left/Right" }, 14.53125f);
    // The segment bounds used below are derived from the control's size, so it needs one although
    // it is never shown.
    stereo.setBounds (0, 0, 400, 30);
    ui::setHelp (stereo, "Stereo", "How the channels share the cut.");
    // Two parallel lists, titles and texts, with one place per segment; an empty pair means that
    // the segment has no help.
    stereo.setSegmentHelp ({ "Linked", "", "" }, { "Both channels take one cut.", "", "" });
    c.column.addChildComponent (stereo);

    // The control learns its hovered segment from its own mouseMove, so that has to come before
    // the editor asks it for help.
    stereo.mouseMove (mouseEventOn (stereo, stereo.getSegmentBounds (0).getCentre()));
    e.updateHoverHelp (&stereo);
    EXPECT_EQ (c.statusTitle, "Linked");
    EXPECT_EQ (c.statusText, "Both channels take one cut.");

    // A segment without help of its own: the control's help.
    stereo.mouseMove (mouseEventOn (stereo, stereo.getSegmentBounds (1).getCentre()));
    e.updateHoverHelp (&stereo);
    EXPECT_EQ (c.statusTitle, "Stereo");
    EXPECT_EQ (c.statusText, "How the channels share the cut.");
}

/** The first child of a type anywhere below c. */
template <typename Type>
Type* findChild (juce::Component& c)
{
    // Depth first: each child is tested before its own children, and its whole branch before the
    // next sibling. The starting component is not tested itself, and null means nothing was found.
    for (auto* child : c.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

TEST_F (EditorTest, thePagePicturesExplainThemselvesThroughTheirOwnHelp)
{
    auto& e = openEditor();
    auto& c = content();
    auto* response = findChild<ui::ResponseView> (c.sensitivityPage);
    auto* motion = findChild<ui::MotionView> (c.timingPage);
    ASSERT_NE (response, nullptr);
    ASSERT_NE (motion, nullptr);

    for (juce::Component* picture : { static_cast<juce::Component*> (response), static_cast<juce::Component*> (motion) })
    {
        const auto expected = response == picture ? response->getHelpText() : motion->getHelpText();
        // Without this, two empty strings as the expected help would make the comparison say
        // nothing about the picture.
        ASSERT_TRUE (expected.first.isNotEmpty() || expected.second.isNotEmpty());
        e.updateHoverHelp (picture);
        EXPECT_EQ (c.statusTitle, expected.first);
        EXPECT_EQ (c.statusText, expected.second);
    }
}

// A hovered index of 0 to 4 is a tab, 5 the element at the end of the bar, and -1 a pointer off
// them all.
struct TabHelpCase
{
    int selected;
    int hovered;
    const char* title;
    const char* text;
};

TEST_F (EditorTest, theTabBarExplainsItsTabsAndItsEndElement)
{
    auto& e = openEditor();
    auto& c = content();
    const TabHelpCase cases[] = {
        { -1, 5, "Fine-tune", "Show the page you used last." },
        { 2, 5, "Close", "Hide the fine-tune page. The deck comes back." },
        { -1, 0, "Sensitivity", "When the key counts. Auto follows its level, so quiet and loud keys work the same." },
        { 3, 1, "Timing", "How fast the music gives way when the key comes in, and how fast it comes back." },
        { -1, 2, "Frequencies", "Where in the spectrum Velmor works." },
        { -1, 3, "Key", "Which parts of the key count." },
        { -1, 4, "Stereo", "How the centre and the sides of the music make room." },
        { -1, -1, "", defaultHelp },
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.title);
        c.tabs.setSelected (t.selected, false);
        // (-5, -5) lies outside the bar, which is how the -1 row gets a move that hits nothing.
        const auto at = t.hovered >= 0 ? c.tabs.getTabBounds (t.hovered).getCentre() : juce::Point<float> (-5.0f, -5.0f);
        c.tabs.mouseMove (mouseEventOn (c.tabs, at));
        // Makes sure the move hit the intended tab, so a wrong text below is the help's doing and
        // not the position's.
        ASSERT_EQ (c.tabs.getHovered(), t.hovered);
        e.updateHoverHelp (&c.tabs);
        EXPECT_EQ (c.statusTitle, t.title);
        EXPECT_EQ (c.statusText, t.text);
    }
}

class Notices : public EditorTest
{
protected:
    void SetUp() override
    {
        openEditor();
        // Notices are timed by this clock, so the tests set the time and never wait.
        editor->millisecondClock = [this] { return now; };
        ui::setHelp (knob, "Mix", "How much of the cut is applied.");
        content().column.addChildComponent (knob);
    }

    // The clock reads a member of this class, which is destroyed before the base class and its
    // editor. Closing here ends the editor while now and knob still exist.
    void TearDown() override { closeEditor(); }

    /** Hovers the knob at a time of the fake millisecond counter; true when its help shows. */
    bool hoverShowsHelpAt (juce::uint32 ms)
    {
        now = ms;
        // The move is what makes the editor look at the clock: while a notice holds, the strip
        // keeps the notice's title and this returns false.
        editor->mouseMove (mouseEventOn (knob));
        return content().statusTitle == "Mix";
    }

    juce::uint32 now = 0;
    juce::Component knob;
};

TEST_F (Notices, aNoticeHoldsTheStripFor4000MsThenYieldsToTheNextMove)
{
    now = 100000;
    editor->showNotice ("New Velmors", "start like this from now on.");
    EXPECT_EQ (content().statusTitle, "New Velmors");
    EXPECT_EQ (content().statusText, "start like this from now on.");

    EXPECT_FALSE (hoverShowsHelpAt (100001));
    EXPECT_FALSE (hoverShowsHelpAt (103999));
    EXPECT_EQ (content().statusTitle, "New Velmors");
    // Time alone changes nothing: long after the end at 104000 the notice is still there, until a
    // move replaces it.
    now = 110000;
    EXPECT_EQ (content().statusTitle, "New Velmors") << "it stays until the mouse moves";
    EXPECT_TRUE (hoverShowsHelpAt (110000));
}

TEST_F (Notices, aNoticeSurvivesTheMillisecondCountersWrap)
{
    // The end, start + 4000, wraps to 3744. Comparing plainly whether now is below the end would
    // fail at 0xffffffff and drop the notice at once; the wrapped difference of the two still
    // gives the time left.
    const juce::uint32 start = 0xffffff00u; // 256 ms before the counter wraps
    now = start;
    editor->showNotice ("Saved", "");
    EXPECT_FALSE (hoverShowsHelpAt (0xffffffffu));
    EXPECT_FALSE (hoverShowsHelpAt (0u));
    EXPECT_FALSE (hoverShowsHelpAt (start + 3999u)); // 3743 after the wrap
    EXPECT_TRUE (hoverShowsHelpAt (start + 4000u));
}

TEST_F (Notices, aNoticeEndingExactlyAtTheWrapStillHolds)
{
    // The end would be exactly 0 here.
    now = 0u - 4000u;
    editor->showNotice ("Saved", "");
    // The stored end must not be 0, or this notice would not hold up to the wrap.
    EXPECT_NE (EditorProbe::noticeUntil (*editor), 0u);
    EXPECT_FALSE (hoverShowsHelpAt (0u - 1u));
    // Checked at 2 and not at 0, which leaves room for an end moved slightly off zero.
    EXPECT_TRUE (hoverShowsHelpAt (2u));
}

TEST_F (Notices, theHeaderHooksReachTheEditor)
{
    now = 5000;
    content().header.onNotice ("Copied", "to the other slot.");
    EXPECT_EQ (content().statusTitle, "Copied");

    content().header.onScale (1.5f);
    EXPECT_EQ (editor->getWidth(), 1680);
    EXPECT_FLOAT_EQ (processor.windowScale.load(), 1.5f);
}

//==============================================================================
// Overlays

/** Runs the message loop until the asynchronous calls posted so far have run. */
void runPendingCalls()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (EditorTest, theSaveOverlayOpensOverTheContentWithTheCurrentName)
{
    auto& e = openEditor();
    auto& c = content();
    c.header.onSavePreset();
    auto* overlay = EditorProbe::saveOverlay (e);
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &c);
    // JUCE paints children in list order, so the last child is the topmost one.
    EXPECT_EQ (c.getChildren().getLast(), overlay) << "on top of every other child";
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1120, 720));
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->nameField.getText(), processor.presets.currentName);

    // The overlay is a child of the content, whose transform scales it too, so its own bounds stay
    // the same.
    e.applyWindowScale (2.0f);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1120, 720)) << "design bounds at any scale";

    // A SafePointer turns null when its component is deleted. Comparing raw addresses could
    // mislead, as the new overlay may get the memory of the old one.
    const juce::Component::SafePointer<ui::SaveOverlay> first (overlay);
    c.header.onSavePreset();
    EXPECT_EQ (first, nullptr) << "the old overlay is still there";
    ASSERT_NE (EditorProbe::saveOverlay (e), nullptr);
    EXPECT_EQ (c.getChildren().getLast(), EditorProbe::saveOverlay (e)) << "a new overlay replaces the old one";
}

TEST_F (EditorTest, anOverlayIsClosedOnlyAfterItsOwnHandlerReturned)
{
    auto& e = openEditor();
    content().header.onGuide();
    auto* help = EditorProbe::helpOverlay (e);
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getBounds(), juce::Rectangle<int> (0, 0, 1120, 720));

    // The handler is a member of the overlay, so deleting the overlay during the call would
    // destroy the function that is running. Closing is therefore posted and happens once the
    // messages run.
    help->onClose();
    EXPECT_EQ (EditorProbe::helpOverlay (e), help) << "still there inside its handler";
    runPendingCalls();
    EXPECT_EQ (EditorProbe::helpOverlay (e), nullptr);

    content().header.onSavePreset();
    EditorProbe::saveOverlay (e)->onClose();
    runPendingCalls();
    EXPECT_EQ (EditorProbe::saveOverlay (e), nullptr);
}

TEST_F (EditorTest, aCloseCallArrivingAfterTheWindowClosedDoesNothing)
{
    auto& e = openEditor();
    e.showHelp();
    e.showSaveOverlay();
    e.closeHelpLater();
    e.closeSaveOverlayLater();
    // Both close calls are posted but have not run yet when their window goes.
    closeEditor();

    // By the time the calls run a new window has opened overlays of its own: the calls find
    // their own window gone and leave the new one's alone.
    auto& next = openEditor();
    next.showHelp();
    next.showSaveOverlay();
    runPendingCalls();
    EXPECT_NE (EditorProbe::helpOverlay (next), nullptr);
    EXPECT_NE (EditorProbe::saveOverlay (next), nullptr);
}

TEST_F (EditorTest, savingFromTheOverlayStoresThePresetUnderItsName)
{
    ScopedTemporaryHome home;
    // Checked before anything is saved, so the test cannot write into the real presets folder.
    ASSERT_TRUE (getPresetsFolder().isAChildOf (home.folder));
    auto& e = openEditor();
    e.showSaveOverlay();
    const juce::String name ("Overlay test");
    EditorProbe::saveOverlay (e)->onSave (name);
    EXPECT_EQ (processor.presets.currentName, name);
    EXPECT_TRUE (getPresetsFolder().getChildFile (name + ".velmor").existsAsFile());
}
} // namespace
} // namespace velmor::testing
