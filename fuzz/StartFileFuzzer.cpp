// libFuzzer over the start-file reader: any bytes as the start file, read the way every new
// instance reads it (the start sound and the window scale). A file that gives nothing changes
// nothing and is never rewritten by reading; what one gives, stored back as the start sound
// and scale, reads back the same and stores back to the same bytes.
#include "fuzz/FuzzSupport.h"

#include "processor/StartFile.h"

#include <cstdint>
#include <cstring>

namespace
{
/** What a new instance takes from the start file: whether there is a start sound, the name
    and sound it then has, and the window scale (0 for none). */
struct Started
{
    bool hasSound = false;
    juce::String name;
    juce::ValueTree sound;
    float scale = 0.0f;

    [[nodiscard]] bool sameAs (const Started& other) const
    {
        return hasSound == other.hasSound && name == other.name && sound.isEquivalentTo (other.sound)
            && scale == other.scale;
    }
};

/** Reads the start file into the processor as a new instance does. */
Started start (velmor::VelmorProcessor& processor)
{
    auto& presets = processor.presets;
    presets.restoreStartSound();
    return { velmor::loadStartSound().isValid(), presets.currentName, presets.captureSound(),
             velmor::loadWindowScale() };
}

/** Stores what the instance started with back the way the editor stores it; the file's bytes. */
juce::MemoryBlock storeBack (velmor::VelmorProcessor& processor, const Started& started)
{
    using namespace velmor;
    if (started.hasSound)
        fuzz::require (processor.presets.saveAsStartSound(), "the start sound could not be stored");
    if (started.scale > 0.0f)
        fuzz::require (saveWindowScale (started.scale), "the scale could not be stored");
    juce::MemoryBlock stored;
    fuzz::require (startFilePath().loadFileAsData (stored), "the stored start file cannot be read back");
    return stored;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace velmor;
    static auto& processor = *new VelmorProcessor();
    static const juce::MemoryBlock moved = fuzz::movedState();

    const auto file = startFilePath();
    file.getParentDirectory().createDirectory();
    fuzz::require (fuzz::writeInput (file, data, size), "the input could not be written");

    fuzz::restore (processor, moved);
    const auto before = fuzz::stateOf (processor);
    const auto first = start (processor);
    juce::MemoryBlock after;
    const bool unchanged = file.loadFileAsData (after) && after.getSize() == size
                        && (size == 0 || std::memcmp (after.getData(), data, size) == 0);
    fuzz::require (unchanged, "reading the start file rewrote it");

    if (! first.hasSound)
        fuzz::require (fuzz::stateOf (processor) == before, "a start file without a start sound changed the instance");

    if (! first.hasSound && first.scale == 0.0f)
        return 0;

    const auto stored = storeBack (processor, first);
    fuzz::restore (processor, moved);
    const auto second = start (processor);
    fuzz::require (second.sameAs (first), "a stored start file reads back as another start");

    const auto storedAgain = storeBack (processor, second);
    if (storedAgain != stored)
        std::fprintf (stderr, "\nstored:\n%s\nread and stored again:\n%s\n", stored.toString().toRawUTF8(),
                      storedAgain.toString().toRawUTF8());
    fuzz::require (storedAgain == stored, "a stored start file, read and stored again, gives other bytes");
    return 0;
}
