// The audio processor that both deliverables create, one per effect instance: it declares the
// buses, owns the parameter tree, the engine and the preset, undo and A/B services, turns the
// parameters into the engine's snapshot for every block, decides whether the sidechain may be
// the key, wires the instance's Link role into its bridge, reports the lookahead as latency and
// keeps the instance's state in the host's project.
//
// Threads: the blocks run on the audio thread and never allocate, lock or wait; the timer and
// the editor run on the message thread; hosts may make state calls from a thread of their own
// (while their UI thread, which may be the message thread, waits for it), so those never wait
// for the message thread: they share the preset, A/B and undo services with the editor under a
// small lock of the processor's own.
#pragma once

#include "engine/Engine.h"
#include "processor/ABSlots.h"
#include "processor/LinkBridge.h"
#include "processor/ParameterPointers.h"
#include "processor/PresetManager.h"
#include "processor/SessionState.h"
#include "processor/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace velmor
{
class alignas(32) VelmorProcessor final : public juce::AudioProcessor,
                                          public juce::Timer
{
public:
    /** Ready to play: engine prepared for 48 kHz stereo, a Link slot claimed when one is free,
        the start sound applied (under a wrapper), one undo entry, the timer running. */
    VelmorProcessor();
    ~VelmorProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Velmor"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** One block; with the bypass parameter on it is the bypassed block (the framework's
        VST3 wrapper never calls processBlockBypassed for a processor with its own bypass). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override { engine.reset(); }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Every 66 ms: the latency step and the Link census. */
    void timerCallback() override;

    //==============================================================================
    /** Hands learned key levels restored from a stored state to the engine (audio thread,
        and prepareToPlay). */
    void applyRestoredKeyLevels() noexcept;
    /** The timer's lookahead and latency step: a change of the lookahead or of the Link role
        reaches the engine (through the next snapshot) and the host (as latency) together.
        Message thread only: setting the latency calls the host. */
    void updateLatency();
    /** Writes the own slot's receiver group and counts the receivers this instance feeds. */
    void updateLinkCensus();

    //==============================================================================
    /** Held by the state calls while they read or write the preset, A/B and undo services;
        the editor holds it around its calls to those services. Never taken by the audio
        thread; recursive, so that a host may make a state call from inside one of them. */
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lockServices()
    {
        return std::unique_lock<std::recursive_mutex> (servicesMutex);
    }

    //==============================================================================
    // Read and written by the editor and the header bar (message thread).
    juce::AudioProcessorValueTreeState parameters;
    PresetManager presets;
    ABSlots abSlots;
    UndoHistory history;
    /** The editor window's scale (0.6..2.0) and open page (-1 none, 0..4); atomic because
        host state calls may come from another thread than the editor's. */
    std::atomic<float> windowScale { 1.0f };
    std::atomic<int> page { -1 };
    /** Its display is what the views read. */
    dsp::Engine engine;

private:
    ParameterPointers parameterPointers;
    dsp::ParameterSnapshot snapshot;
    /** The lookahead (ms) last applied together with the latency; 0 in the Send role. Written
        by the timer and prepareToPlay, each time with the latency; the blocks apply exactly
        this value, so the delay in force is always the one the host was told. */
    std::atomic<float> lookaheadMs { 0.0f };
    /** Restored learned Start and Range (packKeyLevels), 0 for none; written by
        setStateInformation, cleared by the audio thread once the engine shows them. */
    std::atomic<std::uint64_t> pendingAutoLevels { 0 };
    /** Restored held amount (0..1), negative for none; goes with pendingAutoLevels. */
    std::atomic<float> pendingHeld { -1.0f };

public:
    // Counters the editor reads.
    /** Open editors; the editor's constructor increments it, its destructor decrements it. */
    std::atomic<int> openEditors { 0 };
    /** Live Link senders in the group while receiving, else 0 (audio thread writes). */
    std::atomic<int> sendersHeard { 0 };
    /** Receivers in the group while sending, else 0 (message thread writes). */
    std::atomic<int> receiversFed { 0 };
    /** The sidechain carries the main input, so the key is ignored (audio thread writes). */
    std::atomic<bool> keyMirrorsInput { false };

private:
    /** The bypassed block, once the block's snapshot is filled: the engine ramps to the
        delayed dry signal, without key or Link. */
    void processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept;
    /** Clears the output channels that no input channel feeds. */
    void clearUnusedOutputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Up to two channel pointers of an input bus, limited to the channels the buffer has;
        returns how many. */
    int inputBusChannels (juce::AudioBuffer<float>& buffer, int busIndex, float* channels[2]) const noexcept;
    /** The mirror test over one block; true while the key only mirrors the input. */
    bool keyOnlyMirrorsInput (const float* const* main, int mainChannels, const float* const* key,
                              int keyChannels, int numSamples) noexcept;
    /** The learned key levels a stored state should hold: restored ones still waiting for the
        audio thread, else what the engine has learned, else none. */
    [[nodiscard]] std::optional<KeyLevels> keyLevelsToStore() const;
    /** Queues restored key levels for the audio thread; none clears what was queued. */
    void queueRestoredKeyLevels (const std::optional<KeyLevels>& key) noexcept;

    int mirrorHold = 0; // audio thread only
    LinkBridge bridge;
    std::int64_t positionCounter = 0; // the Link timeline when the host gives none
    /** Held by prepareToPlay (host thread) while it prepares the engine and sets the latency,
        and by the timer's latency step, which only tries it and never waits. */
    std::recursive_mutex setupMutex;
    /** See lockServices. */
    std::recursive_mutex servicesMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorProcessor)
};
} // namespace velmor
