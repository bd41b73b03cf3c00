#pragma once
// Test signals for the host checks and the measurements made on what comes back: noise, tones,
// the level of one tone in a signal, and sample faults (not finite, subnormal) found by their
// bits, so the test program's own floating-point mode cannot hide them.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace velmor::host
{
/** Uniform noise in [-peak, peak]; every channel different. */
[[nodiscard]] inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float peak, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** A sum of sine tones, each of the given peak amplitude, the same on every channel. */
[[nodiscard]] inline juce::AudioBuffer<float> makeTones (int channels, int samples, double sampleRate,
                                                         std::initializer_list<double> frequencies, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int i = 0; i < samples; ++i)
    {
        double sum = 0.0;
        for (double f : frequencies)
            sum += std::sin (juce::MathConstants<double>::twoPi * f * i / sampleRate);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, amplitude * static_cast<float> (sum));
    }
    return buffer;
}

/** Peak amplitude in dB of the tone at frequency in channel `channel`, frames
    [start, start + length): the signal's correlation with a Hann-windowed sine and cosine. */
[[nodiscard]] inline double toneLevelDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                                         double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const auto* x = buffer.getReadPointer (channel, start);
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const double phase = juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate;
        re += w * x[i] * std::cos (phase);
        im += w * x[i] * std::sin (phase);
        windowSum += w;
    }
    const double amplitude = 2.0 * std::sqrt (re * re + im * im) / windowSum;
    return 20.0 * std::log10 (std::max (amplitude, 1e-12));
}

/** RMS level in dB over all channels of frames [start, start + length). */
[[nodiscard]] inline double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
    const double meanSquare = sum / std::max (1, buffer.getNumChannels() * length);
    return 10.0 * std::log10 (std::max (meanSquare, 1e-30));
}

/** True when the bits of x are those of a subnormal (a zero exponent and a non-zero fraction). */
[[nodiscard]] inline bool isSubnormalBits (float x) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
}

/** True when the bits of x are those of an infinity or a NaN. */
[[nodiscard]] inline bool isNonFiniteBits (float x) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

/** The faults found in a buffer, with the first one's place. */
struct SampleFaults
{
    long nonFinite = 0, subnormal = 0;
    int firstChannel = -1, firstSample = -1;

    [[nodiscard]] bool any() const noexcept { return nonFinite + subnormal > 0; }
};

[[nodiscard]] inline SampleFaults findFaults (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    SampleFaults faults;
    const int end = length < 0 ? buffer.getNumSamples() : start + length;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
        {
            const float x = buffer.getSample (c, i);
            const bool bad = isNonFiniteBits (x) || isSubnormalBits (x);
            faults.nonFinite += isNonFiniteBits (x) ? 1 : 0;
            faults.subnormal += isSubnormalBits (x) ? 1 : 0;
            if (bad && faults.firstSample < 0)
            {
                faults.firstChannel = c;
                faults.firstSample = i;
            }
        }
    return faults;
}
} // namespace velmor::host
