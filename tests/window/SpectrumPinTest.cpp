// The spectrum picture's pin in a real window on the virtual X server: a click on a limit
// handle pins its fade detail, and the Escape key typed on the display unpins it, although
// the picture itself takes no keyboard focus.
#include "tests/host/VirtualDisplay.h"
#include "ui/EditorContent.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmor
{
namespace
{
bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments).toRawUTF8()) == 0;
}

void runFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

TEST (SpectrumWindow, escapeTypedOnTheDisplayUnpinsAPinnedSide)
{
    if (! host::hostDisplay().isRunning())
        GTEST_SKIP() << "no virtual X server: " << host::hostDisplay().failure();
    if (std::system ("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps installs it)";

    VelmorProcessor processor;
    auto editor = std::make_unique<VelmorEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    runFor (500);

    auto& spectrum = editor->getContent().spectrum;
    const auto handle = spectrum.localPointToGlobal (spectrum.limitHandlePosition (1).roundToInt());
    ASSERT_TRUE (xdotool ("mousemove " + juce::String (handle.x) + " " + juce::String (handle.y)));
    runFor (200);
    ASSERT_TRUE (xdotool ("click 1"));
    runFor (400);
    ASSERT_EQ (spectrum.pinnedSide, 1);
    EXPECT_FALSE (spectrum.hasKeyboardFocus (false));

    ASSERT_TRUE (xdotool ("key Escape"));
    runFor (400);
    EXPECT_EQ (spectrum.pinnedSide, 0);
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << "unpinned: the window lets the focus go";

    editor->removeFromDesktop();
}
} // namespace
} // namespace velmor
