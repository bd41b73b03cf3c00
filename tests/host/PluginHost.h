#pragma once
// The test program's VST3 host: loads the built Velmor.vst3 from the build tree through the
// framework's own VST3 hosting, exactly as a host application would (it never links the
// plug-in's code), and offers what the checks need to drive it: instances, buses, parameters
// found by their string ids, layouts and preparation, and the message loop. Audio goes through
// SignalRunner.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace velmor::host
{
/** What the run did; the program prints these when it ends. */
struct HostCounts
{
    std::atomic<long> configurations { 0 }; // rate x block size x layout runs processed
    std::atomic<long> damagedChunks { 0 };  // damaged state chunks handed to an instance
    std::atomic<long> automationBlocks { 0 }; // 32-sample blocks run under random automation
};

[[nodiscard]] HostCounts& counts();

/** The VST3 parameter id that the framework's VST3 wrapper gives the parameter with this string
    id: the string's hash with the top bit cleared. */
[[nodiscard]] juce::uint32 vst3ParameterId (const juce::String& id);

class PluginHost
{
public:
    /** The host shared by all checks of one process, made on first use; loads the bundle. */
    [[nodiscard]] static PluginHost& get();

    /** Destroys the shared host; called by main before the framework shuts down. */
    static void shutdown();

    [[nodiscard]] static juce::File bundle();

    /** Empty when the bundle was found and described; else why not. */
    [[nodiscard]] const juce::String& loadError() const noexcept { return error; }

    /** Every plug-in class the bundle describes (Velmor.vst3 holds one). */
    [[nodiscard]] const juce::OwnedArray<juce::PluginDescription>& descriptions() const noexcept { return found; }

    /** A new instance, or null (and a test failure naming the reason). */
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate, int blockSize);

private:
    PluginHost();

    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> found;
    juce::String error;
};

/** The parameter with this string id, found through its VST3 id; null when the plug-in lacks it. */
[[nodiscard]] juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

/** The same parameter, failing the current test when it is missing. */
[[nodiscard]] juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& id);

/** Sets a parameter as a host's automation does (normalised value). */
void setParameter (juce::AudioPluginInstance& plugin, const juce::String& id, float normalisedValue);

/** Sets a parameter from a typed text, as a host's value entry does. */
void setParameterText (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& text);

/** Runs the message loop for ms milliseconds. */
void runMessageLoop (int ms);

/** Runs the message loop until done() holds or timeoutMs pass; returns done(). */
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);

/** The layouts the host offers: main mono or stereo (in = out), sidechain mono, stereo or off. */
[[nodiscard]] juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& main,
                                                            const juce::AudioChannelSet& sidechain);
[[nodiscard]] juce::String describeLayout (const juce::AudioProcessor::BusesLayout& layout);

/** Applies a layout (the instance must not be prepared) and prepares for rate and block size. */
[[nodiscard]] bool prepare (juce::AudioPluginInstance& plugin, const juce::AudioProcessor::BusesLayout& layout,
                            double sampleRate, int blockSize);

} // namespace velmor::host
