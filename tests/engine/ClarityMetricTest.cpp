// Tests of the clarity metric: the masking spread of a spectrum, the clarity of a key against
// spread music after a cut, and the per-band loudness weights.
#include "engine/ClarityMetric.h"

#include "engine/Engine.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace velmor::dsp
{
namespace
{
using Bands = std::array<float, kPaddedBands>;

/** The 48 kHz masking spread (60 active bands). */
class ClarityMetric : public ::testing::Test
{
protected:
    ClarityMetric() : layout (velmor::testing::layoutAt (48000.0)) { buildMaskingSpread (spread, layout); }

    [[nodiscard]] Bands spreadOf (const Bands& powers) const
    {
        Bands out {};
        applyMaskingSpread (spread, powers.data(), out.data());
        return out;
    }

    /** Music with a little of everything in every active band. */
    [[nodiscard]] Bands someMusic() const
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> level (-60.0f, -10.0f);
        Bands music {};
        for (int i = 0; i < spread.bandCount; ++i)
            music[i] = std::pow (10.0f, 0.1f * level (random));
        return music;
    }

    BandLayout layout;
    MaskingSpread spread;
};

/** The key lying offsetDb above the spread of the music in every band. */
Bands keyAbove (const Bands& masker, float offsetDb)
{
    Bands key {};
    for (int i = 0; i < kPaddedBands; ++i)
        key[i] = masker[i] * std::pow (10.0f, 0.1f * offsetDb);
    return key;
}

Bands weightsOver (int from, int to, float weight)
{
    Bands w {};
    for (int i = from; i <= to; ++i)
        w[i] = weight;
    return w;
}
} // namespace

TEST_F (ClarityMetric, theSpreadOfASpectrumIsTheFullMatrixProduct)
{
    // Each row is added over its stored span only; the spans must hold every non-zero entry.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    Bands powers {};
    for (int i = 0; i < kPaddedBands; ++i)
        powers[i] = i % 7 == 3 ? 0.0f : uniform (random);
    const Bands spreadPowers = spreadOf (powers);

    const int n = spread.bandCount;
    for (int k = 0; k < kPaddedBands; ++k)
    {
        double expected = 0.0;
        for (int m = 0; m < n && k < n; ++m)
            expected += double (powers[m]) * double (spread.spread[size_t (m * kPaddedBands + k)]);
        EXPECT_NEAR (spreadPowers[k], expected, 1e-5 * expected + 1e-30) << k;
    }
}

TEST_F (ClarityMetric, clarityFollowsTheKeysDistanceAboveTheSpreadMusic)
{
    const Bands music = someMusic();
    const Bands masker = spreadOf (music);
    const Bands weights = weightsOver (10, 50, 1.0f);
    struct Case
    {
        float keyAboveDb, clarity;
    };
    // Full at 9 dB above, none at 6 dB below, the smoothstep in between: s (0.4) at equal levels.
    for (const Case c : { Case { 0.0f, 0.352f }, Case { 9.0f, 1.0f }, Case { 20.0f, 1.0f }, Case { -6.0f, 0.0f },
                          Case { -20.0f, 0.0f }, Case { 1.5f, 0.5f } })
    {
        const Bands key = keyAbove (masker, c.keyAboveDb);
        EXPECT_NEAR (evaluateCut (spread, key.data(), music.data(), nullptr, weights.data()), c.clarity, 1e-4f)
            << c.keyAboveDb;
    }
}

TEST_F (ClarityMetric, clarityIsTheWeightedMeanOverTheWeightedBandsOnly)
{
    const Bands music = someMusic();
    const Bands masker = spreadOf (music);
    Bands key = keyAbove (masker, 0.0f); // 0.352 where the key equals the masker
    Bands weights {};
    weights[20] = 3.0f;
    weights[40] = 1.0f;
    key[40] = masker[40] * 100.0f; // 20 dB above: 1
    key[30] = 0.0f;                // no weight: does not count
    EXPECT_NEAR (evaluateCut (spread, key.data(), music.data(), nullptr, weights.data()),
                 (3.0f * 0.352f + 1.0f) / 4.0f, 1e-4f);
}

TEST_F (ClarityMetric, noWeightedBandGivesMinusOne)
{
    const Bands music = someMusic();
    const Bands key = keyAbove (spreadOf (music), 10.0f);
    Bands weights {};
    EXPECT_EQ (evaluateCut (spread, key.data(), music.data(), nullptr, weights.data()), -1.0f);
    // Weights beyond the active bands do not count either.
    weights[60] = 1.0f;
    weights[63] = 1.0f;
    EXPECT_EQ (evaluateCut (spread, key.data(), music.data(), nullptr, weights.data()), -1.0f);
}

TEST_F (ClarityMetric, aCutTakesPowerOutOfTheMusicBeforeItIsSpread)
{
    const Bands music = someMusic();
    const Bands key = keyAbove (spreadOf (music), -2.0f);
    const Bands weights = weightsOver (0, 59, 1.0f);

    // A null cut and a cut of 0 dB everywhere are the same.
    const Bands noCut {};
    const float without = evaluateCut (spread, key.data(), music.data(), nullptr, weights.data());
    EXPECT_EQ (evaluateCut (spread, key.data(), music.data(), noCut.data(), weights.data()), without);

    // 10 dB in band 30 divides that band's music power by 10; negative cuts do nothing.
    Bands cut {};
    cut[30] = 10.0f;
    cut[20] = -5.0f;
    Bands quieter = music;
    quieter[30] /= 10.0f;
    const float withCut = evaluateCut (spread, key.data(), music.data(), cut.data(), weights.data());
    EXPECT_NEAR (withCut, evaluateCut (spread, key.data(), quieter.data(), nullptr, weights.data()), 1e-6f);
    EXPECT_GT (withCut, without);
}

TEST_F (ClarityMetric, keyLevelsComputedOnceGiveTheSameClarityForEveryCut)
{
    const Bands music = someMusic();
    const Bands key = keyAbove (spreadOf (music), 1.0f);
    const Bands weights = weightsOver (5, 55, 0.5f);
    Bands keyLevels {};
    const float total = clarityKeyLevels (spread, key.data(), weights.data(), keyLevels.data());
    EXPECT_FLOAT_EQ (total, 51 * 0.5f);
    for (float depth : { 0.0f, 3.0f, 12.0f })
    {
        const Bands cut = weightsOver (25, 35, depth);
        EXPECT_EQ (evaluateCutAtKeyLevels (spread, keyLevels.data(), weights.data(), total, music.data(), cut.data()),
                   evaluateCut (spread, key.data(), music.data(), cut.data(), weights.data()))
            << depth;
    }
}

TEST_F (ClarityMetric, loudKeyBandsWeighMoreWithThePointThreePowerOfTheirLoudness)
{
    Bands key {};
    Bands strength {};
    key[30] = 1.0f;   // the loudest weighted band
    key[20] = 0.01f;  // 20 dB below: 0.01^0.3
    key[40] = 2e-5f;  // 47 dB below: still counts
    key[45] = 5e-6f;  // 53 dB below: too quiet to count
    key[10] = 100.0f; // louder, but without strength: neither weighs nor sets the loudest band
    for (int i : { 20, 30, 40, 45 })
        strength[i] = 0.5f;
    strength[30] = 0.8f;

    Bands w {};
    ASSERT_TRUE (bandLoudnessWeights (spread, key.data(), strength.data(), w.data()));
    const float* importance = spread.bandImportance;
    EXPECT_NEAR (w[30], 0.8f * importance[30], 1e-6f);
    EXPECT_NEAR (w[20], std::pow (0.01f, 0.3f) * 0.5f * importance[20], 1e-6f);
    EXPECT_NEAR (w[40], std::pow (2e-5f, 0.3f) * 0.5f * importance[40], 1e-6f);
    EXPECT_EQ (w[45], 0.0f);
    EXPECT_EQ (w[10], 0.0f);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        if (i != 20 && i != 30 && i != 40)
        {
            EXPECT_EQ (w[i], 0.0f) << i;
        }
    }
}

TEST_F (ClarityMetric, aSilentOrPowerlessKeyCarriesNoWeight)
{
    Bands key {};
    Bands strength = weightsOver (0, 59, 1.0f);
    Bands w = weightsOver (0, 63, 9.0f); // every entry is rewritten
    EXPECT_FALSE (bandLoudnessWeights (spread, key.data(), strength.data(), w.data()));
    for (float x : w)
        EXPECT_EQ (x, 0.0f);

    key = weightsOver (0, 59, 1.0f);
    strength = {};
    EXPECT_FALSE (bandLoudnessWeights (spread, key.data(), strength.data(), w.data()));
    for (float x : w)
        EXPECT_EQ (x, 0.0f);
}

TEST (ClarityMetricUnbuilt, aSpreadThatWasNeverBuiltMasksNothingAndWeighsNothing)
{
    const MaskingSpread unbuilt;
    Bands powers {};
    powers.fill (1.0f);
    Bands out {};
    out.fill (5.0f);
    applyMaskingSpread (unbuilt, powers.data(), out.data());
    for (float x : out)
        EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (evaluateCut (unbuilt, powers.data(), powers.data(), nullptr, powers.data()), -1.0f);
    EXPECT_FALSE (bandLoudnessWeights (unbuilt, powers.data(), powers.data(), out.data()));
}
} // namespace velmor::dsp
