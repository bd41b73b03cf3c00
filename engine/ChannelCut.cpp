// The channel cut of one music channel and hop: the key's band levels become per-band
// strengths through the sensitivity settings, the cut search turns them into a target cut,
// a two-stage attack, hold and release envelope moves the cut toward it, and the mix-scaled
// cut becomes bell-filter gains for the cascade (solved again only when they moved). Also
// the channel's cut curve on display and, when asked, its clarity without and with the cut.
#include "engine/BandMath.h"
#include "engine/ClarityMetric.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr float kResolveThresholdDb = 0.001f; // smaller changes of the desired gains keep the solved gains
}

void Engine::computeChannelCut (int channel, const ChannelCutInputs& in, float& deepestCutDb,
                                float& clarityWithout, float& clarityWith) noexcept
{
    const int c = channel;
    const int n = activeBands();

    // Strength per band: the key level's place in the sensitivity range, through the
    // sensitivity curve, times the band's focus and key weights. A NaN position counts as
    // below Start.
    float position[kPaddedBands];
    for (int i = 0; i < n; ++i)
        position[i] = ((in.keyDb[i] + tiltOffsetDb[i]) - effectiveStartDb) * effectiveInvRange;
    float strength[kPaddedBands] {};
    sensitivityCurveBands (position, safeClamp (settings.softness, 0.0f, 1.0f), curveExponent, strength, n);
    for (int i = 0; i < n; ++i)
        strength[i] = strength[i] * focusWeights[i] * keyWeights[i];

    // Target cut: the clarity search's answer for these strengths.
    float target[kPaddedBands];
    const float* spreadKeyUsed = nullptr;
    const float* weightsUsed = nullptr;
    bool keyAudible = false;
    solveClarityCut (c, in, strength, target, clarityWithout, spreadKeyUsed, weightsUsed, keyAudible);

    // Envelope: stage 1 attacks, holds and releases toward the target, stage 2 follows it.
    float* enveloped = envelopedCut[c];
    for (int i = 0; i < n; ++i)
    {
        const EnvelopeCoefficients& b = bandEnvelopes[i];
        enveloped[i] = stepEnvelope (cutEnvelopes[c][i], target[i], b.attack1, b.attack2, timedRelease1,
                                     timedRelease2, timedHoldHops);
    }
    std::fill (enveloped + n, enveloped + kPaddedBands, 0.0f);

    // A non-finite envelope restarts this channel from no cut.
    if (! std::isfinite (bandSum (enveloped, kPaddedBands)))
    {
        std::fill (std::begin (cutEnvelopes[c]), std::end (cutEnvelopes[c]), CutEnvelope {});
        std::fill (enveloped, enveloped + kPaddedBands, 0.0f);
        cutLevelDb[c] = -100.0f;
    }

    // Gains and display.
    applyChannelCut (c, enveloped, in.gainScale, deepestCutDb);

    // Clarity readings of the cut really applied this hop (without the filter overlap).
    if (in.measure && keyAudible)
    {
        if (clarityWithout < 0.0f)
            clarityWithout = evaluateCut (maskingSpread, spreadKeyUsed, in.music, nullptr, weightsUsed);
        for (int i = 0; i < kPaddedBands; ++i)
            clarityCutDb[c][i] = -desiredGainDb[i];
        clarityWith = evaluateCut (maskingSpread, spreadKeyUsed, in.music, clarityCutDb[c], weightsUsed);
    }
}

void Engine::applyChannelCut (int channel, const float envelopedCutDb[kPaddedBands], float gainScale,
                              float& deepestCutDb) noexcept
{
    const int c = channel;
    const int n = activeBands();

    // Desired gains (cuts are negative); a non-finite product asks for no change.
    for (int i = 0; i < kPaddedBands; ++i)
        desiredGainDb[i] = i < n ? finiteOr (gainScale * envelopedCutDb[i], 0.0f) : 0.0f;

    // How far they moved from the gains last solved.
    float difference[kPaddedBands];
    for (int i = 0; i < kPaddedBands; ++i)
        difference[i] = std::abs (desiredGainDb[i] - lastDesiredGainDb[c][i]);
    const float change = bandMax (difference, kPaddedBands, 0.0f);

    if (hasGains[c] && change < kResolveThresholdDb)
    {
        // Unchanged: the cascade keeps smoothing toward the last gains, or, once settled,
        // only needs its ramps stopped.
        if (cascade.channelSettled (c))
            cascade.stopRamps (c);
        else
            cascade.setBandGains (c, solvedGainsDb[c], hopSamples);
    }
    else
    {
        // Changed, or no gains since the last clear: solve the filter gains afresh.
        solveFilterGains (interaction, desiredGainDb, solvedGainsDb[c]);
        cascade.setBandGains (c, solvedGainsDb[c], hopSamples);
        std::copy (desiredGainDb, desiredGainDb + kPaddedBands, lastDesiredGainDb[c]);
        hasGains[c] = true;
    }

    // Display: positive numbers are cuts.
    for (int i = 0; i < n; ++i)
    {
        display.cutDb[c][i].store (-desiredGainDb[i], std::memory_order_relaxed);
        difference[i] = std::abs (desiredGainDb[i]);
    }
    deepestCutDb = bandMax (difference, n, deepestCutDb);
}
} // namespace velmor::dsp
