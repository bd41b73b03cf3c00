// The undo history of sounds (see UndoHistory.h).
#include "processor/UndoHistory.h"

namespace velmor
{
// Holds a linear list of sounds and the index of the entry in force. push records what the preset
// manager captures; undo and redo only move the index and apply that entry, so the redo entries
// last until a differing push.
UndoHistory::UndoHistory (PresetManager& presetManager)
    : presets (presetManager)
{
}

void UndoHistory::push()
{
    auto current = presets.captureSound();

    if (index >= 0 && entries[static_cast<std::size_t> (index)].isEquivalentTo (current))
        return;

    // The redo branch is lost once something new happens.
    entries.erase (entries.begin() + (index + 1), entries.end());
    entries.push_back (std::move (current));

    if (getNumEntries() > maxEntries)
        entries.erase (entries.begin());

    // Taken from the size after trimming: a 101st entry drops the oldest and leaves the index at
    // 99.
    index = getNumEntries() - 1;
}

void UndoHistory::undo()
{
    if (! canUndo())
        return;

    --index;
    presets.applySound (entries[static_cast<std::size_t> (index)], true);
}

void UndoHistory::redo()
{
    if (! canRedo())
        return;

    ++index;
    presets.applySound (entries[static_cast<std::size_t> (index)], true);
}

void UndoHistory::reset()
{
    entries.clear();
    // With -1, push skips its comparison, which would otherwise read the emptied list.
    index = -1;
    push();
}

juce::ValueTree UndoHistory::getEntry (int entryIndex) const
{
    if (entryIndex < 0 || entryIndex >= getNumEntries())
        return {};

    return entries[static_cast<std::size_t> (entryIndex)];
}
} // namespace velmor
