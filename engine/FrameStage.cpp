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

// The steps of the frame stage, in the order processFrame takes them. Each runs once a hop;
// the two that the compiler would leave out of line are inlined by force, which saves the
// calls and the reloads around them.

/** The hop's band powers from the analysis banks; channels that are not there read 0. */
void takeBandPowers (Engine& e) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        if (c < e.keyChannels)
            e.keyBanks[c].takeMeanPowers (e.keyPower[c]);
        else
            std::fill (std::begin (e.keyPower[c]), std::end (e.keyPower[c]), 0.0f);

        if (c < e.mainChannels)
            e.musicBanks[c].takeMeanPowers (e.musicPower[c]);
        else
            std::fill (std::begin (e.musicPower[c]), std::end (e.musicPower[c]), 0.0f);
    }
}

/** The key of this instance (its own, and with the Link key) and the music it publishes. In
    Mid / Side the banks carry Mid and Side, whose powers add up to the mean power of Left and
    Right. Returns the sum of all their bands, which is not finite once a NaN or infinite
    sample reached the banks. */
[[nodiscard]] float combineBandPowers (Engine& e, const float* linked, bool midSide) noexcept
{
    const int k = e.keyChannels;
    const int m = e.mainChannels;
    const float musicScale = midSide ? 1.0f : 0.5f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        e.keyMono[i] = k == 2 ? 0.5f * (e.keyPower[0][i] + e.keyPower[1][i]) : (k == 1 ? e.keyPower[0][i] : 0.0f);
        e.keyTotal[i] = e.keyMono[i] + linkedPower (linked, i);
        e.inputPower[i] = m == 2 ? (e.musicPower[0][i] + e.musicPower[1][i]) * musicScale : e.musicPower[0][i];
    }
    return bandSum (e.keyTotal, kPaddedBands) + bandSum (e.inputPower, kPaddedBands);
}

/** After a NaN or infinite sample reached the banks: the analysis restarts from clean banks
    and the hop counts as silent. */
void restartAnalysis (Engine& e) noexcept
{
    for (AnalysisBank* bank : { &e.keyBanks[0], &e.keyBanks[1], &e.musicBanks[0], &e.musicBanks[1] })
        bank->clear();
    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (e.keyPower[c]), std::end (e.keyPower[c]), 0.0f);
        std::fill (std::begin (e.musicPower[c]), std::end (e.musicPower[c]), 0.0f);
    }
    std::fill (std::begin (e.keyMono), std::end (e.keyMono), 0.0f);
    std::fill (std::begin (e.keyTotal), std::end (e.keyTotal), 0.0f);
    std::fill (std::begin (e.inputPower), std::end (e.inputPower), 0.0f);
}

/** Puts each tone of the key back into its own band, weighs the key and takes its level. With
    channelKeys (Left / Right with a stereo key) each channel's own key plus the Link key is
    unmixed too, for the channel profiles: all three at once, which takes less time. */
void unmixAndWeighKey (Engine& e, const float* linked, bool channelKeys, int n) noexcept
{
    if (channelKeys)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kPaddedBands; ++i)
                e.channelKey[c][i] = e.keyPower[c][i] + linkedPower (linked, i);
    float* const keys[3] { e.keyTotal, e.channelKey[0], e.channelKey[1] };
    unmixBandPowers (e.leakage, keys, keys, channelKeys ? 3 : 1);

    const ParameterSnapshot& s = e.settings;
    e.keyAnalyser.keyWeights (e.keyTotal, { s.tonal, s.sibilance, s.tails }, e.keyWeights);
    paddedLevelsDb (e.keyTotal, e.keyDb, n);
}

/** The display pictures of key and music: smoothed every hop, shown every few. */
[[gnu::always_inline]] inline void showKeyAndMusic (Engine& e, int n) noexcept
{
    EngineDisplay& display = e.display;
    for (int i = 0; i < n; ++i)
    {
        e.displayKeyPower[i] += (e.keyTotal[i] - e.displayKeyPower[i]) * e.displayCoeff;
        e.displayMusicPower[i] += (e.inputPower[i] - e.displayMusicPower[i]) * e.displayCoeff;
    }
    if (--e.displayCountdown <= 0)
    {
        e.displayCountdown = kDisplayEveryHops;
        float keyLevels[kPaddedBands];
        float musicLevels[kPaddedBands];
        bandLevelsDb (e.displayKeyPower, keyLevels, n);
        bandLevelsDb (e.displayMusicPower, musicLevels, n);
        for (int i = 0; i < n; ++i)
        {
            display.keyLevelDb[i].store (keyLevels[i], relaxed);
            display.musicLevelDb[i].store (musicLevels[i], relaxed);
            display.keyWeight[i].store (e.keyWeights[i], relaxed);
        }
    }
    display.essesActivity.store (e.keyAnalyser.getEssesActivity(), relaxed);
}

/** The long-term key for "Fit to the key": grows only while the key is audible (loudest band
    above -80 dB), with a 4 s time constant, and stops counting at 60 s; shown every few hops. */
void learnLongTermKey (Engine& e, int n) noexcept
{
    const float top = bandMax (e.keyDb, n, -150.0f);
    if (top > -80.0f)
    {
        const float rate = 0.25f * e.hopSeconds;
        for (int i = 0; i < n; ++i)
            e.longTermKeyPower[i] += (e.keyTotal[i] * e.keyWeights[i] - e.longTermKeyPower[i]) * rate;
        e.longTermSeconds = std::min (60.0f, e.longTermSeconds + e.hopSeconds);
    }
    if (--e.longTermCountdown <= 0)
    {
        e.longTermCountdown = kLongTermKeyEveryHops;
        float levels[kPaddedBands];
        bandLevelsDb (e.longTermKeyPower, levels, n);
        for (int i = 0; i < n; ++i)
            e.display.longTermKeyDb[i].store (levels[i], relaxed);
        e.display.keyHistorySeconds.store (e.longTermSeconds, relaxed);
    }
}

/** The sensitivity in force, then the key holds. The learner runs in both cases, so
    switching automatic sensitivity on takes over its present values at once. */
void settleSensitivity (Engine& e) noexcept
{
    e.learnAutoSensitivity();
    if (e.settings.autosens)
    {
        e.effectiveStartDb = e.shownStartDb;
        e.effectiveInvRange = 1.0f / safeMax (e.shownRangeDb, 0.5f);
    }
    else
    {
        e.effectiveStartDb = e.settings.threshold;
        e.effectiveInvRange = e.invSpan;
    }
    e.updateKeyHolds();
}

/** Mix and Mid / Side amounts, smoothed at the hop with 30 ms; outside Mid / Side both
    amounts go to 1. */
void glideAmounts (Engine& e, bool midSide) noexcept
{
    const ParameterSnapshot& s = e.settings;
    const float c30 = e.factorsOfHop().amountGlide;
    e.smoothedMix += (safeClamp (s.mix, 0.0f, 1.0f) - e.smoothedMix) * c30;
    const float midGoal = midSide ? safeClamp (s.mid, 0.0f, 1.0f) : 1.0f;
    const float sideGoal = midSide ? safeClamp (s.side, 0.0f, 1.0f) : 1.0f;
    const auto glide = [c30] (float& value, float goal)
    {
        if (std::fabs (goal - value) < 1e-4f)
            value = goal;
        else
            value += (goal - value) * c30;
    };
    glide (e.smoothedMid, midGoal);
    glide (e.smoothedSide, sideGoal);
}

/** Key profiles: one for the combined key, which this returns, or in Left / Right one per
    channel key (null returned). ratio is the key's level against its profile, the larger
    channel's in Left / Right. */
const float* trackKeyProfiles (Engine& e, bool leftRight, int n, float& ratio) noexcept
{
    if (! leftRight)
        return e.trackKeyProfile (2, e.keyTotal, e.keyDb, ratio);

    float channelRatio[2] {};
    for (int c = 0; c < 2; ++c)
    {
        if (e.keyChannels < 2)
        {
            // Without a stereo key both channels' keys are the combined key (key channel 0 or
            // none, plus the Link key), which is already unmixed and in dB.
            std::copy (std::begin (e.keyTotal), std::end (e.keyTotal), std::begin (e.channelKey[c]));
            std::copy (std::begin (e.keyDb), std::end (e.keyDb), std::begin (e.channelKeyDb[c]));
        }
        else
        {
            paddedLevelsDb (e.channelKey[c], e.channelKeyDb[c], n); // unmixed with the combined key
        }
        e.trackKeyProfile (c, e.channelKey[c], e.channelKeyDb[c], channelRatio[c]);
    }
    ratio = safeMax (channelRatio[0], channelRatio[1]);
    return nullptr;
}

/** The clarity search's rhythm: on the cadence, or on a sudden rise of the key (twice its
    profile) once the minimum distance to the previous search has passed. */
[[nodiscard]] bool isEvaluationHop (Engine& e, float ratio) noexcept
{
    --e.evaluationCountdown;
    ++e.hopsSinceEvaluation;
    const bool evaluate
        = e.evaluationCountdown <= 0 || (ratio >= 2.0f && e.hopsSinceEvaluation >= kMinHopsBetweenEvaluations);
    if (evaluate)
    {
        e.evaluationCountdown = kEvaluationEveryHops;
        e.hopsSinceEvaluation = 0;
    }
    return evaluate;
}

/** What the channel cuts of a hop read out: the deepest cut, and the clarity without and with
    the cut of the channels that count (-1 where a channel measured none). */
struct CutReadings
{
    float deepest = 0.0f;
    float without[2] { -1.0f, -1.0f };
    float with[2] { -1.0f, -1.0f };
    int counted = 1;
};

/** The channel cuts the stereo mode asks for. In Mid / Side, Mid and Side are cut apart and
    the Mid's readings count; in Left / Right each channel has its own key and both count;
    Linked or mono music takes one cut, which a second channel mirrors. */
[[nodiscard, gnu::always_inline]] inline CutReadings cutChannels (Engine& e, const float* keyProfile, bool evaluate,
                                                                  bool midSide, bool leftRight, int n) noexcept
{
    CutReadings r;
    const float* spreadKey = nullptr;
    float spreadKeyOfHop[kPaddedBands];
    if (! leftRight)
    {
        applyMaskingSpread (e.maskingSpread, keyProfile, spreadKeyOfHop);
        spreadKey = spreadKeyOfHop;
    }
    const float midScale = -(e.smoothedMix * e.smoothedMid);
    const float sideScale = -(e.smoothedMix * e.smoothedSide);

    if (midSide)
    {
        e.computeChannelCut (0, { e.keyDb, keyProfile, spreadKey, e.musicPower[0], midScale, evaluate, evaluate },
                             r.deepest, r.without[0], r.with[0]);
        float sideWithout = -1.0f;
        float sideWith = -1.0f;
        e.computeChannelCut (1, { e.keyDb, keyProfile, spreadKey, e.musicPower[1], sideScale, evaluate, false },
                             r.deepest, sideWithout, sideWith);
    }
    else if (leftRight)
    {
        for (int c = 0; c < 2; ++c)
            e.computeChannelCut (c,
                                 { e.channelKeyDb[c], e.keyProfiles[c].profile, nullptr, e.musicPower[c],
                                   c == 0 ? midScale : sideScale, evaluate, evaluate },
                                 r.deepest, r.without[c], r.with[c]);
        r.counted = 2;
    }
    else
    {
        e.computeChannelCut (0, { e.keyDb, keyProfile, spreadKey, e.inputPower, midScale, evaluate, evaluate },
                             r.deepest, r.without[0], r.with[0]);
        if (e.mainChannels == 2)
            e.cascade.copyChannelGains (0, 1); // channel 1 mirrors channel 0 (see switchStereoMode)
        for (int i = 0; i < n; ++i)
            e.display.cutDb[1][i].store (e.display.cutDb[0][i].load (relaxed), relaxed);
    }
    return r;
}

/** Target readings, smoothed on evaluation hops only, shown every hop. */
void showTargetReadings (Engine& e, bool evaluate) noexcept
{
    if (evaluate)
    {
        const float kT = e.factorsOfHop().targetReading;
        e.targetMissedSmoothed += ((e.targetMissedNow ? 1.0f : 0.0f) - e.targetMissedSmoothed) * kT;
        e.limitSmoothed += ((e.targetMissedNow && e.limitIsMaxCutNow ? 1.0f : 0.0f) - e.limitSmoothed) * kT;
    }
    e.display.targetMissed.store (e.targetMissedSmoothed, relaxed);
    e.display.limitIsMaxCut.store (e.limitSmoothed, relaxed);
}

/** Clarity readings of an evaluation hop: the mean over the counted channels that measured
    both readings. */
void showClarityReadings (Engine& e, const CutReadings& r) noexcept
{
    float sumWithout = 0.0f;
    float sumWith = 0.0f;
    int measured = 0;
    for (int c = 0; c < r.counted; ++c)
    {
        if (r.without[c] >= 0.0f && r.with[c] >= 0.0f)
        {
            sumWithout += r.without[c];
            sumWith += r.with[c];
            ++measured;
        }
    }
    e.display.clarityWithout.store (measured > 0 ? sumWithout / float (measured) : -1.0f, relaxed);
    e.display.clarityWith.store (measured > 0 ? sumWith / float (measured) : -1.0f, relaxed);
}

/** The hop's last readings: the deepest cut, the peak levels in dBFS (20 log10 of the peaks
    floored at 1e-9), what is connected; then the frame is counted and the peaks decay. */
void showLevelsAndCountFrame (Engine& e, float deepest, const float* linked) noexcept
{
    EngineDisplay& display = e.display;
    float peaksDb[3] { safeMax (e.keyPeak, 1e-9f), safeMax (e.inputPeak, 1e-9f), safeMax (e.outputPeak, 1e-9f) };
    log2Bands (peaksDb, peaksDb, 3);
    for (float& p : peaksDb)
        p *= kTwentyLog10Of2;
    display.deepestCutDb.store (deepest, relaxed);
    display.keyPeakDb.store (peaksDb[0], relaxed);
    display.inputPeakDb.store (peaksDb[1], relaxed);
    display.outputPeakDb.store (peaksDb[2], relaxed);
    display.cutChannelCount.store (e.mainChannels == 2 ? 2 : 1, relaxed);
    display.keyConnected.store (e.keyChannels > 0, relaxed);
    display.linkDataPresent.store (linked != nullptr, relaxed);
    display.frameCounter.fetch_add (1);

    e.keyPeak *= e.peakDecay;
    e.inputPeak *= e.peakDecay;
    e.outputPeak *= e.peakDecay;
}
} // namespace

void Engine::processFrame (const float* linked) noexcept
{
    const bool midSide = mainChannels == 2 && stereoMode == kStereoMidSide;
    const bool leftRight = mainChannels == 2 && stereoMode == kStereoLeftRight;
    const int n = activeBands();

    takeBandPowers (*this);
    if (! std::isfinite (combineBandPowers (*this, linked, midSide)))
        restartAnalysis (*this);
    unmixAndWeighKey (*this, linked, leftRight && keyChannels == 2, n);
    showKeyAndMusic (*this, n);
    learnLongTermKey (*this, n);
    settleSensitivity (*this);
    glideAmounts (*this, midSide);

    float ratio = 0.0f;
    const float* keyProfile = trackKeyProfiles (*this, leftRight, n, ratio);
    const bool evaluate = isEvaluationHop (*this, ratio);
    const CutReadings cuts = cutChannels (*this, keyProfile, evaluate, midSide, leftRight, n);
    showTargetReadings (*this, evaluate);
    if (evaluate)
        showClarityReadings (*this, cuts);
    showLevelsAndCountFrame (*this, cuts.deepest, linked);
}
} // namespace velmor::dsp
