// End-to-end tests of the engine with the parameter defaults: a key over pink-ish music makes
// cuts that stay within depth and mix, stay near the key's bands, vanish when the key is
// already clear, are realised by the filters as displayed, and bring the clarity to its goal;
// broken samples anywhere never reach the output or the display.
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
using testing::runBlocks;

// Plays generated tones and noise through a complete engine in blocks and reads the result from
// the engine's public fields and its display. runBlocks hands control to a callback along the way,
// so values are checked during a run as well as at its end. Several tests also demand a deep cut
// or a minimum number of readings, because an engine that did nothing would stay within the upper
// limits. Each test builds its own engines, so no state passes between them.
constexpr double kRate = 48000.0;

/** A key of steady tones at a few band centres. */
std::vector<float> toneKey (int length, double amplitude, std::initializer_list<int> keyBands)
{
    std::vector<std::pair<double, double>> partials;
    for (int band : keyBands)
        partials.push_back ({ testing::bandCentreHz (band), amplitude });
    return testing::sines (length, kRate, partials);
}

Channels stereoMusic (int length, float gain)
{
    // Two seeds make the channels differ, so their side signal is not zero and Mid/Side runs have
    // something to work on.
    return { testing::pinkNoise (length, 11, gain), testing::pinkNoise (length, 23, gain) };
}

/** A key that moves: tones plus bursts of noise, so cuts rise and fall. */
std::vector<float> movingKey (int length)
{
    std::vector<float> key = toneKey (length, 0.05, { 30, 36 });
    testing::WhiteNoise noise (77);
    for (int j = 0; j < length; ++j)
    {
        // At 48 kHz 5000 samples last about 104 ms: samples 0 to 4999 carry noise, 5000 to 14999
        // only the tones, and 15000 starts the next burst.
        const bool burst = (j / 5000) % 3 == 0;
        key[(size_t) j] += (burst ? 0.2f : 0.0f) * noise.next();
    }
    return key;
}

//==============================================================================
struct BoundsCase
{
    const char* name;
    float depth;
    float mix;
    int stereo;
};

class CutBoundsTest : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P (CutBoundsTest, theCutStaysBetweenZeroAndDepthTimesMix)
{
    const BoundsCase& c = GetParam();
    ParameterSnapshot s = defaultParameterSnapshot();
    s.depth = c.depth;
    s.mix = c.mix;
    s.stereo = c.stereo;
    auto engine = makeEngine (kRate, 2, 1, s);
    const int length = int (1.5 * kRate);
    const Channels music = stereoMusic (length, 0.3f);
    const Channels key { movingKey (length) };

    // Mix scales the cut, so depth 20 with mix 0.7 allows 14 dB. The factor 1 + 1e-5 leaves room
    // for float rounding only.
    const float limit = c.depth * c.mix * (1.0f + 1e-5f);
    float deepest = 0.0f;
    // Blocks of 32 match the hop at 48 kHz, so an overshoot in a single hop cannot hide between
    // readings. A failed ASSERT leaves only the lambda; the run itself goes on.
    runBlocks (*engine, music, key, 32, nullptr, [&] (int) {
        for (int ch = 0; ch < 2; ++ch)
            for (float cut : testing::displayedCut (engine->display, ch))
            {
                ASSERT_GE (cut, 0.0f);
                ASSERT_LE (cut, limit);
            }
        deepest = std::max (deepest, engine->display.deepestCutDb.load());
        ASSERT_LE (engine->display.deepestCutDb.load(), limit);
    });
    // The upper limit alone would pass an engine that never cuts. With the defaults the cut must
    // go beyond 4.5 of the 9 dB allowed.
    EXPECT_GT (deepest, 0.5f * c.depth * c.mix) << "the key must make deep cuts";
}

INSTANTIATE_TEST_SUITE_P (Settings, CutBoundsTest,
                          ::testing::Values (BoundsCase { "defaults", 9.0f, 1.0f, kStereoLinked },
                                             BoundsCase { "shallow", 3.0f, 1.0f, kStereoLinked },
                                             BoundsCase { "halfMix", 9.0f, 0.5f, kStereoLinked },
                                             BoundsCase { "deepMidSide", 20.0f, 0.7f, kStereoMidSide },
                                             BoundsCase { "leftRight", 12.0f, 1.0f, kStereoLeftRight }), testing::caseName<BoundsCase>);

//==============================================================================
TEST (EngineEndToEnd, noBandIsCutBeyondTheReachOfTheKeysStrength)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    auto engine = makeEngine (kRate, 2, 1, s);
    const int length = int (2.0 * kRate);
    runBlocks (*engine, stereoMusic (length, 0.3f), { toneKey (length, 0.1, { 34 }) }, 512);

    const int n = engine->activeBands();
    const int reach = engine->cutKernelTaps + 2; // kernel, widening and smoothing
    const std::vector<float> cut = testing::displayedCut (engine->display, 0);
    int cutBands = 0;
    int farBands = 0;
    for (int i = 0; i < n; ++i)
    {
        // A band counts as near when an active band within reach on either side holds strength.
        // With a reach of 6, strength at band 34 alone covers bands 28 to 40, and the cut
        // elsewhere must be almost zero.
        bool nearStrength = false;
        for (int j = std::max (0, i - reach); j <= std::min (n - 1, i + reach); ++j)
            nearStrength = nearStrength || engine->heldStrength[0][j] > 0.0f;
        if (cut[(size_t) i] > 0.01f)
            ++cutBands;
        if (! nearStrength)
        {
            ++farBands;
            EXPECT_LT (cut[(size_t) i], 1e-3f) << "band " << i;
        }
    }
    // Both counts keep the test from passing emptily: some band must be cut, and more than 20 must
    // lie out of reach, or the loop would have checked little.
    EXPECT_GT (cutBands, 0);
    EXPECT_GT (farBands, 20);
}

TEST (EngineEndToEnd, aKeyThatIsAlreadyClearGetsNoCut)
{
    auto engine = makeEngine (kRate, 2, 1, defaultParameterSnapshot());
    const int length = int (1.0 * kRate);
    // Only rises from zero, so the exact comparison at the end fails on any cut shown after the
    // first 0.1 s. The clarity below keeps its lowest reading for the same reason.
    float deepest = 0.0f;
    float clarityWithout = 1.0f;
    runBlocks (*engine, stereoMusic (length, 0.001f), { toneKey (length, 0.2, { 28, 34, 40 }) }, 480, nullptr,
               [&] (int done) {
                   if (done < int (0.1 * kRate))
                       return;
                   deepest = std::max (deepest, engine->display.deepestCutDb.load());
                   clarityWithout = std::min (clarityWithout, engine->display.clarityWithout.load());
               });
    EXPECT_EQ (deepest, 0.0f);
    EXPECT_GE (clarityWithout, 0.85f);
}

//==============================================================================
/** The level change in dB that a cascade channel makes to a steady sine at f. */
double measuredGainDb (const BellCascade& filter, int channel, double f)
{
    // Works on a copy, so the sine leaves the caller's cascade as it was for the next band.
    BellCascade copy = filter;
    copy.clearChannel (channel);
    // The first 12000 samples carry the filters' start-up response and stay out of the power sums;
    // the next 12000 are measured.
    const int settle = int (0.25 * kRate);
    const int measure = int (0.25 * kRate);
    std::vector<double> x[2] { std::vector<double> ((size_t) (settle + measure)),
                               std::vector<double> ((size_t) (settle + measure)) };
    for (int j = 0; j < settle + measure; ++j)
        x[channel][(size_t) j] = std::sin (2.0 * testing::kPi * f * j / kRate);
    // processStereo writes its result into the buffers it is given, so the input has to be saved
    // before the call.
    std::vector<double> in = x[channel];
    copy.processStereo (x[0].data(), x[1].data(), settle + measure);
    double inPower = 0.0, outPower = 0.0;
    for (int j = settle; j < settle + measure; ++j)
    {
        inPower += in[(size_t) j] * in[(size_t) j];
        outPower += x[channel][(size_t) j] * x[channel][(size_t) j];
    }
    // A ratio of powers takes the factor 10: half the amplitude is a quarter of the power and
    // gives about -6.02 dB, so a cut comes out negative.
    return 10.0 * std::log10 (outPower / inPower);
}

TEST (EngineEndToEnd, theFiltersRealiseTheDisplayedCutAtTheBandCentres)
{
    ParameterSnapshot s = defaultParameterSnapshot();
    s.stereo = kStereoLeftRight; // two different cuts to measure
    auto engine = makeEngine (kRate, 2, 2, s);
    const int length = int (2.0 * kRate);
    // The two channels' tones lie three bands apart, so their cuts peak in different places and
    // swapped channels would show up.
    const Channels key { toneKey (length, 0.05, { 26, 32, 38 }), toneKey (length, 0.05, { 29, 35, 41 }) };
    runBlocks (*engine, stereoMusic (length, 0.3f), key, 512);

    // The cascade as it will stand once this hop's gains have settled.
    BellCascade settledFilter = engine->cascade;
    for (int c = 0; c < 2; ++c)
    {
        // Repeats the same target until the channel reports settled. The limit of 2000 steps turns
        // a filter that does not settle into a failed assertion below, not an endless loop.
        for (int step = 0; step < 2000 && ! settledFilter.channelSettled (c); ++step)
            settledFilter.setBandGains (c, engine->solvedGainsDb[c], 1);
        settledFilter.setBandGains (c, engine->solvedGainsDb[c], 1);
        settledFilter.stopRamps (c);
        ASSERT_TRUE (settledFilter.channelSettled (c));
    }

    for (int c = 0; c < 2; ++c)
    {
        const std::vector<float> shown = testing::displayedCut (engine->display, c);
        ASSERT_GT (*std::max_element (shown.begin(), shown.end()), 3.0f);
        // Reaches from six bands below the lowest tone to seven above the highest, so the slopes
        // of the cut are compared as well as its peaks.
        for (int band = 20; band <= 48; ++band)
        {
            const double cut = -measuredGainDb (settledFilter, c, testing::bandCentreHz (band));
            EXPECT_NEAR (cut, shown[(size_t) band], 0.1)
                << "channel " << c << " band " << band;
        }
    }
}

//==============================================================================
struct GoalCase
{
    const char* name;
    double keyAmplitude;
    bool fastTiming; // near-instant attack and release, so the cut is what the search found
    bool reachable;
};

class ClarityGoalTest : public ::testing::TestWithParam<GoalCase>
{
};

TEST_P (ClarityGoalTest, aSteadyKeyReachesTheClarityGoalOrReportsTheMissedTarget)
{
    const GoalCase& c = GetParam();
    ParameterSnapshot s = defaultParameterSnapshot();
    if (c.fastTiming)
    {
        s.attack = 0.1f;
        s.release = 5.0f;
        s.smooth = 0.0f;
        s.autotime = false;
    }
    // The goal lies a quarter of the way from the target to 1: a target of 0.6 would give 0.7.
    const float goal = s.target + 0.25f * (1.0f - s.target);
    auto engine = makeEngine (kRate, 2, 1, s);
    const int length = int (4.0 * kRate);
    const Channels key { toneKey (length, c.keyAmplitude, { 28, 31, 34, 37, 40 }) };

    // Mean readings over the last two seconds, taken at every search. Band powers of noise
    // measured over one hop scatter, so single readings scatter around the goal.
    double with = 0.0, without = 0.0;
    int readings = 0;
    runBlocks (*engine, stereoMusic (length, 0.3f), key, 32, nullptr, [&] (int done) {
        // A count of 0 marks a hop on which a search has just run. Blocks of one hop let the
        // callback catch these, and no older reading is counted twice.
        if (done < int (2.0 * kRate) || engine->hopsSinceEvaluation != 0)
            return;
        with += engine->display.clarityWith.load();
        without += engine->display.clarityWithout.load();
        ++readings;
    });
    // Two seconds hold 3000 hops, so this asks for a search about every tenth hop at least, and it
    // keeps the divisions below from dividing by zero.
    ASSERT_GT (readings, 300);
    with /= readings;
    without /= readings;
    const float missed = engine->display.targetMissed.load();

    if (c.reachable)
    {
        EXPECT_LT (without, goal - 0.1) << "the key must need a cut";
        EXPECT_GE (with, goal - 0.02);
        // The upper limit applies to fast timing alone; with the default timing, attack and
        // release shape the cut as well as the search.
        if (c.fastTiming)
        {
            EXPECT_LE (with, goal + 0.05) << "no deeper than the goal asks";
        }
        EXPECT_LT (missed, 0.5f);
    }
    else
    {
        EXPECT_GT (missed, 0.5f);
        EXPECT_GT (engine->display.limitIsMaxCut.load(), 0.5f) << "a deeper cut would help";
        EXPECT_LT (with, goal);
        EXPECT_GT (with, without + 0.3);
    }
}

// From 0.05 to 0.02 the key drops by about 8 dB against the same music, which moves the goal out
// of reach.
INSTANTIATE_TEST_SUITE_P (Keys, ClarityGoalTest,
                          ::testing::Values (GoalCase { "reachable", 0.05, true, true },
                                             GoalCase { "reachableQuieter", 0.03, true, true },
                                             GoalCase { "reachableDefaultTiming", 0.05, false, true },
                                             GoalCase { "buried", 0.02, false, false }),
                          testing::caseName<GoalCase>);

//==============================================================================
struct BrokenCase
{
    const char* name;
    int where; // 0 music, 1 key, 2 Link frame
    float value;
};

class BrokenInputTest : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P (BrokenInputTest, aBrokenValueNeverReachesTheOutputOrTheDisplay)
{
    const BrokenCase& c = GetParam();
    for (int stereo = kStereoLinked; stereo <= kStereoLeftRight; ++stereo)
    {
        ParameterSnapshot s = defaultParameterSnapshot();
        s.stereo = stereo;
        // 10 ms is 480 samples, so the music also passes through a delay line that could hold on
        // to a broken value.
        s.lookahead = 10.0f;
        s.tonal = 0.5f;
        auto engine = makeEngine (kRate, 2, 2, s);
        const int length = int (0.6 * kRate);
        Channels music = stereoMusic (length, 0.3f);
        Channels key { movingKey (length), movingKey (length) };
        testing::RecordingTap tap;
        tap.frame.assign (kPaddedBands, 1e-4f);

        // Even positions go to the first channel, odd ones to the second, so 4000 and 4001 spoil
        // both in a row. The last, 22000, leaves 6800 samples, about 142 ms, to recover.
        for (int at : { 4000, 4001, 9000, 15037, 15038, 22000 })
        {
            if (c.where == 0)
                music[(size_t) (at % 2)][(size_t) at] = c.value;
            else if (c.where == 1)
                key[(size_t) (at % 2)][(size_t) at] = c.value;
        }
        const Channels out = runBlocks (*engine, music, key, 100, &tap, [&] (int done) {
            // One entry of the Link frame is rewritten per block, every seventh time with the
            // broken value. It stays there until the index comes round again, so several broken
            // entries are present at once.
            if (c.where == 2)
                tap.frame[(size_t) ((done / 100) % kPaddedBands)] = (done / 100) % 7 == 0 ? c.value : 1e-4f;
            for (float v : testing::displayValues (engine->display))
                ASSERT_TRUE (std::isfinite (v)) << "display at " << done << ", stereo mode " << stereo;
        });
        for (const auto& channel : out)
            for (size_t j = 0; j < channel.size(); ++j)
                ASSERT_TRUE (std::isfinite (channel[j])) << "sample " << j << ", stereo mode " << stereo;
        // Finite output is not enough, since an engine that had stopped cutting after a broken
        // value would deliver it too.
        EXPECT_GT (engine->display.deepestCutDb.load(), 0.1f) << "processing goes on, stereo mode " << stereo;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Values, BrokenInputTest,
    ::testing::Values (BrokenCase { "musicNaN", 0, std::numeric_limits<float>::quiet_NaN() },
                       BrokenCase { "musicInfinity", 0, std::numeric_limits<float>::infinity() },
                       BrokenCase { "musicMinusInfinity", 0, -std::numeric_limits<float>::infinity() },
                       BrokenCase { "keyNaN", 1, std::numeric_limits<float>::quiet_NaN() },
                       BrokenCase { "keyInfinity", 1, std::numeric_limits<float>::infinity() },
                       BrokenCase { "linkNaN", 2, std::numeric_limits<float>::quiet_NaN() },
                       BrokenCase { "linkInfinity", 2, std::numeric_limits<float>::infinity() }), testing::caseName<BrokenCase>);
} // namespace
} // namespace velmor::dsp
