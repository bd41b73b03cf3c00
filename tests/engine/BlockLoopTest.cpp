// Tests of the engine's block loop: latency and identity without a key, the bypass ramp,
// listen modes, independence of the host's block size and of the kernels' vector width, the
// Link tap's rhythm, stereo-mode crossfades, channel-layout changes, silence gating and
// non-finite music.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace velmor::dsp
{
namespace
{
using testing::Channels;
using testing::defaultParameterSnapshot;
using testing::makeEngine;
using testing::runBlocks;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Stereo pink-ish music with different noise on each channel. */
Channels stereoMusic (int length, float gain = 0.5f)
{
    // Fixed seeds make each call return the same music. The seeds differ so that a swap or mix of
    // the channels would show.
    return { testing::pinkNoise (length, 11, gain), testing::pinkNoise (length, 23, gain) };
}

/** A key loud enough to cut: noise bursts plus tones inside the default frequency limits. */
std::vector<float> cuttingKey (int length, double sampleRate, std::uint32_t seed = 5)
{
    // Steady tones at 1 and 2 kHz with noise on top, loud for 0.15 s and then quiet for 0.15 s. At
    // 48 kHz the switch comes every 7200 samples, so the cut keeps moving instead of settling on
    // one value.
    auto key = testing::sines (length, sampleRate, { { 1000.0, 0.3 }, { 2000.0, 0.2 } });
    testing::WhiteNoise noise (seed);
    for (int j = 0; j < length; ++j)
    {
        const bool burst = (j / int (0.15 * sampleRate)) % 2 == 0;
        key[(size_t) j] += (burst ? 0.3f : 0.02f) * noise.next();
    }
    return key;
}

//==============================================================================
struct IdentityCase
{
    double sampleRate;
    float lookaheadMs;
    int mainChannels;
    int stereo;       // a kStereo mode
    int keyChannels;  // key channels present, all silent
    int expectedDelay;
    int blockSize;
};

// The stereo mode is an index into the names, so it must be 0 to 2. With one main channel the name
// says mono instead of the mode.
std::string identityName (const ::testing::TestParamInfo<IdentityCase>& info)
{
    const IdentityCase& c = info.param;
    static const char* modes[] = { "Linked", "MidSide", "LeftRight" };
    return std::to_string (int (c.sampleRate)) + "Hz_" + std::to_string (int (c.lookaheadMs)) + "ms_"
           + (c.mainChannels == 1 ? std::string ("mono") : std::string (modes[c.stereo])) + "_key"
           + std::to_string (c.keyChannels) + "_block" + std::to_string (c.blockSize);
}

class IdentityTest : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P (IdentityTest, withoutAKeyTheOutputIsTheInputDelayedByTheLookahead)
{
    const IdentityCase& c = GetParam();
    ParameterSnapshot s = defaultParameterSnapshot();
    s.lookahead = c.lookaheadMs;
    s.stereo = c.stereo;
    auto engine = makeEngine (c.sampleRate, c.mainChannels, c.keyChannels, s);
    // The delay is checked as a number first: 30 ms is 1440 samples at 48 kHz and 1323 at 44.1
    // kHz. The loop below would otherwise fail at a sample that says little about the cause.
    ASSERT_EQ (engine->lookaheadSamples (c.lookaheadMs), c.expectedDelay);

    const int length = int (0.4 * c.sampleRate);
    Channels music = stereoMusic (length, 0.9f);
    music.resize ((size_t) c.mainChannels);
    // The key channels are present but hold zeros, which has to give the same result as having no
    // key at all.
    const Channels key ((size_t) c.keyChannels, std::vector<float> ((size_t) length, 0.0f));
    const Channels out = runBlocks (*engine, music, key, c.blockSize, nullptr,
                                    [&] (int) { engine->setSettings (s); });

    // Mid / Side goes through (L + R) / 2 and (L - R) / 2 and back in double precision.
    const bool exact = ! (c.mainChannels == 2 && c.stereo == kStereoMidSide);
    for (int ch = 0; ch < c.mainChannels; ++ch)
    {
        for (int j = 0; j < length; ++j)
        {
            // The first expectedDelay samples come from an empty delay line and must be exact
            // zeros.
            const float expected = j < c.expectedDelay ? 0.0f : music[(size_t) ch][(size_t) (j - c.expectedDelay)];
            const float got = out[(size_t) ch][(size_t) j];
            if (exact)
                ASSERT_EQ (got, expected) << "channel " << ch << " sample " << j;
            else
                ASSERT_NEAR (got, expected, 1e-12) << "channel " << ch << " sample " << j;
        }
    }
}

std::vector<IdentityCase> identityCases()
{
    // The block size is left at 0 here and filled in below, so 5 layouts times 4 block sizes make
    // 20 cases.
    const IdentityCase layouts[] = {
        { 48000.0, 10.0f, 1, kStereoLinked, 0, 480, 0 },    { 48000.0, 30.0f, 2, kStereoLinked, 1, 1440, 0 },
        { 44100.0, 30.0f, 2, kStereoLeftRight, 0, 1323, 0 }, { 48000.0, 10.0f, 2, kStereoMidSide, 2, 480, 0 },
        { 96000.0, 0.0f, 2, kStereoLinked, 2, 0, 0 },
    };
    std::vector<IdentityCase> cases;
    for (const IdentityCase& layout : layouts)
        for (int block : { 1, 17, 480, 4096 })
        {
            IdentityCase c = layout;
            c.blockSize = block;
            cases.push_back (c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Layouts, IdentityTest, ::testing::ValuesIn (identityCases()), identityName);

//==============================================================================
TEST (BlockLoop, bypassRampsLinearlyOver20msAndThenPassesTheDelayedInputExactly)
{
    const double sr = 48000.0;
    ParameterSnapshot s = defaultParameterSnapshot();
    s.lookahead = 5.0f;
    // Two engines with the same settings and signals. One is switched to bypass and the other
    // shows what the processed sound would have been, which the expected mix of the ramp needs.
    auto bypassed = makeEngine (sr, 2, 1, s);
    auto processed = makeEngine (sr, 2, 1, s);
    const int delay = bypassed->lookaheadSamples (s.lookahead);

    const int length = int (1.6 * sr);
    const int switchAt = int (1.0 * sr); // a block boundary with the block size below
    const Channels music = stereoMusic (length);
    const Channels key { cuttingKey (length, sr) };

    ParameterSnapshot on = s;
    on.bypass = true;
    float cutAtSwitch = 0.0f;
    // The callback gets the position of the block about to run. It reads the cut before the switch
    // takes effect and applies the settings to that very block.
    const Channels y = runBlocks (*bypassed, music, key, 200, nullptr, [&] (int done) {
        if (done == switchAt)
            cutAtSwitch = bypassed->display.deepestCutDb.load();
        bypassed->setSettings (done >= switchAt ? on : s);
    });
    const Channels p = runBlocks (*processed, music, key, 200);
    ASSERT_GT (cutAtSwitch, 1.0f) << "the ramp must be tested on a real cut";

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int j = switchAt; j < length; ++j)
        {
            const float dry = music[(size_t) ch][(size_t) (j - delay)];
            const float wetOut = p[(size_t) ch][(size_t) j];
            const float got = y[(size_t) ch][(size_t) j];
            // Counted from 1: the first sample after the switch already holds 1/960 of the dry
            // signal, and sample 960 is the first that is entirely dry.
            const int step = j - switchAt + 1;
            if (step >= 960)
            {
                ASSERT_EQ (got, dry) << "sample " << step << " of the ramp";
            }
            else
            {
                // The dry share grows by 1/960 per sample.
                const double share = step / 960.0;
                // At step 480 the output lies halfway between processed and dry. The tolerance
                // grows with the distance between the two, because an error in the share is
                // multiplied by it.
                const double expected = wetOut + (dry - wetOut) * share;
                ASSERT_NEAR (got, expected, 1e-5 * std::fabs (dry - wetOut) + 1e-7) << "sample " << step;
            }
        }
    }
}

TEST (BlockLoop, aResetWhileBypassedStartsFullyBypassed)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    s.bypass = true;
    // The engine is made with bypass already on, so the first sample must be dry. A ramp from the
    // processed sound would spoil the first 960 samples, and the comparison below covers the run
    // from its start.
    auto engine = makeEngine (48000.0, 1, 1, s);
    const int length = 4800;
    const Channels music { testing::pinkNoise (length, 3, 0.5f) };
    const Channels key { cuttingKey (length, 48000.0) };
    const Channels out = runBlocks (*engine, music, key, 64);
    EXPECT_EQ (out[0], music[0]);
}

//==============================================================================
class ListenTest : public ::testing::Test
{
protected:
    static constexpr double sr = 48000.0;
    static constexpr int length = 48000;

    // Renders one second with a new engine, so two runs differ just by the listen mode and can be
    // added sample by sample. It also stores the delay and the output gain, which the tests may
    // therefore read after a run and not before.
    Channels run (int listen, const Channels& music, const Channels& key, bool bypass = false)
    {
        ParameterSnapshot s = defaultParameterSnapshot();
        s.lookahead = 2.0f;
        s.listen = listen;
        s.output = 6.0f; // listen Change ignores the output gain, Output applies it
        s.bypass = bypass;
        auto engine = makeEngine (sr, (int) music.size(), (int) key.size(), s);
        delay = engine->lookaheadSamples (s.lookahead);
        outputGain = engine->outputGainTarget;
        return runBlocks (*engine, music, key, 256);
    }

    int delay = 0;
    float outputGain = 1.0f;
};

TEST_F (ListenTest, outputWithoutGainPlusChangeIsTheDelayedInput)
{
    const Channels music = stereoMusic (length);
    const Channels key { cuttingKey (length, sr) };
    const Channels output = run (kListenOutput, music, key);
    const Channels change = run (kListenChange, music, key);

    double largestChange = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int j = delay; j < length; ++j)
        {
            // The gain applies to the processed output but not to the change signal, so it is
            // divided out before the two are added.
            const double processed = output[(size_t) ch][(size_t) j] / outputGain;
            const double sum = processed + change[(size_t) ch][(size_t) j];
            ASSERT_NEAR (sum, music[(size_t) ch][(size_t) (j - delay)], 1e-6) << "sample " << j;
            // With no cut at all the change would be zero and the sum would match trivially, so
            // the largest change is kept and checked at the end.
            largestChange = std::max (largestChange, (double) std::fabs (change[(size_t) ch][(size_t) j]));
        }
    EXPECT_GT (largestChange, 0.01) << "the key must make a cut";
}

TEST_F (ListenTest, changeIsExactlySilentWithoutACut)
{
    const Channels music = stereoMusic (length);
    // Without key channels nothing is cut. The result must be exact zeros, because even rounding
    // noise would be a difference between input and output.
    const Channels change = run (kListenChange, music, {});
    for (const auto& channel : change)
        for (float v : channel)
            ASSERT_EQ (v, 0.0f);
}

TEST_F (ListenTest, keyPlaysTheUndelayedKeyChannelOfEachOutputChannel)
{
    const Channels music = stereoMusic (length);
    // Two different seeds, so that a swapped channel would be caught. The comparison has no delay
    // offset even though the lookahead is 2 ms: the key is heard at once.
    const Channels stereoKey { cuttingKey (length, sr, 5), cuttingKey (length, sr, 9) };
    const Channels heard = run (kListenKey, music, stereoKey);
    EXPECT_EQ (heard[0], stereoKey[0]);
    EXPECT_EQ (heard[1], stereoKey[1]);

    const Channels monoKey { stereoKey[0] };
    // A key with one channel plays on both outputs, and without a key the listen mode gives
    // silence, not music.
    const Channels heardMono = run (kListenKey, music, monoKey);
    EXPECT_EQ (heardMono[0], monoKey[0]);
    EXPECT_EQ (heardMono[1], monoKey[0]);

    for (const auto& channel : run (kListenKey, music, {}))
        for (float v : channel)
            ASSERT_EQ (v, 0.0f);
}

TEST_F (ListenTest, aBrokenKeySampleIsHeardAsSilenceAndNeverReachesTheBypassedOutput)
{
    const Channels music = stereoMusic (length);
    Channels key { cuttingKey (length, sr) };
    key[0][1000] = kNaN;
    key[0][2000] = kInf;
    key[0][3000] = -kInf;

    const Channels heard = run (kListenKey, music, key);
    for (int j : { 1000, 2000, 3000 })
    {
        EXPECT_EQ (heard[0][(size_t) j], 0.0f);
        EXPECT_EQ (heard[1][(size_t) j], 0.0f);
    }
    // The sample after the broken one comes through as it is, so one bad value costs one sample
    // and not the rest of its block.
    EXPECT_EQ (heard[0][1001], key[0][1001]);

    // Bypass wins over the listen mode: the output is the delayed music, exact to the last bit
    // even while the key holds broken samples.
    const Channels bypassed = run (kListenKey, music, key, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = delay; j < length; ++j)
            ASSERT_EQ (bypassed[(size_t) ch][(size_t) j], music[(size_t) ch][(size_t) (j - delay)]) << j;
}

//==============================================================================
class BlockSizeTest : public ::testing::TestWithParam<int>
{
};

/** The output and the display after a run over whole signals (stereo music and key, the
    settings applied before every block) in blocks of blockSize. */
struct Rendered
{
    Channels output;
    std::vector<float> display;
    float deepestCutDb = 0.0f;
};

Rendered renderInBlocks (double sr, const ParameterSnapshot& s, const Channels& music, const Channels& key, int blockSize)
{
    // A new engine for each run, so nothing carries over. The same settings are sent again before
    // each block, which means that with blocks of one sample, repeating them thousands of times
    // must not change the result.
    auto engine = makeEngine (sr, 2, 2, s);
    Rendered r;
    r.output = runBlocks (*engine, music, key, blockSize, nullptr, [&] (int) { engine->setSettings (s); });
    r.display = testing::displayValues (engine->display);
    r.deepestCutDb = engine->display.deepestCutDb.load();
    return r;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares bytes, so it also tells +0 from -0. The lengths are compared first, which keeps
    // memcmp inside both arrays.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
}

TEST_P (BlockSizeTest, outputAndDisplayDoNotDependOnTheBlockSize)
{
    const double sr = 48000.0;
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = GetParam();
    s.lookahead = 3.0f;
    s.tonal = 0.5f;
    s.tails = 0.3f;
    const int length = int (1.2 * sr);
    const Channels music = stereoMusic (length);
    const Channels key { cuttingKey (length, sr, 5), cuttingKey (length, sr, 7) };

    // Blocks of 32 are one hop each at this rate. Among the other sizes, 1 and 17 split hops, 480
    // holds 15 of them and 4096 holds 128.
    const Rendered reference = renderInBlocks (sr, s, music, key, 32);
    // A run without a cut would pass the music through and agree at any block size, so the test
    // insists on a real cut first.
    ASSERT_GT (reference.deepestCutDb, 0.5f) << "the key must make a cut";
    for (int block : { 1, 17, 480, 4096 })
    {
        const Rendered r = renderInBlocks (sr, s, music, key, block);
        EXPECT_EQ (r.output, reference.output) << "block size " << block;
        EXPECT_EQ (r.display, reference.display) << "block size " << block;
    }
}

std::string stereoModeName (const ::testing::TestParamInfo<int>& param)
{
    static const char* const names[] = { "Linked", "MidSide", "LeftRight" };
    return names[param.param];
}

INSTANTIATE_TEST_SUITE_P (StereoModes, BlockSizeTest, ::testing::Values (kStereoLinked, kStereoMidSide, kStereoLeftRight), stereoModeName);

//==============================================================================
class KernelWidthTest : public ::testing::TestWithParam<int>
{
};

TEST_P (KernelWidthTest, outputAndDisplayAreTheSameBitsAtEveryVectorWidth)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = GetParam();
    s.tonal = 0.5f;
    for (const double sr : { 44100.0, 96000.0 })
    {
        const int length = int (0.8 * sr);
        const Channels music = stereoMusic (length);
        const Channels key { cuttingKey (length, sr, 5), cuttingKey (length, sr, 7) };
        Rendered reference;
        {
            // The inner scope ends this width before the loop below asks for the next one. The
            // reference is declared outside so that it outlives the scope.
            const testing::KernelWidth narrow (128);
            reference = renderInBlocks (sr, s, music, key, 256);
        }
        ASSERT_GT (reference.deepestCutDb, 0.5f) << "the key must make a cut";
        for (const int bits : { 256, 512 })
        {
            const testing::KernelWidth width (bits);
            // A width the processor lacks is left out of the comparison, and the remaining widths
            // still count.
            if (! width.available())
                continue;
            const Rendered r = renderInBlocks (sr, s, music, key, 256);
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE (sameBits (r.output[(size_t) c], reference.output[(size_t) c]))
                    << bits << " bits, " << sr << " Hz, channel " << c;
            EXPECT_TRUE (sameBits (r.display, reference.display)) << bits << " bits, " << sr << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StereoModes, KernelWidthTest, ::testing::Values (kStereoLinked, kStereoMidSide, kStereoLeftRight),
                          stereoModeName);

//==============================================================================
TEST (BlockLoop, theLinkTapFetchesBeforeItPublishesAtEveryHopEnd)
{
    using Call = testing::RecordingTap::Call;
    auto engine = makeEngine (48000.0, 2, 1, defaultParameterSnapshot());
    // The offsets below rest on this hop length, so the test stops here if it differs.
    ASSERT_EQ (engine->hopSamples, 32);
    testing::RecordingTap tap;

    // Blocks of one sample: 31 blocks without a hop end, the 32nd ends one at offset 1.
    float x[2] { 0.1f, 0.1f };
    float* main[2] { &x[0], &x[1] };
    // The two channels are one sample each and are processed in place. No hop ends within the
    // first 31 samples, so neither of the two tap calls may come yet.
    for (int b = 0; b < 31; ++b)
        engine->process (main, 2, nullptr, 0, 1, &tap);
    EXPECT_TRUE (tap.calls.empty());
    engine->process (main, 2, nullptr, 0, 1, &tap);
    ASSERT_EQ (tap.calls.size(), 2u);
    EXPECT_TRUE (tap.calls[0].isFetch);
    EXPECT_EQ (tap.calls[0].offset, 1);
    EXPECT_FALSE (tap.calls[1].isFetch);
    EXPECT_EQ (tap.calls[1].offset, 1);

    // Blocks of 100 samples after a reset: hop ends at 32, 64, 96, then 28 in the next.
    engine->reset();
    tap.calls.clear();
    Channels music = stereoMusic (200);
    float* pointers[2] { music[0].data(), music[1].data() };
    engine->process (pointers, 2, nullptr, 0, 100, &tap);
    float* next[2] { music[0].data() + 100, music[1].data() + 100 };
    engine->process (next, 2, nullptr, 0, 100, &tap);
    // Offsets count from the start of the current block. In the second block the hop ends at
    // samples 128, 160 and 192 of the stream become 28, 60 and 92.
    const std::vector<int> expectedOffsets { 32, 64, 96, 28, 60, 92 };
    ASSERT_EQ (tap.calls.size(), 2 * expectedOffsets.size());
    // The calls alternate, fetch first and then publish, and both of a pair carry the same offset.
    for (size_t h = 0; h < expectedOffsets.size(); ++h)
    {
        const Call fetch = tap.calls[2 * h];
        const Call publish = tap.calls[2 * h + 1];
        EXPECT_TRUE (fetch.isFetch && ! publish.isFetch) << "hop " << h;
        EXPECT_EQ (fetch.offset, expectedOffsets[h]) << "hop " << h;
        EXPECT_EQ (publish.offset, expectedOffsets[h]) << "hop " << h;
    }
    // What goes out is this instance's own music, not the Link key.
    ASSERT_EQ (tap.published.size(), size_t (kPaddedBands));
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (tap.published[(size_t) i], engine->inputPower[i]);
}

TEST (BlockLoop, aCallWithoutSamplesOrMainChannelsChangesNothing)
{
    auto engine = makeEngine (48000.0, 2, 1, defaultParameterSnapshot());
    float x[64] {};
    float* main[2] { x, x + 32 };
    testing::RecordingTap tap;
    const int countdown = engine->hopCountdown;
    // No samples, no main channels, no channel pointers and a negative count. None of the four
    // calls may move the hop countdown, publish a display frame or reach the tap.
    engine->process (main, 2, nullptr, 0, 0, &tap);
    engine->process (main, 0, nullptr, 0, 64, &tap);
    engine->process (nullptr, 2, nullptr, 0, 64, &tap);
    engine->process (main, 2, nullptr, 0, -5, &tap);
    EXPECT_EQ (engine->hopCountdown, countdown);
    EXPECT_EQ (engine->display.frameCounter.load(), 0);
    EXPECT_TRUE (tap.calls.empty());
}

//==============================================================================
class StereoSwitchTest : public ::testing::Test
{
protected:
    static constexpr double sr = 48000.0;

    void SetUp() override
    {
        settings = defaultParameterSnapshot();
        engine = makeEngine (sr, 2, 1, settings);
    }

    /** One block of n samples from position done of the signals. */
    void block (const Channels& music, const Channels& key, int done, int n)
    {
        // The settings go in before the block is processed, so a change made by a test shows in
        // the very next block.
        engine->setSettings (settings);
        // The engine works in place, so the block gets a copy of the music. After the call scratch
        // holds the output of that block.
        scratch = { std::vector<float> (music[0].begin() + done, music[0].begin() + done + n),
                    std::vector<float> (music[1].begin() + done, music[1].begin() + done + n) };
        float* m[2] { scratch[0].data(), scratch[1].data() };
        const float* k[1] { key.empty() ? nullptr : key[0].data() + done };
        engine->process (m, 2, key.empty() ? nullptr : k, (int) key.size(), n, nullptr);
    }

    ParameterSnapshot settings;
    std::unique_ptr<Engine> engine;
    Channels scratch;
};

TEST_F (StereoSwitchTest, aModeChangeCrossfadesFor20msAndAFurtherChangeWaitsForItsEnd)
{
    const int length = int (1.0 * sr);
    const Channels music = stereoMusic (length);
    const Channels key { cuttingKey (length, sr) };
    int done = 0;
    for (; done < int (0.5 * sr); done += 100)
        block (music, key, done, 100);
    ASSERT_GT (engine->display.deepestCutDb.load(), 1.0f);

    settings.stereo = kStereoMidSide;
    block (music, key, done, 100);
    done += 100;
    EXPECT_EQ (engine->stereoMode, kStereoMidSide);
    EXPECT_TRUE (! engine->crossfadeFromMidSide);
    // 20 ms are 960 samples at this rate, and the block that brought the change has already played
    // 100 of them.
    EXPECT_EQ (engine->crossfadeRemaining, 960 - 100);

    settings.stereo = kStereoLeftRight; // arrives during the crossfade: waits
    // These eight blocks take the remaining count from 860 down to 60, with the requested Left /
    // Right held back throughout.
    for (int b = 0; b < 8; ++b, done += 100)
    {
        block (music, key, done, 100);
        EXPECT_EQ (engine->stereoMode, kStereoMidSide) << "block " << b;
    }
    EXPECT_EQ (engine->crossfadeRemaining, 60);
    block (music, key, done, 100);
    done += 100;
    EXPECT_EQ (engine->crossfadeRemaining, 0);
    // The crossfade ran out after 60 samples of this block, yet the mode is still the old one. The
    // waiting change is taken up by the following block and not in the middle of this one.
    EXPECT_EQ (engine->stereoMode, kStereoMidSide);

    block (music, key, done, 100); // the waiting change starts its own crossfade
    EXPECT_EQ (engine->stereoMode, kStereoLeftRight);
    // The flag describes the side being faded out, which is Mid / Side this time, whereas the
    // first change came from Linked.
    EXPECT_TRUE (engine->crossfadeFromMidSide);
    EXPECT_EQ (engine->crossfadeRemaining, 960 - 100);
}

TEST_F (StereoSwitchTest, withoutACutTheCrossfadeBetweenModesIsInaudible)
{
    const int length = int (0.5 * sr);
    const Channels music = stereoMusic (length, 0.9f);
    Channels out = music;
    for (int done = 0; done < length; done += 64)
    {
        // Linked, then Mid / Side, then Left / Right, then Linked again, each change
        // crossfading from the frozen old cascade.
        settings.stereo = (done / 4800) % (kStereoLeftRight + 1);
        // Without a key both sides of each fade carry the same music, so any mix of the two must
        // give it back. The small tolerance leaves room for the rounding of the mix and of the Mid
        // / Side conversion.
        block (music, {}, done, 64);
        std::copy (scratch[0].begin(), scratch[0].end(), out[0].begin() + done);
        std::copy (scratch[1].begin(), scratch[1].end(), out[1].begin() + done);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < length; ++j)
            ASSERT_NEAR (out[(size_t) ch][(size_t) j], music[(size_t) ch][(size_t) j], 1e-7) << j;
}

TEST_F (StereoSwitchTest, onMonoInputOrSilentMusicTheModeChangesAtOnce)
{
    auto mono = makeEngine (sr, 1, 1, settings);
    ParameterSnapshot s = settings;
    s.stereo = kStereoMidSide;
    mono->setSettings (s);
    // Mono input offers nothing to fade between, so the new mode must be in force after the first
    // block with no samples left to fade.
    float x[32] {};
    float* m[1] { x };
    mono->process (m, 1, nullptr, 0, 32, nullptr);
    EXPECT_EQ (mono->stereoMode, kStereoMidSide);
    EXPECT_EQ (mono->crossfadeRemaining, 0);

    // Stereo music that has been silent for longer than the silence limit.
    const int length = engine->silenceLimit + 64;
    const Channels silence (2, std::vector<float> ((size_t) length, 0.0f));
    block (silence, {}, 0, length - 64);
    ASSERT_TRUE (engine->musicSilent);
    settings.stereo = kStereoLeftRight;
    block (silence, {}, length - 64, 64);
    EXPECT_EQ (engine->stereoMode, kStereoLeftRight);
    EXPECT_EQ (engine->crossfadeRemaining, 0);
}

//==============================================================================
TEST (BlockLoop, aLayoutChangeRestartsTheCascadeAndLeavesNoStaleAudioInTheRightChannel)
{
    const double sr = 48000.0;
    ParameterSnapshot s = defaultParameterSnapshot();
    s.lookahead = 30.0f;
    auto engine = makeEngine (sr, 2, 1, s);
    const int d = engine->lookaheadSamples (s.lookahead);

    // Stereo with a cut and loud audio on the right.
    const int stereoLength = int (0.5 * sr);
    Channels music = stereoMusic (stereoLength, 0.9f);
    const Channels key { cuttingKey (stereoLength, sr) };
    // Fills the delay line with loud audio on the right and builds up a cut. Both are leftovers
    // that the layout change has to remove.
    runBlocks (*engine, music, key, 128);
    ASSERT_GT (engine->display.deepestCutDb.load(), 1.0f);

    // Mono for a while, without a key: the cascade starts over at unity gain.
    const int monoLength = 4800;
    float one[1] { 0.2f };
    float* monoPointer[1] { one };
    // A single mono sample is enough to bring about the change, so the cascade can be inspected
    // before anything else has moved it.
    engine->process (monoPointer, 1, nullptr, 0, 1, nullptr);
    EXPECT_EQ (engine->mainChannels, 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < engine->cascade.activeCount(); ++i)
        {
            const BellCascade::BandState b = engine->cascade.band (c, i);
            // A band with m1 at zero adds nothing to its input, so zero now and as the target
            // means unity gain with no ramp under way.
            ASSERT_EQ (b.m1Now, 0.0);
            ASSERT_EQ (b.m1Target, 0.0);
        }
    runBlocks (*engine, { testing::pinkNoise (monoLength, 4, 0.5f) }, {}, 128);

    // Stereo again with a silent right input: the right output is silent from the start.
    const int againLength = 2 * d;
    const Channels again { testing::pinkNoise (againLength, 8, 0.5f), std::vector<float> ((size_t) againLength, 0.0f) };
    const Channels out = runBlocks (*engine, again, {}, 100);
    EXPECT_EQ (engine->mainChannels, 2);
    for (int j = 0; j < againLength; ++j)
        ASSERT_EQ (out[1][(size_t) j], 0.0f) << "sample " << j;
}

TEST (BlockLoop, aChangeOfTheKeyChannelCountClearsTheKeyBanks)
{
    auto engine = makeEngine (48000.0, 1, 2, defaultParameterSnapshot());
    // Values planted by hand, one in each of the two key banks. The engine was made for two key
    // channels and the call below brings one.
    engine->keyBanks[0].s1a[20] = 3.0f;
    engine->keyBanks[1].energy[20] = 3.0f;
    float x[8] {};
    const float key[8] {};
    float* m[1] { x };
    const float* k[1] { key };
    engine->process (m, 1, k, 1, 8, nullptr);
    EXPECT_EQ (engine->keyChannels, 1);
    // The key of that call is silent, so a cleared bank stays at exact zero. A bank that was
    // merely filtered onwards would still show a remainder of the planted value.
    EXPECT_EQ (engine->keyBanks[0].s1a[20], 0.0f);
    EXPECT_EQ (engine->keyBanks[1].energy[20], 0.0f);
}

//==============================================================================
class SilenceTest : public ::testing::Test
{
protected:
    void SetUp() override { engine = makeEngine (48000.0, 2, 1, defaultParameterSnapshot()); }

    void feed (float musicValue, float keyValue, int n)
    {
        // New vectors on each call, because the engine overwrites the music buffers with its
        // output. Left and right carry the same value.
        std::vector<float> l ((size_t) n, musicValue), r ((size_t) n, musicValue), k ((size_t) n, keyValue);
        float* m[2] { l.data(), r.data() };
        const float* kp[1] { k.data() };
        engine->process (m, 2, kp, 1, n, nullptr);
    }

    std::unique_ptr<Engine> engine;
};

TEST_F (SilenceTest, aSideIsSilentAfterExactlyTheSilenceLimit)
{
    const int limit = engine->silenceLimit;
    ASSERT_EQ (limit, 48000 + 1441);
    // One sample short of the limit, then one more, so that a limit off by one in either direction
    // is caught.
    feed (0.0f, 0.0f, limit - 1);
    EXPECT_FALSE (engine->keySilent);
    EXPECT_FALSE (engine->musicSilent);
    feed (0.0f, 0.0f, 1);
    EXPECT_TRUE (engine->keySilent);
    EXPECT_TRUE (engine->musicSilent);
    EXPECT_EQ (engine->keySilentSamples, limit);
    feed (0.0f, 0.0f, 1000);
    EXPECT_EQ (engine->keySilentSamples, limit) << "the count stops at the limit";

    // The level is judged by size and not by being zero: 9e-13 still counts as silence, while the
    // next test shows that 1e-12 counts as sound.
    feed (0.0f, 9e-13f, 100); // still below the threshold
    EXPECT_TRUE (engine->keySilent);
    feed (0.0f, kNaN, 1); // a broken sample counts as sound
    EXPECT_FALSE (engine->keySilent);
    // Key and music are judged separately, so a sound in the key must not wake the music side.
    EXPECT_TRUE (engine->musicSilent);
}

TEST_F (SilenceTest, aSideThatComesBackRestartsFromCleanFilters)
{
    feed (0.0f, 0.0f, engine->silenceLimit);
    ASSERT_TRUE (engine->keySilent && engine->musicSilent);

    // Leftover state that a restart must not use.
    engine->keyBanks[0].s1a[30] = 0.5f;
    engine->musicBanks[1].s2b[30] = 0.5f;
    // Signal on the left and zeros on the right are pushed straight through the cascade, past the
    // engine, so its filters hold a state that the engine knows nothing about.
    double leftover[2][64] {};
    for (double& v : leftover[0])
        v = 0.3;
    engine->cascade.processStereo (leftover[0], leftover[1], 64);
    // Copied after the leftover signal, so it has the engine's coefficients, and then both
    // channels are cleared. This is the state a clean restart must begin from.
    BellCascade expected = engine->cascade;
    expected.clearChannel (0);
    expected.clearChannel (1);
    AnalysisBank fresh {};
    fresh.prepare (engine->bands);

    feed (1e-12f, 1e-12f, 1);
    EXPECT_FALSE (engine->keySilent);
    EXPECT_FALSE (engine->musicSilent);
    // Key and music both carry this same sample and start from zero, so one fresh bank serves as
    // the model for a key bank and for a music bank.
    fresh.process (std::vector<float> (1, 1e-12f).data(), 1);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        ASSERT_EQ (engine->keyBanks[0].s1a[i], fresh.s1a[i]) << i;
        ASSERT_EQ (engine->musicBanks[1].s2b[i], fresh.s2b[i]) << i;
    }
    double sample[2] { double (1e-12f), double (1e-12f) };
    // The engine must have cleared the states before filtering this sample. Clearing afterwards
    // would lose the sample, and not clearing would leave the remains of the 0.3 signal.
    expected.processStereo (&sample[0], &sample[1], 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.activeCount(); ++i)
        {
            ASSERT_EQ (engine->cascade.band (c, i).s1, expected.band (c, i).s1) << i;
            ASSERT_EQ (engine->cascade.band (c, i).s2, expected.band (c, i).s2) << i;
        }
}

//==============================================================================
TEST (BlockLoop, aNaNInTheMusicPassesThatPieceUnfilteredAndFilteringResumesAfterIt)
{
    const double sr = 48000.0;
    auto engine = makeEngine (sr, 2, 1, defaultParameterSnapshot());
    // A second engine gets the same signals without the NaN and shows what the undisturbed right
    // channel should sound like.
    auto clean = makeEngine (sr, 2, 1, defaultParameterSnapshot());
    const int length = int (0.8 * sr);
    Channels music = stereoMusic (length);
    const Channels key { cuttingKey (length, sr) };

    // Blocks of one hop, so the piece that holds the NaN is known.
    const int pieceStart = 32 * 1000;
    const int nanAt = pieceStart + 10;
    Channels broken = music;
    broken[0][(size_t) nanAt] = kNaN;
    const Channels out = runBlocks (*engine, broken, key, 32);
    const Channels reference = runBlocks (*clean, music, key, 32);

    for (int j = pieceStart; j < pieceStart + 32; ++j)
    {
        // The whole piece falls back to the plain input on this channel, and the NaN itself comes
        // out as zero.
        const float expected = j == nanAt ? 0.0f : music[0][(size_t) j];
        ASSERT_EQ (out[0][(size_t) j], expected) << "sample " << j;
        // The right channel's filter did not blow up and keeps filtering.
        ASSERT_EQ (out[1][(size_t) j], reference[1][(size_t) j]) << "sample " << j;
    }
    double difference = 0.0;
    // The 63 hops after the broken piece. The output must be finite, which it could not be if the
    // NaN had stayed in a filter state, and it must differ from the input again, which shows that
    // the channel isn't stuck in passing the input through.
    for (int j = pieceStart + 32; j < pieceStart + 64 * 32; ++j)
    {
        ASSERT_TRUE (std::isfinite (out[0][(size_t) j]));
        difference = std::max (difference, (double) std::fabs (out[0][(size_t) j] - music[0][(size_t) j]));
    }
    EXPECT_GT (difference, 1e-3) << "the left channel is filtered again after the broken piece";
}
} // namespace
} // namespace velmor::dsp
