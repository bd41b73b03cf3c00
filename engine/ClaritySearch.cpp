// The cut search of one channel and hop: the held strengths, the masking margins, the
// potential cut and masking limit per band, and on evaluation hops the search for the cut
// level (how far below the spread key the spread music should end up) whose cut brings the
// key's clarity up to the goal and no further. Every other hop recomputes the cut from the
// last level found and the hop's band values.
#include "engine/BandMath.h"
#include "engine/ClarityMetric.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr float kNoCutLevel = -100.0f;  // the lowest level: no band is cut
constexpr float kFullCutLevel = 100.0f; // the highest level: every band takes its potential cut
constexpr float kMaxCutTestDb = 36.0f;  // the maximum cut tried when the target is missed

// The level search: the answer moves little between evaluation hops, so the search starts
// from a narrow bracket around the last level, widens it by doubling steps (6, 12, 24 dB and
// so on) when the answer lies outside, so that even the far end takes only a few trials, and
// then bisects: seven halvings narrow the bracket 128-fold (the 6 dB starting bracket to
// below 0.05 dB).
constexpr float kWarmStartLimitDb = 60.0f; // a level stuck at an end restarts from within this
constexpr float kBracketHalfWidthDb = 3.0f;
constexpr float kFirstWideningStepDb = 6.0f;
constexpr int kBisections = 7;

/** Masking limit of a band: 1 while its potential cut covers its margin, falling to 0 once
    even the full potential cut would leave the spread music 6 dB or more above the key. */
float maskingLimit (float potentialDb, float marginDb) noexcept
{
    return smoothstep ((potentialDb - (marginDb - 6.0f)) / 6.0f); // clamped to 0..1
}

/** The cut of a level before spreading: margin + level dB, within the potential cut, times
    the band's strength. */
float levelCutDb (float potentialDb, float marginDb, float levelDb, float strength) noexcept
{
    return safeMin (potentialDb, safeMax (levelDb + marginDb, 0.0f)) * strength;
}

/** The trials of one search: the band values of the solve and the key's side of the metric,
    fixed for every trial. */
struct LevelTrials
{
    const Engine& engine;
    int bandCount;
    const float* strength;  // limited strength
    const float* marginDb;
    const float* potentialDb;
    const float* music;
    const float* weights;
    const float* keyLevelDb; // from clarityKeyLevels
    float totalWeight;
    float* scratch;
    float* cutOut;

    /** The clarity the cut of a level gives; leaves that cut in cutOut. */
    float clarityAt (float levelDb) const noexcept
    {
        for (int i = 0; i < bandCount; ++i)
            scratch[i] = levelCutDb (potentialDb[i], marginDb[i], levelDb, strength[i]);
        std::fill (scratch + bandCount, scratch + kPaddedBands, 0.0f);
        engine.spreadCut (scratch, cutOut);
        return evaluateCutAtKeyLevels (engine.maskingSpread, keyLevelDb, weights, totalWeight, music, cutOut);
    }
};

/** Strength hold of one channel: a band's held strength rises at once to its strength, holds for
    holdHops hops, then releases in one stage by the factor k (that of the release in force).
    Both sides of each choice are computed and then selected, so the loop vectorises. */
void holdStrengths (const float strength[kPaddedBands], float k, int holdHops, float held[kPaddedBands],
                    int counters[kPaddedBands]) noexcept
{
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float s = strength[i];
        const float h = held[i];
        const int count = counters[i];
        const bool rises = s >= h;
        const bool holds = count >= 1;
        const float released = h + (s - h) * k;
        const float waited = holds ? h : released;
        const int counted = holds ? count - 1 : count;
        held[i] = rises ? s : waited;
        counters[i] = rises ? holdHops : counted;
    }
}

/** The band values of one solve, all 64 entries set. */
struct SolveBands
{
    float potential[kPaddedBands];       // potential cut, dB
    float margin[kPaddedBands];          // masking margin: spread music over spread key, dB
    float limit[kPaddedBands];           // masking limit, 0..1
    float limitedStrength[kPaddedBands]; // held strength times the masking limit
};

/** Potential cut (from the band's loudness weight against the largest), masking margin and
    masking limit of the n active bands. A band without potential cut is never cut, whatever its
    margin, so its margin reads -150; so do the bands from n on, with limit 1. */
void measureBands (const float spreadMusic[kPaddedBands], const float spreadKey[kPaddedBands],
                   const float weights[kPaddedBands], const float held[kPaddedBands], int n, float maxCutDb,
                   SolveBands& out) noexcept
{
    const float wMax = bandMax (weights, n, 0.0f);
    for (int i = 0; i < n; ++i)
        out.margin[i] = (spreadMusic[i] + 1e-15f) / (spreadKey[i] + 1e-15f);
    bandLevelsDb (out.margin, out.margin, n);
    for (int i = 0; i < n; ++i)
    {
        const float u = wMax > 0.0f ? weights[i] / (0.3f * wMax) : 0.0f;
        out.potential[i] = maxCutDb * smoothstep (u); // u clamped to 0..1
        out.margin[i] = out.potential[i] > 0.0f ? out.margin[i] : -150.0f;
        out.limit[i] = maskingLimit (out.potential[i], out.margin[i]);
        out.limitedStrength[i] = out.limit[i] * held[i];
    }
    for (int i = n; i < kPaddedBands; ++i)
    {
        out.potential[i] = 0.0f;
        out.margin[i] = -150.0f;
        out.limit[i] = 1.0f;
        out.limitedStrength[i] = held[i];
    }
}

/** When the full cut misses the goal under a maximum cut below 36 dB: whether a maximum of
    36 dB would have reached it, or raised the full cut's clarity by more than 0.03. */
bool largerMaximumCutHelps (const LevelTrials& trials, const SolveBands& bands, const float held[kPaddedBands],
                            float maxCutDb, float goal, float clarityFull) noexcept
{
    float potential36[kPaddedBands];
    float limitedStrength36[kPaddedBands];
    for (int i = 0; i < kPaddedBands; ++i)
    {
        potential36[i] = bands.potential[i] * kMaxCutTestDb / maxCutDb;
        limitedStrength36[i] = (i < trials.bandCount ? maskingLimit (potential36[i], bands.margin[i]) : 1.0f) * held[i];
    }
    LevelTrials deeper = trials;
    deeper.potentialDb = potential36;
    deeper.strength = limitedStrength36;
    const float clarity36 = deeper.clarityAt (kFullCutLevel);
    return clarity36 >= goal || clarity36 > clarityFull + 0.03f;
}

/** The lowest level known to reach the goal: a bracket around the last level, widened by
    doubling steps until it holds the answer, then bisected. An end that the widening pushed
    past the range is taken, untried, to miss the goal (below it) or to reach it (above it). */
float lowestLevelReaching (const LevelTrials& trials, float lastLevel, float goal) noexcept
{
    const auto reaches = [&] (float level) { return trials.clarityAt (level) >= goal; };

    const float warm = safeClamp (lastLevel, -kWarmStartLimitDb, kWarmStartLimitDb);
    float lo = warm - kBracketHalfWidthDb;
    float hi = warm + kBracketHalfWidthDb;
    bool hiReaches = false; // hi is a level that was tried and reached the goal
    for (float step = kFirstWideningStepDb; lo > kNoCutLevel; step *= 2.0f)
    {
        if (! reaches (lo))
            break;
        hi = lo;
        hiReaches = true;
        lo -= step;
    }
    // Once a level going down has reached the goal, hi is known to reach it.
    if (! hiReaches)
    {
        for (float step = kFirstWideningStepDb; hi < kFullCutLevel; step *= 2.0f)
        {
            if (reaches (hi))
                break;
            lo = hi;
            hi += step;
        }
    }
    for (int b = 0; b < kBisections; ++b)
    {
        const float mid = 0.5f * (lo + hi);
        if (reaches (mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

/** An evaluation hop of channel c: its clarity without a cut, its new cut level (none when the
    goal is already met or nothing may be cut, the full cut when even that misses the goal) and,
    for channel 0, whether the target was missed and whether the maximum cut was what limited it. */
void searchCutLevel (Engine& e, int c, const float music[kPaddedBands], const float spreadKey[kPaddedBands],
                     const SolveBands& bands, const float held[kPaddedBands], bool keyAudible,
                     float cutOut[kPaddedBands], float& clarityWithout) noexcept
{
    const float t = safeClamp (e.settings.target, 0.0f, 1.0f);
    const float goal = t + 0.25f * (1.0f - t);

    float keyLevelDb[kPaddedBands];
    const float totalWeight = clarityKeyLevels (e.maskingSpread, spreadKey, e.loudnessWeights, keyLevelDb);
    float scratch[kPaddedBands];
    const LevelTrials trials { e, e.activeBands(), bands.limitedStrength, bands.margin, bands.potential, music,
                               e.loudnessWeights, keyLevelDb, totalWeight, scratch, cutOut };

    clarityWithout = keyAudible
                         ? evaluateCutAtKeyLevels (e.maskingSpread, keyLevelDb, e.loudnessWeights, totalWeight, music, nullptr)
                         : -1.0f;
    if (c == 0)
    {
        e.targetMissedNow = false;
        e.limitIsMaxCutNow = false;
    }

    if (clarityWithout < 0.0f || clarityWithout >= goal || e.maxCutDb <= 0.01f)
    {
        e.cutLevelDb[c] = kNoCutLevel;
        return;
    }

    const float clarityFull = trials.clarityAt (kFullCutLevel);
    // The goal counts as reached when the clarity equals it, so it is out of reach only when
    // the full cut stays below it.
    if (goal > clarityFull)
    {
        e.cutLevelDb[c] = kFullCutLevel;
        if (c == 0)
        {
            e.targetMissedNow = true;
            if (e.maxCutDb < 35.5f)
                e.limitIsMaxCutNow = largerMaximumCutHelps (trials, bands, held, e.maxCutDb, goal, clarityFull);
        }
        return;
    }
    e.cutLevelDb[c] = lowestLevelReaching (trials, e.cutLevelDb[c], goal);
}

/** The cut of a level with this hop's (unheld) strengths, spread across neighbouring bands. */
void cutAtLevel (const Engine& e, const SolveBands& bands, const float strength[kPaddedBands], float level,
                 float cutOut[kPaddedBands]) noexcept
{
    const int n = e.activeBands();
    float cut[kPaddedBands] {};
    for (int i = 0; i < n; ++i)
        cut[i] = levelCutDb (bands.potential[i], bands.margin[i], level, bands.limit[i] * strength[i]);
    e.spreadCut (cut, cutOut);
}
} // namespace

void Engine::spreadCut (const float in[kPaddedBands], float out[kPaddedBands]) const noexcept
{
    const int n = activeBands();
    const int taps = std::clamp (cutKernelTaps, 0, kMaxKernelTaps);
    std::fill (out, out + kPaddedBands, 0.0f);
    if (n < 1)
        return;

    // The stages below run over all 64 entries with fixed strides so that they vectorise;
    // the bands' edges are handled by padding instead of tests, and entries from n on are
    // dropped at the end.

    // Kernel stage: the largest of the band's own cut and its neighbours' cuts scaled by the
    // kernel, so cuts reach their neighbours with a Gaussian fall-off and never add up. Bands
    // beyond the edges are -infinity (never the largest); a NaN entry counts as no cut.
    constexpr int kEdge = kMaxKernelTaps;
    float padded[kEdge + kPaddedBands + kEdge];
    std::fill (std::begin (padded), std::end (padded), -std::numeric_limits<float>::infinity());
    for (int i = 0; i < n; ++i)
        padded[kEdge + i] = in[i] == in[i] ? in[i] : 0.0f;
    float a[kPaddedBands];
    for (int i = 0; i < kPaddedBands; ++i)
        a[i] = padded[kEdge + i];
    for (int j = 1; j <= taps; ++j)
    {
        const float k = cutKernel[j];
        for (int i = 0; i < kPaddedBands; ++i)
            a[i] = safeMax (k * padded[kEdge + i - j], safeMax (k * padded[kEdge + i + j], a[i]));
    }

    // Widening over the direct neighbours; a missing neighbour stands for the band itself.
    float edged[1 + kPaddedBands + 1] {};
    std::copy (a, a + n, edged + 1);
    edged[0] = a[0];
    edged[n + 1] = a[n - 1];
    float b[kPaddedBands];
    for (int i = 0; i < kPaddedBands; ++i)
        b[i] = std::max (std::max (edged[i], edged[i + 1]), edged[i + 2]);

    // Smoothing 1/4, 1/2, 1/4; an index outside the bands stands for the band itself.
    std::copy (b, b + n, edged + 1);
    edged[0] = b[0];
    edged[n + 1] = b[n - 1];
    for (int i = 0; i < n; ++i)
        out[i] = 0.25f * edged[i] + 0.5f * edged[i + 1] + 0.25f * edged[i + 2];
}

float Engine::clarityAtLevel (const float limitedStrength[kPaddedBands], const float marginDb[kPaddedBands],
                              const float potentialDb[kPaddedBands], float levelDb,
                              const float spreadKey[kPaddedBands], const float music[kPaddedBands],
                              const float weights[kPaddedBands], float scratch[kPaddedBands],
                              float cutOut[kPaddedBands]) const noexcept
{
    float keyLevelDb[kPaddedBands];
    const float total = clarityKeyLevels (maskingSpread, spreadKey, weights, keyLevelDb);
    const LevelTrials trials { *this,  activeBands(), limitedStrength, marginDb, potentialDb, music,
                               weights, keyLevelDb,    total,         scratch,  cutOut };
    return trials.clarityAt (levelDb);
}

void Engine::solveClarityCut (int channel, const ChannelCutInputs& in, const float strength[kPaddedBands],
                              float cutOut[kPaddedBands], float& clarityWithout,
                              const float*& spreadKeyUsed, const float*& weightsUsed,
                              bool& keyAudible) noexcept
{
    const int c = channel;
    const int n = activeBands();

    holdStrengths (strength, factorsOfHop().strengthRelease, timedHoldHops, heldStrength[c], strengthHoldCounters[c]);
    const float* held = heldStrength[c];

    // Key and music spread by masking into their neighbour bands.
    const float* spreadKey = in.spreadKey;
    if (spreadKey == nullptr)
    {
        applyMaskingSpread (maskingSpread, in.keyProfile, spreadKeyScratch);
        spreadKey = spreadKeyScratch;
    }
    float spreadMusic[kPaddedBands];
    applyMaskingSpread (maskingSpread, in.music, spreadMusic);

    // Loudness weights of the key's bands, and whether any of it is audible.
    keyAudible = bandLoudnessWeights (maskingSpread, in.keyProfile, held, loudnessWeights);

    SolveBands perBand;
    measureBands (spreadMusic, spreadKey, loudnessWeights, held, n, maxCutDb, perBand);

    if (in.evaluate)
        searchCutLevel (*this, c, in.music, spreadKey, perBand, held, keyAudible, cutOut, clarityWithout);

    // Every hop: the cut of the level last found, with this hop's strengths.
    cutAtLevel (*this, perBand, strength, cutLevelDb[c], cutOut);
    spreadKeyUsed = spreadKey;
    weightsUsed = loudnessWeights;
}
} // namespace velmor::dsp
