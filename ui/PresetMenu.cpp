/*
 * Builds the preset popup and opens the preset folder on the desktop. buildPresetMenu walks the
 * list once to add the Init rows and count the other categories, asks presetMenuBreakAfter where
 * the second column starts, then adds each category's rows. Preset rows take ids from 1 upwards,
 * and entries maps each id to an index in the list copy kept in the result. The fixed commands use
 * ids of their own, which must stay clear of that range.
 */
#include "ui/PresetMenu.h"

#include "ui/HostProfile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace velmor::ui
{
namespace
{
const juce::String initCategory { "Init" };
// Only a key for matching; the menu shows "Your presets" instead.
const juce::String userCategory { "User" };
} // namespace

int presetMenuBreakAfter (const std::vector<PresetCategory>& categories, bool hasStartSound)
{
    if (categories.size() < 2)
        return -1;

    // Rows of the whole menu: the Init row and the rows under the presets (save, show folder,
    // the start-sound items and the separators), then a header and the entries per category.
    int total = hasStartSound ? 6 : 5;
    for (const auto& c : categories)
        total += 1 + c.count;

    int best = -1, bestDistance = 0;
    int rows = 1;
    for (std::size_t i = 0; i + 1 < categories.size(); ++i)
    {
        // No break is placed after the user's category or any later one. If it comes first, the
        // result stays -1.
        if (categories[i].name == userCategory)
            break;
        rows += 1 + categories[i].count;
        // Doubling rows compares them with half the total without fractions. Counts of 4, 6 and 3
        // without a start sound give total 21 and distances 9 and 5, so the break follows the
        // second category. A tie keeps the earlier one.
        const int distance = std::abs (2 * rows - total);
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int> (i);
            bestDistance = distance;
        }
    }
    return best;
}

PresetMenu buildPresetMenu (const juce::Array<PresetInfo>& list, const juce::String& currentName, bool hasStartSound)
{
    PresetMenu result;
    result.list = list;
    int nextId = 1;

    const auto addPresetMenuItem = [&] (int index, bool breakAfter)
    {
        const auto& entry = list.getReference (index);
        juce::PopupMenu::Item item (entry.name);
        item.itemID = nextId;
        item.isEnabled = true;
        item.isTicked = entry.name == currentName;
        item.shouldBreakAfter = breakAfter;
        result.entries[nextId++] = index;
        result.menu.addItem (std::move (item));
    };

    std::vector<PresetCategory> categories;
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& category = list.getReference (i).category;
        if (category == initCategory)
        {
            // Added during the counting pass, so Init rows stand above every header wherever they
            // are in the list.
            addPresetMenuItem (i, false);
            continue;
        }
        auto found = std::find_if (categories.begin(), categories.end(),
                                   [&] (const PresetCategory& c) { return c.name == category; });
        if (found == categories.end())
            categories.push_back ({ category, 1 });
        else
            ++found->count;
    }

    const int breakAfter = presetMenuBreakAfter (categories, hasStartSound);
    for (int c = 0; c < static_cast<int> (categories.size()); ++c)
    {
        const auto& category = categories[static_cast<std::size_t> (c)];
        result.menu.addSectionHeader (category.name == userCategory ? juce::String ("Your presets") : category.name);
        // Counts down to the category's last row, which carries the break. The decrement must stay
        // first in the condition, or short-circuiting would skip it.
        int left = category.count;
        for (int i = 0; i < list.size(); ++i)
            if (list.getReference (i).category == category.name)
                addPresetMenuItem (i, --left == 0 && c == breakAfter && c + 1 < static_cast<int> (categories.size()));
    }

    result.menu.addSeparator();
    result.menu.addItem (savePresetItem, juce::String ("Save preset") + juce::String::charToString (0x2026));

    // Factory presets never set deleteFile, so they get no Delete row. If several user presets
    // share the name, the last one is taken.
    for (const auto& entry : list)
        if (! entry.isFactory && entry.name == currentName)
            result.deleteFile = entry.file;
    if (result.deleteFile.getFullPathName().isNotEmpty())
        result.menu.addItem (deletePresetItem, "Delete " + quoted (currentName));

    result.menu.addItem (showFolderItem, "Show preset folder");
    result.menu.addSeparator();
    result.menu.addItem (startLikeThisItem, "New Velmors start like this");
    if (hasStartSound)
        result.menu.addItem (startWithDefaultItem, "New Velmors start with Default");
    return result;
}

bool showPresetFolder()
{
    const auto folder = getPresetsFolder();
    if (folder.getFullPathName().isEmpty())
        return false;
    // The result can be ignored because the next check covers both a failed creation and a file in
    // the folder's place.
    folder.createDirectory();
    if (! folder.isDirectory())
        return false;
    // The framework hands the path to the desktop's opener through a shell, inside double
    // quotes; a folder whose path holds a character the shell still reads there goes to the
    // opener directly, as one argument. Without an opener nothing happens.
    const auto path = folder.getFullPathName();
    if (! path.containsAnyOf ("\"$`\\"))
        return folder.startAsProcess();
    // Leaving scope does not end the started process, and flags of 0 mean its output is not
    // captured.
    juce::ChildProcess opener;
    return opener.start (juce::StringArray { "xdg-open", path }, 0);
}
} // namespace velmor::ui
