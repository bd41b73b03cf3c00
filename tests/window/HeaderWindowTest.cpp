// The header bar and its overlays in a real window on the virtual X server, driven as a user
// drives them (pointer clicks and keys through xdotool): the preset menu opens under its box,
// "Save preset…" chosen from it opens the save overlay, a typed name saved with Return lands in
// the preset folder and shows in the header, and the guide opens and closes. Screenshots of
// each step are written beside the test program (window-pictures/). The Link and settings
// menus pick a group and a window size from the keyboard.
#include "tests/host/VirtualDisplay.h"
#include "tests/processor/PresetTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/HelpOverlay.h"
#include "ui/SaveOverlay.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmor
{
namespace
{
bool run (const juce::String& command)
{
    return std::system (command.toRawUTF8()) == 0;
}

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A click of the left button at a component's centre, through the X server. */
bool clickOn (juce::Component& c)
{
    const auto p = c.localPointToGlobal (c.getLocalBounds().getCentre());
    return run ("xdotool mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1");
}

/** Presses a key times over, then Return: a menu item picked from the keyboard. */
bool pickWithKeys (const char* key, int times)
{
    for (int i = 0; i < times; ++i)
    {
        if (! run (juce::String ("xdotool key ") + key))
            return false;
        runMessages (100);
    }
    return run ("xdotool key Return");
}

/** The whole screen as a PNG beside the test program; false when it could not be taken. */
bool screenshot (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory().getChildFile ("window-pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    return run ("xwd -root -silent | /usr/bin/convert xwd:- png:" + file.getFullPathName().quoted ('\'')) && file.existsAsFile();
}

template <typename Overlay>
Overlay* openOverlay (VelmorEditor::Content& content)
{
    for (auto* child : content.getChildren())
        if (auto* overlay = dynamic_cast<Overlay*> (child))
            return overlay;
    return nullptr;
}

TEST (HeaderWindow, presetMenuSaveOverlayAndGuideWorkOnScreen)
{
    if (! host::hostDisplay().isRunning())
        GTEST_SKIP() << "no virtual X server: " << host::hostDisplay().failure();
    if (! run ("command -v xdotool >/dev/null && command -v xwd >/dev/null && test -x /usr/bin/convert"))
        GTEST_SKIP() << "xdotool, xwd or ImageMagick is missing (scripts/install-deps installs them)";

    testing::ScopedTemporaryHome home;
    VelmorProcessor processor;
    auto editor = std::make_unique<VelmorEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    runMessages (300);
    // No window manager hands out the keyboard here: the window takes the X input focus, as
    // a user's click into it would give it.
    ASSERT_TRUE (run ("xdotool windowfocus --sync "
                      + juce::String ((juce::pointer_sized_int) editor->getWindowHandle())));
    runMessages (300);
    auto& content = editor->getContent();
    auto& header = content.header;

    // The preset menu, shown asynchronously under the box.
    ASSERT_TRUE (clickOn (header.presetBox));
    runMessages (600);
    ASSERT_TRUE (screenshot ("window-preset-menu"));
    EXPECT_TRUE (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0) << "no menu opened";

    // From the bottom up: "New Velmors start like this", "Show preset folder", "Save preset…".
    ASSERT_TRUE (pickWithKeys ("Up", 3));
    runMessages (600);
    auto* overlay = openOverlay<ui::SaveOverlay> (content);
    ASSERT_NE (overlay, nullptr) << "Save preset was not chosen";
    EXPECT_EQ (overlay->nameField.getHighlightedRegion(), juce::Range<int> (0, 7)); // "Default", selected

    // Typing replaces the selected name; Return saves and closes.
    const juce::String name = "Dialogue over a dense music bed late at night in the rain";
    ASSERT_TRUE (run ("xdotool type --delay 5 " + name.quoted ('\'')));
    runMessages (300);
    EXPECT_EQ (overlay->nameField.getText(), name);
    ASSERT_TRUE (screenshot ("window-save-overlay"));
    ASSERT_TRUE (run ("xdotool key Return"));
    runMessages (400);
    EXPECT_EQ (openOverlay<ui::SaveOverlay> (content), nullptr);
    EXPECT_TRUE (getPresetsFolder().getChildFile (name + ".velmor").existsAsFile());
    EXPECT_EQ (header.presetBox.text, name);
    EXPECT_EQ (header.presetBox.getWidth(), 420);
    ASSERT_TRUE (run ("xdotool mousemove 5 700"));
    runMessages (300);
    ASSERT_TRUE (screenshot ("window-header-long-name"));

    // The guide opens from its button and closes on a press anywhere.
    ASSERT_TRUE (clickOn (header.guideButton));
    runMessages (400);
    ASSERT_NE (openOverlay<ui::HelpOverlay> (content), nullptr);
    ASSERT_TRUE (screenshot ("window-guide"));
    ASSERT_TRUE (run ("xdotool mousemove 300 650 click 1"));
    runMessages (400);
    EXPECT_EQ (openOverlay<ui::HelpOverlay> (content), nullptr);

    // The Link menu, right-aligned under its chip: from the top, "Off", "Group A", "Group B".
    ASSERT_TRUE (clickOn (header.linkChip));
    runMessages (600);
    ASSERT_TRUE (screenshot ("window-link-menu"));
    ASSERT_TRUE (pickWithKeys ("Down", 3));
    runMessages (600); // the periodic refresh shows it
    EXPECT_EQ (processor.parameters.getRawParameterValue ("link")->load(), 2.0f);
    EXPECT_EQ (header.linkChip.value, "B, 0 sources");

    // The settings menu: "150 %" is the last size, above "Show preset folder".
    ASSERT_TRUE (clickOn (header.settingsButton));
    runMessages (600);
    ASSERT_TRUE (screenshot ("window-settings-menu"));
    ASSERT_TRUE (pickWithKeys ("Up", 2));
    runMessages (600);
    EXPECT_EQ (processor.windowScale.load(), 1.5f);
    EXPECT_EQ (editor->getWidth(), 1680);
    EXPECT_EQ (editor->getHeight(), 1080);

    editor->removeFromDesktop();
}
} // namespace
} // namespace velmor
