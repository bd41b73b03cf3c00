// The A/B slots (see ABSlots.h).
#include "processor/ABSlots.h"

#include "processor/SessionState.h"
#include "processor/Sound.h"

namespace velmor
{
namespace
{
const juce::Identifier abType { "AB" };
const juce::Identifier slotType { "Slot" };
const juce::Identifier activeProperty { "active" };
const juce::Identifier indexProperty { "index" };
} // namespace

ABSlots::ABSlots (PresetManager& presetManager)
    : presets (presetManager)
{
}

void ABSlots::select (int slot)
{
    const int i = juce::jlimit (0, 1, slot);

    if (i == active)
        return;

    // Has to run before applySound replaces the parameter values, and while active still names the
    // slot being left, because its latest edits exist only in the parameters.
    sounds[active] = presets.captureSound();

    if (sounds[i].isValid())
        presets.applySound (sounds[i], true);
    else
        sounds[i] = presets.captureSound(); // a new slot starts as a copy; nothing changes

    active = i;
}

void ABSlots::copyToOther()
{
    // With two slots, 1 - active is the other one: 0 gives 1 and 1 gives 0.
    sounds[1 - active] = presets.captureSound();
}

juce::ValueTree ABSlots::writeToState() const
{
    juce::ValueTree ab (abType);
    ab.setProperty (activeProperty, active, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree slot (slotType);
        slot.setProperty (indexProperty, i, nullptr);

        // The active slot's stored entry may be out of date, so its sound is captured anew. The
        // other is copied because a ValueTree can have only one parent. An empty slot is written
        // without a sound.
        if (i == active)
            slot.appendChild (presets.captureSound(), nullptr);
        else if (sounds[i].isValid())
            slot.appendChild (sounds[i].createCopy(), nullptr);

        ab.appendChild (slot, nullptr);
    }

    return ab;
}

void ABSlots::readFromState (const juce::ValueTree& ab)
{
    if (! ab.isValid())
        return;

    active = readStoredInt (ab[activeProperty], 0, 0, 1);

    for (const auto& child : ab)
    {
        const int i = readStoredInt (child[indexProperty], 0, 0, 1);
        // The copy keeps the clean-up below from changing the caller's tree. A child without a
        // sound empties its slot, so a later select fills it from the current sound.
        auto sound = child.getChildWithName (soundType).createCopy();

        if (sound.isValid())
        {
            removeNonFiniteValues (sound);
            presets.stripUnknownParameters (sound);
        }

        sounds[i] = sound;
    }
}

juce::ValueTree ABSlots::getSound (int slot) const
{
    return sounds[juce::jlimit (0, 1, slot)];
}
} // namespace velmor
