// Tests of the cut search of one channel: the spreading of a cut over neighbouring bands, the
// held strengths, and the level search against the clarity goal, with keys and music of the
// same spectral shape so the masking margin is the same in every key band.
#include "engine/ClarityMetric.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace velmor::dsp
{
namespace
{
using Bands = std::array<float, kPaddedBands>;

constexpr int kKeyFrom = 20; // 200 Hz
constexpr int kKeyTo = 40;   // 2 kHz

/** A 48 kHz engine and one channel's solve inputs: a key of full strength in bands 20 to 40
    and music of the same shape offset by a number of dB. */
class ClaritySearch : public testing::Test
{
protected:
    ClaritySearch() { setScene (-20.0f, 0.0f); }

    /** Key at keyDb in the key bands; music musicAboveKeyDb above it in the same bands. */
    void setScene (float keyLevelDb, float musicAboveKeyDb)
    {
        keyProfile = {};
        music = {};
        strength = {};
        for (int i = kKeyFrom; i <= kKeyTo; ++i)
        {
            keyProfile[i] = std::pow (10.0f, 0.1f * keyLevelDb);
            music[i] = keyProfile[i] * std::pow (10.0f, 0.1f * musicAboveKeyDb);
            strength[i] = 1.0f;
        }
    }

    struct Result
    {
        Bands cut {};
        float clarityWithout = -2.0f; // not written
        bool keyAudible = false;
        const float* spreadKey = nullptr;
        const float* weights = nullptr;
    };

    Result solve (int channel, bool evaluate)
    {
        Result r;
        const ChannelCutInputs in { nullptr, keyProfile.data(), nullptr, music.data(), -1.0f, evaluate, evaluate };
        engine->solveClarityCut (channel, in, strength.data(), r.cut.data(), r.clarityWithout, r.spreadKey,
                                 r.weights, r.keyAudible);
        return r;
    }

    /** The clarity a solve's cut gives against that solve's key and weights. */
    [[nodiscard]] float clarityOf (const Result& r) const
    {
        return evaluateCut (engine->maskingSpread, r.spreadKey, music.data(), r.cut.data(), r.weights);
    }

    /** The clarity of the cut at a level (a hop without evaluation at that level). */
    float clarityAtStoredLevel (int channel, float levelDb)
    {
        const float kept = engine->cutLevelDb[channel];
        engine->cutLevelDb[channel] = levelDb;
        const float clarity = clarityOf (solve (channel, false));
        engine->cutLevelDb[channel] = kept;
        return clarity;
    }

    [[nodiscard]] static float goalFor (float target) { return target + 0.25f * (1.0f - target); }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Bands keyProfile {}, music {}, strength {};
};

Bands loneCut (int band, float db)
{
    Bands b {};
    b[band] = db;
    return b;
}
} // namespace

//======================================================================================
// Spreading a cut

TEST_F (ClaritySearch, aLoneCutSpreadsOverFiveBandsWithoutKernel)
{
    engine->cutKernelTaps = 0;
    struct Case
    {
        int band;
        std::array<float, 5> expected; // bands band - 2 .. band + 2 (out of range: skipped)
    };
    for (const Case c : { Case { 30, { 2.0f, 6.0f, 8.0f, 6.0f, 2.0f } }, Case { 0, { 0.0f, 0.0f, 8.0f, 6.0f, 2.0f } },
                          Case { 59, { 2.0f, 6.0f, 8.0f, 0.0f, 0.0f } } })
    {
        SCOPED_TRACE (c.band);
        const Bands in = loneCut (c.band, 8.0f);
        Bands out {};
        engine->spreadCut (in.data(), out.data());
        for (int i = 0; i < kPaddedBands; ++i)
        {
            const int offset = i - c.band;
            EXPECT_FLOAT_EQ (out[i], std::abs (offset) <= 2 ? c.expected[offset + 2] : 0.0f) << i;
        }
    }
}

TEST_F (ClaritySearch, theKernelReachesFurtherAndOverlappingCutsNeverAddUp)
{
    engine->cutKernelTaps = 2;
    engine->cutKernel[0] = 1.0f;
    engine->cutKernel[1] = 0.5f;
    engine->cutKernel[2] = 0.25f;
    Bands out {};
    engine->spreadCut (loneCut (30, 8.0f).data(), out.data());
    const float expected[] = { 0.5f, 2.0f, 4.5f, 7.0f, 8.0f, 7.0f, 4.5f, 2.0f, 0.5f }; // bands 26 .. 34
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_FLOAT_EQ (out[i], i >= 26 && i <= 34 ? expected[i - 26] : 0.0f) << i;

    // Neighbouring cuts take the larger, never the sum.
    Bands pair {};
    pair[30] = 8.0f;
    pair[31] = 8.0f;
    pair[33] = 6.0f;
    engine->spreadCut (pair.data(), out.data());
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_LE (out[i], 8.0f) << i;
    EXPECT_FLOAT_EQ (out[31], 8.0f);
}

TEST_F (ClaritySearch, inactiveBandsAndNaNEntriesCarryNoSpreadCut)
{
    engine->cutKernelTaps = 3;
    for (int j = 0; j <= 3; ++j)
        engine->cutKernel[j] = 1.0f;
    Bands in {};
    in[60] = 20.0f; // inactive at 48 kHz
    in[63] = 20.0f;
    in[40] = std::nanf ("");
    Bands out {};
    engine->spreadCut (in.data(), out.data());
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (out[i], 0.0f) << i;
}

//======================================================================================
// Strength hold

TEST_F (ClaritySearch, theHeldStrengthFollowsRisesHoldsAndThenReleases)
{
    engine->timedHoldHops = 3;
    engine->timedReleaseMs = 10.0f;
    const float k = 1.0f - std::exp (-engine->hopSeconds / 0.01f);
    solve (0, false);
    EXPECT_EQ (engine->heldStrength[0][30], 1.0f);

    strength = {};
    for (int hop = 1; hop <= 3; ++hop)
    {
        solve (0, false);
        EXPECT_EQ (engine->heldStrength[0][30], 1.0f) << hop;
    }
    solve (0, false);
    EXPECT_NEAR (engine->heldStrength[0][30], 1.0f - k, 1e-6f);
    solve (0, false);
    EXPECT_NEAR (engine->heldStrength[0][30], (1.0f - k) * (1.0f - k), 1e-6f);

    // With no release time the strength falls at once after the hold; channel 1 is separate.
    EXPECT_EQ (engine->heldStrength[1][30], 0.0f);
    engine->timedReleaseMs = 0.0f;
    solve (0, false);
    EXPECT_EQ (engine->heldStrength[0][30], 0.0f);
}

//======================================================================================
// The level search

TEST_F (ClaritySearch, theFoundLevelReachesTheGoalAndNoFurther)
{
    struct Case
    {
        float musicAboveKeyDb, target, depth;
    };
    for (const Case c : { Case { 0.0f, 0.8f, 9.0f }, Case { 3.0f, 0.8f, 12.0f }, Case { -2.0f, 0.5f, 9.0f },
                          Case { 2.0f, 1.0f, 24.0f }, Case { 0.0f, 0.4f, 6.0f } })
    {
        for (float start : { -100.0f, 0.0f, 100.0f }) // the level of the previous search
        {
            SCOPED_TRACE (testing::Message() << c.musicAboveKeyDb << " dB, target " << c.target << ", depth "
                                             << c.depth << ", from " << start);
            setScene (-20.0f, c.musicAboveKeyDb);
            engine->settings.target = c.target;
            engine->maxCutDb = c.depth;
            engine->cutLevelDb[0] = start;
            const Result r = solve (0, true);

            const float goal = goalFor (c.target);
            ASSERT_TRUE (r.keyAudible);
            ASSERT_LT (r.clarityWithout, goal);
            EXPECT_FALSE (engine->targetMissedNow);
            const float level = engine->cutLevelDb[0];
            EXPECT_GT (level, -100.0f);
            EXPECT_LT (level, 100.0f);
            EXPECT_GE (clarityOf (r), goal);
            // The last bracket is at most 48 dB wide, so seven halvings leave 0.375 dB.
            EXPECT_LT (clarityAtStoredLevel (0, level - 0.4f), goal);
        }
    }
}

TEST_F (ClaritySearch, aTargetOfOneThatTheFullCutReachesIsNotMissed)
{
    // Music at the key's level, 24 dB of depth: at level 100 every key band ends 24 dB above
    // its music, a clarity of exactly 1, which meets a goal of 1.
    setScene (-20.0f, 0.0f);
    engine->settings.target = 1.0f;
    engine->maxCutDb = 24.0f;
    const Result r = solve (0, true);
    EXPECT_FALSE (engine->targetMissedNow);
    EXPECT_FALSE (engine->limitIsMaxCutNow);
    EXPECT_LT (engine->cutLevelDb[0], 12.0f); // about 9 dB: the key 9 dB above the music
    EXPECT_GT (engine->cutLevelDb[0], 8.0f);
    EXPECT_EQ (clarityOf (r), 1.0f);
}

TEST_F (ClaritySearch, aTargetOfPointEightAsksForAClarityOfPointEightyFive)
{
    // Key 4.95 dB above the music: a clarity of about 0.82, above 0.8 but below 0.85.
    engine->settings.target = 0.8f;
    setScene (-20.0f, -4.95f);
    Result r = solve (0, true);
    ASSERT_GT (r.clarityWithout, 0.81f);
    ASSERT_LT (r.clarityWithout, 0.83f);
    EXPECT_GT (engine->cutLevelDb[0], -100.0f);
    EXPECT_GE (clarityOf (r), 0.85f);
    EXPECT_LT (clarityOf (r), 0.9f);

    // Key 6.1 dB above: about 0.9, already clear: level -100 and no cut.
    setScene (-20.0f, -6.1f);
    r = solve (0, true);
    EXPECT_NEAR (r.clarityWithout, 0.9f, 0.01f);
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
    for (float x : r.cut)
        EXPECT_EQ (x, 0.0f);
    EXPECT_FALSE (engine->targetMissedNow);
}

TEST_F (ClaritySearch, aBuriedKeyMissesTheTargetAndTellsWhetherMoreDepthWouldHelp)
{
    struct Case
    {
        float buriedDb;
        bool moreDepthHelps;
    };
    // 30 dB under: 36 dB of cut would leave the key 6 dB clear; 33 dB under: 3 dB clear,
    // short of the goal but far clearer; 60 dB under: nothing would help.
    for (const Case c : { Case { 30.0f, true }, Case { 33.0f, true }, Case { 60.0f, false } })
    {
        SCOPED_TRACE (c.buriedDb);
        setScene (-20.0f, c.buriedDb);
        engine->maxCutDb = 9.0f;
        const Result r = solve (0, true);
        EXPECT_LT (r.clarityWithout, 0.1f);
        EXPECT_EQ (engine->cutLevelDb[0], 100.0f);
        EXPECT_TRUE (engine->targetMissedNow);
        EXPECT_EQ (engine->limitIsMaxCutNow, c.moreDepthHelps);
        // 9 dB would free none of these bands, so the masking limit leaves them uncut.
        for (float x : r.cut)
            EXPECT_EQ (x, 0.0f);
    }
}

TEST_F (ClaritySearch, depthZeroNeverSearchesNorMisses)
{
    setScene (-20.0f, 30.0f);
    engine->maxCutDb = 0.0f;
    const Result r = solve (0, true);
    EXPECT_GE (r.clarityWithout, 0.0f);
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
    EXPECT_FALSE (engine->targetMissedNow);
    for (float x : r.cut)
        EXPECT_EQ (x, 0.0f);
}

TEST_F (ClaritySearch, withoutAKeyThereIsNoClarityAndNoCut)
{
    strength = {}; // the key lies below Start everywhere
    engine->cutLevelDb[0] = 20.0f;
    Result r = solve (0, true);
    EXPECT_FALSE (r.keyAudible);
    EXPECT_EQ (r.clarityWithout, -1.0f);
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
    for (float x : r.cut)
        EXPECT_EQ (x, 0.0f);

    // A silent key profile: the same.
    setScene (-20.0f, 0.0f);
    keyProfile = {};
    r = solve (0, true);
    EXPECT_FALSE (r.keyAudible);
    EXPECT_EQ (r.clarityWithout, -1.0f);
}

TEST_F (ClaritySearch, hopsWithoutEvaluationKeepTheLevelAndFollowTheMusic)
{
    engine->maxCutDb = 24.0f;
    setScene (-20.0f, 0.0f);
    const Result found = solve (0, true);
    const float level = engine->cutLevelDb[0];
    ASSERT_GT (level, 0.0f);

    // The same band values give the same cut.
    Result r = solve (0, false);
    EXPECT_EQ (r.clarityWithout, -2.0f); // only evaluation hops measure it
    EXPECT_EQ (engine->cutLevelDb[0], level);
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (r.cut[i], found.cut[i]) << i;

    // Music 3 dB louder: the same level, 3 dB more cut where the depth allows.
    setScene (-20.0f, 3.0f);
    r = solve (0, false);
    EXPECT_EQ (engine->cutLevelDb[0], level);
    EXPECT_NEAR (r.cut[30], found.cut[30] + 3.0f, 0.01f);
}

TEST_F (ClaritySearch, onlyChannelZeroWritesTheMissedReadings)
{
    // Channel 1 misses the target: its level goes to 100, the readings stay as they were.
    setScene (-20.0f, 30.0f);
    solve (1, true);
    EXPECT_EQ (engine->cutLevelDb[1], 100.0f);
    EXPECT_FALSE (engine->targetMissedNow);
    EXPECT_FALSE (engine->limitIsMaxCutNow);

    engine->targetMissedNow = true;
    engine->limitIsMaxCutNow = true;
    setScene (-20.0f, -10.0f); // clear
    solve (1, true);
    EXPECT_TRUE (engine->targetMissedNow);
    EXPECT_TRUE (engine->limitIsMaxCutNow);

    // Channel 0 clears them on its evaluation, and only there.
    solve (0, false);
    EXPECT_TRUE (engine->targetMissedNow);
    solve (0, true);
    EXPECT_FALSE (engine->targetMissedNow);
    EXPECT_FALSE (engine->limitIsMaxCutNow);
    EXPECT_EQ (engine->cutLevelDb[0], -100.0f);
    EXPECT_EQ (engine->cutLevelDb[1], -100.0f);
}

TEST_F (ClaritySearch, aGivenSpreadKeyIsUsedAsItIsAndTheWeightsAreTheEnginesOwn)
{
    Bands spreadKey {};
    applyMaskingSpread (engine->maskingSpread, keyProfile.data(), spreadKey.data());
    Bands cut {};
    float without = -2.0f;
    const float* keyUsed = nullptr;
    const float* weightsUsed = nullptr;
    bool audible = false;
    const ChannelCutInputs in { nullptr, keyProfile.data(), spreadKey.data(), music.data(), -1.0f, true, true };
    engine->solveClarityCut (0, in, strength.data(), cut.data(), without, keyUsed, weightsUsed, audible);
    EXPECT_EQ (keyUsed, spreadKey.data());
    EXPECT_EQ (weightsUsed, engine->loudnessWeights);
    EXPECT_NEAR (without, 0.352f, 1e-3f);

    const Result own = solve (0, true);
    EXPECT_EQ (own.spreadKey, engine->spreadKeyScratch);
    EXPECT_EQ (own.clarityWithout, without);
}
} // namespace velmor::dsp
