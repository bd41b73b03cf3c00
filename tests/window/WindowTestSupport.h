#pragma once
// The window checks' shared set-up: the editor of a fresh processor in a window at the top-left
// corner of the virtual X server, skipped when the server or xdotool is missing, and the
// message loop run for a while so that the window's events arrive.
#include "tests/host/VirtualDisplay.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace velmor::testing
{
/** Runs the message loop for ms milliseconds. */
inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The editor on the virtual display at the top-left corner; skips without display or xdotool. */
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! host::hostDisplay().isRunning())
            GTEST_SKIP() << "no virtual X server: " << host::hostDisplay().failure();
        if (std::system ("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is missing (scripts/install-deps installs it)";
        processor = std::make_unique<VelmorProcessor>();
        editor = std::make_unique<VelmorEditor> (*processor);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runFor (500);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    std::unique_ptr<VelmorProcessor> processor;
    std::unique_ptr<VelmorEditor> editor;
};
} // namespace velmor::testing
