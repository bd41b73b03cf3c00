// The frame stage: what the engine does at the end of every control hop. It turns the energy
// the analysis banks collected during the hop into key and music band powers, adds the Link
// key, unmixes and weighs the key, keeps the display pictures and the long-term key spectrum,
// runs the key detectors, decides whether the clarity search runs on this hop, and runs the
// channel cut for each channel the stereo mode asks for. It ends by writing the hop's
// readings into the display and counting the frame.
#include "engine/BandMath.h"
#include "engine/ClarityMetric.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

constexpr float kTwentyLog10Of2 = 6.0206f; // 20 log10 (x) = 20 log10 (2) log2 (x)

// Control cadences, in hops (about 1500 hops a second). The display pictures are shown about
// 250 times a second, more often than any editor draws; the long-term key spectrum, which
// moves with a 4 s time constant, about 47 times a second. The clarity search runs about 190
// times a second (the hops in between recompute the cut from the last level found), and
// sooner on a sudden rise of the key, but never on two hops in a row.
constexpr int kDisplayEveryHops = 6;
constexpr int kLongTermKeyEveryHops = 32;
constexpr int kEvaluationEveryHops = 8;
constexpr int kMinHopsBetweenEvaluations = 2;

/** Band levels in dB of the first n bands, -150 for the rest of the 64. */
void paddedLevelsDb (const float power[kPaddedBands], float levelDb[kPaddedBands], int n) noexcept
{
    bandLevelsDb (power, levelDb, n);
    std::fill (levelDb + n, levelDb + kPaddedBands, -150.0f);
}

/** One band of the Link key: a NaN or infinite value, or a negative one, adds nothing. */
[[nodiscard]] inline float linkedPower (const float* linked, int band) noexcept
{
    if (linked == nullptr)
        return 0.0f;
    const float p = linked[band];
    return std::isfinite (p) ? safeMax (p, 0.0f) : 0.0f;
}
} // namespace

void Engine::processFrame (const float* linked) noexcept
{
    const int n = activeBands();
    const int k = keyChannels;
    const int m = mainChannels;
    const ParameterSnapshot& s = settings;

    // Band powers of the hop; channels that are not there read 0.
    for (int c = 0; c < 2; ++c)
    {
        if (c < k)
            keyBanks[c].takeMeanPowers (keyPower[c]);
        else
            std::fill (std::begin (keyPower[c]), std::end (keyPower[c]), 0.0f);

        if (c < m)
            musicBanks[c].takeMeanPowers (musicPower[c]);
        else
            std::fill (std::begin (musicPower[c]), std::end (musicPower[c]), 0.0f);
    }

    const bool midSide = m == 2 && stereoMode == kStereoMidSide;
    const bool leftRight = m == 2 && stereoMode == kStereoLeftRight;

    // The key of this instance and the music it publishes. In Mid / Side the banks carry Mid
    // and Side, whose powers add up to the mean power of Left and Right.
    const float musicScale = midSide ? 1.0f : 0.5f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        keyMono[i] = k == 2 ? 0.5f * (keyPower[0][i] + keyPower[1][i]) : (k == 1 ? keyPower[0][i] : 0.0f);
        keyTotal[i] = keyMono[i] + linkedPower (linked, i);
        inputPower[i] = m == 2 ? (musicPower[0][i] + musicPower[1][i]) * musicScale : musicPower[0][i];
    }
    const float total = bandSum (keyTotal, kPaddedBands) + bandSum (inputPower, kPaddedBands);

    // A NaN or infinite sample that reached the banks: restart the analysis from clean banks
    // and treat this hop as silent.
    if (! std::isfinite (total))
    {
        for (AnalysisBank* bank : { &keyBanks[0], &keyBanks[1], &musicBanks[0], &musicBanks[1] })
            bank->clear();
        for (int c = 0; c < 2; ++c)
        {
            std::fill (std::begin (keyPower[c]), std::end (keyPower[c]), 0.0f);
            std::fill (std::begin (musicPower[c]), std::end (musicPower[c]), 0.0f);
        }
        std::fill (std::begin (keyMono), std::end (keyMono), 0.0f);
        std::fill (std::begin (keyTotal), std::end (keyTotal), 0.0f);
        std::fill (std::begin (inputPower), std::end (inputPower), 0.0f);
    }

    // Put each tone of the key back into its own band, weigh the key and take its level. In
    // Left / Right with a stereo key each channel's own key (plus the Link key) is unmixed
    // too, for the channel profiles below: all three at once, which takes less time.
    const bool channelKeys = leftRight && k == 2;
    if (channelKeys)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kPaddedBands; ++i)
                channelKey[c][i] = keyPower[c][i] + linkedPower (linked, i);
    {
        float* const keys[3] { keyTotal, channelKey[0], channelKey[1] };
        unmixBandPowers (leakage, keys, keys, channelKeys ? 3 : 1);
    }
    keyAnalyser.keyWeights (keyTotal, { s.tonal, s.sibilance, s.tails }, keyWeights);
    paddedLevelsDb (keyTotal, keyDb, n);

    // Display pictures: smoothed every hop, shown every few.
    for (int i = 0; i < n; ++i)
    {
        displayKeyPower[i] += (keyTotal[i] - displayKeyPower[i]) * displayCoeff;
        displayMusicPower[i] += (inputPower[i] - displayMusicPower[i]) * displayCoeff;
    }
    if (--displayCountdown <= 0)
    {
        displayCountdown = kDisplayEveryHops;
        float keyLevels[kPaddedBands];
        float musicLevels[kPaddedBands];
        bandLevelsDb (displayKeyPower, keyLevels, n);
        bandLevelsDb (displayMusicPower, musicLevels, n);
        for (int i = 0; i < n; ++i)
        {
            display.keyLevelDb[i].store (keyLevels[i], relaxed);
            display.musicLevelDb[i].store (musicLevels[i], relaxed);
            display.keyWeight[i].store (keyWeights[i], relaxed);
        }
    }
    display.essesActivity.store (keyAnalyser.getEssesActivity(), relaxed);

    // Long-term key for "Fit to the key": grows only while the key is audible (loudest band
    // above -80 dB), with a 4 s time constant, and stops counting at 60 s.
    const float top = bandMax (keyDb, n, -150.0f);
    if (top > -80.0f)
    {
        const float rate = 0.25f * hopSeconds;
        for (int i = 0; i < n; ++i)
            longTermKeyPower[i] += (keyTotal[i] * keyWeights[i] - longTermKeyPower[i]) * rate;
        longTermSeconds = std::min (60.0f, longTermSeconds + hopSeconds);
    }
    if (--longTermCountdown <= 0)
    {
        longTermCountdown = kLongTermKeyEveryHops;
        float levels[kPaddedBands];
        bandLevelsDb (longTermKeyPower, levels, n);
        for (int i = 0; i < n; ++i)
            display.longTermKeyDb[i].store (levels[i], relaxed);
        display.keyHistorySeconds.store (longTermSeconds, relaxed);
    }

    // Sensitivity in force: the learner runs in both cases, so switching automatic
    // sensitivity on takes over its present values at once.
    learnAutoSensitivity();
    if (s.autosens)
    {
        effectiveStartDb = shownStartDb;
        effectiveInvRange = 1.0f / safeMax (shownRangeDb, 0.5f);
    }
    else
    {
        effectiveStartDb = s.threshold;
        effectiveInvRange = invSpan;
    }
    updateKeyHolds();

    // Mix and Mid / Side amounts, smoothed at the hop with 30 ms.
    const float c30 = factorsOfHop().amountGlide;
    smoothedMix += (safeClamp (s.mix, 0.0f, 1.0f) - smoothedMix) * c30;
    const float midGoal = midSide ? safeClamp (s.mid, 0.0f, 1.0f) : 1.0f;
    const float sideGoal = midSide ? safeClamp (s.side, 0.0f, 1.0f) : 1.0f;
    const auto glide = [c30] (float& value, float goal)
    {
        if (std::fabs (goal - value) < 1e-4f)
            value = goal;
        else
            value += (goal - value) * c30;
    };
    glide (smoothedMid, midGoal);
    glide (smoothedSide, sideGoal);

    // Key profiles: one for the combined key, or one per channel key in Left / Right.
    float ratio = 0.0f;
    const float* keyProfile = nullptr;
    if (! leftRight)
    {
        keyProfile = trackKeyProfile (2, keyTotal, keyDb, ratio);
    }
    else
    {
        float channelRatio[2] {};
        for (int c = 0; c < 2; ++c)
        {
            if (k < 2)
            {
                // Without a stereo key both channels' keys are the combined key (key channel
                // 0 or none, plus the Link key), which is already unmixed and in dB.
                std::copy (std::begin (keyTotal), std::end (keyTotal), std::begin (channelKey[c]));
                std::copy (std::begin (keyDb), std::end (keyDb), std::begin (channelKeyDb[c]));
            }
            else
            {
                paddedLevelsDb (channelKey[c], channelKeyDb[c], n); // unmixed with the combined key
            }
            trackKeyProfile (c, channelKey[c], channelKeyDb[c], channelRatio[c]);
        }
        ratio = safeMax (channelRatio[0], channelRatio[1]);
    }

    // Clarity search rhythm: on the cadence, or on a sudden rise of the key (twice its
    // profile) once the minimum distance to the previous search has passed.
    --evaluationCountdown;
    ++hopsSinceEvaluation;
    const bool evaluate = evaluationCountdown <= 0 || (ratio >= 2.0f && hopsSinceEvaluation >= kMinHopsBetweenEvaluations);
    if (evaluate)
    {
        evaluationCountdown = kEvaluationEveryHops;
        hopsSinceEvaluation = 0;
    }

    // Channel cuts. Up to two channels count for the clarity readings.
    float deepest = 0.0f;
    float without[2] { -1.0f, -1.0f };
    float with[2] { -1.0f, -1.0f };
    int counted = 1;
    const float* spreadKey = nullptr;
    float spreadKeyOfHop[kPaddedBands];
    if (! leftRight)
    {
        applyMaskingSpread (maskingSpread, keyProfile, spreadKeyOfHop);
        spreadKey = spreadKeyOfHop;
    }
    const float midScale = -(smoothedMix * smoothedMid);
    const float sideScale = -(smoothedMix * smoothedSide);

    if (midSide)
    {
        computeChannelCut (0, { keyDb, keyProfile, spreadKey, musicPower[0], midScale, evaluate, evaluate },
                           deepest, without[0], with[0]);
        float sideWithout = -1.0f;
        float sideWith = -1.0f;
        computeChannelCut (1, { keyDb, keyProfile, spreadKey, musicPower[1], sideScale, evaluate, false },
                           deepest, sideWithout, sideWith);
    }
    else if (leftRight)
    {
        for (int c = 0; c < 2; ++c)
            computeChannelCut (c,
                               { channelKeyDb[c], keyProfiles[c].profile, nullptr, musicPower[c],
                                 c == 0 ? midScale : sideScale, evaluate, evaluate },
                               deepest, without[c], with[c]);
        counted = 2;
    }
    else
    {
        // Linked or mono: one cut for both channels.
        computeChannelCut (0, { keyDb, keyProfile, spreadKey, inputPower, midScale, evaluate, evaluate },
                           deepest, without[0], with[0]);
        if (m == 2)
            cascade.copyChannelGains (0, 1); // channel 1 mirrors channel 0 (see switchStereoMode)
        for (int i = 0; i < n; ++i)
            display.cutDb[1][i].store (display.cutDb[0][i].load (relaxed), relaxed);
    }

    // Target readings, on evaluation hops only.
    if (evaluate)
    {
        const float kT = factorsOfHop().targetReading;
        targetMissedSmoothed += ((targetMissedNow ? 1.0f : 0.0f) - targetMissedSmoothed) * kT;
        limitSmoothed += ((targetMissedNow && limitIsMaxCutNow ? 1.0f : 0.0f) - limitSmoothed) * kT;
    }
    display.targetMissed.store (targetMissedSmoothed, relaxed);
    display.limitIsMaxCut.store (limitSmoothed, relaxed);

    // Clarity readings, on evaluation hops only: the mean over the counted channels that
    // measured both readings.
    if (evaluate)
    {
        float sumWithout = 0.0f;
        float sumWith = 0.0f;
        int measured = 0;
        for (int c = 0; c < counted; ++c)
        {
            if (without[c] >= 0.0f && with[c] >= 0.0f)
            {
                sumWithout += without[c];
                sumWith += with[c];
                ++measured;
            }
        }
        display.clarityWithout.store (measured > 0 ? sumWithout / float (measured) : -1.0f, relaxed);
        display.clarityWith.store (measured > 0 ? sumWith / float (measured) : -1.0f, relaxed);
    }

    // Peak levels in dBFS, 20 log10 of the peaks floored at 1e-9.
    float peaksDb[3] { safeMax (keyPeak, 1e-9f), safeMax (inputPeak, 1e-9f), safeMax (outputPeak, 1e-9f) };
    log2Bands (peaksDb, peaksDb, 3);
    for (float& p : peaksDb)
        p *= kTwentyLog10Of2;
    display.deepestCutDb.store (deepest, relaxed);
    display.keyPeakDb.store (peaksDb[0], relaxed);
    display.inputPeakDb.store (peaksDb[1], relaxed);
    display.outputPeakDb.store (peaksDb[2], relaxed);
    display.cutChannelCount.store (m == 2 ? 2 : 1, relaxed);
    display.keyConnected.store (k > 0, relaxed);
    display.linkDataPresent.store (linked != nullptr, relaxed);
    display.frameCounter.fetch_add (1);

    keyPeak *= peakDecay;
    inputPeak *= peakDecay;
    outputPeak *= peakDecay;
}
} // namespace velmor::dsp
