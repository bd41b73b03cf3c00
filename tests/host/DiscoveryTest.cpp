// What a host learns when it scans the bundle and makes an instance: one effect class named
// Velmor in category Fx|Dynamics|EQ with a stable class id, and three buses that accept the
// layouts the processor can run (main mono or stereo, in = out; sidechain mono, stereo or off)
// and refuse the rest.
#include "tests/host/PluginHost.h"

#include <gtest/gtest.h>

namespace velmor::host
{
namespace
{
/** The framework host's uniqueId of a VST3 class: a hash of the class id's four 32-bit words.
    The component class id is built from fixed words and the manufacturer and plug-in codes. */
int expectedUniqueId()
{
    const juce::uint32 words[] { 0xABCDEF01u, 0x9182FAEBu, 0x566C6D72u /* Vlmr */, 0x566C6D31u /* Vlm1 */ };
    juce::uint32 value = 0;
    for (auto w : words)
        value = value * 31u + w;
    return static_cast<int> (value);
}

TEST (HostDiscovery, the_bundle_holds_one_effect_named_Velmor_in_category_Fx_Dynamics_EQ)
{
    auto& host = PluginHost::get();
    ASSERT_TRUE (host.loadError().isEmpty()) << host.loadError();
    ASSERT_EQ (host.descriptions().size(), 1);

    const auto& d = *host.descriptions().getFirst();
    EXPECT_EQ (d.name, "Velmor");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx|Dynamics|EQ");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 4) << "stereo input and stereo sidechain";
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.uniqueId, expectedUniqueId())
        << "the class id changed: saved host projects would no longer find the plug-in";
}

TEST (HostDiscovery, an_instance_has_the_buses_Input_Output_and_Sidechain_all_stereo_and_active)
{
    auto plugin = PluginHost::get().create (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Velmor");

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");

    const auto layout = plugin->getBusesLayout();
    EXPECT_EQ (layout.getChannelSet (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (layout.getChannelSet (true, 1), juce::AudioChannelSet::stereo());
    EXPECT_EQ (layout.getChannelSet (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST (HostDiscovery, the_layouts_the_processor_runs_are_accepted_and_applied)
{
    auto plugin = PluginHost::get().create (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->releaseResources();

    using Set = juce::AudioChannelSet;
    for (const auto& main : { Set::mono(), Set::stereo() })
        for (const auto& sidechain : { Set::mono(), Set::stereo(), Set::disabled() })
        {
            const auto layout = makeLayout (main, sidechain);
            EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout)) << describeLayout (layout) << " refused";
            ASSERT_TRUE (plugin->setBusesLayout (layout)) << describeLayout (layout) << " not applied";
            EXPECT_EQ (plugin->getBusesLayout(), layout)
                << "asked for " << describeLayout (layout) << ", got " << describeLayout (plugin->getBusesLayout());
        }
}

TEST (HostDiscovery, the_layouts_the_processor_cannot_run_are_refused)
{
    auto plugin = PluginHost::get().create (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->releaseResources();

    using Set = juce::AudioChannelSet;
    auto withOutput = [] (juce::AudioProcessor::BusesLayout layout, const Set& out)
    {
        layout.outputBuses.getReference (0) = out;
        return layout;
    };

    // A host may switch any bus off through VST3 (the framework's wrapper then feeds silence),
    // so only channel sets are refused.
    const juce::AudioProcessor::BusesLayout refused[] {
        withOutput (makeLayout (Set::mono(), Set::stereo()), Set::stereo()), // in != out
        withOutput (makeLayout (Set::stereo(), Set::stereo()), Set::mono()),
        makeLayout (Set::createLCR(), Set::stereo()),                      // main neither mono nor stereo
        makeLayout (Set::quadraphonic(), Set::stereo()),
        makeLayout (Set::create5point1(), Set::disabled()),
        makeLayout (Set::stereo(), Set::createLCR()),                      // sidechain neither mono nor stereo
        makeLayout (Set::stereo(), Set::quadraphonic()),
        makeLayout (Set::mono(), Set::create5point1()),
    };

    const auto before = plugin->getBusesLayout();
    for (const auto& layout : refused)
    {
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout)) << describeLayout (layout) << " accepted";
        EXPECT_EQ (plugin->getBusesLayout(), before) << "asking for " << describeLayout (layout)
                                                     << " changed the layout";
    }
}
} // namespace
} // namespace velmor::host
