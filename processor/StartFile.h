// The start file: one XML file per user that decides how new instances begin (the start sound
// and the name of the preset it came from) and remembers the editor's window scale. Every
// instance of the user shares it, so each operation that reads or changes it holds
// startFileMutex for its whole read-modify-write.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>

namespace velmor
{
/** Velmor/Start.xml in the user's application-data folder (~/.config on Linux); an empty file
    when the system reports no such folder. */
[[nodiscard]] juce::File startFilePath();

/** The process-wide mutex that every start-file operation below holds. */
[[nodiscard]] std::mutex& startFileMutex();

/** The start file's root element, or null when the file is missing, a folder, larger than
    256 KiB, damaged or of another root. The caller holds startFileMutex. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> readStartFile();

/** Writes the root as the start file (creating its folder), replacing the old file in one
    step. The caller holds startFileMutex. */
[[nodiscard]] bool writeStartFile (const juce::XmlElement& root);

/** Stores the editor's window scale (clamped to 0.6..2.0) unless it is within 0.005 of the
    stored one. False when the scale is not finite or the file could not be written. */
bool saveWindowScale (float scale);

/** The stored window scale, or 0 when there is none within 0.6..2.0. */
[[nodiscard]] float loadWindowScale();

/** Stores a sound and the name of the preset it came from as the start sound. */
bool saveStartSound (const juce::String& name, const juce::ValueTree& sound);

/** Removes the start sound (the window scale stays). True when there was nothing to remove. */
bool clearStartSound();

/** The start sound, migrated to the current version, or an invalid tree when there is none.
    When name is given it receives the stored name ("Default" when absent), cut to 80
    characters; it is left alone when there is no start sound. */
[[nodiscard]] juce::ValueTree loadStartSound (juce::String* name = nullptr);
} // namespace velmor
