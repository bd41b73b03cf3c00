// The editor in a window on the virtual X server, driven by real pointer events: its frame
// clock on the framework's vertical-blank timer (how often the spectrum steps and the interface
// ticks with the pointer away from the window and resting over the spectrum picture, printed),
// hover help from a child's events, and one undo entry after a knob drag.
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/window/WindowTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmor
{
struct EditorProbe
{
    static double lastTickTime (const VelmorEditor& e) { return e.lastTickTime; }
    static double lastSpectrumTime (const VelmorEditor& e) { return e.lastSpectrumTime; }
};

namespace
{
/** Moves the X pointer as a user would (xdotool's XTest motion, which the window sees as
    mouse moves; a pointer warp alone tells the framework nothing). */
bool movePointer (juce::Point<int> p)
{
    const auto command = "xdotool mousemove " + juce::String (p.x) + " " + juce::String (p.y);
    return std::system (command.toRawUTF8()) == 0;
}

/** Runs a pointer command of xdotool ("mousedown 1" and the like). */
bool pointer (const juce::String& command)
{
    return std::system (("xdotool " + command).toRawUTF8()) == 0;
}

using testing::EditorWindow;
using testing::runFor;

/** Counts frame callbacks, spectrum steps and ticks by looking, at each callback, at what the
    previous one did (a step or tick stamps the callback's time). */
struct FrameCounter
{
    explicit FrameCounter (VelmorEditor& e) : editor (e)
    {
        editor.secondsClock = [this]
        {
            const double t = juce::Time::getMillisecondCounterHiRes() * 0.001;
            if (counting && previous > 0.0)
            {
                ++callbacks;
                spectrumSteps += EditorProbe::lastSpectrumTime (editor) == previous ? 1 : 0;
                ticks += EditorProbe::lastTickTime (editor) == previous ? 1 : 0;
            }
            previous = t;
            return t;
        };
    }

    /** Runs the message loop for seconds and returns the rates per second. */
    void measure (double seconds)
    {
        callbacks = spectrumSteps = ticks = 0;
        counting = true;
        const double start = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
        elapsed = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
        counting = false;
    }

    [[nodiscard]] double rate (int count) const { return count / elapsed; }

    VelmorEditor& editor;
    bool counting = false;
    double previous = 0.0, elapsed = 1.0;
    int callbacks = 0, spectrumSteps = 0, ticks = 0;
};

TEST_F (EditorWindow, frameClockRatesOnTheDisplaysTimer)
{
    FrameCounter counter (*editor);

    // The pointer away from the window: slow ticks.
    ASSERT_TRUE (movePointer ({ 1270, 790 }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    counter.measure (3.0);
    const double frames = counter.rate (counter.callbacks);
    const double idleSteps = counter.rate (counter.spectrumSteps);
    const double idleTicks = counter.rate (counter.ticks);

    // The pointer resting over the spectrum picture: fast ticks.
    auto& spectrum = editor->getContent().spectrum;
    ASSERT_TRUE (movePointer (spectrum.localPointToGlobal (spectrum.getLocalBounds().getCentre())));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &spectrum);
    counter.measure (3.0);
    const double hoverSteps = counter.rate (counter.spectrumSteps);
    const double hoverTicks = counter.rate (counter.ticks);

    std::printf ("frame callbacks %.1f/s; pointer away: spectrum %.1f/s, ticks %.1f/s; "
                 "pointer over the spectrum: spectrum %.1f/s, ticks %.1f/s\n",
                 frames, idleSteps, idleTicks, hoverSteps, hoverTicks);
    RecordProperty ("frameCallbacksPerSecond", juce::String (frames, 1).toStdString());
    RecordProperty ("slowTicksPerSecond", juce::String (idleTicks, 1).toStdString());
    RecordProperty ("fastTicksPerSecond", juce::String (hoverTicks, 1).toStdString());

    // A step or tick happens on every k-th callback, the least k whose k periods reach its
    // threshold; a loaded machine delays callbacks, so the lower bounds leave room.
    const auto expected = [frames] (double threshold) { return frames / std::ceil (threshold * frames); };
    const double fast = VelmorEditor::fastInterval - VelmorEditor::frameTolerance;
    const double slow = VelmorEditor::slowInterval - VelmorEditor::frameTolerance;
    EXPECT_GT (frames, 40.0);
    for (const double steps : { idleSteps, hoverSteps })
    {
        EXPECT_LE (steps, 62.5 * 1.02);
        EXPECT_GE (steps, 0.8 * expected (fast));
    }
    EXPECT_LE (idleTicks, 31.25 * 1.02);
    EXPECT_GE (idleTicks, 0.8 * expected (slow));
    EXPECT_LE (hoverTicks, 62.5 * 1.02);
    EXPECT_GE (hoverTicks, 0.8 * expected (fast)) << "the pointer over the picture gives fast ticks";

}

TEST_F (EditorWindow, theStatusStripExplainsWhatThePointerIsOver)
{
    auto& c = editor->getContent();
    const auto timingTab = c.tabs.localAreaToGlobal (c.tabs.getTabBounds (1).getSmallestIntegerContainer()).getCentre();
    ASSERT_TRUE (movePointer (timingTab));
    runFor (200);
    EXPECT_EQ (c.statusTitle, "Timing");
    EXPECT_EQ (c.statusText, "How fast the music gives way when the key comes in, and how fast it comes back.");

    ASSERT_TRUE (movePointer ({ 1270, 790 })); // off the window: the help stays as it was
    runFor (100);
    EXPECT_EQ (c.statusTitle, "Timing");
}

TEST_F (EditorWindow, aKnobDragGivesOneUndoEntrySoonAfterTheRelease)
{
    auto& knob = editor->getContent().column.getMixKnob();
    const auto centre = knob.localPointToGlobal (knob.getLocalBounds().getCentre());
    const int entries = processor->history.getNumEntries();
    const float before = processor->parameters.getRawParameterValue ("mix")->load();

    ASSERT_TRUE (movePointer (centre));
    runFor (100);
    ASSERT_TRUE (pointer ("mousedown 1"));
    runFor (100);
    for (int step = 1; step <= 5; ++step)
    {
        ASSERT_TRUE (movePointer (centre + juce::Point<int> (0, 12 * step)));
        runFor (60);
    }
    EXPECT_EQ (processor->history.getNumEntries(), entries) << "nothing while the button is down";
    ASSERT_TRUE (pointer ("mouseup 1"));
    const auto released = juce::Time::getMillisecondCounter();
    while (processor->history.getNumEntries() == entries && juce::Time::getMillisecondCounter() - released < 2000)
        runFor (10);

    EXPECT_NE (processor->parameters.getRawParameterValue ("mix")->load(), before) << "the drag moved the knob";
    EXPECT_EQ (processor->history.getNumEntries(), entries + 1);
    EXPECT_LE (juce::Time::getMillisecondCounter() - released, 300u);
    runFor (600);
    EXPECT_EQ (processor->history.getNumEntries(), entries + 1) << "one entry per gesture";
}
} // namespace
} // namespace velmor
