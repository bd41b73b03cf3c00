// What an instance keeps in the host's project: the VelmorSession tree (version 4) with the
// parameter tree, the loaded preset, the A/B slots, the editor's scale and page and the learned
// key levels, inside the framework's XML chunk ("VC2!", a 32-bit length, the text, a zero).
// Reading treats the chunk as untrusted: a damaged chunk is refused as a whole, values that are
// not finite numbers are skipped, and states of versions 1 to 3 are migrated. The processor
// gathers and applies the parts; this file turns them into a chunk and back.
#pragma once

#include "processor/StoredNumber.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace velmor
{
/** Learned automatic Start and Range (dB) and the learned held amount (0..1, negative for
    none) as stored with the project. */
struct KeyLevels
{
    float start = 0.0f;
    float range = 0.0f;
    float held = -1.0f;
};

/** The parts of one stored state. Read from a chunk, every part that is present has been
    checked, clamped and migrated; a part that is absent leaves the instance's own as it is. */
struct SessionState
{
    static constexpr int currentVersion = 4;

    /** The version the state was stored with (1 to 4). */
    int version = currentVersion;
    /** The "VelmorState" parameter tree, ready for replaceState; invalid for none. */
    juce::ValueTree parameters;
    /** The "Preset" and "AB" trees; invalid when absent. */
    juce::ValueTree preset;
    juce::ValueTree ab;
    /** The editor's window scale (0.6..2.0) and page (-1..4). */
    std::optional<float> windowScale;
    std::optional<int> page;
    /** Learned key levels; absent when none were learned or none could be read. */
    std::optional<KeyLevels> key;
    /** Read states only: a "Key" child was there (readable or not). A state without one
        drops restored levels still waiting; an unreadable one leaves them. */
    bool hasKey = false;

    /** The VelmorSession tree of these parts (the "UI" child only when both scale and page
        are given). */
    [[nodiscard]] juce::ValueTree toTree() const;

    /** Writes toTree into the destination as the framework's XML chunk. */
    void writeChunk (juce::MemoryBlock& destination) const;

    /** Reads a chunk. Nothing (and no part is to be applied) when the chunk is shorter than
        its header, has another magic, a length of 0, beyond the data or beyond
        maxStoredXmlBytes, text that fails the XML safety checks or does not parse, or a root
        other than "VelmorSession" or "VelmorState". parameters gives the ids and ranges of
        the parameters that exist. */
    [[nodiscard]] static std::optional<SessionState> readChunk (const void* data, int size,
                                                                const juce::AudioProcessorValueTreeState& parameters);

    /** readChunk after the chunk's XML has been parsed. */
    [[nodiscard]] static std::optional<SessionState> fromTree (const juce::ValueTree& root,
                                                               const juce::AudioProcessorValueTreeState& parameters);
};

/** The parameter tree to store: a copy of the current one in which every parameter has a
    "PARAM" child with the value it holds, also where a restored state left no value or one
    the parameter could not take exactly. */
[[nodiscard]] juce::ValueTree copyParameterState (juce::AudioProcessorValueTreeState& parameters);

/** Removes the properties of a stored sound whose values are not finite numbers ("nan", "inf",
    words), so that their parameters take their defaults when applied. */
void removeNonFiniteValues (juce::ValueTree& sound);

/** The learned Start and Range in one 64-bit word for an atomic slot: Start's float bits in the
    upper half, Range's in the lower. A valid pair (Range above 0) is never 0. */
[[nodiscard]] std::uint64_t packKeyLevels (float start, float range) noexcept;
/** The two floats of packKeyLevels. */
void unpackKeyLevels (std::uint64_t word, float& start, float& range) noexcept;
} // namespace velmor
