// A hostile host: every automatable parameter moved at random before each 32-sample block,
// over music, silence, full-scale noise and input full of NaN, infinities and huge values. The
// output must stay finite and free of subnormals throughout, and once the automation stops and
// the input is music again, the plug-in must pass it at full level again.
#include "tests/host/PluginHost.h"
#include "tests/host/SignalRunner.h"
#include "tests/host/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor::host
{
namespace
{
using Set = juce::AudioChannelSet;

struct HostileCase
{
    double rate;
    juce::AudioProcessor::BusesLayout layout;
    const char* name;
};

const HostileCase hostileCases[] {
    { 44100.0, makeLayout (Set::stereo(), Set::stereo()), "44k1_stereo_stereo_key" },
    { 48000.0, makeLayout (Set::mono(), Set::mono()), "48k_mono_mono_key" },
    { 48000.0, makeLayout (Set::stereo(), Set::disabled()), "48k_stereo_no_sidechain" },
    { 96000.0, makeLayout (Set::stereo(), Set::mono()), "96k_stereo_mono_key" },
};

std::string caseName (const ::testing::TestParamInfo<HostileCase>& info)
{
    return info.param.name;
}

struct Segment
{
    const char* name;
    int start, length;
};

/** Fills frames [at, at + length) of every channel with fill (channel, frame within the run). */
template <typename Fill>
void appendFrames (juce::AudioBuffer<float>& buffer, int at, int length, Fill&& fill)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, at + i, fill (c, i));
}

class HostileRun : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P (HostileRun, random_automation_in_32_sample_blocks_over_silence_full_scale_noise_and_non_finite_input_keeps_the_output_finite_and_free_of_subnormals)
{
    const auto& c = GetParam();
    auto plugin = PluginHost::get().create (c.rate, 512);
    ASSERT_NE (plugin, nullptr);
    // Prepared for 512 samples; the host splits its blocks at every automation point.
    ASSERT_TRUE (prepare (*plugin, c.layout, c.rate, 512));

    juce::Array<juce::AudioProcessorParameter*> automatable;
    for (auto* p : plugin->getParameters())
        if (p->isAutomatable())
            automatable.add (p);
    EXPECT_EQ (automatable.size(), 29) << "all parameters but lookahead, listen, link and link role";

    const int part = static_cast<int> (0.4 * c.rate);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Huge but not at the float limit: FLT_MAX times an output gain above 0 dB is an infinity
    // by the arithmetic itself.
    const float extremes[] { nan, inf, -inf, 1e30f, -1e30f, -nan };

    const Segment segments[] { { "music and key noise", 0, part },
                               { "silence", part, part },
                               { "full-scale noise", 2 * part, part },
                               { "NaN, infinite and huge samples", 3 * part, part },
                               { "silence after the damage", 4 * part, part } };
    const int total = 5 * part;

    const int mainChannels = c.layout.getMainInputChannels();
    juce::AudioBuffer<float> main (mainChannels, total), key (2, total);
    juce::Random random (42);
    auto noise = [&random] (float peak) { return peak * (2.0f * random.nextFloat() - 1.0f); };
    for (auto* buffer : { &main, &key })
    {
        appendFrames (*buffer, 0, part, [&] (int, int) { return noise (0.25f); });
        appendFrames (*buffer, part, part, [] (int, int) { return 0.0f; });
        appendFrames (*buffer, 2 * part, part, [&] (int, int) { return noise (1.0f); });
        appendFrames (*buffer, 3 * part, part, [&] (int ch, int i)
                      { return (i + ch) % 7 == 0 ? extremes[(i / 7) % 6] : noise (0.25f); });
        appendFrames (*buffer, 4 * part, part, [] (int, int) { return 0.0f; });
    }

    juce::Random automation (7);
    const auto output = processSignal (*plugin, main, key, 32, [&] (int)
    {
        for (auto* p : automatable)
            p->setValue (automation.nextFloat());
        counts().automationBlocks++;
    });
    counts().configurations++;

    for (const auto& s : segments)
    {
        const auto faults = findFaults (output, s.start, s.length);
        EXPECT_FALSE (faults.any()) << c.name << ", " << s.name << ": " << faults.nonFinite
                                    << " samples not finite and " << faults.subnormal
                                    << " subnormal, the first at sample " << faults.firstSample - s.start
                                    << " of the segment, channel " << faults.firstChannel;
    }

    // The automation stops at the defaults; music again, no key: it passes at full level.
    for (auto* p : plugin->getParameters())
        p->setValue (p->getDefaultValue());
    const int recovery = static_cast<int> (1.5 * c.rate), tail = static_cast<int> (0.5 * c.rate);
    const auto music = makeNoise (mainChannels, recovery, 0.25f, 99);
    const auto after = processSignal (*plugin, music, {}, 32);
    EXPECT_FALSE (findFaults (after).any()) << c.name << ": faults after the automation stopped";
    EXPECT_NEAR (rmsDb (after, recovery - tail, tail), rmsDb (music, recovery - tail, tail), 1.0)
        << c.name << ": the music does not come back at full level after the damage";
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileRun, ::testing::ValuesIn (hostileCases), caseName);
} // namespace
} // namespace velmor::host
