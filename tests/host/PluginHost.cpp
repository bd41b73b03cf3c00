// The test program's VST3 host; see PluginHost.h.
#include "tests/host/PluginHost.h"

#include <gtest/gtest.h>

#ifndef VELMOR_VST3_BUNDLE
#error "VELMOR_VST3_BUNDLE must name the built Velmor.vst3 bundle"
#endif

namespace velmor::host
{
namespace
{
std::unique_ptr<PluginHost>& sharedHost()
{
    static std::unique_ptr<PluginHost> host;
    return host;
}
} // namespace

// One tally for the whole program: the tests add to it and main prints it at the end.
HostCounts& counts()
{
    static HostCounts c;
    return c;
}

juce::uint32 vst3ParameterId (const juce::String& id)
{
    // Clears the top bit, as VST3 keeps the upper half of the 32-bit ids for the host. A hash of
    // -1 becomes 2147483647.
    return static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu;
}

PluginHost& PluginHost::get()
{
    auto& host = sharedHost();
    if (host == nullptr)
        host.reset (new PluginHost());
    return *host;
}

// Call it before the framework shuts down, as main does, and after the last instance is gone; a
// later get() would load the bundle again.
void PluginHost::shutdown()
{
    sharedHost().reset();
}

juce::File PluginHost::bundle()
{
    return juce::File (VELMOR_VST3_BUNDLE);
}

// Does not fail by itself: it keeps the reason in error, and create reports it in the test that
// needed an instance.
PluginHost::PluginHost()
{
    formats.addFormat (new juce::VST3PluginFormat());

    const auto file = bundle();
    // A VST3 bundle is a folder, so a plain file of that name is refused too.
    if (! file.isDirectory())
    {
        error = "no bundle at " + file.getFullPathName();
        return;
    }
    formats.getFormat (0)->findAllTypesForFile (found, file.getFullPathName());
    if (found.isEmpty())
        error = "the VST3 format found no plug-in in " + file.getFullPathName();
}

// The failures recorded here do not end the test, so the caller must check for null.
std::unique_ptr<juce::AudioPluginInstance> PluginHost::create (double sampleRate, int blockSize)
{
    if (found.isEmpty())
    {
        ADD_FAILURE() << "cannot make an instance: " << error;
        return nullptr;
    }
    juce::String why;
    auto plugin = formats.createPluginInstance (*found.getFirst(), sampleRate, blockSize, why);
    if (plugin == nullptr)
        ADD_FAILURE() << "the host could not make an instance at " << sampleRate << " Hz: " << why;
    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const juce::String wanted (vst3ParameterId (id));
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == wanted)
                return p;
    return nullptr;
}

juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    auto* p = findParameter (plugin, id);
    if (p == nullptr)
    {
        ADD_FAILURE() << "the plug-in has no parameter " << id;
        // Static, so the reference stays valid after the return. The test has already failed by
        // then; this only lets it run on without a crash.
        static juce::AudioParameterFloat placeholder (juce::ParameterID { "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f);
        return placeholder;
    }
    return *p;
}

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& id, float normalisedValue)
{
    // Takes 0 to 1, not the parameter's unit: 10 ms of a 30 ms lookahead is 10/30.
    parameter (plugin, id).setValue (normalisedValue);
}

void setParameterText (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text)
{
    auto& p = parameter (plugin, id);
    p.setValue (p.getValueForText (text));
}

void runMessageLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Tests the condition before running the loop, so one that already holds returns at once. It may
// be called twice in a row at the deadline, so it must not change anything.
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return done();
        runMessageLoop (10);
    }
    return true;
}

// The order of the input buses matters: main first, then the sidechain. The output takes the main
// input's channel set.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main,
                                              const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (main);
    return layout;
}

juce::String describeLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    auto name = [] (const juce::AudioChannelSet& set)
    { return set.isDisabled() ? juce::String ("off") : set.getDescription(); };

    juce::StringArray ins, outs;
    for (const auto& set : layout.inputBuses)
        ins.add (name (set));
    for (const auto& set : layout.outputBuses)
        outs.add (name (set));
    return "in [" + ins.joinIntoString (", ") + "] out [" + outs.joinIntoString (", ") + "]";
}

// Also used to start an instance afresh between two runs. When the layout is refused, the instance
// is left released and must not process.
bool prepare (juce::AudioPluginInstance& plugin, const juce::AudioProcessor::BusesLayout& layout,
              double sampleRate, int blockSize)
{
    plugin.releaseResources();
    if (! plugin.setBusesLayout (layout))
        return false;
    // Comes first so that getSampleRate and getBlockSize already give the new values while
    // prepareToPlay runs.
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    return true;
}

} // namespace velmor::host
