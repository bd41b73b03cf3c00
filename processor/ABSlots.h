// The two sound slots behind the header bar's A, B and Copy: the active slot's sound is the
// one the parameters hold; switching stores it and applies the other slot's sound (or, for a
// slot never used, starts that slot as a copy). Both slots travel with the host's project.
// Message thread only, or under the processor's service lock (VelmorProcessor::lockServices).
#pragma once

#include "processor/PresetManager.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velmor
{
class ABSlots
{
public:
    /** Both slots empty, A (0) active. */
    explicit ABSlots (PresetManager& presetManager);

    /** Makes slot 0 (A) or 1 (B) the active one (clamped); nothing when it already is. */
    void select (int slot);
    /** Stores the current sound in the slot that is not active. */
    void copyToOther();

    /** The "AB" tree of the stored state: the active slot holds the sound of this moment. */
    [[nodiscard]] juce::ValueTree writeToState() const;
    /** Takes both slots and the active index from a stored "AB" tree (nothing for an invalid
        tree). Values that are not finite numbers and unknown ids are dropped from the
        sounds; the parameters are not touched. */
    void readFromState (const juce::ValueTree& ab);

    [[nodiscard]] int getActive() const noexcept { return active; }
    /** A slot's stored sound; invalid while the slot is empty. The active slot's sound is
        the one stored when it was last left or restored, not the current one. */
    [[nodiscard]] juce::ValueTree getSound (int slot) const;

private:
    PresetManager& presets;
    juce::ValueTree sounds[2];
    int active = 0;

    JUCE_DECLARE_NON_COPYABLE (ABSlots)
};
} // namespace velmor
