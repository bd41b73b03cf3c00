// The preset menu: its sections, column break, ticks and fixed items as built, and what each
// chosen item does to the processor's presets, history and start file.
#include "tests/ui/HeaderTestSupport.h"
#include "tests/ui/WidgetTestSupport.h"

#include "processor/StartFile.h"
#include "ui/PresetMenu.h"

#include <vector>

namespace velmor::testing
{
namespace
{
// Headers and separators are skipped, so only an item that can be chosen matches. A null result
// means the menu lacks the item, which several tests check for. The pointer leads into the given
// vector and lasts only as long as that does.
const MenuRow* findMenuRow (const std::vector<MenuRow>& rows, int id)
{
    for (const auto& r : rows)
        if (r.id == id && ! r.header && ! r.separator)
            return &r;
    return nullptr;
}

// Joining the headers in menu order lets one string comparison check their names, number and order
// together.
juce::String headersOf (const std::vector<MenuRow>& rows)
{
    juce::StringArray names;
    for (const auto& r : rows)
        if (r.header)
            names.add (r.text);
    return names.joinIntoString ("|");
}

// The figures count each category as its presets plus one header row, after one row on top and
// with four below: 5 + 1 + 1 = 7 rows up to the end of "Voice", then 10, 15 and 19. The break goes
// where the rows above it come closest to half of L, and -1 means no break.
TEST (PresetMenuBreak, followsTheCategoryThatSplitsTheMenuRowsMostEvenly)
{
    const std::vector<ui::PresetCategory> factory { { "Voice", 5 }, { "Returns", 2 }, { "Drums & bass", 4 },
                                                    { "Instruments & stereo", 3 }, { "Mix & creative", 3 } };
    EXPECT_EQ (ui::presetMenuBreakAfter (factory, false), 2); // L = 27: |2o - L| = 13, 7, 3, 11

    // Two more rows under the presets move nothing here; a long user section moves the break
    // as far as the last factory category, never into or past "User".
    EXPECT_EQ (ui::presetMenuBreakAfter (factory, true), 2);
    auto withUser = factory;
    withUser.push_back ({ "User", 30 });
    // The user section adds 31 rows, so L = 58, and the offsets 7, 10, 15, 19 and 23 give 44, 38,
    // 28, 20 and 12. The last of them wins, which is index 4.
    EXPECT_EQ (ui::presetMenuBreakAfter (withUser, false), 4);

    const std::vector<ui::PresetCategory> userFirst { { "User", 10 }, { "Voice", 2 } };
    EXPECT_EQ (ui::presetMenuBreakAfter (userFirst, false), -1);
    EXPECT_EQ (ui::presetMenuBreakAfter ({ { "Voice", 5 } }, false), -1);
    EXPECT_EQ (ui::presetMenuBreakAfter ({}, false), -1);

    // Ties go to the first: L = 14, o = 6 and 8 give |12 - 14| = |16 - 14|.
    EXPECT_EQ (ui::presetMenuBreakAfter ({ { "A", 4 }, { "B", 1 }, { "C", 1 } }, false), 0);
}

// The current name decides the tick and whether a delete item appears. The last argument decides
// whether the item for going back to Default is offered; here it is false, so that item must be
// absent.
TEST_F (HeaderTest, factoryMenuHasDefaultOnTopFiveSectionsAndTheBreakAfterDrumsAndBass)
{
    const auto built = ui::buildPresetMenu (processor->presets.listPresets(), "Default", false);
    const auto rows = rowsOf (built.menu);

    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows[0].id, 1);
    EXPECT_EQ (rows[0].text, "Default");
    EXPECT_TRUE (rows[0].ticked);
    EXPECT_EQ (headersOf (rows), "Voice|Returns|Drums & bass|Instruments & stereo|Mix & creative");

    int breaks = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].breakAfter)
        {
            ++breaks;
            EXPECT_EQ (rows[i].text, "Percussion space"); // the last of "Drums & bass"
            EXPECT_TRUE (rows[i + 1].header);
            EXPECT_EQ (rows[i + 1].text, "Instruments & stereo");
        }
    EXPECT_EQ (breaks, 1);

    // Ids 1.. map to the list in menu order; only the current name is ticked.
    EXPECT_EQ (built.entries.size(), 18u);
    // Each entry pairs a menu item's id with an index into built.list, so the text in the menu and
    // the preset that gets loaded must agree through that index.
    for (const auto& [id, index] : built.entries)
    {
        const auto* row = findMenuRow (rows, id);
        ASSERT_NE (row, nullptr) << id;
        EXPECT_EQ (row->text, built.list[index].name);
        EXPECT_EQ (row->ticked, id == 1);
    }

    ASSERT_NE (findMenuRow (rows, ui::savePresetItem), nullptr);
    EXPECT_EQ (findMenuRow (rows, ui::savePresetItem)->text, juce::String (juce::CharPointer_UTF8 ("Save preset\xe2\x80\xa6")));
    EXPECT_EQ (findMenuRow (rows, ui::deletePresetItem), nullptr); // a factory name has nothing to delete
    EXPECT_EQ (findMenuRow (rows, ui::showFolderItem)->text, "Show preset folder");
    EXPECT_EQ (findMenuRow (rows, ui::startLikeThisItem)->text, "New Velmors start like this");
    EXPECT_EQ (findMenuRow (rows, ui::startWithDefaultItem), nullptr);
}

TEST_F (HeaderTest, userPresetsGetTheirOwnSectionAndTheCurrentOneCanBeDeleted)
{
    ASSERT_TRUE (processor->presets.savePreset ("Mine"));
    ASSERT_TRUE (processor->presets.savePreset ("Zed"));
    // A stored start sound is what the true passed to buildPresetMenu below stands for.
    ASSERT_TRUE (saveStartSound ("Zed", processor->presets.captureSound()));
    const auto built = ui::buildPresetMenu (processor->presets.listPresets(), "Zed", true);
    const auto rows = rowsOf (built.menu);

    EXPECT_TRUE (headersOf (rows).endsWith ("|Mix & creative|Your presets"));
    const auto* del = findMenuRow (rows, ui::deletePresetItem);
    ASSERT_NE (del, nullptr);
    EXPECT_EQ (del->text, juce::String (juce::CharPointer_UTF8 ("Delete \xe2\x80\x9cZed\xe2\x80\x9d")));
    // The menu carries the file to delete along with the item, so the handler need not work it out
    // from the label.
    EXPECT_EQ (built.deleteFile, getPresetsFolder().getChildFile ("Zed.velmor"));
    EXPECT_NE (findMenuRow (rows, ui::startWithDefaultItem), nullptr);

    int ticked = 0;
    for (const auto& r : rows)
        ticked += r.ticked ? 1 : 0;
    // The ticks are counted over all rows, so a second tick on a fixed item or on Default would
    // fail as well.
    EXPECT_EQ (ticked, 1);
}

TEST_F (HeaderTest, choosingAnEntryLoadsItPushesAndShowsItsName)
{
    auto& h = openBar();
    const auto built = ui::buildPresetMenu (processor->presets.listPresets(), processor->presets.currentName, false);
    // The id is looked up by name because ids follow the order of the list and would shift if a
    // preset were added before this one.
    int surgical = 0;
    for (const auto& [id, index] : built.entries)
        if (built.list[index].name == "Surgical")
            surgical = id;
    ASSERT_GT (surgical, 0);

    const auto defaults = stateOf (*processor);
    h.presetMenuResult (built, surgical);
    EXPECT_EQ (processor->presets.currentName, "Surgical");
    EXPECT_EQ (h.presetBox.text, "Surgical");
    EXPECT_NE (stateOf (*processor), defaults);
    // The history holds two entries: the sound before the choice and the loaded one. The undo
    // further down needs the first of them.
    EXPECT_EQ (processor->history.getNumEntries(), 2);

    // Unknown ids and a dismissed menu do nothing.
    const auto loaded = stateOf (*processor);
    h.presetMenuResult (built, 0);
    h.presetMenuResult (built, 999);
    EXPECT_EQ (stateOf (*processor), loaded);
    EXPECT_EQ (processor->history.getNumEntries(), 2);

    h.undoButton.onClick();
    EXPECT_EQ (get ("depth"), 9.0f);
    // The restored sound is compared as a whole with the first history entry, since a matching
    // depth alone would not show that the other settings came back.
    EXPECT_TRUE (processor->presets.captureSound().isEquivalentTo (processor->history.getEntry (0)));
}

TEST_F (HeaderTest, saveItemAsksTheWindowForTheSaveOverlay)
{
    openEditor();
    auto& h = editorHeader();
    // The save item needs no preset list, so a menu built from an empty one is enough.
    h.presetMenuResult (ui::buildPresetMenu ({}, "Default", false), ui::savePresetItem);
    // JUCE keeps children in drawing order, so the last child is the one on top.
    auto* overlay = editor->getContent().getChildComponent (editor->getContent().getNumChildComponents() - 1);
    ASSERT_NE (dynamic_cast<ui::SaveOverlay*> (overlay), nullptr);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1120, 720));
}

TEST_F (HeaderTest, deleteRemovesTheUserFileAndKeepsTheName)
{
    auto& h = openBar();
    ASSERT_TRUE (processor->presets.savePreset ("Gone soon"));
    h.refresh();
    const auto built = ui::buildPresetMenu (processor->presets.listPresets(), "Gone soon", false);
    // Without this check a file that was never written would pass the later test for its absence.
    ASSERT_TRUE (built.deleteFile.existsAsFile());

    h.presetMenuResult (built, ui::deletePresetItem);
    EXPECT_FALSE (built.deleteFile.exists());
    // Deleting removes the file only; the loaded sound stays and keeps its name.
    EXPECT_EQ (processor->presets.currentName, "Gone soon");
    EXPECT_EQ (h.presetBox.text, "Gone soon");
    // The menu for Default has no delete item. Equal row counts therefore show that the deleted
    // name no longer brings one, although it is still the current name.
    EXPECT_EQ (rowsOf (ui::buildPresetMenu (processor->presets.listPresets(), "Gone soon", false).menu).size(),
               rowsOf (ui::buildPresetMenu (processor->presets.listPresets(), "Default", false).menu).size());
}

// The file has the preset extension and preset-like content, so its place outside the presets
// folder is what must make the handler refuse it.
TEST_F (HeaderTest, deleteNeverRemovesAFileOutsideThePresetsFolder)
{
    auto& h = openBar();
    const auto outside = home.folder.getChildFile ("keep.velmor");
    ASSERT_TRUE (outside.replaceWithText ("<VelmorPreset/>"));
    ui::PresetMenu forged;
    forged.deleteFile = outside;
    h.presetMenuResult (forged, ui::deletePresetItem);
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (HeaderTest, startSoundItemsWriteTheStartFileAndSayWhatHappened)
{
    auto& h = openBar();
    std::vector<std::pair<juce::String, juce::String>> notices;
    h.onNotice = [&] (juce::String title, juce::String text) { notices.emplace_back (title, text); };

    processor->presets.loadFactoryPreset (1);
    const auto name = processor->presets.currentName;
    // An empty menu is passed because the start items act on the processor's current sound, not on
    // an entry of the menu.
    h.presetMenuResult ({}, ui::startLikeThisItem);
    juce::String stored;
    EXPECT_TRUE (loadStartSound (&stored).isValid());
    EXPECT_EQ (stored, name);
    // The count is asserted before the first notice is read, because indexing an empty vector is
    // undefined.
    ASSERT_EQ (notices.size(), 1u);
    // Title and text read on as one sentence, so changing either means checking the other.
    EXPECT_EQ (notices[0].first, "New Velmors");
    EXPECT_EQ (notices[0].second, "start like this from now on (" + ui::quoted (name)
                                      + " as it is set here). Sessions you have saved keep their own settings.");

    // A new instance starts with it.
    restartProcessor();
    EXPECT_EQ (processor->presets.currentName, name);

    // The restart comes with a new processor, so a new bar is opened and given the notice hook
    // again instead of using h from before.
    openBar().onNotice = [&] (juce::String title, juce::String text) { notices.emplace_back (title, text); };
    bar->presetMenuResult ({}, ui::startWithDefaultItem);
    EXPECT_FALSE (loadStartSound().isValid());
    ASSERT_EQ (notices.size(), 2u);
    EXPECT_EQ (notices[1].second, "start with Default again.");
}

TEST_F (HeaderTest, aStartFileThatCannotBeWrittenSaysSo)
{
    auto& h = openBar();
    juce::String notice;
    h.onNotice = [&] (juce::String, juce::String text) { notice = text; };

    // A plain file where the settings folder belongs: nothing can be written below it.
    const auto folder = startFilePath().getParentDirectory();
    // The settings folder is removed, its parent made sure of, and a plain file written under the
    // folder's own name. The parent must exist or that file could not be created either.
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    h.presetMenuResult ({}, ui::startLikeThisItem);
    EXPECT_EQ (notice, "couldn't be changed: the settings file could not be written.");
    // The failed attempt must leave the obstructing file as it was, not replace it with a folder.
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
}
} // namespace
} // namespace velmor::testing
