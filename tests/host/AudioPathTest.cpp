// The audio path as a host drives it, at 44.1, 48 and 96 kHz: the latency that the host is told
// follows the lookahead, the output is the input delayed by exactly that latency when no key
// plays (every accepted layout, blocks of 16 to 2048 samples, and a host that re-prepares for
// blocks twice the size), a key on the sidechain ducks the music only in the key's bands and
// lets go when the key stops, and a sidechain that carries the input itself is ignored.
#include "tests/host/PluginHost.h"
#include "tests/host/SignalRunner.h"
#include "tests/host/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::host
{
namespace
{
struct Rate
{
    double hz;
    const char* name;
};

const Rate rates[] { { 44100.0, "44k1" }, { 48000.0, "48k" }, { 96000.0, "96k" } };

std::string rateName (const ::testing::TestParamInfo<Rate>& info)
{
    return info.param.name;
}

/** The delay the engine applies for a lookahead: whole samples, at most 30 ms. */
int expectedLatency (double ms, double sampleRate)
{
    const auto samples = static_cast<int> (std::lround (ms * 0.001 * sampleRate));
    return std::min (samples, static_cast<int> (std::ceil (0.03 * sampleRate)));
}

using Set = juce::AudioChannelSet;

const juce::AudioProcessor::BusesLayout acceptedLayouts[] {
    makeLayout (Set::stereo(), Set::stereo()), makeLayout (Set::stereo(), Set::mono()),
    makeLayout (Set::stereo(), Set::disabled()), makeLayout (Set::mono(), Set::mono()),
    makeLayout (Set::mono(), Set::stereo()), makeLayout (Set::mono(), Set::disabled()),
};

/** Sets the lookahead and hands it to the processor with one block, as a host's automation
    reaches a plug-in only while it processes. */
void setLookahead (juce::AudioPluginInstance& plugin, double ms, int blockSize)
{
    setParameter (plugin, "lookahead", static_cast<float> (ms / 30.0));
    juce::AudioBuffer<float> silence (std::max (1, plugin.getMainBusNumInputChannels()), blockSize);
    silence.clear();
    (void) processSignal (plugin, silence, {}, blockSize);
}

/** Runs the message loop until the host has been told this latency (at most 3 s). */
bool awaitLatency (juce::AudioPluginInstance& plugin, int samples)
{
    return runMessageLoopUntil ([&] { return plugin.getLatencySamples() == samples; }, 3000);
}

class AudioPath : public ::testing::TestWithParam<Rate>
{
protected:
    [[nodiscard]] double rate() const { return GetParam().hz; }
    [[nodiscard]] int seconds (double s) const { return static_cast<int> (s * rate()); }
};

TEST_P (AudioPath, the_reported_latency_follows_the_lookahead_once_the_change_is_applied)
{
    auto plugin = PluginHost::get().create (rate(), 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (prepare (*plugin, acceptedLayouts[0], rate(), 512));
    EXPECT_EQ (plugin->getLatencySamples(), 0) << "a new instance has no lookahead";

    for (double ms : { 10.0, 30.0, 0.0, 12.5 })
    {
        setLookahead (*plugin, ms, 512);
        const int expected = expectedLatency (ms, rate());
        // The processor applies a lookahead change on its message-thread timer (66 ms).
        EXPECT_TRUE (awaitLatency (*plugin, expected)) << "lookahead " << ms << " ms at " << rate() << " Hz: the host was told "
                               << plugin->getLatencySamples() << " samples, expected " << expected;
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.3 + ms * 0.001, 2.0 / rate())
            << "tail at lookahead " << ms << " ms";
    }

    // A new preparation derives the latency from the lookahead in force. The host hears of it
    // through the component's restart message, which the framework's host handles on its
    // message loop.
    setLookahead (*plugin, 10.0, 512);
    ASSERT_TRUE (prepare (*plugin, acceptedLayouts[0], rate(), 256));
    EXPECT_TRUE (awaitLatency (*plugin, expectedLatency (10.0, rate())))
        << "after prepareToPlay: " << plugin->getLatencySamples() << " samples";
}

TEST_P (AudioPath, with_no_key_the_output_is_the_input_delayed_by_exactly_the_latency_at_every_block_size_and_layout)
{
    // Ascending sizes: each preparation after the first is for blocks larger than before,
    // 512 -> 1024 -> 2048 exactly twice the size, on the same instance.
    const int blockSizes[] { 16, 48, 64, 441, 512, 1024, 2048 };

    auto plugin = PluginHost::get().create (rate(), 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (prepare (*plugin, acceptedLayouts[0], rate(), 512));
    setLookahead (*plugin, 10.0, 512);
    const int latency = expectedLatency (10.0, rate());

    for (const auto& layout : acceptedLayouts)
        for (int blockSize : blockSizes)
        {
            const auto config = describeLayout (layout) + ", " + juce::String (rate()) + " Hz, blocks of "
                                + juce::String (blockSize);
            SCOPED_TRACE (config);
            ASSERT_TRUE (prepare (*plugin, layout, rate(), blockSize));
            EXPECT_TRUE (awaitLatency (*plugin, latency)) << plugin->getLatencySamples() << " samples";

            const int channels = layout.getMainInputChannels();
            const auto input = makeNoise (channels, seconds (0.2) + latency, 0.5f, 1000 + blockSize);
            const auto output = processSignal (*plugin, input, {}, blockSize);
            counts().configurations++;

            const auto faults = findFaults (output);
            EXPECT_FALSE (faults.any()) << faults.nonFinite << " samples not finite, " << faults.subnormal
                                        << " subnormal, first at " << faults.firstSample;

            float worst = 0.0f;
            int worstAt = -1, worstChannel = -1;
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < output.getNumSamples(); ++i)
                {
                    const float expected = i >= latency ? input.getSample (c, i - latency) : 0.0f;
                    const float error = std::abs (output.getSample (c, i) - expected);
                    if (error > worst)
                    {
                        worst = error;
                        worstAt = i;
                        worstChannel = c;
                    }
                }
            EXPECT_LE (worst, 1e-6f) << "the output is not the input delayed by " << latency
                                     << " samples: off by " << worst << " at sample " << worstAt
                                     << " of channel " << worstChannel;
        }
}

class Ducking : public AudioPath
{
protected:
    struct Levels
    {
        double low, keyBand, high;
    };

    static constexpr double lowHz = 250.0, keyHz = 1000.0, highHz = 4000.0;

    [[nodiscard]] Levels levels (const juce::AudioBuffer<float>& out, double from, double to) const
    {
        const int start = seconds (from), length = seconds (to) - seconds (from);
        return { toneLevelDb (out, 0, start, length, lowHz, rate()),
                 toneLevelDb (out, 0, start, length, keyHz, rate()),
                 toneLevelDb (out, 0, start, length, highHz, rate()) };
    }

    /** Music with tones two octaves below, at and two octaves above the key's band. */
    [[nodiscard]] juce::AudioBuffer<float> music (int channels) const
    {
        return makeTones (channels, seconds (4.0), rate(), { lowHz, keyHz, highHz }, 0.1f);
    }

    /** Processes music and key in a freshly prepared instance. */
    [[nodiscard]] juce::AudioBuffer<float> run (juce::AudioPluginInstance& plugin,
                                                const juce::AudioProcessor::BusesLayout& layout,
                                                const juce::AudioBuffer<float>& main,
                                                const juce::AudioBuffer<float>& key) const
    {
        EXPECT_TRUE (prepare (plugin, layout, rate(), 256));
        return processSignal (plugin, main, key, 256);
    }
};

TEST_P (Ducking, a_key_on_the_sidechain_ducks_the_music_in_its_bands_leaves_far_bands_alone_and_lets_go_when_it_stops)
{
    auto plugin = PluginHost::get().create (rate(), 256);
    ASSERT_NE (plugin, nullptr);

    for (const auto& layout : { acceptedLayouts[0], acceptedLayouts[3], acceptedLayouts[1] })
    {
        SCOPED_TRACE (describeLayout (layout) + " at " + juce::String (rate()) + " Hz");
        const auto main = music (layout.getMainInputChannels());

        // The key: a tone in the music's middle band for the first 2.5 s, then silence.
        auto key = makeTones (1, seconds (4.0), rate(), { keyHz }, 0.1f);
        key.clear (seconds (2.5), key.getNumSamples() - seconds (2.5));

        const auto dry = run (*plugin, layout, main, {});
        const auto ducked = run (*plugin, layout, main, key);
        counts().configurations += 2;

        const auto before = levels (dry, 1.5, 2.5);
        const auto during = levels (ducked, 1.5, 2.5);
        const auto after = levels (ducked, 3.5, 4.0);

        EXPECT_NEAR (before.keyBand, -20.0, 0.5) << "without a key the music passes";
        EXPECT_GE (before.keyBand - during.keyBand, 3.0)
            << "the key's band: " << before.keyBand << " dB without the key, " << during.keyBand << " dB with it";
        EXPECT_NEAR (during.low, before.low, 1.0) << "two octaves below the key";
        EXPECT_NEAR (during.high, before.high, 1.0) << "two octaves above the key";
        EXPECT_NEAR (after.keyBand, before.keyBand, 1.0) << "one second after the key stopped";
    }
}

TEST_P (Ducking, a_sidechain_that_carries_the_input_itself_is_ignored)
{
    auto plugin = PluginHost::get().create (rate(), 256);
    ASSERT_NE (plugin, nullptr);

    for (const auto& layout : { acceptedLayouts[0], acceptedLayouts[3], acceptedLayouts[4] })
    {
        SCOPED_TRACE (describeLayout (layout) + " at " + juce::String (rate()) + " Hz");
        const auto main = music (layout.getMainInputChannels());
        const auto dry = run (*plugin, layout, main, {});
        const auto mirrored = run (*plugin, layout, main, main);
        counts().configurations += 2;

        const auto expected = levels (dry, 1.5, 2.5);
        const auto got = levels (mirrored, 1.5, 2.5);
        EXPECT_NEAR (got.keyBand, expected.keyBand, 0.5) << "the music ducked under itself";
        EXPECT_NEAR (got.low, expected.low, 0.5);
        EXPECT_NEAR (got.high, expected.high, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioPath, ::testing::ValuesIn (rates), rateName);
INSTANTIATE_TEST_SUITE_P (Rates, Ducking, ::testing::ValuesIn (rates), rateName);
} // namespace
} // namespace velmor::host
