// The walk over a WAV file's chunks (see WavLayout.h).
#include "tools/render/WavLayout.h"

#include <cstring>

namespace velmor::render
{
namespace
{
[[nodiscard]] bool isChunk (const char id[4], const char* name) noexcept
{
    return std::memcmp (id, name, 4) == 0;
}

// The chunks whose contents the framework's reader reads itself; after any other chunk of
// length 0 it stops walking.
[[nodiscard]] bool readerReadsChunk (const char id[4]) noexcept
{
    for (const auto* name : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
        if (isChunk (id, name))
            return true;
    return false;
}
} // namespace

std::string inspectWavLayout (const juce::File& file, WavLayout& layout)
{
    layout = {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "cannot be opened";

    const auto fileSize = in.getTotalLength();
    char riff[4] {};
    char wave[4] {};
    if (in.read (riff, 4) != 4)
        return {};
    const auto riffSize = static_cast<std::uint32_t> (in.readInt());
    if ((! isChunk (riff, "RIFF") && ! isChunk (riff, "RF64")) || in.read (wave, 4) != 4 || ! isChunk (wave, "WAVE"))
        return {}; // not a WAV: the reader says so

    layout.rf64 = isChunk (riff, "RF64");
    std::uint64_t end = static_cast<std::uint64_t> (riffSize) + 8;
    std::uint64_t rf64DataBytes = 0;

    if (layout.rf64)
    {
        // RF64 keeps the 64-bit sizes in a "ds64" chunk right after "WAVE".
        char id[4] {};
        const bool hasChunk = in.read (id, 4) == 4 && isChunk (id, "ds64");
        const auto length = static_cast<std::uint32_t> (in.readInt());
        if (! hasChunk || length < 28 || in.getPosition() + static_cast<std::int64_t> (length) > fileSize)
            return "its RF64 size chunk is missing or damaged";
        const auto chunkEnd = in.getPosition() + length + (length & 1);
        end = static_cast<std::uint64_t> (in.readInt64()) + 8;
        rf64DataBytes = static_cast<std::uint64_t> (in.readInt64());
        in.setPosition (chunkEnd);
    }

    bool hasFormat = false;
    int dataChunks = 0;

    while (static_cast<std::uint64_t> (in.getPosition()) < end && in.getPosition() + 8 <= fileSize)
    {
        char id[4] {};
        in.read (id, 4);
        const auto length = static_cast<std::uint32_t> (in.readInt());
        const auto bodyStart = in.getPosition();
        const bool isData = isChunk (id, "data");
        // RF64 announces the data's size in its size chunk, whatever the data chunk says.
        const std::uint64_t bodyBytes = isData && layout.rf64 ? rf64DataBytes : length;
        const auto available = static_cast<std::uint64_t> (fileSize - bodyStart);

        if (bodyBytes > available)
            return isData ? "is cut short: it holds fewer samples than its header announces"
                          : "is cut short: a chunk of its header runs past the end of the file";

        if (isChunk (id, "fmt "))
        {
            if (length < 16)
                return "its format chunk is too short";
            layout.formatTag = static_cast<std::uint16_t> (in.readShort());
            layout.channels = static_cast<std::uint16_t> (in.readShort());
            hasFormat = true;
            layout.sampleRate = static_cast<double> (static_cast<std::uint32_t> (in.readInt()));
            in.skipNextBytes (6); // bytes per second and per frame
            layout.bitsPerSample = static_cast<std::uint16_t> (in.readShort());

            // The extensible form names the coding by a sub-format GUID whose last 12 bytes
            // are the same for integer PCM and IEEE float (the reader checks all 16).
            if (layout.formatTag == 0xfffe && length >= 40)
            {
                in.skipNextBytes (8); // extension size, valid bits, channel mask
                const auto code = static_cast<std::uint32_t> (in.readInt());
                char tail[12] {};
                const bool standard = in.read (tail, 12) == 12
                                      && std::memcmp (tail, "\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12) == 0;
                layout.subFormat = standard && (code == 1 || code == 3) ? static_cast<int> (code) : 0;
            }
        }
        else if (isData)
        {
            if (! hasFormat)
                return "its audio cannot be read: the data chunk comes before the format chunk";
            ++dataChunks;
            layout.dataStart = bodyStart;
            layout.dataBytes = bodyBytes;
        }
        else if (length == 0 && ! readerReadsChunk (id))
        {
            break; // the reader stops here too
        }

        // The reader skips an RF64 data chunk by its own size field when the size chunk gives 0.
        const std::uint64_t skip = isData && layout.rf64 && rf64DataBytes == 0 ? length : bodyBytes;
        in.setPosition (bodyStart + static_cast<std::int64_t> (skip + (skip & 1)));
    }

    if (! hasFormat)
        return "its audio cannot be read: it has no format chunk";
    if (dataChunks == 0)
        return "its audio cannot be read: it has no data chunk";
    if (dataChunks > 1)
        return "its audio cannot be read: it has more than one data chunk";
    return {};
}
} // namespace velmor::render
