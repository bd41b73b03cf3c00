#pragma once
// A minimal LV2 host for the peer benchmark: loads one installed plug-in through lilv,
// connects its audio ports by symbol to caller buffers, sets its control ports (defaults
// unless given), and runs it block by block. Only what benchmarking a plug-in offline needs:
// the URID map feature, the block-length options, empty atom sequences on atom inputs.
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmor::bench
{
class Lv2Plugin
{
public:
    /** The plug-in with this URI instantiated at a rate for blocks up to maxBlock, its control
        ports at their defaults but for the values given by symbol; null with why when the
        plug-in is not installed, cannot be instantiated or a given symbol is not a port. */
    static std::unique_ptr<Lv2Plugin> load (const std::string& uri, double sampleRate, int maxBlock,
                                            const std::map<std::string, float>& controls, std::string& why);

    ~Lv2Plugin();
    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    /** Connects the audio port with this symbol to a buffer of at least maxBlock floats;
        false when there is no such audio port. */
    bool connectAudio (const std::string& symbol, float* buffer);

    /** The plug-in's name as it gives it. */
    [[nodiscard]] const std::string& name() const noexcept { return pluginName; }

    /** Activates the plug-in (once, before the first block). */
    void activate();

    /** Runs one block of n samples on the connected buffers. */
    void run (int n);

private:
    Lv2Plugin() = default;

    struct Port
    {
        std::string symbol;
        bool audio = false, control = false, atom = false, input = false;
    };

    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    std::string pluginName;
    std::vector<Port> ports;
    std::vector<float> controlValues; // one per port (unused for other kinds)
    std::vector<std::vector<unsigned char>> atomBuffers;
    std::map<std::string, unsigned> urids;
    std::vector<std::string> uridNames;
    unsigned sequenceType = 0, chunkType = 0;
    // The features, alive as long as the instance: a plug-in may keep them.
    int32_t minBlockLength = 1;
    int32_t maxBlockLength = 0;
    float nominalSampleRate = 0.0f;
    LV2_URID_Map uridMap {};
    LV2_Options_Option options[5] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    const LV2_Feature* features[4] {};
    bool active = false;

    static unsigned mapUri (void* handle, const char* uri);
    void resetAtomBuffers();
};
} // namespace velmor::bench
