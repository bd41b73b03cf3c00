// The engine's construction, preparation for a sample rate and channel layout, the
// per-block settings update, reset, and the operations that restore learned key levels.
// Only prepare allocates (inside the matrices, analyser and delay buffers); everything
// else here runs on the audio thread and works on fixed-size members.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr double kDefaultSampleRate = 48000.0;
// Above this the lookahead buffers would grow without bound (and their sizes overflow int);
// no audio interface runs faster.
constexpr double kMaxSampleRate = 768000.0;
constexpr float kMaxTimeMs = 1.0e6f; // keeps hold and release times convertible to hops

/** The rate the engine is built for: non-finite or non-positive rates fall back to the
    default, absurdly high ones are capped. The band layout may raise very low rates. */
double usableSampleRate (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return kDefaultSampleRate;
    return std::min (sampleRate, kMaxSampleRate);
}

float timeMs (float ms) noexcept { return safeClamp (ms, 0.0f, kMaxTimeMs); }

EnvelopeCoefficients envelopeFor (const Engine::TimingSettings& t, float attackMs, float hopSeconds) noexcept
{
    EnvelopeCoefficients e;
    computeEnvelopeCoefficients (e, attackMs, t.releaseMs, t.holdMs, t.smooth, hopSeconds);
    return e;
}
} // namespace

Engine::Engine()
{
    for (auto& e : bandEnvelopes)
        e = envelopeGlobal;
    prepare (kDefaultSampleRate, 2, 2);
}

int Engine::activeBands() const noexcept { return std::clamp (bands.activeCount, 0, kBandCount); }

Engine::TimingSettings Engine::timingSettings() const noexcept
{
    return { timeMs (settings.attack), timeMs (settings.release), timeMs (settings.hold),
             safeClamp (settings.smooth, 0.0f, 1.0f) };
}

const Engine::HopFactors& Engine::factorsOfHop() noexcept
{
    HopFactors& f = hopFactors;
    const float h = hopSeconds;
    if (f.hopSeconds != h)
    {
        f.hopSeconds = h;
        f.learnerGlide = 1.0f - std::exp (-2.0f * h);
        f.presenceRise = 1.0f - std::exp (-h / 0.4f);
        f.presenceFall = 1.0f - std::exp (-h);
        f.heldLearning = 1.0f - std::exp (-h / 1.5f);
        f.amountGlide = 1.0f - std::exp (-h / 0.03f);
        f.targetReading = 1.0f - std::exp (-16.0f * h);
        f.releaseMs = std::numeric_limits<float>::quiet_NaN(); // computed again below
    }
    if (! (f.releaseMs == timedReleaseMs))
    {
        f.releaseMs = timedReleaseMs;
        const float releaseSeconds = safeMax (timedReleaseMs, 0.0f) * 0.001f;
        f.strengthRelease = releaseSeconds > 1e-6f ? 1.0f - std::exp (-h / releaseSeconds) : 1.0f;
    }
    return f;
}

void Engine::prepare (double sampleRate, int numMainChannels, int numKeyChannels)
{
    // Band layout and the tables built from it.
    designBandLayout (bands, usableSampleRate (sampleRate));
    const double sr = bands.sampleRate;
    const int n = activeBands();
    buildInteractionMatrix (interaction, bands);
    buildMaskingSpread (maskingSpread, bands);
    designBandLeakage (leakage, bands);

    // Control hop: about 1500 hops a second.
    hopSamples = std::clamp (static_cast<int> (std::lround (sr / 1500.0)), 8, kMaxPieceSamples);
    hopCountdown = hopSamples;
    hopSeconds = static_cast<float> (static_cast<double> (hopSamples) / sr);

    // Key analyser and analysis banks.
    keyAnalyser.prepare (bands, sr, hopSeconds);
    for (auto& bank : keyBanks)
        bank.prepare (bands);
    for (auto& bank : musicBanks)
        bank.prepare (bands);

    // Cascade: one bell per active band, damping smoothed at the hop.
    cascade.setup (bands, static_cast<double> (hopSeconds));

    // Lookahead delays, sized for the longest lookahead, with an 8 ms change fade.
    maxLookaheadSamples = static_cast<int> (std::ceil (0.03 * sr)) + 1;
    for (auto& d : delays)
        d.prepare (maxLookaheadSamples, std::max (1, static_cast<int> (0.008 * sr)));

    // Silence limit and channel counts.
    silenceLimit = static_cast<int> (std::ceil (sr)) + maxLookaheadSamples;
    preparedMainChannels = mainChannels = std::clamp (numMainChannels, 1, 2);
    preparedKeyChannels = keyChannels = std::clamp (numKeyChannels, 0, 2);

    // Time constants: 20 ms ramps for output gain, wet amount and stereo crossfade; peak
    // meter and display smoothing per hop.
    const double t = 0.02 * sr;
    outputGainCoeff = static_cast<float> (1.0 - std::exp (-1.0 / t));
    wetStep = static_cast<float> (1.0 / t);
    peakDecay = std::exp (-hopSeconds / 0.35f);
    displayCoeff = 1.0f - std::exp (-hopSeconds / 0.008f);
    crossfadeLength = std::max (1, static_cast<int> (std::lround (t)));

    // Key-profile adaptation rates: 1 up to 300 Hz, a 6 ms time constant from 600 Hz.
    const float m = 1.0f - std::exp (-hopSeconds / 0.006f);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float f = bands.centreHz[std::min (i, kBandCount - 1)];
        const float w = 1.0f - smoothstep (std::log2 (std::max (1.0f, f) / 300.0f));
        profileRates[i] = (1.0f - m) * w * w + m;
    }

    // Display: the active count, and neutral entries beyond it (a band that was active
    // at the previous rate must not keep showing its last values).
    display.activeBandCount.store (n, std::memory_order_relaxed);
    for (int i = n; i < kBandCount; ++i)
    {
        display.keyLevelDb[i].store (-150.0f, std::memory_order_relaxed);
        display.musicLevelDb[i].store (-150.0f, std::memory_order_relaxed);
        display.cutDb[0][i].store (0.0f, std::memory_order_relaxed);
        display.cutDb[1][i].store (0.0f, std::memory_order_relaxed);
        display.keyWeight[i].store (0.0f, std::memory_order_relaxed);
        display.longTermKeyDb[i].store (-150.0f, std::memory_order_relaxed);
    }
    for (int i = n; i < kPaddedBands; ++i)
        longTermKeyPower[i] = 0.0f;

    // Everything derived from the settings, then a clean start.
    updateSettings();
    reset();
}

void Engine::setSettings (const ParameterSnapshot& snapshot) noexcept
{
    // The processor hands over the same snapshot block after block: when every byte equals
    // the settings in force, everything derived from them is already up to date (a write to
    // settings that bypassed setSettings must be followed by updateSettings, as always).
    if (std::memcmp (&snapshot, &settings, sizeof (ParameterSnapshot)) == 0)
        return;
    settings = snapshot;
    updateSettings();
}

void Engine::updateSettings() noexcept
{
    const ParameterSnapshot& s = settings;
    const int n = activeBands();

    // Focus weights and key tilt per band.
    for (int i = 0; i < kPaddedBands; ++i)
    {
        if (i < n)
        {
            focusWeights[i] = finiteOr (focusWeight (bands.centreHz[i], s.focuslo, s.focushi, s.edgelo,
                                                     s.edgehi, s.smoothlo, s.smoothhi),
                                        0.0f);
            tiltOffsetDb[i] = finiteOr (s.tilt * bands.octaveFrom1k[i], 0.0f);
        }
        else
        {
            focusWeights[i] = 0.0f;
            tiltOffsetDb[i] = 0.0f;
        }
    }

    // Cut-width kernel, the spread expressed in sixth-octave bands.
    const float a = 6.0f * safeMax (s.spread, 0.0f);
    if (a < 0.25f)
    {
        cutKernelTaps = 0;
    }
    else
    {
        const float taps = std::ceil (2.5f * a);
        cutKernelTaps = taps < static_cast<float> (kMaxKernelTaps) ? static_cast<int> (taps) : kMaxKernelTaps;
        for (int i = 0; i <= cutKernelTaps; ++i)
        {
            const float x = static_cast<float> (i) / a;
            cutKernel[i] = std::exp (-0.5f * x * x);
        }
    }

    // Sensitivity range, curve exponent and the deepest cut.
    invSpan = 1.0f / safeMax (s.span, 0.5f);
    curveExponent = std::exp2 (-safeClamp (finiteOr (s.bias, 0.0f), -1.0f, 1.0f));
    maxCutDb = safeMax (finiteOr (s.depth, 0.0f), 0.0f);

    // Envelopes; the per-band ones only when an input changed. Low bands never
    // attack faster than a fifth of their period.
    const TimingSettings timing = timingSettings();
    envelopeGlobal = envelopeFor (timing, timing.attackMs, hopSeconds);
    const float inputs[5] { timing.attackMs, timing.releaseMs, timing.holdMs, timing.smooth, hopSeconds };
    if (! std::equal (std::begin (inputs), std::end (inputs), std::begin (envelopeInputs)))
    {
        std::copy (std::begin (inputs), std::end (inputs), std::begin (envelopeInputs));
        const int lastActive = std::max (n - 1, 0);
        for (int i = 0; i < kPaddedBands; ++i)
        {
            const float f = bands.centreHz[std::min (i, lastActive)];
            const float attackFloor = 200.0f / std::max (1.0f, f);
            bandEnvelopes[i] = timing.attackMs < attackFloor ? envelopeFor (timing, attackFloor, hopSeconds)
                                                             : envelopeGlobal;
        }
    }

    // Output gain target (dB to linear), kept finite.
    outputGainTarget = std::pow (10.0f, 0.05f * safeClamp (finiteOr (s.output, 0.0f), -150.0f, 60.0f));

    // Lookahead: a change fades from the delay in force to the new one.
    const int d = lookaheadSamples (s.lookahead);
    for (auto& delay : delays)
        delay.setDelay (std::min (d, delay.bufferSize() - 2));
}

void Engine::reset() noexcept
{
    const ParameterSnapshot& s = settings;

    // Signal state: banks, cascade, delays, analyser, envelopes and the hop count.
    for (auto& bank : keyBanks)
        bank.clear();
    for (auto& bank : musicBanks)
        bank.clear();
    cascade.reset();
    for (auto& delay : delays)
        delay.clear();
    keyAnalyser.reset();
    for (auto& channel : cutEnvelopes)
        for (auto& e : channel)
            e = CutEnvelope {};
    hopCountdown = hopSamples;

    // Automatic timing starts over; the first hop evaluates.
    timedReleaseMs = timingSettings().releaseMs;
    timedRelease1 = envelopeGlobal.release1;
    timedRelease2 = envelopeGlobal.release2;
    timedHoldHops = envelopeGlobal.holdHops;
    keyNearPeak = false;
    keyPresence = 0.0f;
    holdingAmount = 0.0f;
    absenceSeconds = 10.0f;
    timingInputs[0] = -1.0f;
    evaluationCountdown = 0;
    hopsSinceEvaluation = 1000;

    // Profiles, held strengths, cut levels, readings, silence.
    for (auto& tracker : keyProfiles)
        tracker.clear();
    std::fill (&heldStrength[0][0], &heldStrength[0][0] + 2 * kPaddedBands, 0.0f);
    std::fill (&strengthHoldCounters[0][0], &strengthHoldCounters[0][0] + 2 * kPaddedBands, 0);
    cutLevelDb[0] = cutLevelDb[1] = -100.0f;
    targetMissedNow = limitIsMaxCutNow = false;
    targetMissedSmoothed = limitSmoothed = 0.0f;
    musicSilentSamples = keySilentSamples = 0;
    musicSilent = keySilent = false;

    // Learned or restored values survive; otherwise the learner starts from the
    // manual settings.
    if (! autoValuesLearned)
    {
        const float start = finiteOr (s.threshold, -50.0f);
        const float span = finiteOr (s.span, 24.0f);
        learnedStartDb = shownStartDb = start;
        shownRangeDb = span;
        learnedFullDb = start + span;
        learnerPeakDb = -300.0f;
        display.autoLearned.store (false, std::memory_order_relaxed);
        learnedHeld = 0.0f;
    }

    // Smoothed amounts, output gain, stereo mode and wet amount without ramps.
    smoothedMix = safeClamp (s.mix, 0.0f, 1.0f);
    displayCountdown = 0;
    if (s.stereo == kStereoMidSide && mainChannels == 2)
    {
        smoothedMid = safeClamp (s.mid, 0.0f, 1.0f);
        smoothedSide = safeClamp (s.side, 0.0f, 1.0f);
    }
    else
    {
        smoothedMid = smoothedSide = 1.0f;
    }
    outputGain = outputGainTarget;
    stereoMode = std::clamp (s.stereo, kStereoLinked, kStereoLeftRight);
    crossfadeRemaining = 0;
    wetAmount = s.bypass ? 0.0f : 1.0f;

    // Peaks, display smoothing, cuts and band gains.
    keyPeak = inputPeak = outputPeak = 0.0f;
    std::fill (std::begin (displayMusicPower), std::end (displayMusicPower), 0.0f);
    std::fill (std::begin (displayKeyPower), std::end (displayKeyPower), 0.0f);
    std::fill (&envelopedCut[0][0], &envelopedCut[0][0] + 2 * kPaddedBands, 0.0f);
    std::fill (&clarityCutDb[0][0], &clarityCutDb[0][0] + 2 * kPaddedBands, 0.0f);
    clearBandGains();
}

int Engine::lookaheadSamples (float ms) const noexcept
{
    const int limit = std::max (maxLookaheadSamples - 1, 0);
    if (! (ms > 0.0f)) // negative, zero and NaN
        return 0;
    const double samples = static_cast<double> (ms) * 0.001 * bands.sampleRate;
    if (! (samples < static_cast<double> (limit)))
        return limit;
    return std::clamp (static_cast<int> (std::lround (samples)), 0, limit);
}

void Engine::restoreAutoSensitivity (float start, float range) noexcept
{
    if (! std::isfinite (start) || ! std::isfinite (range))
        return;
    start = std::clamp (start, -80.0f, -6.0f);
    range = std::clamp (range, 6.0f, 48.0f);
    learnedStartDb = shownStartDb = start;
    shownRangeDb = range;
    learnedFullDb = start + range;
    learnerPeakDb = std::max (learnerPeakDb, start + range);
    autoValuesLearned = true;
    display.autoStartShown.store (shownStartDb, std::memory_order_relaxed);
    display.autoRangeShown.store (shownRangeDb, std::memory_order_relaxed);
    display.autoLearned.store (true, std::memory_order_relaxed);
}

void Engine::restoreHeld (float amount) noexcept
{
    if (std::isfinite (amount))
        learnedHeld = std::clamp (amount, 0.0f, 1.0f);
    display.heldAmount.store (learnedHeld, std::memory_order_relaxed);
}

void Engine::clearBandGains() noexcept
{
    std::fill (&solvedGainsDb[0][0], &solvedGainsDb[0][0] + 2 * kPaddedBands, 0.0f);
    std::fill (&lastDesiredGainDb[0][0], &lastDesiredGainDb[0][0] + 2 * kPaddedBands, 0.0f);
    hasGains[0] = hasGains[1] = false;
}
} // namespace velmor::dsp
