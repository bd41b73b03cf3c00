// The header bar, the editor's undo commit, its frame clock and its save overlay used on the
// message thread while a host thread saves the state (an autosave) or saves and restores it
// (a project load), as hosts do from threads of their own. The editor's calls into the preset,
// A/B and undo services and the host's state calls must take turns under the processor's
// service lock: without it these runs corrupt the heap, and under ThreadSanitizer
// (scripts/race-check builds and runs this program alone) each access pair is reported.
#include "tests/ui/HeaderTestSupport.h"

#include "processor/FactoryPresets.h"
#include "ui/PresetMenu.h"
#include "ui/SaveOverlay.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace velmor::testing
{
namespace
{
enum class HostThread
{
    saves,
    savesAndRestores
};

class HeaderRace : public HeaderTest, public ::testing::WithParamInterface<HostThread>
{
};

/** The id of the preset menu's entry with this name; 0 when there is none. */
int entryId (const ui::PresetMenu& menu, const juce::String& name)
{
    for (const auto& [id, index] : menu.entries)
        if (menu.list.getReference (index).name == name)
            return id;
    return 0;
}

/** Runs the message loop for about a millisecond: pending closes, the editor's timer. */
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace

TEST_P (HeaderRace, editorServiceCallsTakeTurnsWithTheHostsStateCalls)
{
    auto& window = openEditor();
    auto& header = editorHeader();

    // Two states for the host to restore in turn, with other presets, slots and sounds.
    juce::MemoryBlock states[2];
    ASSERT_TRUE (processor->presets.loadFactoryPreset (3));
    processor->abSlots.select (1);
    processor->getStateInformation (states[0]);
    ASSERT_TRUE (processor->presets.loadFactoryPreset (7));
    processor->abSlots.select (0);
    processor->getStateInformation (states[1]);

    const auto menu = ui::buildPresetMenu (processor->presets.listPresets(), processor->presets.currentName, false);
    const int factoryEntry = entryId (menu, getFactoryPresets()[5].name);
    ASSERT_NE (factoryEntry, 0);

    std::atomic<bool> stop { false };
    std::atomic<int> hostCalls { 0 };
    std::thread host ([this, &states, &stop, &hostCalls]
    {
        juce::MemoryBlock saved;
        for (int n = 0; ! stop.load(); ++n)
        {
            processor->getStateInformation (saved);
            if (GetParam() == HostThread::savesAndRestores)
                processor->setStateInformation (states[n % 2].getData(), static_cast<int> (states[n % 2].getSize()));
            ++hostCalls;
            // Often, but not back to back: a thread that never lets go of the lock would keep
            // the message thread waiting and the two would hardly meet.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    while (hostCalls.load() == 0)
        std::this_thread::yield();

    double t = 100.0;
    for (int round = 0; round < 400; ++round)
    {
        header.nextButton.onClick();
        header.previousButton.onClick();
        header.slotBButton.onClick();
        header.copyButton.onClick();
        header.slotAButton.onClick();
        header.undoButton.onClick();
        header.redoButton.onClick();
        header.presetMenuResult (menu, factoryEntry);
        header.refresh();

        // A finished gesture's undo entry, then frames of the window's clock.
        setParameter (*processor, "depth", static_cast<float> (round % 30));
        window.noteFinishedGesture();
        window.timerCallback();
        for (int frame = 0; frame < 3; ++frame)
            window.onVBlank (t += 1.0 / 60.0);

        if (round % 50 == 0)
        {
            window.showSaveOverlay();
            auto& content = window.getContent();
            auto* overlay = dynamic_cast<ui::SaveOverlay*> (
                content.getChildComponent (content.getNumChildComponents() - 1));
            if (overlay == nullptr)
            {
                ADD_FAILURE() << "the save overlay did not open";
                break; // the host thread is stopped below
            }
            overlay->nameField.setText ("Race " + juce::String (round % 3), false);
            overlay->commit();
        }

        pumpMessages();
    }

    stop = true;
    host.join();
    EXPECT_GT (hostCalls.load(), 100) << "the host thread hardly ran beside the message thread";

    // Still one working instance: its own state restores to the same bytes.
    juce::MemoryBlock before, after;
    processor->getStateInformation (before);
    processor->setStateInformation (before.getData(), static_cast<int> (before.getSize()));
    processor->getStateInformation (after);
    EXPECT_EQ (textOf (after), textOf (before));
    EXPECT_TRUE (processor->history.getIndex() >= 0);
}

INSTANTIATE_TEST_SUITE_P (HostThreads, HeaderRace,
                          ::testing::Values (HostThread::saves, HostThread::savesAndRestores),
                          [] (const auto& testCase)
                          { return std::string (testCase.param == HostThread::saves ? "saves" : "savesAndRestores"); });
} // namespace velmor::testing
