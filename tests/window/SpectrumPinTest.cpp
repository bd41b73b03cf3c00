// The spectrum picture in a real window on the virtual X server: a click on a limit handle
// pins its fade detail and the Escape key typed on the display unpins it, although the picture
// itself takes no keyboard focus; a drag of a handle with the real pointer is one undo entry.
#include "tests/window/WindowTestSupport.h"
#include "ui/EditorContent.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmor
{
namespace
{
using ui::SpectrumView;
bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments).toRawUTF8()) == 0;
}

using testing::runFor;
using SpectrumWindow = testing::EditorWindow;

TEST_F (SpectrumWindow, escapeTypedOnTheDisplayUnpinsAPinnedSide)
{
    auto& spectrum = editor->getContent().spectrum;
    const auto handle = spectrum.localPointToGlobal (spectrum.limitHandlePosition (SpectrumView::lowSide).roundToInt());
    ASSERT_TRUE (xdotool ("mousemove " + juce::String (handle.x) + " " + juce::String (handle.y)));
    runFor (200);
    ASSERT_TRUE (xdotool ("click 1"));
    runFor (400);
    ASSERT_EQ (spectrum.getPinnedSide(), SpectrumView::lowSide);
    EXPECT_FALSE (spectrum.hasKeyboardFocus (false));

    ASSERT_TRUE (xdotool ("key Escape"));
    runFor (400);
    EXPECT_EQ (spectrum.getPinnedSide(), SpectrumView::noSide);
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << "unpinned: the window lets the focus go";
}

TEST_F (SpectrumWindow, aDragOfTheLowLimitOnTheDisplayIsOneUndoEntry)
{
    auto& spectrum = editor->getContent().spectrum;
    const int entries = processor->history.getNumEntries();
    const auto handle = spectrum.limitHandlePosition (SpectrumView::lowSide).roundToInt();
    const auto from = spectrum.localPointToGlobal (handle);
    const auto to = spectrum.localPointToGlobal (handle.withX (1100));
    ASSERT_TRUE (xdotool ("mousemove " + juce::String (from.x) + " " + juce::String (from.y) + " mousedown 1"));
    runFor (200);
    for (int step = 1; step <= 10; ++step)
    {
        const int x = from.x + (to.x - from.x) * step / 10;
        ASSERT_TRUE (xdotool ("mousemove " + juce::String (x) + " " + juce::String (from.y)));
        runFor (30);
    }
    ASSERT_TRUE (xdotool ("mouseup 1"));
    runFor (700); // the window's 250 ms timer commits the finished gesture

    auto* low = processor->parameters.getParameter ("focuslo");
    EXPECT_NEAR (low->convertFrom0to1 (low->getValue()), 0.79f * 5000.0f, 1.0f);
    EXPECT_EQ (processor->history.getNumEntries(), entries + 1);
    EXPECT_EQ (spectrum.getPinnedSide(), SpectrumView::noSide) << "a drag does not pin";
}
} // namespace
} // namespace velmor
