// libFuzzer over the processor's stored state: any bytes a host may hand to setStateInformation.
// An input that starts with the chunk's magic "VC2!" is the chunk itself; any other is taken as
// the text of a chunk with the right header, so that mutations of the text and of the header
// are both tried. Each input meets an instance in the same state; what it leaves behind, saved,
// must restore into another instance (in another state) and save back to the same bytes.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace velmor;
    static auto& first = *new VelmorProcessor();
    static auto& second = *new VelmorProcessor();
    static const juce::MemoryBlock fresh = fuzz::stateOf (first);
    static const juce::MemoryBlock moved = fuzz::movedState();

    const auto chunk = size >= 4 && std::memcmp (data, "VC2!", 4) == 0 ? juce::MemoryBlock (data, size)
                                                                       : fuzz::chunkOf (data, size);

    fuzz::restore (first, fresh);
    fuzz::restore (first, chunk);
    const auto saved = fuzz::stateOf (first);

    // Most inputs are refused and leave the fresh state, whose round trip is checked once.
    static const bool freshRestores = [&]
    {
        fuzz::restore (second, moved);
        fuzz::restore (second, fresh);
        return fuzz::stateOf (second) == fresh;
    }();
    fuzz::require (freshRestores, "a fresh instance's state restores into another instance as other bytes");
    if (saved == fresh)
        return 0;

    fuzz::restore (second, moved);
    fuzz::restore (second, saved);
    const auto savedAgain = fuzz::stateOf (second);
    if (savedAgain != saved)
        std::fprintf (stderr, "\nsaved:\n%s\nrestored and saved again:\n%s\n", fuzz::textOf (saved).toRawUTF8(),
                      fuzz::textOf (savedAgain).toRawUTF8());
    fuzz::require (savedAgain == saved, "a saved state restores into another instance as other bytes");
    return 0;
}
