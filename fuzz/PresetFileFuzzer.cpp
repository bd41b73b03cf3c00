// libFuzzer over the preset reader: any bytes as a preset file in the presets folder. A file
// that is refused changes nothing; one that loads, saved as a preset, loads to the same sound
// and saves back to the same bytes.
#include "fuzz/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace velmor;
    static auto& processor = *new VelmorProcessor();
    static const juce::MemoryBlock moved = fuzz::movedState();
    auto& presets = processor.presets;

    const auto folder = getPresetsFolder();
    folder.createDirectory();
    const auto input = folder.getChildFile ("Input.velmor");
    fuzz::require (fuzz::writeInput (input, data, size), "the input could not be written");

    fuzz::restore (processor, moved);
    const auto before = fuzz::stateOf (processor);
    if (! presets.loadPresetFile (input))
    {
        fuzz::require (fuzz::stateOf (processor) == before, "a refused preset file changed the instance");
        return 0;
    }

    const auto sound = presets.captureSound();
    fuzz::require (presets.savePreset ("Round trip"), "a loaded preset could not be saved");
    const auto savedFile = folder.getChildFile ("Round trip.velmor");
    juce::MemoryBlock saved;
    fuzz::require (savedFile.loadFileAsData (saved), "the saved preset cannot be read back");

    fuzz::restore (processor, moved);
    fuzz::require (presets.loadPresetFile (savedFile), "a saved preset does not load");
    fuzz::require (presets.captureSound().isEquivalentTo (sound), "a saved preset loads as another sound");
    fuzz::require (presets.savePreset ("Round trip"), "a reloaded preset could not be saved");
    juce::MemoryBlock savedAgain;
    fuzz::require (savedFile.loadFileAsData (savedAgain) && savedAgain == saved,
                   "a saved preset, loaded and saved again, gives other bytes");
    return 0;
}
