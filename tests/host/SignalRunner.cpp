// Audio through a hosted instance; see SignalRunner.h.
#include "tests/host/SignalRunner.h"

#include <algorithm>

namespace velmor::host
{
namespace
{
/** Copies channel `channel` of source (its last channel when it has fewer, silence when it has
    none) into dest, frames [start, start + n). */
void copyChannel (const juce::AudioBuffer<float>& source, int channel, int start, int n, float* dest)
{
    // The whole block turns silent when its last frame lies past the source's end, even if its
    // first frames exist: with 1000 frames, a block of 32 at 992 needs 1024, so frames 992 to 999
    // are not sent.
    if (source.getNumChannels() == 0 || source.getNumSamples() < start + n)
    {
        std::fill (dest, dest + n, 0.0f);
        return;
    }
    // A mono source asked for channel 1 gives min (1, 0) = 0, so both sides of a stereo bus get
    // the same samples.
    const int from = std::min (channel, source.getNumChannels() - 1);
    std::copy_n (source.getReadPointer (from, start), n, dest);
}
} // namespace

// The bus widths are read once, here, so the layout must be applied before the runner is made and
// stay as it is while it runs.
SignalRunner::SignalRunner (juce::AudioPluginInstance& p, int size)
    : plugin (p), blockSize (size)
{
    const auto layout = plugin.getBusesLayout();
    mainChannels = layout.getMainInputChannels();
    keyChannels = layout.inputBuses.size() > 1 ? layout.inputBuses[1].size() : 0;
    outChannels = layout.getMainOutputChannels();
    // The plug-in works in place, so one buffer must hold the wider side: stereo with a stereo key
    // needs max (2 + 2, 2) = 4 channels.
    work.setSize (std::max (mainChannels + keyChannels, outChannels), blockSize);
}

void SignalRunner::runBlock (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& key,
                             int start, int n, juce::AudioBuffer<float>& output)
{
    jassert (n <= blockSize);
    // The buffer still holds the last block's output, which would otherwise remain in channels
    // that no input overwrites.
    work.clear();
    for (int c = 0; c < mainChannels; ++c)
        copyChannel (main, c, start, n, work.getWritePointer (c));
    for (int c = 0; c < keyChannels; ++c)
        copyChannel (key, c, start, n, work.getWritePointer (mainChannels + c));

    // The last, shorter block of a run is a view of the working buffer.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), n);
    // The plug-in may leave events of its own in this buffer, and they must not come back as
    // input.
    midi.clear();
    plugin.processBlock (block, midi);

    for (int c = 0; c < std::min (outChannels, output.getNumChannels()); ++c)
        output.copyFrom (c, start, block, c, 0, n);
}

juce::AudioBuffer<float> processSignal (juce::AudioPluginInstance& plugin,
                                        const juce::AudioBuffer<float>& main,
                                        const juce::AudioBuffer<float>& key, int blockSize,
                                        const std::function<void (int)>& beforeBlock)
{
    SignalRunner runner (plugin, blockSize);
    const int total = main.getNumSamples();
    juce::AudioBuffer<float> output (runner.outputChannels(), total);

    for (int start = 0; start < total; start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        // With 100 frames and blocks of 32 the sizes are 32, 32, 32 and 4.
        runner.runBlock (main, key, start, std::min (blockSize, total - start), output);
    }
    return output;
}
} // namespace velmor::host
