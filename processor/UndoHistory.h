// The undo history of sounds behind the header bar's Undo and Redo: each push after a
// finished change (a gesture, a preset load, an A/B switch) adds the current sound when it
// differs from the entry in force; undo and redo apply an older or newer entry. At most 100
// entries are kept. Message thread only, or under the processor's service lock
// (VelmorProcessor::lockServices).
#pragma once

#include "processor/PresetManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace velmor
{
class UndoHistory
{
public:
    /** Entries kept; a push beyond them drops the oldest. */
    static constexpr int maxEntries = 100;

    /** Starts with no entries (index -1); the processor resets it once built. */
    explicit UndoHistory (PresetManager& presetManager);

    /** Appends the current sound unless it is equivalent to the entry in force; drops the
        redo entries after the index and the oldest entry beyond 100. */
    void push();
    /** Applies the previous entry (as a host gesture); nothing at the first entry. */
    void undo();
    /** Applies the next entry (as a host gesture); nothing at the last entry. */
    void redo();
    /** Drops every entry, then pushes the current sound as the only entry. */
    void reset();

    [[nodiscard]] bool canUndo() const noexcept { return index > 0; }
    [[nodiscard]] bool canRedo() const noexcept { return index < getNumEntries() - 1; }
    /** The entry that matches the current sound; -1 only before the first push. */
    [[nodiscard]] int getIndex() const noexcept { return index; }
    [[nodiscard]] int getNumEntries() const noexcept { return static_cast<int> (entries.size()); }
    /** An entry (oldest first); an invalid tree for an index out of range. */
    [[nodiscard]] juce::ValueTree getEntry (int entryIndex) const;

private:
    PresetManager& presets;
    std::vector<juce::ValueTree> entries;
    int index = -1;

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};
} // namespace velmor
