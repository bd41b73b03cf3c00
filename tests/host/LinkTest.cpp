// Two instances in one host process linked through Link group A: one on the key's track
// sending, one on the music's track receiving with nothing on its sidechain. The receiver ducks
// the music as a key on its sidechain would; the sender passes its own track untouched and adds
// no latency, whatever its lookahead.
#include "tests/host/PluginHost.h"
#include "tests/host/SignalRunner.h"
#include "tests/host/Signals.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmor::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

int frames (double seconds)
{
    return static_cast<int> (seconds * rate);
}

std::unique_ptr<juce::AudioPluginInstance> makeInstance (const char* group, const char* role)
{
    auto plugin = PluginHost::get().create (rate, blockSize);
    if (plugin == nullptr)
        return nullptr;
    EXPECT_TRUE (prepare (*plugin, makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()), rate, blockSize));
    setParameterText (*plugin, "link", group);
    setParameterText (*plugin, "linkrole", role);
    return plugin;
}

TEST (HostLink, a_sender_in_group_A_ducks_a_receiver_in_group_A_as_a_sidechain_key_would)
{
    const auto music = makeTones (2, frames (3.0), rate, { 250.0, 1000.0, 4000.0 }, 0.1f);
    const auto key = makeTones (2, frames (3.0), rate, { 1000.0 }, 0.1f);
    const auto level = [] (const juce::AudioBuffer<float>& b, double hz)
    { return toneLevelDb (b, 0, frames (2.0), frames (1.0), hz, rate); };

    // The reference: the key on the sidechain of an instance without Link.
    auto alone = makeInstance ("Off", "Receive");
    ASSERT_NE (alone, nullptr);
    const auto dry = processSignal (*alone, music, {}, blockSize);
    ASSERT_TRUE (prepare (*alone, alone->getBusesLayout(), rate, blockSize));
    const auto bySidechain = processSignal (*alone, music, key, blockSize);

    auto sender = makeInstance ("A", "Send");
    auto receiver = makeInstance ("A", "Receive");
    ASSERT_NE (sender, nullptr);
    ASSERT_NE (receiver, nullptr);
    setParameter (*sender, "lookahead", 10.0f / 30.0f); // a sender adds no delay all the same

    // One host audio callback: the key's track, then the music's track, block by block.
    SignalRunner sendRun (*sender, blockSize), receiveRun (*receiver, blockSize);
    juce::AudioBuffer<float> sent (2, music.getNumSamples()), byLink (2, music.getNumSamples());
    for (int start = 0; start < music.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, music.getNumSamples() - start);
        sendRun.runBlock (key, {}, start, n, sent);
        receiveRun.runBlock (music, {}, start, n, byLink);
    }
    counts().configurations += 4;

    const double cutBySidechain = level (dry, 1000.0) - level (bySidechain, 1000.0);
    const double cutByLink = level (dry, 1000.0) - level (byLink, 1000.0);
    EXPECT_GE (cutBySidechain, 3.0) << "the reference key does not duck the music";
    EXPECT_GE (cutByLink, 3.0) << "the linked key does not duck the music";
    EXPECT_NEAR (cutByLink, cutBySidechain, 2.0) << "the linked key ducks otherwise than on the sidechain";
    std::printf ("link: the key's band is cut by %.2f dB through the sidechain, %.2f dB through Link\n",
                 cutBySidechain, cutByLink);
    for (double far : { 250.0, 4000.0 })
        EXPECT_NEAR (level (byLink, far), level (dry, far), 1.0) << "far band " << far << " Hz";

    // The sender: its own track passes untouched, and the host hears of no latency.
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sent.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (sent.getSample (c, i) - key.getSample (c, i)));
    EXPECT_LE (worst, 1e-5f) << "the sender changed or delayed its own track";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sender->getLatencySamples() == 0; }, 1000));
    EXPECT_EQ (sender->getLatencySamples(), 0) << "a sender reports latency";
}
} // namespace
} // namespace velmor::host
