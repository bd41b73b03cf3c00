// Tests of the channel cut, driven hop by hop through the engine's members: strengths from
// the sensitivity settings, the attack, hold and release envelope, the mix, the filter-gain
// solve only when the gains moved, the display and the clarity readings.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace velmor::dsp
{
namespace
{
using Bands = std::array<float, kPaddedBands>;

/** A 48 kHz engine with every band in focus, full key weights and Start -50 dB, Range 24 dB,
    and one channel's key and music. */
class ChannelCut : public testing::Test
{
protected:
    ChannelCut() { apply(); }

    /** Takes the settings and resets, as a fresh start would. */
    void apply()
    {
        engine->setSettings (settings);
        engine->reset();
        for (int i = 0; i < kPaddedBands; ++i)
            engine->keyWeights[i] = i < n() ? 1.0f : 0.0f;
        engine->effectiveStartDb = -50.0f;
        engine->effectiveInvRange = 1.0f / 24.0f;
    }

    [[nodiscard]] int n() const { return engine->activeBands(); }

    /** Key at keyLevelDb in bands from..to, music musicAboveKeyDb above it in the same bands. */
    void setScene (float keyLevelDb, float musicAboveKeyDb, int from = 20, int to = 40)
    {
        keyProfile = {};
        music = {};
        keyDb.fill (-150.0f);
        for (int i = from; i <= to; ++i)
        {
            keyDb[i] = keyLevelDb;
            keyProfile[i] = std::pow (10.0f, 0.1f * keyLevelDb);
            music[i] = keyProfile[i] * std::pow (10.0f, 0.1f * musicAboveKeyDb);
        }
    }

    /** A key and music of random shape. */
    void setRandomScene (unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> keyLevel (-35.0f, -10.0f);
        std::uniform_real_distribution<float> musicLevel (-40.0f, -5.0f);
        setScene (-150.0f, 0.0f, 0, -1);
        for (int i = 0; i < n(); ++i)
        {
            music[i] = std::pow (10.0f, 0.1f * musicLevel (random));
            if (i >= 10 && i <= 50)
            {
                keyDb[i] = keyLevel (random);
                keyProfile[i] = std::pow (10.0f, 0.1f * keyDb[i]);
            }
        }
    }

    void silenceKey() { setScene (-150.0f, 0.0f, 0, -1); }

    struct Readings
    {
        float deepest = 0.0f;
        float without = -1.0f;
        float with = -1.0f;
    };

    /** One hop of channel c; evaluates (and measures) on every 8th hop, as the frame stage does. */
    Readings hop (int c = 0, float gainScale = -1.0f)
    {
        const bool evaluate = hopIndex[c]++ % 8 == 0;
        return hopWith (c, gainScale, evaluate);
    }

    Readings hopWith (int c, float gainScale, bool evaluate)
    {
        Readings r;
        const ChannelCutInputs in { keyDb.data(), keyProfile.data(), nullptr, music.data(), gainScale, evaluate, evaluate };
        engine->computeChannelCut (c, in, r.deepest, r.without, r.with);
        return r;
    }

    [[nodiscard]] float shownCut (int c, int band) const { return engine->display.cutDb[c][band].load(); }
    [[nodiscard]] float stage1 (int band) const { return engine->cutEnvelopes[0][band].stage1; }
    [[nodiscard]] float stage2 (int band) const { return engine->cutEnvelopes[0][band].stage2; }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    ParameterSnapshot settings;
    Bands keyDb {}, keyProfile {}, music {};
    int hopIndex[2] {};
};
} // namespace

TEST_F (ChannelCut, theCutStaysBetweenZeroAndDepthTimesMix)
{
    struct Case
    {
        float depth, mix;
    };
    for (const Case c : { Case { 9.0f, 1.0f }, Case { 20.0f, 0.5f }, Case { 3.0f, 0.25f } })
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", mix " << c.mix);
        settings.depth = c.depth;
        apply();
        for (int h = 0; h < 400; ++h)
        {
            if (h % 100 == 0)
                setRandomScene (unsigned (h + 1));
            hop (0, -c.mix);
            for (int i = 0; i < n(); ++i)
            {
                ASSERT_GE (shownCut (0, i), 0.0f) << h << " " << i;
                ASSERT_LE (shownCut (0, i), c.depth * c.mix + 1e-4f) << h << " " << i;
                ASSERT_EQ (shownCut (0, i), -engine->desiredGainDb[i]);
            }
        }
    }
}

TEST_F (ChannelCut, aKeyAtOrBelowStartHasNoStrengthAndTheCutReleasesToZero)
{
    setScene (-50.0f, 10.0f, 10, 30); // at Start
    for (int i = 31; i < 50; ++i)
    {
        keyDb[i] = -70.0f; // below it
        keyProfile[i] = 1e-7f;
        music[i] = 1e-5f;
    }
    for (auto& e : engine->cutEnvelopes[0])
        e = { 6.0f, 6.0f, 0 };

    float previous = 6.0f;
    for (int h = 0; h < 1500; ++h)
    {
        const Readings r = hop();
        ASSERT_EQ (r.without, -1.0f);
        ASSERT_EQ (r.with, -1.0f);
        ASSERT_LE (shownCut (0, 20), previous);
        previous = shownCut (0, 20);
    }
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_EQ (engine->heldStrength[0][i], 0.0f) << i;
        EXPECT_EQ (engine->loudnessWeights[i], 0.0f) << i;
    }
    for (int i = 0; i < n(); ++i)
        EXPECT_LT (shownCut (0, i), 0.01f) << i;
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
}

TEST_F (ChannelCut, theHoldKeepsStageOneFor75HopsThenReleases)
{
    settings.hold = 50.0f;
    settings.autotime = false;
    apply();
    ASSERT_EQ (engine->timedHoldHops, 75); // 50 ms of 32-sample hops at 48 kHz
    const float release1 = engine->timedRelease1;
    constexpr int band = 30;

    // Attacking, the target lies above stage 1 at every hop.
    setScene (-20.0f, 0.0f);
    for (int h = 0; h < 30; ++h)
        hop();
    const float reached = stage1 (band);
    ASSERT_GT (reached, 1.0f);

    const auto expectHoldThenRelease = [&] (float held) {
        for (int h = 1; h <= 75; ++h)
        {
            hop();
            ASSERT_EQ (stage1 (band), held) << h;
        }
        hop();
        EXPECT_NEAR (stage1 (band), held * (1.0f - release1), 1e-5f * held);
        EXPECT_LT (stage1 (band), held);
    };

    silenceKey();
    expectHoldThenRelease (reached);

    // A target that rises above stage 1 during the hold restarts it.
    silenceKey();
    for (int h = 0; h < 40; ++h)
        hop();
    const float during = stage1 (band);
    setScene (-20.0f, 0.0f);
    hopWith (0, -1.0f, true); // a new search: the silent hops left the level at -100
    ASSERT_GT (stage1 (band), during);
    EXPECT_EQ (engine->cutEnvelopes[0][band].holdCounter, 75);
    silenceKey();
    expectHoldThenRelease (stage1 (band));
}

TEST_F (ChannelCut, withSmoothZeroStageTwoEqualsStageOne)
{
    settings.smooth = 0.0f;
    apply();
    setScene (-20.0f, 2.0f, 5, 55);
    for (int h = 0; h < 300; ++h)
    {
        if (h == 100)
            silenceKey();
        hop();
        for (int i = 0; i < n(); ++i)
            ASSERT_NEAR (stage2 (i), stage1 (i), 1e-6f * std::abs (stage1 (i))) << h << " " << i;
    }
}

TEST_F (ChannelCut, withAttackZeroHighBandsReachTheTargetInOneHop)
{
    // Attack 0 is floored per band at 200 / f ms: at 8 kHz that is 0.025 ms, far below the
    // 0.67 ms hop, so the coefficient is 1; at 200 Hz it is 1 ms and the attack takes hops.
    settings.attack = 0.0f;
    settings.smooth = 0.0f;
    apply();
    constexpr int high = 52; // 8.1 kHz
    constexpr int low = 20;  // 200 Hz
    ASSERT_EQ (engine->bandEnvelopes[high].attack1, 1.0f);
    ASSERT_LT (engine->bandEnvelopes[low].attack1, 0.6f);

    setScene (-20.0f, 0.0f, 14, 56);
    hop(); // evaluates
    const float highCut = stage2 (high);
    const float lowCut = stage2 (low);
    ASSERT_GT (highCut, 1.0f);
    hop(); // the same target again
    EXPECT_EQ (stage2 (high), highCut);
    EXPECT_GT (stage2 (low), lowCut);
}

TEST_F (ChannelCut, mixZeroAsksNoGainWhileTheEnvelopeRuns)
{
    setScene (-20.0f, 0.0f);
    for (int h = 0; h < 50; ++h)
    {
        const Readings r = hop (0, 0.0f);
        ASSERT_EQ (r.deepest, 0.0f);
    }
    EXPECT_GT (engine->envelopedCut[0][30], 1.0f);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_EQ (engine->desiredGainDb[i], 0.0f) << i;
        EXPECT_EQ (engine->solvedGainsDb[0][i], 0.0f) << i;
    }
    for (int i = 0; i < n(); ++i)
        EXPECT_EQ (shownCut (0, i), 0.0f) << i;
}

TEST_F (ChannelCut, unchangedGainsAreNotSolvedAgainAndTheRampsStopOnceSettled)
{
    Bands cut {};
    for (int i = 25; i <= 35; ++i)
        cut[i] = 6.0f;
    float deepest = 0.0f;
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    ASSERT_TRUE (engine->hasGains[0]);
    EXPECT_EQ (deepest, 6.0f);
    EXPECT_EQ (engine->lastDesiredGainDb[0][30], -6.0f);
    EXPECT_LT (engine->solvedGainsDb[0][30], -1.0f);

    // A solve rewrites every entry, also the unused band 60 (to 0): a mark there shows
    // whether the gains were solved again.
    constexpr float mark = 123.0f;
    engine->solvedGainsDb[0][60] = mark;

    // Not settled yet: the cascade keeps smoothing toward the same gains.
    ASSERT_FALSE (engine->cascade.channelSettled (0));
    const double dampingBefore = engine->cascade.band (0, 30).kSmoothed;
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    EXPECT_EQ (engine->solvedGainsDb[0][60], mark);
    EXPECT_NE (engine->cascade.band (0, 30).kSmoothed, dampingBefore);

    int calls = 0;
    while (! engine->cascade.channelSettled (0) && calls < 1000)
    {
        engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
        ++calls;
    }
    ASSERT_TRUE (engine->cascade.channelSettled (0));
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    EXPECT_EQ (engine->solvedGainsDb[0][60], mark);
    for (int i = 0; i < engine->cascade.activeCount(); ++i)
    {
        const BellCascade::BandState b = engine->cascade.band (0, i);
        EXPECT_EQ (b.a1Step, 0.0) << i;
        EXPECT_EQ (b.m1Step, 0.0) << i;
        EXPECT_EQ (b.a1Now, b.a1Target) << i;
        EXPECT_EQ (b.m1Now, b.m1Target) << i;
    }

    // Below 0.001 dB of change nothing is solved; from it on the gains are solved afresh.
    cut[30] = 6.0005f;
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    EXPECT_EQ (engine->solvedGainsDb[0][60], mark);
    cut[30] = 6.002f;
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    EXPECT_EQ (engine->solvedGainsDb[0][60], 0.0f);
    EXPECT_FLOAT_EQ (engine->lastDesiredGainDb[0][30], -6.002f);

    // Cleared gains are solved even when the cut did not move.
    engine->solvedGainsDb[0][60] = mark;
    engine->hasGains[0] = false;
    engine->applyChannelCut (0, cut.data(), -1.0f, deepest);
    EXPECT_EQ (engine->solvedGainsDb[0][60], 0.0f);
    EXPECT_TRUE (engine->hasGains[0]);
}

TEST_F (ChannelCut, theDeepestCutIsTheLargestShownCutOfEveryChannel)
{
    for (int h = 0; h < 200; ++h)
    {
        float deepest = 0.0f;
        float without = -1.0f, with = -1.0f;
        setScene (-20.0f, 0.0f, 20, 30);
        ChannelCutInputs in { keyDb.data(), keyProfile.data(), nullptr, music.data(), -1.0f, h % 8 == 0, false };
        engine->computeChannelCut (0, in, deepest, without, with);
        const Bands music0 = music;

        setScene (-20.0f, 4.0f, 25, 45); // deeper
        engine->settings.target = 0.9f;
        in = { keyDb.data(), keyProfile.data(), nullptr, music.data(), -0.8f, h % 8 == 0, false };
        engine->computeChannelCut (1, in, deepest, without, with);
        engine->settings.target = 0.8f;
        music = music0;

        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n(); ++i)
                largest = std::max (largest, shownCut (c, i));
        ASSERT_EQ (deepest, largest) << h;
    }
    EXPECT_GT (shownCut (1, 40), 0.0f);
}

TEST_F (ChannelCut, aNonFiniteEnvelopeRestartsOnlyItsOwnChannel)
{
    setScene (-20.0f, 0.0f);
    for (int h = 0; h < 20; ++h)
    {
        hop (0);
        hop (1);
    }
    const float level1 = engine->cutLevelDb[1];
    const float stage1Of1 = engine->cutEnvelopes[1][30].stage1;
    ASSERT_GT (stage1Of1, 1.0f);
    ASSERT_GT (engine->cutLevelDb[0], -100.0f);

    engine->cutEnvelopes[0][30].stage2 = std::nanf ("");
    hopWith (0, -1.0f, false);
    for (int i = 0; i < kBandCount; ++i)
    {
        EXPECT_EQ (engine->cutEnvelopes[0][i].stage1, 0.0f) << i;
        EXPECT_EQ (engine->cutEnvelopes[0][i].stage2, 0.0f) << i;
        EXPECT_EQ (engine->cutEnvelopes[0][i].holdCounter, 0) << i;
    }
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (engine->envelopedCut[0][i], 0.0f) << i;
    for (int i = 0; i < n(); ++i)
        EXPECT_EQ (shownCut (0, i), 0.0f) << i;
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
    EXPECT_EQ (engine->cutEnvelopes[1][30].stage1, stage1Of1);
    EXPECT_EQ (engine->cutLevelDb[1], level1);

    // The next hops cut again from scratch.
    for (int h = 0; h < 20; ++h)
        hop (0);
    EXPECT_GT (engine->cutEnvelopes[0][30].stage1, 1.0f);
}

TEST_F (ChannelCut, aSteadyKeyReachesTheGoalWithTheCutOrReadsTheTargetMissed)
{
    struct Case
    {
        const char* name;
        float musicAboveKeyDb; // NaN: random shapes
        float target, depth;
        int reachable; // 1 reachable, 0 missed, -1 either
    };
    const Case cases[] = {
        { "equal levels", 0.0f, 0.8f, 9.0f, 1 },
        { "music 3 dB above", 3.0f, 0.8f, 12.0f, 1 },
        { "target 1 within the depth", 0.0f, 1.0f, 24.0f, 1 },
        { "music 10 dB above", 10.0f, 0.8f, 9.0f, 0 },
        { "random shapes", NAN, 0.7f, 12.0f, -1 },
        { "random shapes, deep", NAN, 0.9f, 24.0f, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.target = c.target;
        settings.depth = c.depth;
        apply();
        if (std::isnan (c.musicAboveKeyDb))
            setRandomScene (5);
        else
            setScene (-20.0f, c.musicAboveKeyDb);
        hopIndex[0] = 0;

        Readings r;
        for (int h = 0; h < 1601; ++h) // a second, ending on an evaluation hop
            r = hop();
        ASSERT_GE (r.without, 0.0f);
        ASSERT_GE (r.with, r.without - 1e-6f);

        const float goal = c.target + 0.25f * (1.0f - c.target);
        if (c.reachable >= 0)
        {
            EXPECT_EQ (! engine->targetMissedNow, c.reachable == 1);
        }
        if (engine->targetMissedNow)
        {
            EXPECT_EQ (engine->cutLevelDb[0], 100.0f);
        }
        else
        {
            EXPECT_GE (r.with, goal - 0.01f) << "without " << r.without;
        }
    }
}

TEST_F (ChannelCut, readingsAreMeasuredOnlyWhenAskedAndWithTheAppliedCut)
{
    setScene (-20.0f, 0.0f);
    Readings r = hopWith (0, -1.0f, true);
    EXPECT_NEAR (r.without, 0.352f, 1e-3f);
    EXPECT_GE (r.with, r.without);

    // Measured without an evaluation: the reading without is computed here.
    r = {};
    const ChannelCutInputs measureOnly { keyDb.data(), keyProfile.data(), nullptr, music.data(), -1.0f, false, true };
    engine->computeChannelCut (0, measureOnly, r.deepest, r.without, r.with);
    EXPECT_NEAR (r.without, 0.352f, 1e-3f);
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (engine->clarityCutDb[0][i], -engine->desiredGainDb[i]) << i;

    // Evaluated but not measured: no readings.
    r = {};
    const ChannelCutInputs evaluateOnly { keyDb.data(), keyProfile.data(), nullptr, music.data(), -1.0f, true, false };
    engine->computeChannelCut (0, evaluateOnly, r.deepest, r.without, r.with);
    EXPECT_EQ (r.with, -1.0f);
}
} // namespace velmor::dsp
