// The preset menu of the header bar: the "Init" entry on top, then one section per category
// (factory order, then the user's presets) split into two columns of about equal height,
// followed by save, delete, show folder and the start-sound items. Built as a plain PopupMenu
// with the map from item ids to the list it was built from, so that its result is read against
// the list of the moment it opened.
#pragma once

#include "processor/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace velmor::ui
{
/** The ids of the menu's fixed items; preset entries are numbered from 1. */
enum PresetMenuId : int
{
    savePresetItem = 10000,
    showFolderItem = 10001,
    deletePresetItem = 10002,
    startLikeThisItem = 10003,
    startWithDefaultItem = 10004
};

struct PresetMenu
{
    juce::PopupMenu menu;
    /** Item id -> index into list. */
    std::map<int, int> entries;
    juce::Array<PresetInfo> list;
    /** The user preset that the Delete item removes (empty without that item). */
    juce::File deleteFile;
};

/** One category of the menu and its number of entries. */
struct PresetCategory
{
    juce::String name;
    int count = 0;
};

/** The index of the category after which the menu breaks into its second column, or -1 for
    none (fewer than two categories). The column heights count one row per entry, section
    header and the Init row, plus the rows below the presets. */
[[nodiscard]] int presetMenuBreakAfter (const std::vector<PresetCategory>& categories, bool hasStartSound);

/** The menu for list with currentName ticked. */
[[nodiscard]] PresetMenu buildPresetMenu (const juce::Array<PresetInfo>& list, const juce::String& currentName,
                                          bool hasStartSound);

/** Creates the presets folder and opens it with the desktop's file manager. False when there
    is no such folder or nothing could open it. */
bool showPresetFolder();
} // namespace velmor::ui
