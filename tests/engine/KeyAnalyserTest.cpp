// Tests of the key analyser: spectrum size and band bins per rate, tonality of tones and
// noise, the esses and tail detectors, the weights they make, and bad input (silence, NaN,
// absurd amounts, another rate).
#include "engine/KeyAnalyser.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::kPi;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** The engine's control hop in seconds at a rate. */
float hopSecondsAt (double sampleRate)
{
    // Aims at about 1500 hops per second, held to 8 to 256 samples. 48000 Hz gives 32 samples, so
    // 1/1500 s; 8000 Hz would give 5 and is raised to 8; 768000 Hz would give 512 and is cut to
    // 256.
    const long hop = std::clamp (std::lround (sampleRate / 1500.0), 8L, 256L);
    return (float) (hop / sampleRate);
}

/** The band whose centre lies nearest to f. */
int bandNear (double f)
{
    // Six bands per octave counted from 20 Hz, so 640 Hz, five octaves up, is band 30, and 5000 Hz
    // gives 47.8 and rounds to 48. The result is not clamped: f must be positive and lie within
    // the layout.
    return (int) std::lround (6.0 * std::log2 (f / 20.0));
}

// Divides by 10 and not 20 because band values are powers: -20 dB becomes 0.01.
float bandPowerOf (double db)
{
    return (float) std::pow (10.0, db / 10.0);
}

class KeyAnalyserTest : public ::testing::Test
{
protected:
    // Must run before the push helpers and hopsIn when a test needs a rate other than the default,
    // since they convert seconds through the stored rate. The layout is built first because
    // prepare takes it.
    void prepareAt (double sampleRate)
    {
        rate = sampleRate;
        layout = velmor::testing::layoutAt (sampleRate);
        analyser.prepare (layout, sampleRate, hopSecondsAt (sampleRate));
    }

    /** Pushes seconds of a signal made sample by sample, in blocks of blockSize. */
    template <typename Source>
    void pushSignal (double seconds, Source&& source, int blockSize = 256)
    {
        // Rounding keeps a length given as samples / rate exact: 511.0 / 48000 s comes back as 511
        // samples and is not cut to 510.
        const int total = (int) std::lround (seconds * rate);
        std::vector<float> block ((size_t) blockSize);
        for (int done = 0; done < total; done += blockSize)
        {
            // The last block may be shorter, so the analyser receives exactly total samples
            // whatever the block size.
            const int n = std::min (blockSize, total - done);
            for (int s = 0; s < n; ++s)
                block[(size_t) s] = source();
            analyser.push (block.data(), n);
        }
    }

    void pushSine (double seconds, double hz, float amplitude = 0.5f)
    {
        // The sample counter lives in the lambda, which pushSignal calls by reference, so the
        // phase runs on across blocks. A new call starts again at phase zero.
        pushSignal (seconds, [&, t = 0L]() mutable {
            return amplitude * (float) std::sin (2.0 * kPi * hz * (double) t++ / rate);
        });
    }

    void pushNoise (double seconds, float amplitude = 0.5f)
    {
        // The amplitude is the standard deviation, not a limit, so single samples go beyond it.
        pushSignal (seconds, [&] { return amplitude * gaussian (random); });
    }

    void pushSilence (double seconds)
    {
        pushSignal (seconds, [] { return 0.0f; });
    }

    /** Runs the hop-rate detectors for a number of hops on constant band powers. */
    void runHops (int hops, const float (&powers)[kPaddedBands], KeyWeightAmounts amounts = {})
    {
        // One keyWeights call is one hop: it moves the detectors forward and overwrites weights,
        // so after the loop weights holds the last hop's result. With the default amounts the
        // detectors still run but take nothing away.
        for (int h = 0; h < hops; ++h)
            analyser.keyWeights (powers, amounts, weights);
    }

    [[nodiscard]] int hopsIn (double seconds) const
    {
        return (int) std::lround (seconds / hopSecondsAt (rate));
    }

    static void fill (float (&powers)[kPaddedBands], float value)
    {
        std::fill (std::begin (powers), std::end (powers), value);
    }

    /** Every detector busy: noise through the spectrum, then 0.2 s of an ess (a loud 5 kHz
        band, silence elsewhere) through the hop-rate detectors. */
    void makeEveryDetectorBusy (float (&powers)[kPaddedBands])
    {
        // Samples given to push drive the tonality, while the band powers given to keyWeights
        // drive the esses and tail detectors. The two inputs are independent, so both have to be
        // fed.
        pushNoise (0.3);
        fill (powers, 0.0f);
        // The ess stays in the caller's array, so a test can go on with the same powers after this
        // returns.
        powers[bandNear (5000.0)] = bandPowerOf (-10.0);
        runHops (hopsIn (0.2), powers);
    }

    double rate = 48000.0;
    BandLayout layout;
    KeyAnalyser analyser;
    float weights[kPaddedBands] {};
    // A fixed seed makes the noise, and so the thresholds tested against it, the same on each run.
    std::mt19937 random { 7 };
    std::normal_distribution<float> gaussian;
};

// ---------------------------------------------------------------------------------------
// Spectrum size and band bins

TEST_F (KeyAnalyserTest, theSpectrumCoversFortyMillisecondsBetween1024And8192Samples)
{
    // The size is 40 ms rounded up to a power of two and then limited. 48000 Hz: 1920 samples, so
    // 2048. 8000 Hz: 320, raised to 1024. 768000 Hz: 30720, cut to 8192.
    const struct
    {
        double rate;
        int size;
        int activeBands;
    } cases[] = { { 8000.0, 1024, 45 },    { 22050.0, 1024, 54 },  { 44100.0, 2048, 60 },
                  { 48000.0, 2048, 60 },   { 88200.0, 4096, 61 },  { 96000.0, 4096, 61 },
                  { 176400.0, 8192, 61 },  { 192000.0, 8192, 61 }, { 768000.0, 8192, 61 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        prepareAt (c.rate);
        EXPECT_EQ (analyser.getFftSize(), c.size);
        // A new spectrum is due after a quarter of the window, so neighbouring spectra share three
        // quarters of their samples.
        EXPECT_EQ (analyser.getFrameHop(), c.size / 4);
        EXPECT_EQ (analyser.getBandCount(), c.activeBands);
        EXPECT_EQ (analyser.getBandCount(), layout.activeCount);
    }
}

TEST_F (KeyAnalyserTest, bandsReadTheBinsWithinATwelfthOfAnOctaveAndNeedFourOfThem)
{
    // The low edge rounds up and the high edge down. Band 31 reaches from 678.1 to 761.1 Hz, which
    // is bin 28.93 to 32.47, so 29..32. Band 30 ends at the same 28.93 and stops at 28, so the two
    // bands share no bin.
    prepareAt (48000.0); // bins 23.4 Hz wide
    // 640 Hz (band 30): bins 26..28, too few; 718 Hz (band 31): bins 29..32.
    EXPECT_EQ (analyser.getBinLow (30), 26);
    EXPECT_EQ (analyser.getBinHigh (30), 28);
    EXPECT_FALSE (analyser.bandHasBins (30));
    EXPECT_EQ (analyser.getBinLow (31), 29);
    EXPECT_EQ (analyser.getBinHigh (31), 32);
    EXPECT_TRUE (analyser.bandHasBins (31));

    for (int i = 0; i < kBandCount; ++i)
    {
        SCOPED_TRACE (i);
        // The upper limit is the count of active bands at 48 kHz; a band beyond it must report no
        // bins even though the layout has a place for it.
        EXPECT_EQ (analyser.bandHasBins (i), i >= 31 && i < 60);
        if (analyser.bandHasBins (i))
        {
            // The highest bin allowed is 1023 here, one below the Nyquist bin at 1024.
            EXPECT_LE (analyser.getBinHigh (i), analyser.getFftSize() / 2 - 1);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Tonality

TEST_F (KeyAnalyserTest, aSteadySineIsTonalAndWhiteNoiseNoiseLikeAtEveryRate)
{
    // One analyser prepared again for each rate, as the engine does when the host changes it.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        prepareAt (sampleRate);

        const int toneBand = bandNear (1000.0);
        pushSine (0.5, 1000.0);
        EXPECT_GT (analyser.getTonality (toneBand), 0.99f);

        // There is no reset after the sine, so this second of noise must also bring the tone's
        // band state down again, as when a key changes character.
        pushNoise (1.0);
        // Averaged over the bands from 2 kHz up (20 bins and more each at every rate).
        double tonality = 0.0, flatness = 0.0;
        int count = 0;
        // Single bands of noise scatter from one spectrum to the next, so the limits are put on
        // the mean. The count grows in the loop header together with the band.
        for (int i = bandNear (2000.0); i < analyser.getBandCount(); ++i, ++count)
        {
            tonality += analyser.getTonality (i);
            flatness += analyser.getFlatnessDb (i);
        }
        EXPECT_LT (tonality / count, 0.1) << "mean tonality of white noise";
        EXPECT_LT (flatness / count, 3.0) << "mean flatness of white noise, dB";
    }
}

TEST_F (KeyAnalyserTest, theTonalAmountRemovesTheNoiseLikeShareOnly)
{
    prepareAt (48000.0);
    const int toneBand = bandNear (1000.0);
    const int noiseBand = bandNear (8000.0);
    const int lowBand = bandNear (200.0); // too few bins: always tonal
    // The noise is weak beside the tone, yet it is what the 8 kHz band holds. Tonality must
    // therefore be judged within a band and not against the loudest part of the spectrum.
    pushSignal (1.0, [&, t = 0L]() mutable {
        const float tone = 0.5f * (float) std::sin (2.0 * kPi * 1000.0 * (double) t++ / rate);
        return tone + 0.01f * gaussian (random);
    });

    float powers[kPaddedBands];
    fill (powers, 1e-3f);
    // With the other two amounts at zero the weight depends on tonality alone. The flat powers
    // have no influence on it.
    analyser.keyWeights (powers, { 1.0f, 0.0f, 0.0f }, weights);
    EXPECT_GT (weights[toneBand], 0.99f);
    EXPECT_LT (weights[noiseBand], 0.3f);
    EXPECT_FLOAT_EQ (analyser.getTonality (lowBand), 1.0f);
    EXPECT_FLOAT_EQ (weights[lowBand], 1.0f);

    // Half the amount removes half the noise-like share.
    const float half = 1.0f - 0.5f * (1.0f - analyser.getTonality (noiseBand));
    analyser.keyWeights (powers, { 0.5f, 0.0f, 0.0f }, weights);
    // The weight is 1 - amount * (1 - tonality): a tonality of 0.2 at half the amount gives 1 -
    // 0.5 * 0.8 = 0.6. No samples are pushed between the two keyWeights calls, so both see the
    // same tonality.
    EXPECT_NEAR (weights[noiseBand], half, 1e-6f);
}

TEST_F (KeyAnalyserTest, aBandWithTooFewBinsStaysTonalUnderNoise)
{
    prepareAt (48000.0);
    pushNoise (0.5);
    // Band 31 is the first with four bins at this rate. Below it the tonality keeps its neutral
    // value of 1, so the tonal amount takes no weight from low bands that cannot be measured.
    for (int i = 0; i < 31; ++i)
        EXPECT_FLOAT_EQ (analyser.getTonality (i), 1.0f) << "band " << i;
}

TEST_F (KeyAnalyserTest, theFirstSpectrumComesAfterAQuarterOfTheWindow)
{
    prepareAt (48000.0);
    const int hop = analyser.getFrameHop();
    const int band = bandNear (8000.0);
    // The frame hop is 512 samples, so this stops at 511, one short of the first spectrum. A
    // flatness of 8 dB is the value set by a reset, which shows that nothing has been measured.
    pushSignal (((double) hop - 1.0) / rate, [&] { return gaussian (random); });
    EXPECT_FLOAT_EQ (analyser.getFlatnessDb (band), 8.0f) << "no spectrum yet";
    pushSignal (1.0 / rate, [&] { return gaussian (random); });
    EXPECT_NE (analyser.getFlatnessDb (band), 8.0f) << "one spectrum taken";
}

TEST_F (KeyAnalyserTest, theBlockSizeDoesNotChangeTheResult)
{
    std::vector<float> reference;
    // The first size is the reference and spans several frame hops in one push; 7 and 29 do not
    // divide the hop of 512, so spectra fall due in the middle of a block; 512 matches it exactly.
    for (int blockSize : { 4096, 1, 7, 29, 512 })
    {
        SCOPED_TRACE (blockSize);
        prepareAt (48000.0);
        random.seed (11);
        // The distribution may hold back a second value from its last draw. Seeding the generator
        // alone would not clear it, and the sequences could then differ between passes.
        gaussian.reset();
        pushSignal (0.3, [&] { return gaussian (random); }, blockSize);
        std::vector<float> flatness;
        for (int i = 0; i < kPaddedBands; ++i)
            flatness.push_back (analyser.getFlatnessDb (i));
        // Later passes are compared bit for bit, without a tolerance: the spectra must be taken at
        // the same samples, not merely at about the same time.
        if (reference.empty())
            reference = flatness;
        else
            EXPECT_EQ (flatness, reference);
    }
}

TEST_F (KeyAnalyserTest, silenceLeavesTonalityAsItWas)
{
    prepareAt (48000.0);
    pushNoise (0.5);
    // One whole window of zeros has to pass before the snapshot. Spectra taken while noise is
    // still in the ring go on changing the tonality, and the exact comparison below would fail.
    pushSilence ((double) analyser.getFftSize() / rate); // the ring is all zeros now
    std::vector<float> before;
    for (int i = 0; i < kPaddedBands; ++i)
        before.push_back (analyser.getTonality (i));

    pushSilence (2.0);
    // Exact equality holds because a silent spectrum is left out altogether. Averaging it in, even
    // with a small share, would move the values during these two seconds.
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (analyser.getTonality (i), before[(size_t) i]) << "band " << i;
    // Guards against a hollow pass: if the tonality had gone back to 1 before the snapshot, the
    // comparison above would hold as well.
    EXPECT_LT (analyser.getTonality (bandNear (8000.0)), 0.5f) << "still noise-like";
}

TEST_F (KeyAnalyserTest, nonFiniteSamplesEnterAsSilence)
{
    prepareAt (48000.0);
    pushNoise (0.5);
    // As in the silence test, the noise must have left the window before the snapshot is taken.
    pushSilence ((double) analyser.getFftSize() / rate);
    std::vector<float> before;
    for (int i = 0; i < kPaddedBands; ++i)
        before.push_back (analyser.getTonality (i));

    // A key of nothing but NaN and infinities behaves like silence.
    const float bad[] = { kNaN, kInf, -kInf };
    pushSignal (1.0, [&, t = 0]() mutable { return bad[t++ % 3]; });
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (analyser.getTonality (i), before[(size_t) i]) << "band " << i;

    // A tone with occasional NaN samples still reads as finite tonality and finite weights.
    pushSignal (0.5, [&, t = 0L]() mutable {
        // The counter is copied first because the value is used twice, once to pick the NaN
        // samples and once for the phase. As 97 does not divide the frame hop, the gaps land at
        // different places in successive windows.
        const long n = t++;
        return n % 97 == 0 ? kNaN : 0.5f * (float) std::sin (2.0 * kPi * 1000.0 * (double) n / rate);
    });
    float powers[kPaddedBands];
    fill (powers, 1e-3f);
    analyser.keyWeights (powers, { 1.0f, 1.0f, 1.0f }, weights);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_TRUE (std::isfinite (analyser.getTonality (i))) << "band " << i;
        EXPECT_TRUE (std::isfinite (analyser.getFlatnessDb (i))) << "band " << i;
        // Both comparisons are false for NaN, so this range check also proves that the weight is
        // finite.
        EXPECT_TRUE (weights[i] >= 0.0f && weights[i] <= 1.0f) << "band " << i;
    }
}

TEST_F (KeyAnalyserTest, hugeSamplesNeverMakeTonalityNonFinite)
{
    prepareAt (48000.0);
    // These samples are finite, so a check for NaN and infinity lets them through, but their
    // squares are far beyond the float range.
    pushSignal (0.5, [&] { return 3e38f * (gaussian (random) > 0.0f ? 1.0f : -1.0f); });
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_TRUE (std::isfinite (analyser.getTonality (i))) << "band " << i;
        EXPECT_TRUE (std::isfinite (analyser.getFlatnessDb (i))) << "band " << i;
    }
}

// ---------------------------------------------------------------------------------------
// Esses

TEST_F (KeyAnalyserTest, loudHighNoiseRaisesEssesWithinMillisecondsAndFreesOnlyTheHighBands)
{
    prepareAt (48000.0);
    float powers[kPaddedBands];
    fill (powers, 0.0f);
    // This fills bands 46 to 53, from 4064 to 9123 Hz, and leaves the rest silent, so no voice
    // competes with the ess.
    for (int i = 0; i < kBandCount; ++i)
        if (layout.centreHz[i] >= 4000.0f && layout.centreHz[i] <= 10000.0f)
            powers[i] = bandPowerOf (-30.0);

    // The amounts stand in the order tonal, sibilance, tail. Only sibilance is on, so the weights
    // show the esses detector by itself.
    const KeyWeightAmounts amounts { 0.0f, 1.0f, 0.0f };
    // 4 ms are 6 hops at this rate, which tests the fast rise; the fall is checked separately
    // below.
    runHops (hopsIn (0.004), powers, amounts);
    EXPECT_GT (analyser.getEssesActivity(), 0.95f);
    for (int i = 0; i < analyser.getBandCount(); ++i)
    {
        // The effect fades in between 2 and 4 kHz. Band 40 has its centre at 2032 Hz, just inside
        // the fade, so its weight is already slightly under 1.
        if (layout.centreHz[i] >= 4000.0f)
            EXPECT_LT (weights[i], 0.05f) << "band " << i;
        else if (layout.centreHz[i] <= 2000.0f)
            EXPECT_FLOAT_EQ (weights[i], 1.0f) << "band " << i;
        else
            EXPECT_TRUE (weights[i] > 0.0f && weights[i] < 1.0f) << "band " << i;
    }

    // When the ess ends the activity falls with 50 ms.
    const float start = analyser.getEssesActivity();
    fill (powers, 0.0f);
    runHops (hopsIn (0.05), powers, amounts);
    // The ratio to the starting value is tested because the rise had not fully reached 1. After 75
    // hops, one time constant, 0.368 of it must be left.
    EXPECT_NEAR (analyser.getEssesActivity() / start, std::exp (-1.0f), 0.02f);
}

TEST_F (KeyAnalyserTest, essesNeedAnAudibleSibilantRegionAboveTheVoice)
{
    prepareAt (48000.0);
    const int sibilant = bandNear (5000.0);
    const int voice = bandNear (640.0);
    const struct
    {
        // The margin over the voice maps -6..+6 dB to 0..1 and then goes through smoothstep. At 3
        // dB: (3 + 6) / 12 = 0.75, and 3 * 0.5625 - 2 * 0.421875 = 0.84375. Audibility gives a
        // second factor from the sibilant level itself.
        double sibilantDb, voiceDb; // -200: silent
        float activity;
    } cases[] = {
        { -20.0, -200.0, 1.0f },  // loud, no voice
        { -65.0, -200.0, 0.5f },  // half-way into audibility
        { -75.0, -200.0, 0.0f },  // too quiet
        { -20.0, -20.0, 0.5f },   // as loud as the voice
        { -20.0, -26.0, 1.0f },   // 6 dB above the voice
        { -20.0, -14.0, 0.0f },   // 6 dB below the voice
        { -20.0, -23.0, 0.84375f }, // 3 dB above: smoothstep (0.75)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sibilantDb << " dB over " << c.voiceDb << " dB");
        // Without a reset a case expecting 0 would begin at the activity of the case before it.
        analyser.reset();
        float powers[kPaddedBands];
        fill (powers, 0.0f);
        // The marker for silence becomes a true zero, so the detector also meets a power whose
        // logarithm does not exist.
        powers[sibilant] = c.sibilantDb > -199.0 ? bandPowerOf (c.sibilantDb) : 0.0f;
        powers[voice] = c.voiceDb > -199.0 ? bandPowerOf (c.voiceDb) : 0.0f;
        // A second is 20 times the 50 ms fall, so the activity has settled to its target well
        // within the tolerance.
        runHops (hopsIn (1.0), powers, { 0.0f, 1.0f, 0.0f });
        EXPECT_NEAR (analyser.getEssesActivity(), c.activity, 1e-3f);
    }
}

TEST_F (KeyAnalyserTest, theSibilanceAmountScalesWhatEssesRemove)
{
    prepareAt (48000.0);
    float powers[kPaddedBands];
    fill (powers, 0.0f);
    powers[bandNear (5000.0)] = bandPowerOf (-20.0);
    const int high = bandNear (8000.0);
    runHops (hopsIn (0.1), powers, { 0.0f, 0.5f, 0.0f });
    // Band 52 itself carries no power here. The activity found around 5 kHz takes weight from the
    // whole high region, whatever the level of the single band.
    EXPECT_NEAR (weights[high], 1.0f - 0.5f * analyser.getEssesActivity(), 1e-6f);
    // One hop is enough although the activity is still high: the amount acts directly on the
    // weight and is not smoothed over time.
    runHops (1, powers, { 0.0f, 0.0f, 0.0f });
    EXPECT_FLOAT_EQ (weights[high], 1.0f);
}

// ---------------------------------------------------------------------------------------
// Tails

TEST_F (KeyAnalyserTest, aKeyThatStopsBecomesTailWithinAbout100ms)
{
    prepareAt (48000.0);
    const KeyWeightAmounts amounts { 0.0f, 0.0f, 1.0f };
    float powers[kPaddedBands];
    fill (powers, bandPowerOf (-20.0));
    runHops (hopsIn (0.5), powers, amounts);
    // An assertion that stops the test, since the drop below says nothing unless the key was first
    // held at full weight.
    for (int i = 0; i < analyser.getBandCount(); ++i)
        ASSERT_FLOAT_EQ (weights[i], 1.0f) << "steady key, band " << i;

    fill (powers, 0.0f);
    // 0.1 s is 150 hops. The tail amount has to rise as well as the weight fall, which ties the
    // lost weight to this detector.
    runHops (hopsIn (0.1), powers, amounts);
    for (int i = 0; i < analyser.getBandCount(); ++i)
    {
        EXPECT_GT (analyser.getTailAmount (i), 0.95f) << "band " << i;
        EXPECT_LT (weights[i], 0.05f) << "band " << i;
    }
}

/** The tail detector on its own: silence in every band but the one at 1 kHz, which has
    held -20 dB for half a second. */
class KeyTailTest : public KeyAnalyserTest
{
protected:
    void SetUp() override
    {
        // Comes before the hops because it clears the detectors and sets the rate that hopsIn
        // reads.
        prepareAt (48000.0);
        fill (powers, 0.0f);
        setLevel (-20.0);
        runHops (hopsIn (0.5), powers, amounts);
    }

    // Changes the input alone; the detector notices the new level at the next keyWeights call.
    void setLevel (double db) { powers[band] = bandPowerOf (db); }

    const int band = bandNear (1000.0);
    const KeyWeightAmounts amounts { 0.0f, 0.0f, 1.0f };
    float powers[kPaddedBands] {};
};

TEST_F (KeyTailTest, aDecayingTailLosesItsWeightWhileStillAudible)
{

    // A reverb-like decay of 60 dB per second.
    const double hop = hopSecondsAt (rate);
    // The elapsed time is passed by reference, so the second call carries on the decay where the
    // first stopped and does not jump back to -20 dB.
    auto decayFor = [&] (double seconds, double& elapsed) {
        for (int h = 0; h < hopsIn (seconds); ++h)
        {
            elapsed += hop;
            setLevel (-20.0 - 60.0 * elapsed);
            analyser.keyWeights (powers, amounts, weights);
        }
    };
    double elapsed = 0.0;
    // After 45 hops the peak has fallen by 0.12 dB and the level by 1.8 dB, a gap of 1.68 dB.
    decayFor (0.03, elapsed); // 1.8 dB down: within 3 dB of the falling peak
    EXPECT_FLOAT_EQ (weights[band], 1.0f);
    // At 0.4 s the level is -44 dB and the peak -21.6 dB. The gap of 22.4 dB, not the level
    // itself, is what removes the weight.
    decayFor (0.37, elapsed); // 24 dB down, 22 dB below the peak
    EXPECT_LT (weights[band], 0.01f);
    EXPECT_GT (-20.0 - 60.0 * elapsed, -110.0) << "the tail is still audible";

    // The peak fell by 4 dB per second during the decay.
    EXPECT_NEAR (analyser.getPeakDb (band), -20.0 - 4.0 * elapsed, 0.05);
}

TEST_F (KeyTailTest, anOnsetAboveTheSmoothedLevelEndsTheTailAtOnce)
{
    setLevel (-50.0); // sudden drop: 30 dB below the peak
    // The wait lets the smoothed level come down to -50 dB. Before that, a step to -44 dB would
    // still lie beneath it and would not count as an onset.
    runHops (hopsIn (0.3), powers, amounts);
    ASSERT_GT (analyser.getTailAmount (band), 0.99f);

    // 6 dB up, still far below the old peak, is an onset: new peak, no tail, full weight.
    setLevel (-44.0);
    runHops (1, powers, amounts);
    // The peak was still near -21.2 dB, so the onset moves it down to the present level. Keeping
    // the larger of the two would leave the new note marked as tail.
    EXPECT_FLOAT_EQ (analyser.getPeakDb (band), -44.0f);
    EXPECT_FLOAT_EQ (analyser.getTailAmount (band), 0.0f);
    EXPECT_FLOAT_EQ (weights[band], 1.0f);

    // A 2 dB rise is no onset: the tail of the previous level goes on.
    setLevel (-70.0);
    runHops (hopsIn (0.3), powers, amounts);
    const float peakBefore = analyser.getPeakDb (band);
    setLevel (-68.0);
    runHops (1, powers, amounts);
    // The peak goes on falling by a single hop's share, 4 / 1500 = 0.0027 dB. Had the rise been
    // taken for an onset, the peak would have jumped to -68 dB.
    EXPECT_NEAR (analyser.getPeakDb (band), peakBefore - 4.0f * hopSecondsAt (rate), 1e-4f);
    EXPECT_GT (analyser.getTailAmount (band), 0.99f);
}

TEST_F (KeyAnalyserTest, silenceCountsAsTail)
{
    prepareAt (48000.0);
    float powers[kPaddedBands];
    fill (powers, 0.0f);
    // Here no key has sounded since the reset, so there is no earlier peak to fall away from, and
    // silence must lose its weight all the same.
    runHops (hopsIn (0.2), powers, { 0.0f, 0.0f, 1.0f });
    for (int i = 0; i < analyser.getBandCount(); ++i)
        EXPECT_LT (weights[i], 0.01f) << "band " << i;
}

// ---------------------------------------------------------------------------------------
// Weights and bad input

TEST_F (KeyAnalyserTest, allAmountsAtZeroGiveWeightOneForActiveBandsAndZeroBeyond)
{
    prepareAt (48000.0); // 60 active bands
    float powers[kPaddedBands];
    makeEveryDetectorBusy (powers);
    // Makes sure there is something to take away; with idle detectors the weights would be 1
    // whatever the amounts did.
    ASSERT_GT (analyser.getEssesActivity(), 0.9f);
    // The weights come from the last hop of the helper, which runs with default amounts. Entries
    // past the active bands are written as 0 so that padding adds nothing.
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_FLOAT_EQ (weights[i], i < 60 ? 1.0f : 0.0f) << "band " << i;
}

TEST_F (KeyAnalyserTest, amountsAreClampedAndNaNAmountsCountAsZero)
{
    prepareAt (48000.0);
    float powers[kPaddedBands];
    makeEveryDetectorBusy (powers);

    auto weightsFor = [&] (KeyWeightAmounts amounts) {
        // keyWeights moves the detectors on, so calling it on the shared analyser would give the
        // later cases a different state and the exact comparisons would fail.
        KeyAnalyser copy = analyser; // the same detector state for every case
        float out[kPaddedBands];
        copy.keyWeights (powers, amounts, out);
        return std::vector<float> (std::begin (out), std::end (out));
    };
    // NaN is unequal to itself, so this comparison would also fail if a NaN reached the weights.
    EXPECT_EQ (weightsFor ({ kNaN, kNaN, kNaN }), weightsFor ({ 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (weightsFor ({ -3.0f, -kInf, -1.0f }), weightsFor ({ 0.0f, 0.0f, 0.0f }));
    // Positive infinity is clamped to 1 like other large amounts; it is not treated as zero the
    // way NaN is.
    EXPECT_EQ (weightsFor ({ 5.0f, kInf, 2.0f }), weightsFor ({ 1.0f, 1.0f, 1.0f }));
}

TEST_F (KeyAnalyserTest, nonFiniteBandPowersCountAsSilenceAndGiveFiniteWeights)
{
    prepareAt (48000.0);
    const float bad[] = { kNaN, kInf, -kInf, -1.0f, 3e38f, 0.0f };
    float powers[kPaddedBands];
    for (int hop = 0; hop < 500; ++hop)
    {
        // The index shifts with the hop, so a band meets the six values in turn and its neighbours
        // hold different ones. This tests jumps between bad and valid input as well as bad input
        // that lasts.
        for (int i = 0; i < kPaddedBands; ++i)
            powers[i] = bad[(size_t) (i + hop) % 6];
        analyser.keyWeights (powers, { 1.0f, 1.0f, 1.0f }, weights);
        ASSERT_TRUE (std::isfinite (analyser.getEssesActivity())) << "hop " << hop;
        for (int i = 0; i < kPaddedBands; ++i)
        {
            ASSERT_TRUE (weights[i] >= 0.0f && weights[i] <= 1.0f) << "hop " << hop << ", band " << i;
            ASSERT_TRUE (std::isfinite (analyser.getPeakDb (i))) << "hop " << hop << ", band " << i;
            ASSERT_TRUE (std::isfinite (analyser.getTailAmount (i))) << "hop " << hop << ", band " << i;
        }
    }

    // The detectors recover: a steady key afterwards gets its full weight back.
    fill (powers, bandPowerOf (-20.0));
    // Uses the tail amount alone because that detector stores a peak and a smoothed level per
    // band, where a bad value could have stayed behind.
    runHops (hopsIn (0.5), powers, { 0.0f, 0.0f, 1.0f });
    for (int i = 0; i < analyser.getBandCount(); ++i)
        EXPECT_FLOAT_EQ (weights[i], 1.0f) << "band " << i;
}

TEST_F (KeyAnalyserTest, resetClearsTheSignalStateAndPrepareResets)
{
    prepareAt (48000.0);
    float powers[kPaddedBands];
    makeEveryDetectorBusy (powers);

    // Compares exactly, since these are assigned starting values and not results of a decay: full
    // tonality, 8 dB flatness, a peak at the -150 dB floor.
    auto expectCleared = [&] {
        EXPECT_EQ (analyser.getEssesActivity(), 0.0f);
        for (int i = 0; i < kPaddedBands; ++i)
        {
            EXPECT_EQ (analyser.getTonality (i), 1.0f) << "band " << i;
            EXPECT_EQ (analyser.getFlatnessDb (i), 8.0f) << "band " << i;
            EXPECT_EQ (analyser.getPeakDb (i), -150.0f) << "band " << i;
            EXPECT_EQ (analyser.getTailAmount (i), 0.0f) << "band " << i;
        }
    };
    analyser.reset();
    expectCleared();

    // The state is filled again before prepare; otherwise the second check would pass merely
    // because reset had just cleared it.
    makeEveryDetectorBusy (powers);
    prepareAt (96000.0);
    expectCleared();
}

TEST_F (KeyAnalyserTest, anUnpreparedAnalyserWorksAt48kHz)
{
    KeyAnalyser fresh;
    EXPECT_EQ (fresh.getFftSize(), 2048);
    EXPECT_EQ (fresh.getBandCount(), 60);
    std::vector<float> silence (4096, 0.0f);
    fresh.push (silence.data(), (int) silence.size());
    float powers[kPaddedBands];
    fill (powers, bandPowerOf (-20.0));
    // Band 0 keeps full weight with the three amounts at 1: it has too few bins to be noise-like,
    // lies far below the sibilant region, and the step from silence to -20 dB is an onset, not a
    // tail.
    fresh.keyWeights (powers, { 1.0f, 1.0f, 1.0f }, weights);
    EXPECT_FLOAT_EQ (weights[0], 1.0f);
}

TEST_F (KeyAnalyserTest, aBrokenRateOrHopFallsBackToFiniteConstants)
{
    for (double badRate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (badRate);
        layout = velmor::testing::layoutAt (48000.0);
        // Calls prepare directly, because prepareAt would store the bad rate and the helpers would
        // then turn seconds into useless counts. The fixture keeps its 48 kHz, so the noise below
        // is 4800 samples.
        analyser.prepare (layout, badRate, kNaN);
        EXPECT_EQ (analyser.getFftSize(), 2048);
        pushNoise (0.1);
        float powers[kPaddedBands];
        fill (powers, bandPowerOf (-20.0));
        // The number of hops is given outright and does not depend on the hop length, which is NaN
        // here.
        runHops (100, powers, { 1.0f, 1.0f, 1.0f });
        for (int i = 0; i < kPaddedBands; ++i)
            ASSERT_TRUE (weights[i] >= 0.0f && weights[i] <= 1.0f) << "band " << i;
    }
}
} // namespace
} // namespace velmor::dsp
