// The sound: one value per preset parameter, kept in a juce::ValueTree of type "Sound" whose
// property names are parameter ids and whose values are real (denormalised) values as doubles.
// It is the unit in which presets, the start sound, undo entries and A/B slots are stored. This
// file holds what every store of sounds shares: which parameters belong to a sound, the
// migration of sounds written by older versions, and the "Param" elements of the files.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace velmor
{
/** Type of the tree that carries a sound; an invalid tree stands for no sound. */
inline const juce::Identifier soundType { "Sound" };

/** The name of the preset a fresh instance starts with (factory entry 0). */
inline constexpr const char* defaultPresetName = "Default";

/** Longest preset name kept, in characters: the names of saved presets and of the start sound. */
constexpr int maxPresetNameLength = 80;

/** Version written with every stored sound; sounds of versions 1 to 3 are migrated on reading. */
constexpr int currentSoundVersion = 4;

/** True for every parameter id but "link", "linkrole", "listen" and "bypass", which belong to
    the instance and its project rather than to a sound. */
[[nodiscard]] bool isPresetParameter (const juce::String& parameterId);

/** Brings a sound stored with the given version up to the current one, in place. Nothing for
    an invalid tree or a version that is already current. */
void migrateSound (juce::ValueTree& sound, int storedVersion);

/** The "version" attribute of a file element that holds a sound, 1..currentSoundVersion; the
    fallback when it is absent or not a number. */
[[nodiscard]] int readSoundVersion (const juce::XmlElement& element, int fallback);

/** Builds a sound from the "Param" children (attributes "id" and "value") of a file element, in
    document order; a later entry replaces an earlier one of the same id. Entries without a
    usable id, and values that are absent or not finite numbers (readStoredNumber), are
    skipped. */
[[nodiscard]] juce::ValueTree readSoundParams (const juce::XmlElement& parent);

/** Appends one "Param" child per property of the sound, in its order. */
void writeSoundParams (juce::XmlElement& parent, const juce::ValueTree& sound);
} // namespace velmor
