// Tests of the engine's set-up: preparation at real and absurd sample rates, the settings
// update, reset, the lookahead rule, the restore operations and the display's neutral
// entries beyond the active bands.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velmor::dsp
{
namespace
{
// Puts an Engine through construction, prepare, setSettings, reset and the restore calls and
// compares its public fields with expected numbers. Only the lookahead test sends samples,
// straight into the delay lines. prepare fixes the rate and the sizes that follow from it, the
// settings become tables and coefficients, and reset clears the running state and starts it from
// the current settings. Several tests spoil fields by hand first, so that a value left untouched
// cannot pass for one that was cleared.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each call gives a newly constructed engine, which already stands at 48 kHz stereo, so a test
// needs prepare only for another rate or channel count.
std::unique_ptr<Engine> makeEngine() { return std::make_unique<Engine>(); }

/** Every derived number that prepare and updateSettings produce is finite. */
void expectFiniteState (const Engine& e)
{
    EXPECT_TRUE (std::isfinite (e.bands.sampleRate));
    EXPECT_GE (e.hopSamples, 8);
    EXPECT_LE (e.hopSamples, 256);
    EXPECT_TRUE (std::isfinite (e.hopSeconds) && e.hopSeconds > 0.0f);
    EXPECT_GT (e.maxLookaheadSamples, 0);
    EXPECT_GT (e.silenceLimit, 0);
    for (const float v : { e.outputGainCoeff, e.wetStep, e.peakDecay, e.displayCoeff, e.outputGainTarget,
                           e.invSpan, e.curveExponent, e.maxCutDb, e.timedReleaseMs, e.timedRelease1,
                           e.timedRelease2, e.envelopeGlobal.attack1, e.envelopeGlobal.release1 })
        EXPECT_TRUE (std::isfinite (v)) << v;
    // Runs over the padded length, not the active bands, so the unused tail must hold finite
    // values as well.
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_TRUE (std::isfinite (e.profileRates[i]) && e.profileRates[i] > 0.0f) << i;
        EXPECT_TRUE (std::isfinite (e.focusWeights[i])) << i;
        EXPECT_TRUE (std::isfinite (e.bandEnvelopes[i].attack1)) << i;
    }
    const int n = e.display.activeBandCount.load();
    EXPECT_GE (n, 1);
    EXPECT_LE (n, kBandCount);
    // Even the longest lookahead has to stay below the prepared maximum; at 48 kHz that is 1440
    // against 1441.
    EXPECT_GE (e.lookaheadSamples (30.0f), 0);
    EXPECT_LT (e.lookaheadSamples (30.0f), e.maxLookaheadSamples);
}
} // namespace

//======================================================================================
struct RateCase
{
    double sampleRate;
    int hop;
    int activeBands;
};

class EngineRates : public testing::TestWithParam<RateCase>
{
};

TEST_P (EngineRates, hopAndActiveBandsFollowTheSampleRate)
{
    const RateCase c = GetParam();
    auto e = makeEngine();
    e->prepare (c.sampleRate, 2, 2);
    // The expected hops fit the rate divided by 1500, rounded and held between 8 and 256: 44100
    // gives 29.4 and so 29, 8000 gives 5.3 and so 8, 768000 gives 512 and so 256.
    EXPECT_EQ (e->hopSamples, c.hop);
    EXPECT_EQ (e->hopCountdown, c.hop);
    // Uses the rounded hop, so the time differs slightly between rates: 29 / 44100 is 0.658 ms, 32
    // / 48000 is 0.667 ms.
    EXPECT_FLOAT_EQ (e->hopSeconds, static_cast<float> (c.hop / c.sampleRate));
    EXPECT_EQ (e->display.activeBandCount.load(), c.activeBands);
    EXPECT_EQ (e->bands.activeCount, c.activeBands);
    EXPECT_EQ (e->maxLookaheadSamples, static_cast<int> (std::ceil (0.03 * c.sampleRate)) + 1);
    // One second plus the longest lookahead, 48000 + 1441 = 49441 samples at 48 kHz, so the limit
    // is longer than the sound a delay line can still hold.
    EXPECT_EQ (e->silenceLimit, static_cast<int> (std::ceil (c.sampleRate)) + e->maxLookaheadSamples);
    EXPECT_EQ (e->crossfadeLength, static_cast<int> (std::lround (0.02 * c.sampleRate)));
    expectFiniteState (*e);
}

// Band centres rise by a sixth of an octave from 20 Hz, so band 60 lies near 20.5 kHz. It is left
// out at 48 kHz, though below half the rate, and is active from 88.2 kHz on.
INSTANTIATE_TEST_SUITE_P (Rates, EngineRates,
                          testing::Values (RateCase { 8000.0, 8, 45 }, RateCase { 44100.0, 29, 60 },
                                           RateCase { 48000.0, 32, 60 }, RateCase { 88200.0, 59, 61 },
                                           RateCase { 96000.0, 64, 61 }, RateCase { 192000.0, 128, 61 },
                                           RateCase { 384000.0, 256, 61 }, RateCase { 768000.0, 256, 61 }),
                          [] (const testing::TestParamInfo<RateCase>& param) {
                              return std::to_string (static_cast<int> (param.param.sampleRate)) + "Hz";
                          });

TEST (EngineSetup, absurdSampleRatesGiveAUsableFiniteEngine)
{
    const double rates[] = { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1.0, 10.0e6, 1.0e12 };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        auto e = makeEngine();
        e->prepare (rate, 2, 2);
        expectFiniteState (*e);
        // The checks run again after reset, because reset sets running values anew and could bring
        // back a bad number that prepare had avoided.
        e->reset();
        expectFiniteState (*e);
    }
}

TEST (EngineSetup, aNonFiniteOrNonPositiveRateFallsBackTo48k)
{
    // These rates are replaced by 48 kHz, not clamped to the nearest usable one; the hop of 32
    // shows that the derived sizes follow the replacement.
    for (const double rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        auto e = makeEngine();
        e->prepare (rate, 2, 2);
        EXPECT_EQ (e->bands.sampleRate, 48000.0);
        EXPECT_EQ (e->hopSamples, 32);
    }
}

TEST (EngineSetup, constructionPreparesStereoAt48kWithTheSnapshotValues)
{
    auto e = makeEngine();
    const ParameterSnapshot initial;
    EXPECT_EQ (e->bands.sampleRate, 48000.0);
    EXPECT_EQ (e->mainChannels, 2);
    EXPECT_EQ (e->keyChannels, 2);
    EXPECT_EQ (e->crossfadeLength, 960);
    EXPECT_EQ (e->settings.attack, initial.attack);
    EXPECT_EQ (e->settings.release, initial.release);
    EXPECT_EQ (e->settings.autotime, initial.autotime);
    EXPECT_EQ (e->settings.spread, initial.spread);
    // The release in force comes from the snapshot's initial release, not a parameter default.
    EXPECT_EQ (e->timedReleaseMs, initial.release);
    // The factor for one hop with a time constant of 0.35 s: 0.000667 / 0.35 is 0.0019, so the
    // peak keeps about 0.9981 of its value per hop.
    EXPECT_FLOAT_EQ (e->peakDecay, std::exp (-(32.0f / 48000.0f) / 0.35f));
    EXPECT_EQ (e->maxLookaheadSamples, 1441);
    // 1441 samples do not fit in 1024, and 2048 is the next power of two. The fade between delays
    // takes 384 samples, 8 ms at 48 kHz.
    EXPECT_EQ (e->delays[0].bufferSize(), 2048);
    EXPECT_EQ (e->delays[0].crossfadeSamples(), 384);
    EXPECT_TRUE (e->analyseKey.load());
    EXPECT_EQ (e->display.frameCounter.load(), 0);
    EXPECT_EQ (e->display.clarityWith.load(), -1.0f);
    EXPECT_EQ (e->display.autoRangeShown.load(), 24.0f);
}

TEST (EngineSetup, prepareClampsTheChannelCounts)
{
    struct Case
    {
        int main, key, expectedMain, expectedKey;
    };
    // Music has one or two channels, the key none to two: 0 music channels become 1 and 3 become
    // 2, while a key count of 0 is kept and -1 becomes 0.
    for (const Case c : { Case { 0, 5, 1, 2 }, Case { 3, -1, 2, 0 }, Case { 1, 1, 1, 1 }, Case { 2, 0, 2, 0 } })
    {
        auto e = makeEngine();
        e->prepare (48000.0, c.main, c.key);
        EXPECT_EQ (e->mainChannels, c.expectedMain);
        EXPECT_EQ (e->preparedMainChannels, c.expectedMain);
        EXPECT_EQ (e->keyChannels, c.expectedKey);
        EXPECT_EQ (e->preparedKeyChannels, c.expectedKey);
    }
}

//======================================================================================
TEST (EngineSetup, displayEntriesBeyondTheActiveBandsReadNeutral)
{
    auto e = makeEngine();
    // At 48 kHz band 60 is inactive from the start; the active ones start at weight 1.
    EXPECT_EQ (e->display.activeBandCount.load(), 60);
    EXPECT_EQ (e->display.keyWeight[59].load(), 1.0f);
    EXPECT_EQ (e->display.keyWeight[60].load(), 0.0f);

    // Band 60 is active at 96 kHz; whatever it showed there must go when moving back to 48 kHz.
    e->prepare (96000.0, 2, 2);
    EXPECT_EQ (e->display.activeBandCount.load(), 61);
    e->display.keyLevelDb[60].store (-20.0f);
    e->display.musicLevelDb[60].store (-10.0f);
    e->display.cutDb[0][60].store (4.0f);
    e->display.cutDb[1][60].store (5.0f);
    e->display.keyWeight[60].store (0.7f);
    e->display.longTermKeyDb[60].store (-30.0f);
    e->longTermKeyPower[60] = 0.1f;

    e->prepare (48000.0, 2, 2);
    EXPECT_EQ (e->display.activeBandCount.load(), 60);
    EXPECT_EQ (e->display.keyLevelDb[60].load(), -150.0f);
    EXPECT_EQ (e->display.musicLevelDb[60].load(), -150.0f);
    EXPECT_EQ (e->display.cutDb[0][60].load(), 0.0f);
    EXPECT_EQ (e->display.cutDb[1][60].load(), 0.0f);
    EXPECT_EQ (e->display.keyWeight[60].load(), 0.0f);
    EXPECT_EQ (e->display.longTermKeyDb[60].load(), -150.0f);
    // The long-term power of a band that turns inactive is cleared too, although a plain reset
    // keeps this history.
    EXPECT_EQ (e->longTermKeyPower[60], 0.0f);

    // Entries inside the active count are left to the frame stage.
    EXPECT_EQ (e->display.keyWeight[10].load(), 1.0f);
}

//======================================================================================
TEST (EngineSetup, lookaheadSamplesRoundsAndClamps)
{
    auto e = makeEngine();
    struct Case
    {
        float ms;
        int expected;
    };
    // One sample at 48 kHz lasts 0.0208 ms, so 0.01 ms is 0.48 samples and rounds to 0, while
    // 0.0105 ms is 0.504 and rounds to 1. NaN gives no lookahead and infinity the longest.
    for (const Case c : { Case { 30.0f, 1440 }, Case { 1000.0f, 1440 }, Case { -5.0f, 0 }, Case { 0.0f, 0 },
                          Case { 10.0f, 480 }, Case { 0.01f, 0 }, Case { 0.0105f, 1 }, Case { kNaN, 0 },
                          Case { kInf, 1440 }, Case { -kInf, 0 } })
    {
        SCOPED_TRACE (c.ms);
        EXPECT_EQ (e->lookaheadSamples (c.ms), c.expected);
    }
    e->prepare (44100.0, 2, 2);
    EXPECT_EQ (e->lookaheadSamples (30.0f), 1323);
    EXPECT_EQ (e->lookaheadSamples (1000.0f), 1323);
}

TEST (EngineSetup, aLookaheadChangeFadesBetweenTheDelaysAndResetEndsTheFade)
{
    // Feeding ones into an empty line: the old delay (0) hears them at once, the new one
    // (480 samples) hears the zeros still in the buffer.
    const float ones[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float out[4] {};

    auto e = makeEngine();
    ParameterSnapshot s;
    s.lookahead = 10.0f;
    e->setSettings (s);
    for (auto& d : e->delays)
    {
        EXPECT_EQ (d.delaySamples(), 480);
        d.process (ones, out, 4);
        EXPECT_FLOAT_EQ (out[0], 1.0f); // the fade starts at the old delay
        // The fade is linear over 384 samples: the old delay gives 1 and the new one 0, so sample
        // k comes out as 1 - k / 384, and the fourth, k = 3, as 381 / 384.
        EXPECT_FLOAT_EQ (out[3], 381.0f / 384.0f);
    }

    // Unchanged settings start no new fade.
    e->updateSettings();
    e->delays[0].process (ones, out, 4);
    // The fifth sample continues the ramp; a restarted fade would give 1 again.
    EXPECT_FLOAT_EQ (out[0], 380.0f / 384.0f);

    e->reset();
    e->delays[0].process (ones, out, 4);
    // With the fade ended, the line reads at 480 samples alone. The eight ones fed before are much
    // younger than that, so the result is exactly 0.
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (e->delays[0].delaySamples(), 480);
}

//======================================================================================
TEST (EngineSetup, settingsDeriveTheKernelSensitivityAndOutputTables)
{
    auto e = makeEngine();
    ParameterSnapshot s;

    struct KernelCase
    {
        float spreadOct;
        int taps;
    };
    // The taps count neighbours on one side, so 0 leaves the centre band alone. A spread of 0.04
    // octaves is only about a quarter of a band; 2 octaves and infinity end at the same limit of
    // 18.
    for (const KernelCase c : { KernelCase { 0.0f, 0 }, KernelCase { 0.04f, 0 }, KernelCase { 0.25f, 4 },
                                KernelCase { 2.0f, 18 }, KernelCase { -1.0f, 0 }, KernelCase { kNaN, 0 },
                                KernelCase { kInf, 18 } })
    {
        SCOPED_TRACE (c.spreadOct);
        s.spread = c.spreadOct;
        e->setSettings (s);
        EXPECT_EQ (e->cutKernelTaps, c.taps);
    }
    s.spread = 0.25f; // a = 1.5 bands
    e->setSettings (s);
    EXPECT_FLOAT_EQ (e->cutKernel[0], 1.0f);
    // The kernel is a Gaussian of the band distance d, exp (-0.5 * d * d / 2.25): the next band
    // gets about 0.80, the fourth and last about 0.029.
    EXPECT_FLOAT_EQ (e->cutKernel[1], std::exp (-0.5f / 2.25f));
    EXPECT_FLOAT_EQ (e->cutKernel[4], std::exp (-0.5f * 16.0f / 2.25f));

    // A span of 0.1 is raised to 0.5, hence the inverse 2. A bias of 1 gives the exponent 0.5, a
    // negative depth gives no cut, and 6 dB is 10^(6 / 20) = 1.995.
    s.span = 0.1f;
    s.bias = 1.0f;
    s.depth = -3.0f;
    s.output = 6.0f;
    e->setSettings (s);
    EXPECT_FLOAT_EQ (e->invSpan, 2.0f);
    EXPECT_FLOAT_EQ (e->curveExponent, 0.5f);
    EXPECT_EQ (e->maxCutDb, 0.0f);
    EXPECT_NEAR (e->outputGainTarget, 1.99526f, 1e-4f);

    s.span = 12.0f;
    // The bias is limited: -4 gives an exponent of only 2, the inverse of the 0.5 that +1 gave.
    // NaN falls back to neutral values, a depth of 0 dB and an output gain of 1.
    s.bias = -4.0f;
    s.depth = kNaN;
    s.output = kNaN;
    e->setSettings (s);
    EXPECT_FLOAT_EQ (e->invSpan, 1.0f / 12.0f);
    EXPECT_FLOAT_EQ (e->curveExponent, 2.0f);
    EXPECT_EQ (e->maxCutDb, 0.0f);
    EXPECT_EQ (e->outputGainTarget, 1.0f);
}

TEST (EngineSetup, focusWeightsAndTiltCoverTheActiveBandsOnly)
{
    auto e = makeEngine();
    ParameterSnapshot s;
    s.focuslo = 200.0f;
    s.focushi = 5000.0f;
    s.edgelo = 1.0f;
    s.edgehi = 1.0f;
    s.smoothlo = 0.0f;
    s.smoothhi = 0.0f;
    s.tilt = 3.0f;
    e->setSettings (s);
    const int n = e->bands.activeCount;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        if (i < n)
        {
            const float f = e->bands.centreHz[i];
            EXPECT_FLOAT_EQ (e->focusWeights[i], focusWeight (f, 200.0f, 5000.0f, 1.0f, 1.0f, 0.0f, 0.0f)) << i;
            // 3 dB per octave around 1 kHz: the 640 Hz band gets about -1.9 dB and the 20 Hz band
            // about -16.9 dB.
            EXPECT_NEAR (e->tiltOffsetDb[i], 3.0f * std::log2 (f / 1000.0f), 1e-4f) << i;
        }
        else
        {
            EXPECT_EQ (e->focusWeights[i], 0.0f) << i;
            EXPECT_EQ (e->tiltOffsetDb[i], 0.0f) << i;
        }
    }
    EXPECT_EQ (e->focusWeights[0], 0.0f);  // 20 Hz, far below the fade
    EXPECT_EQ (e->focusWeights[30], 1.0f); // 640 Hz, inside the limits
}

TEST (EngineSetup, lowBandsNeverAttackFasterThanAFifthOfTheirPeriod)
{
    auto e = makeEngine();
    ParameterSnapshot s;
    s.attack = 0.1f;
    s.release = 100.0f;
    s.hold = 20.0f;
    s.smooth = 0.4f;
    e->setSettings (s);

    EnvelopeCoefficients global, floored;
    // The floor on the attack is 200 / f in ms. At 20 Hz the period is 50 ms and a fifth of it 10
    // ms, which replaces the 0.1 ms asked for; from 2 kHz up the floor is no higher than 0.1 ms
    // and the setting stands.
    computeEnvelopeCoefficients (global, 0.1f, 100.0f, 20.0f, 0.4f, e->hopSeconds);
    computeEnvelopeCoefficients (floored, 10.0f, 100.0f, 20.0f, 0.4f, e->hopSeconds); // 200 / 20 Hz
    EXPECT_EQ (e->envelopeGlobal.attack1, global.attack1);
    EXPECT_EQ (e->envelopeGlobal.holdHops, global.holdHops);
    EXPECT_EQ (e->bandEnvelopes[0].attack1, floored.attack1);
    EXPECT_EQ (e->bandEnvelopes[0].release1, floored.release1);
    // Bands at or beyond the active count use the last active centre (far above the floor).
    EXPECT_EQ (e->bandEnvelopes[63].attack1, global.attack1);
    EXPECT_EQ (e->bandEnvelopes[50].attack1, global.attack1);
}

TEST (EngineSetup, bandEnvelopesAreRecomputedOnlyWhenATimingInputChanges)
{
    auto e = makeEngine();
    ParameterSnapshot s;
    e->setSettings (s);
    e->bandEnvelopes[40].attack1 = 0.123f; // a marker a recomputation would overwrite
    e->setSettings (s);
    EXPECT_EQ (e->bandEnvelopes[40].attack1, 0.123f);

    s.release = 250.0f;
    e->setSettings (s);
    EXPECT_EQ (e->bandEnvelopes[40].attack1, e->envelopeGlobal.attack1);

    // Non-finite timing keeps the coefficients defined.
    s.attack = kNaN;
    s.hold = kInf;
    s.release = kNaN;
    e->setSettings (s);
    for (const auto& b : e->bandEnvelopes)
        EXPECT_TRUE (std::isfinite (b.attack1) && std::isfinite (b.release1) && b.holdHops >= 0);
    e->reset();
    EXPECT_TRUE (std::isfinite (e->timedReleaseMs));
}

//======================================================================================
TEST (EngineSetup, resetClearsSignalStateAndTakesModesFromTheSettings)
{
    auto e = makeEngine();
    ParameterSnapshot s;
    s.stereo = kStereoMidSide;
    s.mid = 0.3f;
    s.side = 2.0f;
    s.mix = 0.5f;
    s.bypass = true;
    s.output = -6.0f;
    s.release = 90.0f;
    s.hold = 10.0f;
    e->setSettings (s);

    // Apart from the two long-term values, each field set here has to be changed by reset; one
    // that already held its cleared value would prove nothing.
    e->hopCountdown = 3;
    e->cutLevelDb[1] = 12.0f;
    e->keyPeak = 0.5f;
    e->cutEnvelopes[1][10].stage1 = 3.0f;
    e->heldStrength[0][5] = 0.7f;
    e->keyProfiles[2].profile[4] = 1.0f;
    e->hasGains[0] = true;
    e->solvedGainsDb[1][3] = -4.0f;
    e->longTermKeyPower[5] = 0.25f;
    e->longTermSeconds = 12.0f;
    e->keyPresence = 0.8f;
    e->evaluationCountdown = 5;
    e->musicSilent = true;
    e->reset();

    EXPECT_EQ (e->hopCountdown, e->hopSamples);
    EXPECT_EQ (e->cutLevelDb[1], -100.0f);
    EXPECT_EQ (e->keyPeak, 0.0f);
    EXPECT_EQ (e->cutEnvelopes[1][10].stage1, 0.0f);
    EXPECT_EQ (e->heldStrength[0][5], 0.0f);
    EXPECT_EQ (e->keyProfiles[2].profile[4], 0.0f);
    EXPECT_FALSE (e->hasGains[0]);
    EXPECT_EQ (e->solvedGainsDb[1][3], 0.0f);
    EXPECT_EQ (e->keyPresence, 0.0f);
    EXPECT_EQ (e->evaluationCountdown, 0);
    // A count of 1000 puts the last search long in the past, where 0 would claim that one had just
    // run.
    EXPECT_EQ (e->hopsSinceEvaluation, 1000);
    EXPECT_FALSE (e->musicSilent);
    EXPECT_EQ (e->displayCountdown, 0);
    // The key history behind "Fit to the key" survives.
    EXPECT_EQ (e->longTermKeyPower[5], 0.25f);
    EXPECT_EQ (e->longTermSeconds, 12.0f);

    EXPECT_EQ (e->stereoMode, kStereoMidSide);
    EXPECT_FLOAT_EQ (e->smoothedMid, 0.3f);
    // The side amount of 2.0 is limited to 1. The smoothed values start at their targets, so they
    // do not glide after a reset.
    EXPECT_FLOAT_EQ (e->smoothedSide, 1.0f);
    EXPECT_FLOAT_EQ (e->smoothedMix, 0.5f);
    // Bypass is on, so the wet amount starts at 0 in spite of the mix of 0.5.
    EXPECT_EQ (e->wetAmount, 0.0f);
    EXPECT_FLOAT_EQ (e->outputGain, e->outputGainTarget);
    EXPECT_NEAR (e->outputGain, 0.501187f, 1e-5f);
    EXPECT_EQ (e->timedReleaseMs, 90.0f);
    EXPECT_EQ (e->timedRelease1, e->envelopeGlobal.release1);
    EXPECT_EQ (e->timedHoldHops, e->envelopeGlobal.holdHops);
    // A hold of 10 ms at 0.667 ms per hop makes 15 hops.
    EXPECT_EQ (e->timedHoldHops, 15);

    // Mono music has no Mid/Side amounts.
    e->prepare (48000.0, 1, 1);
    EXPECT_EQ (e->smoothedMid, 1.0f);
    EXPECT_EQ (e->smoothedSide, 1.0f);
}

TEST (EngineSetup, withoutLearnedValuesResetStartsTheLearnerFromTheManualSettings)
{
    auto e = makeEngine();
    ParameterSnapshot s;
    s.threshold = -40.0f;
    s.span = 12.0f;
    e->setSettings (s);
    // Both fields are set so that reset has something to remove. The learner then starts at the
    // threshold of -40 dB, with its full level one span higher, -40 + 12 = -28 dB.
    e->learnerPeakDb = -10.0f;
    e->learnedHeld = 0.6f;
    e->reset();
    EXPECT_EQ (e->learnedStartDb, -40.0f);
    EXPECT_EQ (e->shownStartDb, -40.0f);
    EXPECT_EQ (e->shownRangeDb, 12.0f);
    EXPECT_EQ (e->learnedFullDb, -28.0f);
    EXPECT_EQ (e->learnerPeakDb, -300.0f);
    EXPECT_EQ (e->learnedHeld, 0.0f);
    EXPECT_FALSE (e->display.autoLearned.load());
}

//======================================================================================
TEST (EngineSetup, restoreAutoSensitivityClampsAndMarksTheLevelsLearned)
{
    auto e = makeEngine();
    // The start is held at -80 dB and the range at 48 dB, so the full level is -80 + 48 = -32 dB,
    // and the key peak is raised to that level.
    e->restoreAutoSensitivity (-100.0f, 100.0f);
    EXPECT_EQ (e->learnedStartDb, -80.0f);
    EXPECT_EQ (e->shownStartDb, -80.0f);
    EXPECT_EQ (e->shownRangeDb, 48.0f);
    EXPECT_EQ (e->learnedFullDb, -32.0f);
    EXPECT_EQ (e->learnerPeakDb, -32.0f);
    EXPECT_TRUE (e->autoValuesLearned);
    EXPECT_EQ (e->display.autoStartShown.load(), -80.0f);
    EXPECT_EQ (e->display.autoRangeShown.load(), 48.0f);
    EXPECT_TRUE (e->display.autoLearned.load());

    // The key peak only rises.
    e->learnerPeakDb = -5.0f;
    e->restoreAutoSensitivity (-30.0f, 10.0f);
    // The new full level of -20 dB lies below the peak of -5 dB, so the peak stays while start and
    // full level move.
    EXPECT_EQ (e->learnerPeakDb, -5.0f);
    EXPECT_EQ (e->learnedStartDb, -30.0f);
    EXPECT_EQ (e->learnedFullDb, -20.0f);
}

TEST (EngineSetup, restoreAutoSensitivityIgnoresNonFiniteValues)
{
    // One bad value rejects the pair: -30 with an infinite range leaves the start at -50, and the
    // values are not marked as learned.
    for (const auto& pair : { std::pair { kNaN, 24.0f }, std::pair { -30.0f, kInf }, std::pair { -kInf, kNaN } })
    {
        auto e = makeEngine();
        e->restoreAutoSensitivity (pair.first, pair.second);
        EXPECT_EQ (e->learnedStartDb, -50.0f);
        EXPECT_EQ (e->shownRangeDb, 24.0f);
        EXPECT_EQ (e->learnedFullDb, -26.0f);
        EXPECT_FALSE (e->autoValuesLearned);
        EXPECT_FALSE (e->display.autoLearned.load());
    }
}

TEST (EngineSetup, restoredValuesSurviveResetAndPrepare)
{
    auto e = makeEngine();
    e->restoreAutoSensitivity (-36.0f, 18.0f);
    e->restoreHeld (0.4f);
    ParameterSnapshot s;
    // Without learned values reset would start from these manual settings, as an earlier test
    // shows. The restored pair has to win, through a rate change as well: -36 + 18 = -18 dB.
    s.threshold = -70.0f;
    s.span = 30.0f;
    e->setSettings (s);
    e->reset();
    e->prepare (96000.0, 2, 2);
    EXPECT_EQ (e->learnedStartDb, -36.0f);
    EXPECT_EQ (e->shownStartDb, -36.0f);
    EXPECT_EQ (e->shownRangeDb, 18.0f);
    EXPECT_EQ (e->learnedFullDb, -18.0f);
    EXPECT_EQ (e->learnedHeld, 0.4f);
    EXPECT_TRUE (e->display.autoLearned.load());
}

TEST (EngineSetup, restoreHeldClampsAndANonFiniteValueOnlyRefreshesTheDisplay)
{
    auto e = makeEngine();
    struct Case
    {
        float amount, expected;
    };
    // The cases share one engine, and the last one leaves 0.75 behind for the checks on NaN and
    // infinity below.
    for (const Case c : { Case { 0.4f, 0.4f }, Case { 2.0f, 1.0f }, Case { -1.0f, 0.0f }, Case { 0.75f, 0.75f } })
    {
        e->restoreHeld (c.amount);
        EXPECT_EQ (e->learnedHeld, c.expected);
        EXPECT_EQ (e->display.heldAmount.load(), c.expected);
    }
    e->display.heldAmount.store (0.1f);
    e->restoreHeld (kNaN);
    EXPECT_EQ (e->learnedHeld, 0.75f);
    EXPECT_EQ (e->display.heldAmount.load(), 0.75f);
    e->restoreHeld (kInf);
    EXPECT_EQ (e->learnedHeld, 0.75f);
}

TEST (EngineSetup, clearBandGainsZeroesBothChannels)
{
    auto e = makeEngine();
    for (int c = 0; c < 2; ++c)
    {
        e->solvedGainsDb[c][7] = -3.0f;
        e->lastDesiredGainDb[c][8] = -2.0f;
        e->hasGains[c] = true;
    }
    // Gains and flags are cleared together; a flag left at true would present the zeros as gains
    // in force.
    e->clearBandGains();
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (e->solvedGainsDb[c][7], 0.0f);
        EXPECT_EQ (e->lastDesiredGainDb[c][8], 0.0f);
        EXPECT_FALSE (e->hasGains[c]);
    }
}

TEST (EngineSetup, profileRatesFollowAt300HzAndUseASixMsConstantFrom600Hz)
{
    auto e = makeEngine();
    // With a hop of 0.667 ms this is 1 - exp (-0.111), about 0.105: from 600 Hz up a profile moves
    // about a tenth of the way to its new value per hop, while a rate of 1 takes the value at
    // once.
    const float m = 1.0f - std::exp (-e->hopSeconds / 0.006f);
    // Starts above the highest rate, so the first band passes the check that rates do not rise
    // with frequency.
    float previous = 2.0f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float f = e->bands.centreHz[std::min (i, kBandCount - 1)];
        if (f <= 300.0f)
            EXPECT_EQ (e->profileRates[i], 1.0f) << i;
        else if (f >= 600.0f)
            EXPECT_FLOAT_EQ (e->profileRates[i], m) << i;
        else
            EXPECT_TRUE (e->profileRates[i] < 1.0f && e->profileRates[i] > m) << i;
        EXPECT_LE (e->profileRates[i], previous) << i;
        previous = e->profileRates[i];
    }
}
} // namespace velmor::dsp
