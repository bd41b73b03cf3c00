#pragma once
// A processor in a HOME of its own (so presets and the start file live in a temporary folder)
// with a header bar laid out at the design size, and, for the tests that need the window's
// hooks, the real editor around it.
#include "processor/VelmorProcessor.h"
#include "tests/processor/PresetTestSupport.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "ui/EditorContent.h"
#include "ui/HeaderBar.h"
#include "ui/VelmorEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmor::testing
{
class HeaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (getPresetsFolder().isAChildOf (home.folder)); }

    /** A header bar of its own on the processor. */
    ui::HeaderBar& openBar()
    {
        bar = std::make_unique<ui::HeaderBar> (*processor);
        bar->setBounds (0, 0, 1120, 64);
        return *bar;
    }

    /** The real editor; its content's header carries the window's hooks. */
    VelmorEditor& openEditor()
    {
        editor = std::make_unique<VelmorEditor> (*processor);
        return *editor;
    }

    ui::HeaderBar& editorHeader() { return editor->getContent().header; }

    /** A new processor in the same HOME, as after a restart of the host. Built as the
        deliverables build it, it reads the start file and its window saves the scale. */
    void restartProcessor (bool asDeliverable = true)
    {
        editor.reset();
        bar.reset();
        processor.reset();
        if (asDeliverable)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<VelmorProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    void set (const char* id, float value) { setParameter (*processor, id, value); }
    [[nodiscard]] float get (const char* id) const { return getParameter (*processor, id); }

    juce::ScopedJuceInitialiser_GUI gui;
    ScopedTemporaryHome home;
    std::unique_ptr<VelmorProcessor> processor = std::make_unique<VelmorProcessor>();
    std::unique_ptr<ui::HeaderBar> bar;
    std::unique_ptr<VelmorEditor> editor;
};

/** One item of a popup menu as built, read without showing it. */
struct MenuRow
{
    int id = 0;
    juce::String text, second;
    bool ticked = false, header = false, separator = false, breakAfter = false;
};

inline std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.itemID, item.text, item.shortcutKeyDescription, item.isTicked, item.isSectionHeader,
                          item.isSeparator, item.shouldBreakAfter });
    }
    return rows;
}

/** Every file under folder, at any depth. */
inline juce::Array<juce::File> allFilesUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}
} // namespace velmor::testing
