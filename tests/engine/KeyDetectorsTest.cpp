// Tests of the key detectors, driven hop by hop through the engine's key levels: the
// automatic-sensitivity learner, the key-holds detector with automatic timing, and the
// gated key profile.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velmor::dsp
{
namespace
{
/** An engine at 48 kHz whose focus covers every band (the snapshot's initial limits). */
class KeyDetectors : public testing::Test
{
protected:
    void SetUp() override { apply(); }

    void apply()
    {
        engine->setSettings (settings);
        engine->reset();
    }

    void setKeyLevel (float levelDb)
    {
        for (int i = 0; i < kPaddedBands; ++i)
            engine->keyDb[i] = i < engine->bands.activeCount ? levelDb : -150.0f;
    }

    /** The learner and the key-holds detector of one hop, in the frame stage's order. */
    void runHops (int hops)
    {
        for (int h = 0; h < hops; ++h)
        {
            engine->learnAutoSensitivity();
            engine->updateKeyHolds();
        }
    }

    [[nodiscard]] int hopsFor (float seconds) const
    {
        return static_cast<int> (std::lround (seconds / engine->hopSeconds));
    }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    ParameterSnapshot settings;
};
} // namespace

TEST (NormalisedError, stepsTowardTheGoalShareFromEitherSide)
{
    struct Case
    {
        float goal, share, expected;
    };
    for (const Case c : { Case { 0.2f, 0.2f, 0.0f }, Case { 0.2f, 0.0f, 1.0f }, Case { 0.2f, 1.0f, -1.0f },
                          Case { 0.2f, 0.6f, -0.5f }, Case { 0.92f, 0.46f, 0.5f }, Case { 0.92f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.goal << " " << c.share);
        EXPECT_FLOAT_EQ (normalisedError (c.goal, c.share), c.expected);
    }
    // The negative branch divides by the single-precision 1 - 0.92.
    EXPECT_EQ (normalisedError (0.92f, 1.0f), (0.92f - 1.0f) / (1.0f - 0.92f));
}

//======================================================================================
TEST_F (KeyDetectors, aFlatKeyDrawsTheLearnedStartToItsLevelAtFifteenDbPerSecond)
{
    const float level = -30.0f; // 20 dB above the starting Start of -50
    setKeyLevel (level);
    runHops (1);
    EXPECT_TRUE (engine->autoValuesLearned);
    EXPECT_TRUE (engine->display.autoLearned.load());

    // Half a second in: Start has risen by 7.5 dB.
    runHops (hopsFor (0.5f) - 1);
    EXPECT_NEAR (engine->learnedStartDb, -50.0f + 7.5f, 0.05f);

    // Long after, Start sits on the level within a step, Full 1 dB above it.
    runHops (hopsFor (5.0f));
    const float step = 15.0f * engine->hopSeconds;
    EXPECT_NEAR (engine->learnedStartDb, level, step * 1.01f);
    EXPECT_NEAR (engine->learnedFullDb, engine->learnedStartDb + 1.0f, 1e-3f);
    EXPECT_NEAR (engine->shownRangeDb, 6.0f, 0.01f);
    EXPECT_NEAR (engine->shownStartDb, level, 0.05f);
    EXPECT_EQ (engine->display.autoRangeShown.load(), engine->shownRangeDb);
    EXPECT_EQ (engine->display.autoStartShown.load(), engine->shownStartDb);
}

TEST_F (KeyDetectors, aQuietKeyDrawsTheLearnedStartDown)
{
    setKeyLevel (-65.0f);
    runHops (hopsFor (0.5f));
    EXPECT_NEAR (engine->learnedStartDb, -57.5f, 0.05f);
    runHops (hopsFor (2.0f));
    EXPECT_NEAR (engine->learnedStartDb, -65.0f, 15.0f * engine->hopSeconds * 1.01f);
}

TEST_F (KeyDetectors, learnedValuesStayInsideTheirLimitsAndTheShownOnesInTheirClamps)
{
    setKeyLevel (60.0f);
    runHops (hopsFor (10.0f));
    EXPECT_EQ (engine->learnedStartDb, 20.0f);
    EXPECT_EQ (engine->learnedFullDb, 30.0f);
    EXPECT_NEAR (engine->shownStartDb, -6.0f, 0.01f);
    EXPECT_NEAR (engine->shownRangeDb, 10.0f, 0.01f);

    // The shown values glide from the manual settings even when those lie outside the clamps.
    settings.threshold = 0.0f;
    settings.span = 1.0f;
    apply();
    engine->autoValuesLearned = false;
    engine->reset();
    EXPECT_EQ (engine->shownStartDb, 0.0f);
    EXPECT_EQ (engine->shownRangeDb, 1.0f);
    setKeyLevel (-150.0f);
    runHops (hopsFor (0.5f)); // one time constant
    EXPECT_NEAR (engine->shownStartDb, -6.0f * (1.0f - std::exp (-1.0f)), 0.05f);
    EXPECT_NEAR (engine->shownRangeDb, 1.0f + 5.0f * (1.0f - std::exp (-1.0f)), 0.05f);
}

TEST_F (KeyDetectors, aSilentKeyLearnsNothingWhileThePeakFallsThreeDbPerSecond)
{
    setKeyLevel (-95.0f);
    engine->learnerPeakDb = -20.0f;
    runHops (hopsFor (1.0f));
    EXPECT_NEAR (engine->learnerPeakDb, -23.0f, 0.01f);
    EXPECT_EQ (engine->learnedStartDb, -50.0f);
    EXPECT_EQ (engine->learnedFullDb, -26.0f);
    EXPECT_FALSE (engine->keyNearPeak);
    EXPECT_FALSE (engine->display.autoLearned.load());
}

TEST_F (KeyDetectors, withoutAFocusBandTheKeyIsNeverNearItsPeak)
{
    setKeyLevel (-20.0f);
    for (auto& w : engine->focusWeights)
        w = 0.5f; // at 0.5 a band is not a focus band
    runHops (100);
    EXPECT_EQ (engine->learnerPeakDb, -300.0f);
    EXPECT_FALSE (engine->keyNearPeak);
    EXPECT_FALSE (engine->autoValuesLearned);
}

TEST_F (KeyDetectors, onlyBandsWithinThirtyDbOfTheLoudestTeachTheLearner)
{
    // Half the bands far below the rest: they do not count, so Start heads for the loud level.
    for (int i = 0; i < kPaddedBands; ++i)
        engine->keyDb[i] = i < engine->bands.activeCount ? (i % 2 == 0 ? -20.0f : -70.0f) : -150.0f;
    runHops (hopsFor (4.0f));
    EXPECT_NEAR (engine->learnedStartDb, -20.0f, 0.05f);
}

//======================================================================================
TEST_F (KeyDetectors, automaticTimingTriplesTheReleaseForAKeyThatHolds)
{
    settings.autotime = true;
    settings.release = 100.0f;
    settings.hold = 10.0f;
    apply();
    setKeyLevel (-20.0f);

    int crossing = -1;
    for (int hop = 1; hop <= hopsFor (1.5f); ++hop)
    {
        runHops (1);
        if (crossing < 0 && engine->keyPresence > 0.75f)
            crossing = hop;
    }
    const float expectedSeconds = 0.4f * std::log (4.0f); // about 0.55 s
    EXPECT_NEAR (static_cast<float> (crossing) * engine->hopSeconds, expectedSeconds, 2.0f * engine->hopSeconds);

    // The holding amount moves in steps above 1e-4, so it ends within 1e-4 of 1.
    EXPECT_NEAR (engine->holdingAmount, 1.0f, 1e-4f);
    EXPECT_NEAR (engine->timedReleaseMs, 300.0f, 0.03f);
    EnvelopeCoefficients e;
    computeEnvelopeCoefficients (e, settings.attack, engine->timedReleaseMs,
                                 settings.hold + 120.0f * engine->holdingAmount, settings.smooth,
                                 engine->hopSeconds);
    EXPECT_EQ (engine->timedRelease1, e.release1);
    EXPECT_EQ (engine->timedRelease2, e.release2);
    EXPECT_EQ (engine->timedHoldHops, 195); // 130 ms at 1500 hops per second
    EXPECT_GT (engine->display.keyHolds.load(), 0.5f);
    EXPECT_GT (engine->learnedHeld, 0.3f);
    EXPECT_EQ (engine->display.heldAmount.load(), engine->learnedHeld);
}

TEST_F (KeyDetectors, withoutAutomaticTimingTheSettingsTimesAreInForce)
{
    settings.autotime = false;
    settings.release = 100.0f;
    settings.hold = 10.0f;
    apply();
    setKeyLevel (-20.0f);
    runHops (hopsFor (2.0f));
    EXPECT_EQ (engine->display.keyHolds.load(), 0.0f);
    EXPECT_EQ (engine->holdingAmount, 0.0f);
    EXPECT_EQ (engine->timedReleaseMs, 100.0f);
    EXPECT_EQ (engine->timedRelease1, engine->envelopeGlobal.release1);
    EXPECT_EQ (engine->timedHoldHops, 15);
    // The held amount learns all the same.
    EXPECT_GT (engine->learnedHeld, 0.3f);
}

TEST_F (KeyDetectors, aTimingChangeIsTakenOverAtTheNextHop)
{
    settings.autotime = false;
    apply();
    runHops (1);
    settings.release = 400.0f;
    engine->setSettings (settings);
    runHops (1);
    EXPECT_EQ (engine->timedReleaseMs, 400.0f);
    EXPECT_EQ (engine->timedRelease1, engine->envelopeGlobal.release1);
}

TEST_F (KeyDetectors, theHeldAmountFreezesSixTenthsOfASecondAfterTheKeyStops)
{
    settings.autotime = true;
    apply();
    setKeyLevel (-20.0f);
    runHops (hopsFor (2.0f));
    const float presence = engine->keyPresence;

    setKeyLevel (-150.0f);
    runHops (hopsFor (0.3f));
    const float midway = engine->learnedHeld;
    runHops (hopsFor (0.3f) + 2); // absence passes 0.6 s
    EXPECT_GE (engine->absenceSeconds, 0.6f);
    const float frozen = engine->learnedHeld;
    EXPECT_NE (frozen, midway); // still adapting during the first 0.6 s

    runHops (hopsFor (0.4f)); // presence is then 1 s into its fall
    EXPECT_NEAR (engine->keyPresence, presence * std::exp (-1.0f), 0.01f);
    runHops (hopsFor (9.5f));
    EXPECT_EQ (engine->learnedHeld, frozen);
    EXPECT_EQ (engine->absenceSeconds, 10.0f);
    EXPECT_EQ (engine->display.heldAmount.load(), frozen);
    // With the held amount learned, automatic timing still stretches the release.
    EXPECT_NEAR (engine->holdingAmount, frozen, 1e-4f);
}

//======================================================================================
namespace
{
/** Key presence for the profile tracker: a learner peak of -20 dB. */
struct ProfileFixture : KeyDetectors
{
    void SetUp() override
    {
        KeyDetectors::SetUp();
        engine->learnerPeakDb = -20.0f;
    }

    /** One hop of the combined key's tracker with the same power in every active band. */
    float track (float power, int slot = 2)
    {
        const int n = engine->bands.activeCount;
        for (int i = 0; i < kPaddedBands; ++i)
        {
            powers[i] = i < n ? power : 0.0f;
            levels[i] = i < n ? 3.0103f * std::log2 (std::max (1e-15f, power)) : -150.0f;
        }
        float ratio = -1.0f;
        profile = engine->trackKeyProfile (slot, powers, levels, ratio);
        return ratio;
    }

    float powers[kPaddedBands] {};
    float levels[kPaddedBands] {};
    const float* profile = nullptr;
};
constexpr int kLowBand = 20;  // 202 Hz
constexpr int kHighBand = 40; // 2.0 kHz
} // namespace

TEST_F (ProfileFixture, lowBandsFollowThePresentPowerAtOnce)
{
    track (0.01f);
    EXPECT_EQ (profile, engine->keyProfiles[2].profile);
    EXPECT_FLOAT_EQ (profile[kLowBand], 0.01f);
    track (0.02f);
    EXPECT_FLOAT_EQ (profile[kLowBand], 0.02f);
}

TEST_F (ProfileFixture, highBandsFollowTheGatedPowerWithASixMsTimeConstantPerStage)
{
    for (int h = 0; h < 2000; ++h)
        track (0.01f);
    EXPECT_NEAR (profile[kHighBand], 0.01f, 1e-6f);

    // A rise of 20 %: no speed-up; two cascaded one-poles of 6 ms.
    const float m = 1.0f - std::exp (-engine->hopSeconds / 0.006f);
    double first = 0.01, second = 0.01;
    for (int h = 0; h < 20; ++h)
    {
        const float ratio = track (0.012f);
        EXPECT_LE (ratio, 1.5f);
        first += (0.012 - first) * m;
        second += (first - second) * m;
        EXPECT_NEAR (profile[kHighBand], second, 2e-7) << h;
    }
}

TEST_F (ProfileFixture, aSuddenJumpSpeedsTheTrackingUp)
{
    for (int h = 0; h < 2000; ++h)
        track (0.01f);
    // Three times the profile's power: (3 / 1.5)^4 = 16 times the rate, which saturates at 1.
    const float ratio = track (0.03f);
    EXPECT_NEAR (ratio, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ (profile[kHighBand], 0.03f);

    // Twice the power: (2 / 1.5)^4 times the rate for that hop.
    for (int h = 0; h < 2000; ++h)
        track (0.01f);
    const float r = std::min (1.0f, std::pow (2.0f / 1.5f, 4.0f) * engine->profileRates[kHighBand]);
    const float first = 0.01f + (0.02f - 0.01f) * r;
    const float second = 0.01f + (first - 0.01f) * r;
    EXPECT_NEAR (track (0.02f), 2.0f, 1e-3f);
    EXPECT_NEAR (profile[kHighBand], second, 1e-6f);
}

TEST_F (ProfileFixture, anAbsentKeyReportsARatioOfZeroAndItsGateFades)
{
    for (int h = 0; h < 100; ++h)
        track (0.01f);
    EXPECT_GT (engine->keyProfiles[2].weightedTotal, 0.0f);

    // Loud enough to hear, but more than 30 dB under the learner's peak: not present.
    engine->learnerPeakDb = 10.0f;
    EXPECT_EQ (track (0.01f), 0.0f);
    EXPECT_LT (engine->keyProfiles[2].gate[kHighBand], 1.0f);
    // Below -90 dB: not present either.
    engine->learnerPeakDb = -20.0f;
    EXPECT_EQ (track (1e-10f), 0.0f);

    // Once the slow gate has faded the profile falls back to the present power.
    for (int h = 0; h < 5000; ++h)
        track (1e-10f);
    EXPECT_FLOAT_EQ (profile[kHighBand], 1e-10f);
}

TEST_F (ProfileFixture, theWeightedTotalIsTheFocusWeightedProfileAndSlotsAreIndependent)
{
    for (int i = 0; i < kPaddedBands; ++i)
        engine->focusWeights[i] = i < 30 ? 1.0f : 0.25f;
    track (0.01f, 0);
    float expected = 0.0f;
    for (int i = 0; i < kPaddedBands; ++i)
        expected += engine->keyProfiles[0].profile[i] * engine->focusWeights[i];
    EXPECT_FLOAT_EQ (engine->keyProfiles[0].weightedTotal, expected);
    EXPECT_EQ (engine->keyProfiles[2].weightedTotal, 0.0f);
    EXPECT_EQ (engine->keyProfiles[1].profile[kLowBand], 0.0f);
}
} // namespace velmor::dsp
