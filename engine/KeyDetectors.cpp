// The three detectors that follow the key from hop to hop: the automatic-sensitivity
// learner (where the sensitivity range should start and reach full strength), the key-holds
// detector with automatic timing (longer release and hold for a key that holds its notes),
// and the gated key profile that the clarity metric measures. The frame stage runs them
// once per hop, in this order, after it has computed the key's band levels.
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

    // 1 to 3. Loudest focus band, the decaying peak, and whether the key is near it.
    float top = kNoLevelDb;
    for (int i = 0; i < n; ++i)
        if (focusWeights[i] > 0.5f)
            top = safeMax (keyDb[i] + tiltOffsetDb[i], top);
    learnerPeakDb = safeMax (learnerPeakDb - 3.0f * h, top);
    keyNearPeak = top > kKeyFloorDb && top > learnerPeakDb - 15.0f;

    // 4. Learning: Start heads for the level below which 20 % of the strong focus bands lie,
    // Full for the level below which 92 % lie, at least 1 dB above Start.
    if (top > kKeyFloorDb && top > learnerPeakDb - 30.0f)
    {
        int count = 0, belowStart = 0, belowFull = 0;
        for (int i = 0; i < n; ++i)
        {
            if (! (focusWeights[i] > 0.5f))
                continue;
            const float x = keyDb[i] + tiltOffsetDb[i];
            if (x >= top - 30.0f && x >= -100.0f)
            {
                ++count;
                belowStart += x < learnedStartDb ? 1 : 0;
                belowFull += x < learnedFullDb ? 1 : 0;
            }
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

    // 5. The shown values glide toward the learned ones (0.5 s time constant).
    const float k = 1.0f - std::exp (-2.0f * h);
    shownStartDb += (std::clamp (learnedStartDb, -80.0f, -6.0f) - shownStartDb) * k;
    shownRangeDb += (std::clamp (learnedFullDb - learnedStartDb, 6.0f, 48.0f) - shownRangeDb) * k;
    display.autoStartShown.store (shownStartDb, std::memory_order_relaxed);
    display.autoRangeShown.store (shownRangeDb, std::memory_order_relaxed);
}

void Engine::updateKeyHolds() noexcept
{
    const float h = hopSeconds;

    // 1, 2. Presence rises with 0.4 s and falls with 1 s; s is its smoothstep above 0.35.
    if (keyNearPeak)
        keyPresence += (1.0f - std::exp (-h / 0.4f)) * (1.0f - keyPresence);
    else
        keyPresence += (1.0f - std::exp (-h)) * (0.0f - keyPresence);
    const float s = smoothstep ((keyPresence - 0.35f) / 0.4f);

    // 3, 4. The held amount learns only while the key is present or has just stopped.
    absenceSeconds = keyNearPeak ? 0.0f : std::min (kAbsenceLimitS, absenceSeconds + h);
    if (absenceSeconds < kHeldLearningS)
        learnedHeld += (1.0f - std::exp (-h / 1.5f)) * (s - learnedHeld);

    // 5, 6. Automatic timing: up to three times the release and 120 ms more hold.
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
        timedReleaseMs = (2.0f * a + 1.0f) * t.releaseMs;
        EnvelopeCoefficients e;
        computeEnvelopeCoefficients (e, t.attackMs, timedReleaseMs, t.holdMs + 120.0f * a, t.smooth, h);
        timedRelease1 = e.release1;
        timedRelease2 = e.release2;
        timedHoldHops = e.holdHops;
    }

    // 7.
    display.keyHolds.store (holdingAmount, std::memory_order_relaxed);
    display.heldAmount.store (learnedHeld, std::memory_order_relaxed);
}

const float* Engine::trackKeyProfile (int slot, const float power[kPaddedBands],
                                      const float levelDb[kPaddedBands], float& levelRatio) noexcept
{
    KeyProfileTracker& t = keyProfiles[std::clamp (slot, 0, 2)];
    const int n = activeBands();

    // 1 to 3. Is the key present, and how loud is it against its profile?
    float top = kNoLevelDb;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (focusWeights[i] > 0.5f)
            top = safeMax (levelDb[i] + tiltOffsetDb[i], top);
        sum += focusWeights[i] * power[i];
    }
    const float g = top > kKeyFloorDb && top > learnerPeakDb - 30.0f ? 1.0f : 0.0f;
    levelRatio = g > 0.0f ? sum / (t.weightedTotal + 1e-20f) : 0.0f;

    // 4, 5. Two gated one-pole stages per band; a sudden rise speeds the tracking up.
    const float q = levelRatio / 1.5f;
    const float f = levelRatio > 1.5f ? q * q * q * q : 1.0f;
    float total = 0.0f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float r = safeMin (f * profileRates[i], 1.0f);
        t.gate[i] += (g - t.gate[i]) * r;
        t.gateSlow[i] += (t.gate[i] - t.gateSlow[i]) * r;
        t.gatedPower[i] += (g * power[i] - t.gatedPower[i]) * r;
        t.gatedPowerSlow[i] += (t.gatedPower[i] - t.gatedPowerSlow[i]) * r;
        t.profile[i] = t.gateSlow[i] > 1e-4f ? t.gatedPowerSlow[i] / t.gateSlow[i] : power[i];
        total += t.profile[i] * focusWeights[i];
    }

    // 6.
    t.weightedTotal = total;
    return t.profile;
}
} // namespace velmor::dsp
