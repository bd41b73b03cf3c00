// The three detectors that follow the key from hop to hop: the automatic-sensitivity
// learner (where the sensitivity range should start and reach full strength), the key-holds
// detector with automatic timing (longer release and hold for a key that holds its notes),
// and the gated key profile that the clarity metric measures. The frame stage runs them
// once per hop, in this order, after it has computed the key's band levels.
#include "engine/BandMath.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr float kKeyFloorDb = -90.0f;  // below this the key counts as absent
constexpr float kNoLevelDb = -300.0f;  // "no focus band"
constexpr float kAbsenceLimitS = 10.0f;
constexpr float kHeldLearningS = 0.6f; // the held amount learns this long after the key left

/** The key's level in the focus bands (focus weight above 0.5), tilted; every other band
    reads -300 dB, below any level. */
void focusLevelsDb (const float levelDb[kPaddedBands], const float focusWeights[kPaddedBands],
                    const float tiltOffsetDb[kPaddedBands], int n, float out[kPaddedBands]) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float tilted = levelDb[i] + tiltOffsetDb[i];
        out[i] = focusWeights[i] > 0.5f ? tilted : kNoLevelDb;
    }
}
} // namespace

float normalisedError (float goal, float share) noexcept
{
    const float d = goal - share;
    return d < 0.0f ? d / (1.0f - goal) : d / goal;
}

void Engine::learnAutoSensitivity() noexcept
{
    const int n = activeBands();
    const float h = hopSeconds;

    // Loudest focus band, the decaying peak, and whether the key is near it.
    float levels[kPaddedBands];
    focusLevelsDb (keyDb, focusWeights, tiltOffsetDb, n, levels);
    const float top = bandMax (levels, n, kNoLevelDb);
    learnerPeakDb = safeMax (learnerPeakDb - 3.0f * h, top);
    keyNearPeak = top > kKeyFloorDb && top > learnerPeakDb - 15.0f;

    // Learning: Start heads for the level below which 20 % of the strong focus bands lie,
    // Full for the level below which 92 % lie, at least 1 dB above Start.
    if (top > kKeyFloorDb && top > learnerPeakDb - 30.0f)
    {
        // The bands outside the focus read -300 dB, below the floor of -100 dB: they never count.
        int count = 0, belowStart = 0, belowFull = 0;
        const float lowest = std::max (top - 30.0f, -100.0f);
        for (int i = 0; i < n; ++i)
        {
            const float x = levels[i];
            const int strong = x >= lowest;
            count += strong;
            belowStart += strong & (x < learnedStartDb);
            belowFull += strong & (x < learnedFullDb);
        }
        if (count > 0)
        {
            const float step = 15.0f * h;
            const float total = static_cast<float> (count);
            learnedStartDb = std::clamp (
                learnedStartDb + normalisedError (0.2f, static_cast<float> (belowStart) / total) * step,
                -120.0f, 20.0f);
            learnedFullDb = std::min (
                30.0f, std::max (learnedStartDb + 1.0f,
                                 learnedFullDb + normalisedError (0.92f, static_cast<float> (belowFull) / total) * step));
            if (! autoValuesLearned)
            {
                autoValuesLearned = true;
                display.autoLearned.store (true, std::memory_order_relaxed);
            }
        }
    }

    // The shown values glide toward the learned ones (0.5 s time constant).
    const float k = factorsOfHop().learnerGlide;
    shownStartDb += (std::clamp (learnedStartDb, -80.0f, -6.0f) - shownStartDb) * k;
    shownRangeDb += (std::clamp (learnedFullDb - learnedStartDb, 6.0f, 48.0f) - shownRangeDb) * k;
    display.autoStartShown.store (shownStartDb, std::memory_order_relaxed);
    display.autoRangeShown.store (shownRangeDb, std::memory_order_relaxed);
}

void Engine::updateKeyHolds() noexcept
{
    const float h = hopSeconds;

    // Presence rises with 0.4 s and falls with 1 s; s is its smoothstep above 0.35.
    const HopFactors& f = factorsOfHop();
    if (keyNearPeak)
        keyPresence += f.presenceRise * (1.0f - keyPresence);
    else
        keyPresence += f.presenceFall * (0.0f - keyPresence);
    const float s = smoothstep ((keyPresence - 0.35f) / 0.4f);

    // The held amount learns only while the key is present or has just stopped.
    absenceSeconds = keyNearPeak ? 0.0f : std::min (kAbsenceLimitS, absenceSeconds + h);
    if (absenceSeconds < kHeldLearningS)
        learnedHeld += f.heldLearning * (s - learnedHeld);

    // Automatic timing: the release and hold in force for the amount held.
    const float a = settings.autotime ? std::max (learnedHeld, s) : 0.0f;
    const TimingSettings t = timingSettings();
    const bool timingChanged = t.attackMs != timingInputs[0] || t.releaseMs != timingInputs[1]
                            || t.holdMs != timingInputs[2] || t.smooth != timingInputs[3];
    if (std::abs (a - holdingAmount) > 1e-4f || timingChanged)
    {
        holdingAmount = a;
        timingInputs[0] = t.attackMs;
        timingInputs[1] = t.releaseMs;
        timingInputs[2] = t.holdMs;
        timingInputs[3] = t.smooth;
        const HeldTiming held = heldTiming (a, t.releaseMs, t.holdMs);
        timedReleaseMs = held.releaseMs;
        EnvelopeCoefficients e;
        computeEnvelopeCoefficients (e, t.attackMs, held.releaseMs, held.holdMs, t.smooth, h);
        timedRelease1 = e.release1;
        timedRelease2 = e.release2;
        timedHoldHops = e.holdHops;
    }

    // Show what is held and what was learned.
    display.keyHolds.store (holdingAmount, std::memory_order_relaxed);
    display.heldAmount.store (learnedHeld, std::memory_order_relaxed);
}

const float* Engine::trackKeyProfile (int slot, const float power[kPaddedBands],
                                      const float levelDb[kPaddedBands], float& levelRatio) noexcept
{
    KeyProfileTracker& t = keyProfiles[std::clamp (slot, 0, 2)];
    const int n = activeBands();

    // Is the key present, and how loud is it against its profile?
    float levels[kPaddedBands];
    focusLevelsDb (levelDb, focusWeights, tiltOffsetDb, n, levels);
    const float top = bandMax (levels, n, kNoLevelDb);
    const float sum = bandDot (focusWeights, power, n);
    const float g = top > kKeyFloorDb && top > learnerPeakDb - 30.0f ? 1.0f : 0.0f;
    levelRatio = g > 0.0f ? sum / (t.weightedTotal + 1e-20f) : 0.0f;

    // Two gated one-pole stages per band; a sudden rise speeds the tracking up.
    const float q = levelRatio / 1.5f;
    const float f = levelRatio > 1.5f ? q * q * q * q : 1.0f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float r = safeMin (f * profileRates[i], 1.0f);
        t.gate[i] += (g - t.gate[i]) * r;
        t.gateSlow[i] += (t.gate[i] - t.gateSlow[i]) * r;
        t.gatedPower[i] += (g * power[i] - t.gatedPower[i]) * r;
        t.gatedPowerSlow[i] += (t.gatedPower[i] - t.gatedPowerSlow[i]) * r;
        const float tracked = t.gatedPowerSlow[i] / t.gateSlow[i];
        t.profile[i] = t.gateSlow[i] > 1e-4f ? tracked : power[i];
    }

    // The profile's focus-weighted total, the reference for the next hop's level ratio.
    t.weightedTotal = bandDot (t.profile, focusWeights, kPaddedBands);
    return t.profile;
}
} // namespace velmor::dsp
