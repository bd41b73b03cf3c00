#pragma once
// Shared set-up of the processor tests: a JUCE environment for the processor's timers, a
// processor's parameters in real units, its bus layout, and blocks of test signals run through
// processBlock the way a host runs them (main channels, then the sidechain's, in one buffer).
#include "processor/VelmorProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmor::testing
{
/** Sets a parameter in real units, as a host would. */
inline void setParameter (VelmorProcessor& processor, const char* id, float realValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

/** A parameter's value in real units. */
[[nodiscard]] inline float getParameter (const VelmorProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

[[nodiscard]] inline juce::AudioChannelSet channelSet (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled()
                         : juce::AudioChannelSet::canonicalChannelSet (channels);
}

/** Sets main and sidechain channel counts (0 disables the sidechain) and prepares. */
inline void prepare (VelmorProcessor& processor, double sampleRate, int blockSize,
                     int mainChannels = 2, int keyChannels = 2)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (mainChannels));
    layout.inputBuses.add (channelSet (keyChannels));
    layout.outputBuses.add (channelSet (mainChannels));
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** A signal as a function of channel and sample index. */
using Signal = std::function<float (int channel, std::int64_t sample)>;

[[nodiscard]] inline Signal silence()
{
    return [] (int, std::int64_t) { return 0.0f; };
}

/** Sines of the given frequencies and amplitudes, the same in every channel. */
[[nodiscard]] inline Signal sines (std::vector<std::pair<double, double>> partials, double sampleRate)
{
    return [partials, sampleRate] (int, std::int64_t n)
    {
        double x = 0.0;
        for (const auto& [frequency, amplitude] : partials)
            x += amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency
                                       * static_cast<double> (n) / sampleRate);
        return static_cast<float> (x);
    };
}

/** Feeds a processor block by block and keeps what comes out of its main output. */
class BlockRunner
{
public:
    BlockRunner (VelmorProcessor& p, int maxBlockSize) : processor (p)
    {
        buffer.setSize (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                        maxBlockSize);
        output.resize (static_cast<std::size_t> (processor.getMainBusNumOutputChannels()));
    }

    /** Runs one block of numSamples (at most the size given to the constructor). */
    void block (int numSamples, const Signal& music, const Signal& key)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        const int mainChannels = processor.getMainBusNumInputChannels();
        const int keyChannels = processor.getTotalNumInputChannels() - mainChannels;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int s = 0; s < numSamples; ++s)
            {
                const auto n = position + s;
                float x = 0.0f;
                if (c < mainChannels)
                    x = music (c, n);
                else if (c - mainChannels < keyChannels)
                    x = key (c - mainChannels, n);
                buffer.setSample (c, s, x);
            }

        processor.processBlock (buffer, midi);

        for (std::size_t c = 0; c < output.size(); ++c)
            for (int s = 0; s < numSamples; ++s)
                output[c].push_back (buffer.getSample (static_cast<int> (c), s));

        position += numSamples;
    }

    /** Runs total samples in blocks of blockSize. */
    void run (int total, int blockSize, const Signal& music, const Signal& key)
    {
        for (int done = 0; done < total; done += blockSize)
            block (std::min (blockSize, total - done), music, key);
    }

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> output;
    std::int64_t position = 0;

private:
    VelmorProcessor& processor;
};

/** Amplitude of the sine of one frequency in x[from, to), by correlation. */
[[nodiscard]] inline double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate,
                                         std::size_t from, std::size_t to)
{
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * static_cast<double> (i) / sampleRate;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (to - from);
}

[[nodiscard]] inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** The processor's stored state. */
[[nodiscard]] inline juce::MemoryBlock stateOf (VelmorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** The bytes of a framework XML chunk holding the text, as copyXmlToBinary lays it out. */
[[nodiscard]] inline juce::MemoryBlock chunkOfText (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The XML text of a stored state. */
[[nodiscard]] inline std::string textOf (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 9)
        return {};
    return std::string (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
}

/** Tests that build processors: the message manager their timers and parameter trees need. */
class ProcessorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};
} // namespace velmor::testing
