// The editor under a host's rough handling while audio with a key runs: opened and closed a
// hundred times, two instances with their editors open at once, and an instance deleted with
// its editor open. Run under LeakSanitizer or in a debug build (the framework's leak detector),
// the same checks find what a window leaves behind.
#include "tests/host/e2e/EditorSession.h"
#include "tests/host/VirtualDisplay.h"

#include <gtest/gtest.h>

namespace velmor::host::e2e
{
namespace
{
#define E2E_DISPLAY_NEEDED()                                                                  \
    if (! hostDisplay().isRunning())                                                          \
        GTEST_SKIP() << "no virtual X server: " << hostDisplay().failure();

TEST (HostEditorRobustness, openedAndClosedAHundredTimesWhileAudioRuns)
{
    E2E_DISPLAY_NEEDED()
    EditorSession s;
    ASSERT_TRUE (s.ok());
    double openingMs = 0.0;
    for (int round = 0; round < 100; ++round)
    {
        ASSERT_TRUE (s.openEditor (false)) << "round " << round;
        openingMs += s.lastOpenMs;
        runMessageLoop (round % 10 == 0 ? 60 : 8); // now and then long enough for a few frames
        s.closeEditor();
    }
    std::printf ("a hundred openings: %.1f ms each in the host's createEditor on average\n", openingMs / 100.0);
    const long blocks = s.audioThread().blocks();
    runMessageLoop (200);
    EXPECT_GT (s.audioThread().blocks(), blocks) << "the audio stopped";
    // Still a working editor afterwards.
    ASSERT_TRUE (s.openEditor (false));
    runMessageLoop (200);
    EXPECT_TRUE (s.screenshot ("after-a-hundred-openings") || missingTools().isNotEmpty());
}

TEST (HostEditorRobustness, twoInstancesShowTheirEditorsAtOnceAndOneClosesFirst)
{
    E2E_DISPLAY_NEEDED()
    if (const auto missing = missingTools(); missing.isNotEmpty())
        GTEST_SKIP() << missing;
    EditorSession first, second;
    ASSERT_TRUE (first.ok() && second.ok());
    second.setWindowOrigin ({ 1200, 0 }); // side by side, neither covering the other
    ASSERT_TRUE (first.openEditor (false));
    ASSERT_TRUE (second.openEditor (false));
    runMessageLoop (300);
    EXPECT_TRUE (first.screenshot ("two-instances-first"));
    EXPECT_TRUE (second.screenshot ("two-instances-second"));

    // The first goes; the second keeps drawing its text (the fonts both shared stay alive).
    first.closeEditor();
    runMessageLoop (200);
    EXPECT_TRUE (second.screenshot ("two-instances-second-alone"));
    ASSERT_TRUE (first.openEditor (false));
    runMessageLoop (200);
    EXPECT_TRUE (first.screenshot ("two-instances-first-reopened"));
}

TEST (HostEditorRobustness, anInstanceDeletedWithItsEditorOpenLeavesTheHostWorking)
{
    E2E_DISPLAY_NEEDED()
    {
        EditorSession s;
        ASSERT_TRUE (s.ok());
        ASSERT_TRUE (s.openEditor (true));
        // The guide open and a gesture waiting for its undo entry: callbacks that must find
        // the editor gone.
        if (missingTools().isEmpty())
        {
            ASSERT_TRUE (s.drag ({ 838.0f, 552.0f }, { 838.0f, 600.0f }, 0));
            ASSERT_TRUE (s.click ({ 1047.0f, 32.0f }, 0));
        }
        s.deleteInstanceWithEditorOpen();
        runMessageLoop (600);
    }
    // The host goes on: a new instance opens its editor and processes.
    EditorSession next;
    ASSERT_TRUE (next.ok());
    ASSERT_TRUE (next.openEditor (false));
    const long blocks = next.audioThread().blocks();
    runMessageLoop (300);
    EXPECT_GT (next.audioThread().blocks(), blocks);
}
} // namespace
} // namespace velmor::host::e2e
