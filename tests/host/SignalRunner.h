#pragma once
// Audio through a hosted instance as a host's audio callback sends it: the main input and the
// key on the sidechain laid out in one buffer, block by block, the main output collected.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velmor::host
{
/** Feeds signals to a prepared instance one block at a time, as a host's audio callback does:
    main holds the main input channels, key the sidechain channels (a source with fewer channels
    than its bus repeats its last channel, as a mono source feeds a stereo bus; a source without
    channels, or too short, gives silence; nothing when the sidechain is off). The working buffer
    is made once, as a host keeps its own. */
class SignalRunner
{
public:
    SignalRunner (juce::AudioPluginInstance& plugin, int blockSize);

    /** Processes frames [start, start + n) (n at most the block size) into the same frames of
        output, which holds the main output channels. */
    void runBlock (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& key,
                   int start, int n, juce::AudioBuffer<float>& output);

    [[nodiscard]] int outputChannels() const noexcept { return outChannels; }

private:
    juce::AudioPluginInstance& plugin;
    const int blockSize;
    int mainChannels = 0, keyChannels = 0, outChannels = 0;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer midi;
};

/** Runs whole signals through a prepared instance block by block with a SignalRunner.
    beforeBlock, when given, runs before each block with the block's first frame (automation).
    Returns the main output. */
[[nodiscard]] juce::AudioBuffer<float> processSignal (juce::AudioPluginInstance& plugin,
                                                      const juce::AudioBuffer<float>& main,
                                                      const juce::AudioBuffer<float>& key, int blockSize,
                                                      const std::function<void (int)>& beforeBlock = {});
} // namespace velmor::host
