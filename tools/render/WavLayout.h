// Where a WAV file's audio lies, found by walking its chunks the way the framework's reader
// walks them, and checked against the file's size before anything is allocated for it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace velmor::render
{
struct WavLayout
{
    bool rf64 = false;
    /** The format chunk's tag (1 integer PCM, 3 float, 0xFFFE extensible), channels and bits. */
    int formatTag = 0;
    /** The extensible form's sub-format: 1 integer PCM, 3 IEEE float, 0 for any other or none. */
    int subFormat = 0;
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    /** Where the data chunk's bytes start and how many it announces. */
    std::int64_t dataStart = 0;
    std::uint64_t dataBytes = 0;
};

/** Walks the RIFF or RF64 chunks of the file. Returns an empty text and fills layout when the
    reader will find one format chunk followed by one data chunk, every chunk it reads lies
    inside the file and the data holds every byte it announces; else the reason, for a message
    such as "file 'x.wav': <reason>". Files that are no RIFF or RF64 WAV are left to the reader
    (an empty text, layout.channels 0). */
[[nodiscard]] std::string inspectWavLayout (const juce::File& file, WavLayout& layout);
} // namespace velmor::render
