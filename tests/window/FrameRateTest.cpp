// The editor's frame clock on a real display: the editor in a window on the virtual X server,
// its frame callback driven by the framework's vertical-blank timer. Measures how often the
// spectrum steps and the interface ticks, with the pointer away from the window (slow ticks)
// and resting over the spectrum picture (fast ticks), and prints the rates.
#include "tests/host/VirtualDisplay.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"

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

TEST (EditorWindow, frameClockRatesOnTheDisplaysTimer)
{
    if (! host::hostDisplay().isRunning())
        GTEST_SKIP() << "no virtual X server: " << host::hostDisplay().failure();
    if (std::system ("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps installs it)";

    VelmorProcessor processor;
    auto editor = std::make_unique<VelmorEditor> (processor);
    FrameCounter counter (*editor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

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

    editor->removeFromDesktop();
}
} // namespace
} // namespace velmor
