// The editor as a host opens it: in a window of the host's own, on the test program's virtual X
// server, while the host's audio thread keeps processing. Opened and closed three times, it
// embeds its window each time, the audio never stops or goes bad, and afterwards the plug-in's
// message thread (handed to the host while the editor was open) still applies a lookahead
// change. Skipped when no virtual X server can be started.
#include "tests/host/PluginHost.h"
#include "tests/host/HostAudioThread.h"
#include "tests/host/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status) that other headers must not see.
#include <X11/Xlib.h>

namespace velmor::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = HostAudioThread::blockSize;

/** Number of X windows below `window` (the plug-in's window is embedded there). */
int countDescendants (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &n) == 0)
        return 0;
    int total = static_cast<int> (n);
    for (unsigned int i = 0; i < n; ++i)
        total += countDescendants (display, children[i]);
    if (children != nullptr)
        XFree (children);
    return total;
}

TEST (HostEditor, the_editor_opens_and_closes_three_times_while_audio_is_processed)
{
    auto& display = hostDisplay();
    if (! display.isRunning())
        GTEST_SKIP() << "no virtual X server: " << display.failure();

    Display* x = XOpenDisplay (display.displayName().c_str());
    ASSERT_NE (x, nullptr) << "cannot reach " << display.displayName();

    auto plugin = PluginHost::get().create (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    ASSERT_TRUE (prepare (*plugin, makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()), rate, blockSize));

    HostAudioThread audio (*plugin);

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("opening " + std::to_string (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The plug-in's own editor at its design size (a fresh user: scale 1).
        EXPECT_EQ (editor->getWidth(), 1120);
        EXPECT_EQ (editor->getHeight(), 720);

        auto window = std::make_unique<juce::DocumentWindow> ("Velmor", juce::Colours::black, 0, true);
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);

        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto native = reinterpret_cast<Window> (peer->getNativeHandle());
        // The host's embedding window plus the plug-in's own window, at least.
        const bool embedded = runMessageLoopUntil ([&] { return countDescendants (x, native) >= 2; }, 5000);
        EXPECT_TRUE (embedded) << "the plug-in's window never appeared in the host's window";

        const long blocksBefore = audio.blocks();
        runMessageLoop (400);
        EXPECT_GT (audio.blocks(), blocksBefore) << "the audio stopped while the editor was open";

        window->clearContentComponent();
        editor.reset();
        window.reset();
        runMessageLoop (100);
    }

    const long blocksAfterClosing = audio.blocks();
    runMessageLoop (200);
    EXPECT_GT (audio.blocks(), blocksAfterClosing) << "the audio stopped after the editor closed";

    // The processor's timer runs again on the plug-in's own message thread.
    setParameter (*plugin, "lookahead", 10.0f / 30.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 480; }, 3000))
        << "after the editor closed, a lookahead of 10 ms gives " << plugin->getLatencySamples() << " samples";

    audio.stop();
    EXPECT_EQ (audio.faults(), 0) << "blocks with samples not finite or subnormal";
    std::printf ("editor: %ld blocks processed while opening and closing, %d X errors ignored\n",
                 audio.blocks(), VirtualDisplay::xErrorCount());
    XCloseDisplay (x);
}
} // namespace
} // namespace velmor::host
