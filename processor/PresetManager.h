// The processor's preset service: captures the preset parameters as a sound and applies a
// sound back, lists, loads, saves and deletes presets (the factory table and the user's preset
// files), steps through the list, and keeps the name of the loaded preset and the sound it had
// when loaded, so that changes since can be shown. Message thread only, or under the
// processor's service lock (VelmorProcessor::lockServices).
#pragma once

#include "processor/Sound.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor
{
/** One entry of the preset list. */
struct PresetInfo
{
    juce::String name;
    juce::String category;
    juce::String description;
    bool isFactory = true;
    int factoryIndex = -1;
    juce::File file; ///< empty for factory entries
};

/** Velmor/Presets in the user's documents folder; an empty file when the system reports no
    documents folder. */
[[nodiscard]] juce::File getPresetsFolder();

/** A preset name made safe as a file name inside the presets folder: trimmed, without
    separators, the characters file systems refuse, control characters and leading dots, and
    cut to the length limits. Empty when nothing is left. */
[[nodiscard]] juce::String legalPresetName (const juce::String& name);

class PresetManager
{
public:
    /** Starts as "Default" with the sound of the parameters as they are (their defaults when
        the tree is freshly built). */
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameters);

    //==============================================================================
    /** The current values of all preset parameters, in parameter order. */
    [[nodiscard]] juce::ValueTree captureSound() const;

    /** Sets every preset parameter from the sound: values are clamped to the parameter's range
        and snapped; a parameter the sound lacks, or holds no finite number for, takes its
        default. With asGesture each change is wrapped in a change gesture for the host. */
    void applySound (const juce::ValueTree& sound, bool asGesture);

    /** Removes the properties that name no parameter of the processor. */
    void stripUnknownParameters (juce::ValueTree& sound) const;

    /** True when a preset parameter has moved from loadedSound by more than 0.001 times the
        larger of 1 and the loaded value's magnitude. */
    [[nodiscard]] bool isModified() const;

    /** Takes the current sound as the loaded one. */
    void markUnmodified();

    //==============================================================================
    /** The factory entries in table order, then the user's preset files sorted by path,
        ignoring case. */
    [[nodiscard]] juce::Array<PresetInfo> listPresets() const;

    /** Loads the entry step places (-1 previous, +1 next) from the current preset, wrapping
        around; "Default" when the current name is in no entry. Entries that fail to load are
        passed over in the same direction. False when nothing was loaded. */
    bool stepPreset (int step);

    /** Loads a factory entry or a user file. False when nothing was loaded. */
    bool loadPreset (const PresetInfo& preset);

    /** Applies a factory entry and makes it the current preset. False for an index outside
        the table. */
    bool loadFactoryPreset (int index);

    /** Applies a preset file and makes it the current preset. False, with nothing changed,
        when the file cannot be read or is not a preset file. */
    bool loadPresetFile (const juce::File& file);

    /** Saves the current sound as a user preset under the name made legal as a file name
        (trimmed, without separators, leading dots or control characters, at most 80
        characters). False, with nothing changed, when no legal name is left or the file
        cannot be written. */
    bool savePreset (const juce::String& name);

    /** Deletes a user preset file (a ".velmor" file directly inside the presets folder). The
        current name stays. */
    bool deletePresetFile (const juce::File& file);

    /** Stores the current sound under the current name as the start sound. */
    bool saveAsStartSound();

    /** Applies the start sound, when one is stored, as the current preset. Called once by the
        processor's constructor. */
    void restoreStartSound();

    //==============================================================================
    /** The "Preset" tree of the stored processor state: the current name and loaded sound. */
    [[nodiscard]] juce::ValueTree writeToState() const;

    /** Restores the current name and loaded sound from a "Preset" tree; nothing for an
        invalid tree. The parameters are not touched. */
    void readFromState (const juce::ValueTree& preset);

    //==============================================================================
    /** The name of the loaded preset. Written by the loads, savePreset, restoreStartSound and
        readFromState only. */
    juce::String currentName { defaultPresetName };

    /** The sound captured right after the current preset was loaded, saved or restored. */
    juce::ValueTree loadedSound;

private:
    // The processor's ranged preset parameters, in parameter order.
    [[nodiscard]] juce::Array<juce::RangedAudioParameter*> presetParameters() const;

    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace velmor
