// The peer benchmark's LV2 host; see Lv2Plugin.h.
#include "bench/peers/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>

namespace velmor::bench
{
namespace
{
// Bytes held for each atom port, header included. An output is therefore offered 65536 - 8 = 65528
// bytes of body.
constexpr size_t kAtomCapacity = 65536;
} // namespace

// Called by load() and, through the URID map feature, by the plug-in itself; handle is the
// Lv2Plugin that owns the table. A URI seen before gets its old number back, so numbers stay fixed
// for the life of the object.
unsigned Lv2Plugin::mapUri (void* handle, const char* uri)
{
    auto& self = *static_cast<Lv2Plugin*> (handle);
    const auto found = self.urids.find (uri);
    if (found != self.urids.end())
        return found->second;
    self.uridNames.emplace_back (uri);
    // Taken after the append, so numbering starts at 1: the first URI gets 1, the second 2. LV2
    // reserves 0 for "no URID", so it must not be handed out.
    const auto id = (unsigned) self.uridNames.size();
    self.urids.emplace (uri, id);
    return id;
}

// Builds the host in stages: world, port table, control values, features, instance, connections.
// Each early return sets why and leaves the clean-up to the destructor, which copes with an
// instance that is still null.
std::unique_ptr<Lv2Plugin> Lv2Plugin::load (const std::string& uri, double sampleRate, int maxBlock,
                                            const std::map<std::string, float>& controls, std::string& why)
{
    std::unique_ptr<Lv2Plugin> self (new Lv2Plugin());
    self->world = lilv_world_new();
    lilv_world_load_all (self->world);
    self->maxBlockLength = maxBlock;
    self->nominalSampleRate = float (sampleRate);

    LilvNode* uriNode = lilv_new_uri (self->world, uri.c_str());
    // The plug-in description belongs to the world, so it is not freed here and stays usable only
    // while the world lives.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (self->world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        why = "not installed: " + uri;
        return nullptr;
    }
    if (LilvNode* n = lilv_plugin_get_name (plugin))
    {
        self->pluginName = lilv_node_as_string (n);
        lilv_node_free (n);
    }

    LilvNode* audioClass = lilv_new_uri (self->world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (self->world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri (self->world, LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri (self->world, LV2_ATOM__AtomPort);
    const unsigned count = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (count, 0.0f), minima (count, 0.0f), maxima (count, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, minima.data(), maxima.data(), defaults.data());
    self->ports.resize (count);
    self->controlValues.assign (count, 0.0f);
    for (unsigned i = 0; i < count; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        Port& p = self->ports[i];
        p.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        p.audio = lilv_port_is_a (plugin, port, audioClass);
        p.control = lilv_port_is_a (plugin, port, controlClass);
        p.atom = lilv_port_is_a (plugin, port, atomClass);
        p.input = lilv_port_is_a (plugin, port, inputClass);
        // lilv reports NaN for a port without a default; such a port starts at 0.
        self->controlValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
    }
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (inputClass);
    lilv_node_free (atomClass);

    for (const auto& [symbol, value] : controls)
    {
        bool found = false;
        for (unsigned i = 0; i < count; ++i)
            if (self->ports[i].control && self->ports[i].input && self->ports[i].symbol == symbol)
            {
                self->controlValues[i] = value;
                found = true;
            }
        // A symbol that matches no control input fails the load, so a misspelt setting cannot
        // leave the plug-in measured at its default.
        if (! found)
        {
            why = "no control input '" + symbol + "' in " + uri;
            return nullptr;
        }
    }

    // Features: the URID map and the block-length options.
    Lv2Plugin& h = *self;
    h.uridMap = { &h, [] (LV2_URID_Map_Handle handle, const char* u) -> LV2_URID { return mapUri (handle, u); } };
    const LV2_URID atomInt = mapUri (&h, LV2_ATOM__Int);
    const LV2_URID atomFloat = mapUri (&h, LV2_ATOM__Float);
    h.sequenceType = mapUri (&h, LV2_ATOM__Sequence);
    h.chunkType = mapUri (&h, LV2_ATOM__Chunk);
    const auto option = [&h] (const char* key, uint32_t size, LV2_URID type, const void* value) {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, mapUri (&h, key), size, type, value };
    };
    // Options carry pointers to their values, not the values, so these must point at members and
    // not at locals of load().
    h.options[0] = option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), atomInt, &h.minBlockLength);
    h.options[1] = option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), atomInt, &h.maxBlockLength);
    h.options[2] = option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), atomInt, &h.maxBlockLength);
    h.options[3] = option ("http://lv2plug.in/ns/ext/parameters#sampleRate", sizeof (float), atomFloat,
                           &h.nominalSampleRate);
    // The zero key and null value end the option list, as the null pointer ends the feature list
    // below.
    h.options[4] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    h.mapFeature = { LV2_URID__map, &h.uridMap };
    h.optionsFeature = { LV2_OPTIONS__options, h.options };
    h.boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    h.features[0] = &h.mapFeature;
    h.features[1] = &h.optionsFeature;
    h.features[2] = &h.boundedFeature;
    h.features[3] = nullptr;

    self->instance = lilv_plugin_instantiate (plugin, sampleRate, h.features);
    if (self->instance == nullptr)
    {
        why = "could not instantiate " + uri;
        return nullptr;
    }

    // The outer vector gets its final size before any address is handed out. Neither it, its
    // buffers nor controlValues may be resized later, since the plug-in keeps the pointers.
    self->atomBuffers.resize (count);
    for (unsigned i = 0; i < count; ++i)
    {
        const Port& p = self->ports[i];
        if (p.control)
            lilv_instance_connect_port (self->instance, i, &self->controlValues[i]);
        else if (p.atom)
        {
            self->atomBuffers[i].assign (kAtomCapacity, 0);
            lilv_instance_connect_port (self->instance, i, self->atomBuffers[i].data());
        }
        else
            lilv_instance_connect_port (self->instance, i, nullptr);
    }
    self->resetAtomBuffers();
    return self;
}

// Deactivates only what activate() started, and frees the instance before the world it came from.
Lv2Plugin::~Lv2Plugin()
{
    if (instance != nullptr)
    {
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    if (world != nullptr)
        lilv_world_free (world);
}

// Matches inputs and outputs alike. The buffer stays the caller's and must outlive the run() calls
// that use it; until this is called the port is connected to null.
bool Lv2Plugin::connectAudio (const std::string& symbol, float* buffer)
{
    for (unsigned i = 0; i < ports.size(); ++i)
        if (ports[i].audio && ports[i].symbol == symbol)
        {
            lilv_instance_connect_port (instance, i, buffer);
            return true;
        }
    return false;
}

void Lv2Plugin::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

void Lv2Plugin::resetAtomBuffers()
{
    // An empty sequence on every atom input, the whole capacity offered on every output.
    for (unsigned i = 0; i < ports.size(); ++i)
    {
        if (! ports[i].atom)
            continue;
        auto* header = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[i].data());
        if (ports[i].input)
        {
            header->atom.size = sizeof (LV2_Atom_Sequence_Body);
            header->atom.type = sequenceType;
            header->body.unit = 0;
            header->body.pad = 0;
        }
        else
        {
            // For an output, the size tells the plug-in how much room it has.
            header->atom.size = uint32_t (kAtomCapacity - sizeof (LV2_Atom));
            header->atom.type = chunkType;
        }
    }
}

void Lv2Plugin::run (int n)
{
    // Needed before every block: a plug-in overwrites the output header with what it wrote, and
    // that smaller size would otherwise be read as the room available next time.
    resetAtomBuffers();
    lilv_instance_run (instance, uint32_t (n));
}
} // namespace velmor::bench
