// Tests of the frame stage, driven hop by hop through the block loop: the display rhythm and
// frame count, the clarity-search rhythm, how the stereo modes share the cut, the Link key,
// the long-term key history and the guard against broken band powers.
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velmor::dsp
{
namespace
{
using testing::Channels;
using testing::defaultParameterSnapshot;
using testing::makeEngine;
using testing::processSpan;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBand1k = 34; // 1016 Hz

/** Feeds an engine hop by hop from fixed signals and remembers where it is. */
class HopDriver
{
public:
    // The engine is held by reference and must outlive the driver. The signals are the driver's
    // own copies, so a test can change samples still to come without touching its originals.
    HopDriver (Engine& e, Channels musicSignal, Channels keySignal)
        : engine (e), music (std::move (musicSignal)), key (std::move (keySignal))
    {
    }

    /** One hop (the engine's hop length) of the signals, in one block. */
    void hop (LinkTap* tap = nullptr)
    {
        // A block of exactly one hop makes each call complete one frame, which the tests count on.
        // The music before position has been overwritten with output, while the samples ahead are
        // still input. Nothing checks the end of the signals, so a test must supply enough samples
        // for its hops.
        const int n = engine.hopSamples;
        processSpan (engine, music, key, position, n, tap);
        position += n;
    }

    Engine& engine;
    Channels music;
    Channels key;
    // The next sample to be fed. Tests read it to alter the signal ahead or to stop at a given
    // time.
    int position = 0;
};

// Each channel gets the same sine, made for 48 kHz, so the engine must run at that rate for the
// frequency to hold.
Channels tone (int channels, int length, double frequency, double amplitude)
{
    return Channels ((size_t) channels, testing::sines (length, 48000.0, { { frequency, amplitude } }));
}

//==============================================================================
TEST (FrameStage, everyHopCountsOneFrameAndTheDisplayRefreshesInItsRhythm)
{
    auto engine = makeEngine (48000.0, 1, 1, defaultParameterSnapshot());
    HopDriver driver (*engine, { testing::pinkNoise (48000, 3, 0.3f) }, tone (1, 48000, 1000.0, 0.3));

    // The values before the first hop are the baseline, so the refresh on hop 1 also shows up as a
    // change.
    float level = engine->display.keyLevelDb[kBand1k].load();
    float longTerm = engine->display.longTermKeyDb[kBand1k].load();
    float history = engine->display.keyHistorySeconds.load();
    for (int h = 1; h <= 100; ++h)
    {
        driver.hop();
        EXPECT_EQ (engine->display.frameCounter.load(), h);
        if (h == 1)
        {
            EXPECT_EQ (engine->hopsSinceEvaluation, 0) << "the first hop after a reset searches";
        }

        const float nowLevel = engine->display.keyLevelDb[kBand1k].load();
        if (h <= 60)
        {
            // Refreshes fall on hops 1, 7, 13 and so on. A refresh is seen only through a changed
            // value, so the check relies on the level still moving and ends at hop 60.
            EXPECT_EQ (nowLevel != level, (h - 1) % 6 == 0) << "band levels, hop " << h;
        }
        level = nowLevel;

        const float nowLongTerm = engine->display.longTermKeyDb[kBand1k].load();
        const float nowHistory = engine->display.keyHistorySeconds.load();
        // The long-term values refresh on a slower rhythm of 32 hops: 1, 33, 65 and 97.
        EXPECT_EQ (nowLongTerm != longTerm, (h - 1) % 32 == 0) << "long-term levels, hop " << h;
        // Hop 1 is left out because the key may not yet count as audible there, and the history
        // would then stay where it was.
        if (h > 1)
        {
            EXPECT_EQ (nowHistory != history, (h - 1) % 32 == 0) << "history, hop " << h;
        }
        longTerm = nowLongTerm;
        // After the loop this holds what hop 97, the last refresh, displayed; hops 98 to 100 are
        // not in it. That is why 97 hops are expected below, with room for one that did not count.
        history = nowHistory;
    }
    // The history counts the hops with an audible key (all of them, perhaps but the first).
    EXPECT_NEAR (history, 97 * engine->hopSeconds, 1.01 * engine->hopSeconds);
}

TEST (FrameStage, aSteadyKeyIsSearchedEvery8thHopAndASuddenRiseAtOnce)
{
    auto engine = makeEngine (48000.0, 1, 1, defaultParameterSnapshot());
    const int length = 48000;
    HopDriver driver (*engine, { testing::pinkNoise (length, 3, 0.3f) }, tone (1, length, 1000.0, 0.05));

    // Once the key has settled, searches come every 8th hop.
    for (int h = 0; h < 250; ++h)
        driver.hop();
    int previous = engine->hopsSinceEvaluation;
    for (int h = 0; h < 40; ++h)
    {
        driver.hop();
        // The counter runs from 0 to 7 and returns to 0 on the hop that searches, so a previous
        // value of 7 must be followed by 0.
        ASSERT_EQ (engine->hopsSinceEvaluation, (previous + 1) % 8) << "hop " << h;
        previous = engine->hopsSinceEvaluation;
    }

    // Two hops after a search the key jumps by 12 dB: the search follows within a few hops,
    // well before the regular one six hops later.
    while (engine->hopsSinceEvaluation != 2)
        driver.hop();
    // Just the samples not yet fed are scaled, so the jump lands exactly on the next hop. A factor
    // of 4 is 12.04 dB.
    for (size_t j = (size_t) driver.position; j < driver.key[0].size(); ++j)
        driver.key[0][j] *= 4.0f;
    int hopsToSearch = 0;
    // The counter stands at 2, so the regular search would come on the sixth hop. Looking at five
    // hops at most means a zero found here can only be an early search.
    for (int h = 1; h <= 5 && hopsToSearch == 0; ++h)
    {
        driver.hop();
        if (engine->hopsSinceEvaluation == 0)
            hopsToSearch = h;
    }
    // hopsToSearch stays 0 when no search came, so this lower bound is what catches a missing one.
    EXPECT_GE (hopsToSearch, 1);
    EXPECT_LE (hopsToSearch, 4);
}

//==============================================================================
struct SharedCutCase
{
    const char* name;
    int mainChannels;
    int stereo;
};

// Needs no state of its own; it exists to carry the case parameter.
class SharedCutTest : public ::testing::TestWithParam<SharedCutCase>
{
};

TEST_P (SharedCutTest, oneCutServesBothChannels)
{
    const SharedCutCase& c = GetParam();
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = c.stereo;
    auto engine = makeEngine (48000.0, c.mainChannels, 1, s);
    const int length = 24000;
    Channels music { testing::pinkNoise (length, 3, 0.3f), testing::pinkNoise (length, 4, 0.3f) };
    // Drops the second noise for the mono cases, since the number of signals is also the channel
    // count passed to process.
    music.resize ((size_t) c.mainChannels);
    testing::runBlocks (*engine, music, tone (1, length, 1000.0, 0.1), 256);

    EXPECT_EQ (engine->display.cutChannelCount.load(), c.mainChannels);
    EXPECT_GT (engine->display.deepestCutDb.load(), 0.5f);
    // Holds for mono too: the display's second channel must repeat the first and not keep old
    // values. The cut above 0.5 dB rules out two flat curves matching trivially.
    EXPECT_EQ (testing::displayedCut (engine->display, 1), testing::displayedCut (engine->display, 0));
    // Compares the gains in the filters themselves, not just the displayed curve. The test on
    // mainChannels skips the loop for mono, which has no second channel to compare.
    for (int i = 0; c.mainChannels == 2 && i < engine->cascade.activeCount(); ++i)
        ASSERT_EQ (engine->cascade.band (1, i).lastGainDb, engine->cascade.band (0, i).lastGainDb) << i;
}

// The last case asks for mid/side with a single channel, where there is no side to treat apart, so
// it must behave like the plain mono case.
INSTANTIATE_TEST_SUITE_P (Layouts, SharedCutTest,
                          ::testing::Values (SharedCutCase { "mono", 1, kStereoLinked },
                                             SharedCutCase { "linkedStereo", 2, kStereoLinked },
                                             SharedCutCase { "midSideOnMono", 1, kStereoMidSide }), testing::caseName<SharedCutCase>);

TEST (FrameStage, midSideWithSideAmountZeroCutsOnlyTheMid)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = kStereoMidSide;
    s.side = 0.0f;
    auto engine = makeEngine (48000.0, 2, 1, s);
    const int length = 24000;
    const Channels music { testing::pinkNoise (length, 3, 0.3f), testing::pinkNoise (length, 4, 0.3f) };
    testing::runBlocks (*engine, music, tone (1, length, 1000.0, 0.1), 256);

    const std::vector<float> mid = testing::displayedCut (engine->display, 0);
    const std::vector<float> side = testing::displayedCut (engine->display, 1);
    EXPECT_GT (*std::max_element (mid.begin(), mid.end()), 0.5f);
    // Compared with exactly zero: a side amount of 0 must leave no residue, while the mid above is
    // clearly cut by the same key.
    EXPECT_EQ (*std::max_element (side.begin(), side.end()), 0.0f);
    EXPECT_EQ (engine->smoothedSide, 0.0f);
}

TEST (FrameStage, leftRightGivesEachChannelItsOwnKey)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = kStereoLeftRight;
    const int length = 24000;
    // Both channels carry identical music, so any difference between the cuts must come from the
    // key.
    const std::vector<float> noise = testing::pinkNoise (length, 3, 0.3f);
    const Channels music { noise, noise };
    const std::vector<float> keyTone = testing::sines (length, 48000.0, { { 1000.0, 0.1 } });

    // A stereo key sounding only on the left: only the left channel is cut.
    auto engine = makeEngine (48000.0, 2, 2, s);
    testing::runBlocks (*engine, music, { keyTone, std::vector<float> ((size_t) length, 0.0f) }, 256);
    const std::vector<float> left = testing::displayedCut (engine->display, 0);
    const std::vector<float> right = testing::displayedCut (engine->display, 1);
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.5f);
    EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);

    // A mono key is the key of both channels: equal music gives equal cuts.
    auto monoKey = makeEngine (48000.0, 2, 1, s);
    testing::runBlocks (*monoKey, music, { keyTone }, 256);
    EXPECT_GT (monoKey->display.deepestCutDb.load(), 0.5f);
    EXPECT_EQ (testing::displayedCut (monoKey->display, 1), testing::displayedCut (monoKey->display, 0));
}

//==============================================================================
TEST (FrameStage, aLinkKeyAloneIsAFullKeyAndItsBrokenValuesAddNothing)
{
    // With no key channels processSpan passes a null key, leaving the tap's frame as the only
    // source of a key.
    auto engine = makeEngine (48000.0, 2, 0, defaultParameterSnapshot());
    testing::RecordingTap tap;
    // fetch hands out a bare pointer without a length, so the frame must hold all the padded
    // bands.
    tap.frame.assign (kPaddedBands, 0.0f);
    tap.frame[kBand1k] = 1e-3f; // -30 dB
    tap.frame[10] = kNaN;
    tap.frame[20] = kInf;
    tap.frame[25] = -1.0f;
    const int length = 24000;
    HopDriver driver (*engine, { testing::pinkNoise (length, 3, 0.3f), testing::pinkNoise (length, 4, 0.3f) }, {});
    // 24000 samples are 750 hops of 32; stopping at 749 keeps one for the call without a tap
    // below.
    for (int h = 0; h < length / 32 - 1; ++h)
        driver.hop (&tap);

    EXPECT_TRUE (engine->display.linkDataPresent.load());
    EXPECT_FALSE (engine->display.keyConnected.load());
    EXPECT_GT (engine->display.keyLevelDb[kBand1k].load(), -40.0f);
    // A broken band reads as if nothing had arrived in it, and the valid band beside them keeps
    // its level.
    for (int band : { 10, 20, 25 })
        EXPECT_NEAR (engine->display.keyLevelDb[band].load(), -150.0f, 0.01f) << band;
    for (float v : testing::displayValues (engine->display))
        ASSERT_TRUE (std::isfinite (v));

    driver.hop(); // no tap: no Link data
    EXPECT_FALSE (engine->display.linkDataPresent.load());
}

TEST (FrameStage, theKeyHistoryGrowsOnlyWhileTheKeyIsAudibleAndStopsAt60Seconds)
{
    auto engine = makeEngine (48000.0, 1, 1, defaultParameterSnapshot());
    const int length = 48000;
    Channels key = tone (1, length, 1000.0, 0.1);
    // The second half of the key is silent, from sample 24000 on.
    std::fill (key[0].begin() + length / 2, key[0].end(), 0.0f);
    HopDriver driver (*engine, { testing::pinkNoise (length, 3, 0.3f) }, key);

    // Setting the history directly avoids feeding a minute of audio. The remaining 0.01 s takes 15
    // hops of 32 samples, so the refresh on hop 33 already shows the limit.
    engine->longTermSeconds = 59.99f;
    for (int h = 0; h < 64; ++h)
        driver.hop();
    EXPECT_EQ (engine->display.keyHistorySeconds.load(), 60.0f);

    // Silence: the history freezes (after the band-passes have rung out).
    engine->longTermSeconds = 10.0f;
    // Runs 4800 samples, 0.1 s, into the silence before taking the reference values.
    while (driver.position < length / 2 + 4800)
        driver.hop();
    // Read from the engine and not from the display, which refreshes every 32 hops and could look
    // frozen merely for that reason.
    const float frozen = engine->longTermSeconds;
    const float power = engine->longTermKeyPower[kBand1k];
    for (int h = 0; h < 64; ++h)
        driver.hop();
    EXPECT_EQ (engine->longTermSeconds, frozen);
    EXPECT_EQ (engine->longTermKeyPower[kBand1k], power);
}

TEST (FrameStage, brokenBandPowersRestartTheAnalysisAndTheHopCountsAsSilent)
{
    auto engine = makeEngine (48000.0, 2, 1, defaultParameterSnapshot());
    const int length = 9600;
    Channels music { testing::pinkNoise (length, 3, 0.3f), testing::pinkNoise (length, 4, 0.3f) };
    Channels key = tone (1, length, 1000.0, 0.1);
    HopDriver driver (*engine, music, key);
    for (int h = 0; h < 100; ++h)
        driver.hop();

    // One infinite sample inside the next hop is enough to break the key's band powers.
    driver.key[0][(size_t) driver.position + 5] = kInf;
    driver.hop();
    // Only the key was broken, yet the music's powers and bank must be zero as well: the whole
    // analysis restarts together. Checking the banks' s1a values shows that the state carried into
    // the next hop was cleared too, not just this hop's results.
    for (int i = 0; i < kPaddedBands; ++i)
    {
        ASSERT_EQ (engine->keyTotal[i], 0.0f);
        ASSERT_EQ (engine->inputPower[i], 0.0f);
        ASSERT_EQ (engine->keyBanks[0].s1a[i], 0.0f);
        ASSERT_EQ (engine->musicBanks[0].s1a[i], 0.0f);
    }
    // The broken hop must not reach the display either, neither directly nor through a smoothed
    // value.
    for (float v : testing::displayValues (engine->display))
        ASSERT_TRUE (std::isfinite (v));

    driver.hop(); // the next hop measures again
    EXPECT_GT (engine->keyTotal[kBand1k], 0.0f);
    EXPECT_GT (engine->inputPower[kBand1k], 0.0f);
}
} // namespace
} // namespace velmor::dsp
