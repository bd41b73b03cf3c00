// The key analyser: a ring of the last N key samples, a Hann-windowed power spectrum every
// N/4 samples with a smoothed spectral flatness per band (tone-like against noise-like),
// and the hop-rate esses and tail detectors that turn the key's band powers into weights.
#include "engine/KeyAnalyser.h"
#include "engine/BandMath.h"
#include "engine/Curves.h"

#include <algorithm>
#include <cmath>

namespace velmor::dsp
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kDefaultHopSeconds = (float) (32.0 / 48000.0);
constexpr int kBinsPerLog = 8; // bins whose powers are multiplied before one logarithm

/** x clamped to 0..1, NaN counting as 0 (see smoothstep for the form). */
float clamp01 (float x) noexcept
{
    const float above = x > 0.0f ? x : 0.0f;
    return above < 1.0f ? above : 1.0f;
}

/** A band power as the detectors read it: non-finite values count as silence. */
float finitePower (float p) noexcept
{
    return std::isfinite (p) ? p : 0.0f;
}

/** A bin index from a real position, clamped to 0..limit (NaN gives 0). */
int toBin (double position, int limit) noexcept
{
    return position > 0.0 ? (int) std::min (position, (double) limit) : 0;
}
} // namespace

KeyAnalyser::KeyAnalyser()
{
    BandLayout layout;
    designBandLayout (layout, 48000.0);
    prepare (layout, 48000.0, kDefaultHopSeconds);
}

void KeyAnalyser::prepare (const BandLayout& layout, double newSampleRate, float newHopSeconds)
{
    // A rate or hop that is not a positive number would turn every constant into NaN:
    // fall back to the placeholder values instead.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = 48000.0;
    if (! (std::isfinite (newHopSeconds) && newHopSeconds > 0.0f))
        newHopSeconds = kDefaultHopSeconds;

    sampleRate = newSampleRate;
    hopSeconds = newHopSeconds;
    bandCount = std::clamp (layout.activeCount, 0, kBandCount);

    // The first power of two from 1024 to 8192 that covers 40 ms.
    const double samplesIn40ms = std::floor (0.04 * sampleRate);
    int n = 1024;
    while (n < samplesIn40ms && n < 8192)
        n *= 2;

    fftSize = n;
    frameHop = n / 4;
    fft.prepare (n);

    ring.assign ((size_t) n, 0.0f);
    frame.assign ((size_t) n, 0.0f);
    spectrum.assign ((size_t) n / 2 + 1, 0.0f);
    window.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * kPi * i / n));

    flatnessCoeff = 1.0f - std::exp (-((float) frameHop / (float) sampleRate) / 0.03f);

    // Each band reads the bins within a twelfth of an octave of its centre.
    const double binWidth = sampleRate / n;
    const double edgeBelow = std::pow (2.0, -1.0 / 12.0);
    const double edgeAbove = std::pow (2.0, 1.0 / 12.0);
    for (int i = 0; i < kBandCount; ++i)
    {
        const double f = layout.centreHz[i];
        binLow[i] = toBin (std::ceil (edgeBelow * f / binWidth), n / 2);
        binHigh[i] = toBin (std::floor (edgeAbove * f / binWidth), n / 2 - 1);
        hasBins[i] = i < bandCount && binHigh[i] - binLow[i] + 1 >= 4;
    }

    for (int i = 0; i < kPaddedBands; ++i)
    {
        const float f = i < kBandCount ? layout.centreHz[i] : 0.0f;
        const bool active = i < bandCount;
        sibilantBand[i] = active && f >= 3500.0f && f <= 12500.0f;
        voiceBand[i] = active && f >= 120.0f && f <= 1200.0f;
        highWeight[i] = active ? smoothstep (std::log2 (std::max (1.0f, f) / 2000.0f)) : 0.0f;
    }

    const float h = hopSeconds;
    essesAttack = 1.0f - std::exp (-h / 0.001f);
    essesRelease = 1.0f - std::exp (-h / 0.05f);
    levelCoeff = 1.0f - std::exp (-h / 0.025f);
    peakFallDb = 4.0f * h;
    tailCoeff = 1.0f - std::exp (-h / 0.03f);

    reset();
}

void KeyAnalyser::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePos = 0;
    sinceFrame = 0;
    essesActivity = 0.0f;
    std::fill (std::begin (tonality), std::end (tonality), 1.0f);
    std::fill (std::begin (flatnessDb), std::end (flatnessDb), 8.0f);
    std::fill (std::begin (levelDb), std::end (levelDb), -150.0f);
    std::fill (std::begin (peakDb), std::end (peakDb), -150.0f);
    std::fill (std::begin (tailAmount), std::end (tailAmount), 0.0f);
}

void KeyAnalyser::push (const float* x, int n) noexcept
{
    if (x == nullptr)
        return;

    const int mask = fftSize - 1;
    for (int s = 0; s < n; ++s)
    {
        ring[(size_t) writePos] = std::isfinite (x[s]) ? x[s] : 0.0f;
        writePos = (writePos + 1) & mask;
        if (++sinceFrame >= frameHop)
        {
            sinceFrame = 0;
            analyseFrame();
        }
    }
}

void KeyAnalyser::analyseFrame() noexcept
{
    // Oldest sample first: the ring from writePos to its end, then from its start.
    const int newer = fftSize - writePos;
    for (int j = 0; j < newer; ++j)
        frame[(size_t) j] = ring[(size_t) (writePos + j)] * window[(size_t) j];
    for (int j = 0; j < writePos; ++j)
        frame[(size_t) (newer + j)] = ring[(size_t) j] * window[(size_t) (newer + j)];

    fft.forward (frame.data(), spectrum.data());

    for (int i = 0; i < bandCount; ++i)
    {
        if (! hasBins[i])
        {
            tonality[i] = 1.0f;
            continue;
        }

        // Flatness = arithmetic over geometric mean of the band's bin powers, in dB. The
        // logarithm is taken of products of kBinsPerLog powers (each 1e-20 .. FLT_MAX, so
        // the product stays within double range), which sums the same logarithms.
        const int count = binHigh[i] - binLow[i] + 1;
        double sum = 0.0, logSum = 0.0, product = 1.0;
        int grouped = 0;
        for (int b = binLow[i]; b <= binHigh[i]; ++b)
        {
            const double p = (double) spectrum[(size_t) b] + 1e-20;
            sum += p;
            product *= p;
            if (++grouped == kBinsPerLog)
            {
                logSum += std::log (product);
                product = 1.0;
                grouped = 0;
            }
        }
        logSum += std::log (product);

        const double mean = sum / count;
        if (! (mean >= 1e-14))
            continue; // silence leaves the band's tonality as it was

        // -10 log10 (geo / mean), geo = exp (logSum / count)
        const double x = 10.0 / std::log (10.0) * (std::log (mean) - logSum / count);
        if (! std::isfinite (x))
            continue;

        flatnessDb[i] += ((float) x - flatnessDb[i]) * flatnessCoeff;
        tonality[i] = smoothstep ((flatnessDb[i] - 3.0f) / 5.0f);
    }
}

void KeyAnalyser::keyWeights (const float bandPowers[kPaddedBands], KeyWeightAmounts amounts,
                              float weights[kPaddedBands]) noexcept
{
    const float tonal = clamp01 (amounts.tonal);
    const float sibilance = clamp01 (amounts.sibilance);
    const float tails = clamp01 (amounts.tails);

    // Esses: the sibilant region must be audible (-70 dB, fully from -60 dB) and stand out
    // against the voice region (from 6 dB below it, fully at 6 dB above it).
    float sibilantPower[kPaddedBands], voicePower[kPaddedBands];
    for (int i = 0; i < bandCount; ++i)
    {
        const float p = finitePower (bandPowers[i]);
        sibilantPower[i] = sibilantBand[i] ? p : 0.0f;
        voicePower[i] = voiceBand[i] ? p : 0.0f;
    }
    const float sibilant = bandSum (sibilantPower, bandCount);
    const float voice = bandSum (voicePower, bandCount);
    float regionsDb[3] { sibilant, sibilant + 1e-12f, voice + 1e-12f }; // dB of each (floored)
    bandLevelsDb (regionsDb, regionsDb, 3);
    const float audible = smoothstep ((regionsDb[0] + 70.0f) / 10.0f);
    const float above = smoothstep ((regionsDb[1] - regionsDb[2] + 6.0f) / 12.0f);
    const float target = audible * above;
    essesActivity += (target - essesActivity) * (target > essesActivity ? essesAttack : essesRelease);

    // Every band's level in dB (10 log10 = 3.0103 log2, floored at -150 dB); non-finite
    // powers count as silence.
    float levels[kPaddedBands];
    for (int i = 0; i < bandCount; ++i)
        levels[i] = finitePower (bandPowers[i]);
    bandLevelsDb (levels, levels, bandCount);

    // Both sides of every choice are computed first and then selected, so that the loop
    // vectorises.
    const float esses = essesActivity;
    const float fall = peakFallDb, levelRate = levelCoeff, tailRate = tailCoeff;
    const int n = bandCount;
    for (int i = 0; i < n; ++i)
    {
        const float level = levels[i];

        // An onset (4 dB above the smoothed level) or a new peak takes the peak; otherwise
        // it falls by peakFallDb per hop, never below the level.
        const float smoothed = levelDb[i];
        const float fallen = peakDb[i] - fall;
        const bool rises = (level > smoothed + 4.0f) | (level > peakDb[i]);
        const float peak = rises ? level : (fallen < level ? level : fallen);
        peakDb[i] = peak;
        levelDb[i] = smoothed + (level - smoothed) * levelRate;

        // Tail: 0 within 3 dB of the peak, 1 from 12 dB below it or in silence; rises with
        // 30 ms and drops at once.
        const float belowPeak = smoothstep ((peak - level - 3.0f) / 9.0f);
        const float t = level > -110.0f ? belowPeak : 1.0f;
        const float tail = tailAmount[i];
        const float risen = tail + (t - tail) * tailRate;
        tailAmount[i] = t >= tail ? risen : t;

        const float w = (1.0f - sibilance * esses * highWeight[i])
                        * (1.0f - (1.0f - tonality[i]) * tonal)
                        * (1.0f - tailAmount[i] * tails);
        weights[i] = clamp01 (w);
    }

    for (int i = bandCount; i < kPaddedBands; ++i)
        weights[i] = 0.0f;
}
} // namespace velmor::dsp
