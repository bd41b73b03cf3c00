// The engine's block loop: cuts every host block into pieces at the control hop, whatever
// the host's block size, runs the frame stage at every hop end (with the Link fetch before
// it and the publish after it), and does the per-sample work of each piece: peaks and
// silence gating, feeding the analysers, the lookahead delay, the bell cascade, the
// stereo-mode crossfade, listen modes, output gain and the bypass ramp.
#include "engine/Engine.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace velmor::dsp
{
namespace
{
/** Largest finite magnitude of a piece, and whether a NaN or infinite sample was among it:
    such a sample counts as sound but never enters a peak. */
struct PiecePeak
{
    float peak = 0.0f;
    bool nonFinite = false;

    void scan (const float* x, int n) noexcept
    {
        // Four lanes of largest magnitudes, then the largest of them: the same maximum as
        // one sample after the other.
        constexpr float largest = std::numeric_limits<float>::max();
        FloatV4 p = FloatV4 {} + peak;
        IntV4 bad {};
        int j = 0;
        for (; j + 4 <= n; j += 4)
        {
            FloatV4 v;
            loadVector (v, x + j);
            const FloatV4 a = (FloatV4) ((IntV4) v & 0x7fffffff); // |v|
            const IntV4 finite = a <= largest;                    // false for NaN and infinity
            p = (finite & (a > p)) ? a : p;
            bad |= ~finite;
        }
        float q = std::max (std::max (p[0], p[1]), std::max (p[2], p[3]));
        bool anyBad = (bad[0] | bad[1] | bad[2] | bad[3]) != 0;
        for (; j < n; ++j)
        {
            const float a = std::fabs (x[j]);
            const bool finite = a <= largest;
            q = finite && a > q ? a : q;
            anyBad = anyBad || ! finite;
        }
        peak = q;
        nonFinite = nonFinite || anyBad;
    }

    /** At least one sample reached the silence threshold, or was not finite. */
    [[nodiscard]] bool sounds() const noexcept { return nonFinite || peak >= 1e-12f; }
};

/** Consecutive silent samples after a piece of length samples, capped at limit. */
[[nodiscard]] int countSilence (int counter, bool sounds, int length, int limit) noexcept
{
    return sounds ? 0 : std::min (limit, counter + length);
}

[[nodiscard]] double finiteOrZero (double x) noexcept { return std::isfinite (x) ? x : 0.0; }
} // namespace

void Engine::process (float* const* main, int numMain, const float* const* key, int numKey,
                      int numSamples, LinkTap* tap) noexcept
{
    const int k = key != nullptr ? std::clamp (numKey, 0, 2) : 0;
    const int m = main != nullptr ? std::clamp (numMain, 0, 2) : 0;
    if (m == 0 || numSamples <= 0)
        return;

    if (k != keyChannels)
    {
        keyBanks[0].clear();
        keyBanks[1].clear();
        keyChannels = k;
    }

    const int wantedMode = std::clamp (settings.stereo, kStereoLinked, kStereoLeftRight);
    if (m == mainChannels)
    {
        // A mode change that arrives during a crossfade waits for a later block.
        if (wantedMode != stereoMode && crossfadeRemaining == 0)
        {
            if (m == 2)
                switchStereoMode (wantedMode);
            else
                stereoMode = wantedMode;
        }
    }
    else
    {
        // The input layout changed: the music side starts over with unity gains and the
        // snapshot's stereo mode, without a crossfade. The right channel's delay is cleared
        // too, so that stereo input after mono never plays audio from before the change.
        musicBanks[0].clear();
        musicBanks[1].clear();
        cascade.reset();
        delays[1].clear();
        for (auto& channel : cutEnvelopes)
            std::fill (std::begin (channel), std::end (channel), CutEnvelope {});
        clearBandGains();
        mainChannels = m;
        stereoMode = wantedMode;
        crossfadeRemaining = 0;
        const bool midSide = wantedMode == kStereoMidSide && m == 2;
        smoothedMid = midSide ? safeClamp (settings.mid, 0.0f, 1.0f) : 1.0f;
        smoothedSide = midSide ? safeClamp (settings.side, 0.0f, 1.0f) : 1.0f;
    }

    int done = 0;
    do
    {
        const int length = std::min (hopCountdown, numSamples - done);
        processChunk (main, m, key, k, done, length);
        hopCountdown -= length;
        done += length;

        if (hopCountdown <= 0)
        {
            if (tap != nullptr)
            {
                processFrame (tap->fetch (done));
                tap->publish (done, inputPower);
            }
            else
            {
                processFrame (nullptr);
            }
            hopCountdown = hopSamples;
        }
    } while (done < numSamples);
}

void Engine::processChunk (float* const* main, int numMain, const float* const* key, int numKey,
                           int offset, int length) noexcept
{
    const int m = numMain;
    const int k = numKey;
    const int n = length;
    float* const out[2] { main[0] + offset, m == 2 ? main[1] + offset : nullptr };
    const float* const keyIn[2] { k >= 1 ? key[0] + offset : nullptr, k == 2 ? key[1] + offset : nullptr };
    const bool ms = m == 2 && stereoMode == kStereoMidSide;

    // Peaks and silence gating. A side is silent after silenceLimit samples below 1e-12, and
    // restarts from clean filter states when it comes back.
    PiecePeak keyPiece;
    PiecePeak musicPiece;
    for (int c = 0; c < k; ++c)
        keyPiece.scan (keyIn[c], n);
    for (int c = 0; c < m; ++c)
        musicPiece.scan (out[c], n);
    keyPeak = std::max (keyPeak, keyPiece.peak);
    inputPeak = std::max (inputPeak, musicPiece.peak);

    keySilentSamples = countSilence (keySilentSamples, keyPiece.sounds(), n, silenceLimit);
    musicSilentSamples = countSilence (musicSilentSamples, musicPiece.sounds(), n, silenceLimit);
    const bool keyNow = keySilentSamples >= silenceLimit;
    const bool musicNow = musicSilentSamples >= silenceLimit;
    if (keySilent && ! keyNow)
    {
        keyBanks[0].clear();
        keyBanks[1].clear();
    }
    if (musicSilent && ! musicNow)
    {
        musicBanks[0].clear();
        musicBanks[1].clear();
        cascade.clearChannel (0);
        cascade.clearChannel (1);
    }
    keySilent = keyNow;
    musicSilent = musicNow;

    // Key analysis: the banks per key channel, the key analyser on the key's mono mix while
    // its tonality is wanted.
    if (! keySilent && k >= 1)
    {
        for (int c = 0; c < k; ++c)
            keyBanks[c].process (keyIn[c], n);
        if (settings.tonal > 0.0f || analyseKey.load (std::memory_order_relaxed))
        {
            if (k == 1)
            {
                keyAnalyser.push (keyIn[0], n);
            }
            else
            {
                float* const mono = pieceScratch[0];
                for (int j = 0; j < n; ++j)
                    mono[j] = 0.5f * (keyIn[0][j] + keyIn[1][j]);
                keyAnalyser.push (mono, n);
            }
        }
    }

    // Music analysis (Left/Right, or Mid/Side in that mode) and the lookahead, which always
    // works on Left/Right.
    if (! musicSilent)
    {
        if (m == 1)
        {
            musicBanks[0].process (out[0], n);
        }
        else if (ms)
        {
            float* const mid = pieceScratch[0];
            float* const side = pieceScratch[1];
            for (int j = 0; j < n; ++j)
            {
                mid[j] = 0.5f * (out[0][j] + out[1][j]);
                side[j] = 0.5f * (out[0][j] - out[1][j]);
            }
            musicBanks[0].process (mid, n);
            musicBanks[1].process (side, n);
        }
        else
        {
            musicBanks[0].process (out[0], n);
            musicBanks[1].process (out[1], n);
        }
    }
    for (int c = 0; c < m; ++c)
        delays[c].process (out[c], delayedDry[c], n);

    // Cascade input in double precision, in the domain of the stereo mode.
    const auto encode = [this, m, ms] (int c, int j) noexcept
    {
        if (ms)
        {
            const double d0 = delayedDry[0][j];
            const double d1 = delayedDry[1][j];
            return c == 0 ? 0.5 * (d0 + d1) : 0.5 * (d0 - d1);
        }
        return double (delayedDry[c][j]);
    };
    for (int c = 0; c < m; ++c)
        for (int j = 0; j < n; ++j)
            wet[c][j] = encode (c, j);

    if (! musicSilent)
    {
        if (m == 1)
            cascade.processMono (wet[0], n);
        else
            cascade.processStereo (wet[0], wet[1], n);

        // A filter that blew up (a NaN or infinity in the music): this piece passes through
        // unfiltered, with the non-finite dry samples zeroed, and the channel's filter and
        // gains start afresh.
        bool blownUp[2] {};
        for (int c = 0; c < m; ++c)
            blownUp[c] = ! std::isfinite (wet[c][n - 1]);
        if (blownUp[0] || blownUp[1])
        {
            for (int c = 0; c < m; ++c)
                for (int j = 0; j < n; ++j)
                    if (! std::isfinite (delayedDry[c][j]))
                        delayedDry[c][j] = 0.0f;
            for (int c = 0; c < m; ++c)
            {
                if (! blownUp[c])
                    continue;
                cascade.clearChannel (c);
                hasGains[c] = false;
                for (int j = 0; j < n; ++j)
                    wet[c][j] = finiteOrZero (encode (c, j));
            }
        }
    }

    // Stereo-mode crossfade: the frozen old cascade runs on the dry signal in the old mode's
    // domain, decoded back to Left/Right.
    bool crossfading = false;
    if (crossfadeRemaining >= 1 && m == 2 && ! musicSilent)
    {
        for (int j = 0; j < n; ++j)
        {
            const double d0 = delayedDry[0][j];
            const double d1 = delayedDry[1][j];
            previousWet[0][j] = crossfadeFromMidSide ? 0.5 * (d0 + d1) : d0;
            previousWet[1][j] = crossfadeFromMidSide ? 0.5 * (d0 - d1) : d1;
        }
        previousCascade.processStereo (previousWet[0], previousWet[1], n);
        if (crossfadeFromMidSide)
        {
            for (int j = 0; j < n; ++j)
            {
                const double p0 = previousWet[0][j];
                const double p1 = previousWet[1][j];
                previousWet[0][j] = p0 + p1;
                previousWet[1][j] = p0 - p1;
            }
        }
        crossfading = std::isfinite (previousWet[0][n - 1]) && std::isfinite (previousWet[1][n - 1]);
    }
    if (! crossfading)
        crossfadeRemaining = 0;

    // Bypass ramp (linear, 20 ms) and output gain (one-pole, 20 ms), shared by both channels.
    // Once both stand still (a step would change neither) they are constant for the piece.
    float* const wetAmountRamp = pieceScratch[0];
    float* const outputGainRamp = pieceScratch[1];
    const float wetTarget = settings.bypass ? 0.0f : 1.0f;
    const bool steady = wetAmount == wetTarget
                        && outputGain + (outputGainTarget - outputGain) * outputGainCoeff == outputGain;
    for (int j = 0; j < n && steady; ++j)
    {
        wetAmountRamp[j] = wetAmount;
        outputGainRamp[j] = outputGain;
    }
    for (int j = 0; j < n && ! steady; ++j)
    {
        wetAmount += std::clamp (wetTarget - wetAmount, -wetStep, wetStep);
        if (std::fabs (wetTarget - wetAmount) < 0.5f * wetStep)
            wetAmount = wetTarget; // the rounding of the steps never leaves the ramp short of its end
        outputGain += (outputGainTarget - outputGain) * outputGainCoeff;
        wetAmountRamp[j] = wetAmount;
        outputGainRamp[j] = outputGain;
    }

    // Output by listen mode, blended with the delayed input by the wet amount. Both channels
    // of a sample are computed before either is written, so a key buffer that shares memory
    // with the main buffer is still read as it came in.
    const int listen = std::clamp (settings.listen, kListenOutput, kListenKey);
    if (listen == kListenOutput && ! crossfading && wetAmountRamp[0] >= 1.0f && wetAmountRamp[n - 1] >= 1.0f)
    {
        // The output, fully processed, without a crossfade (the wet amount moves one way
        // within a piece, so it is 1 throughout): the same values, one channel at a time.
        PiecePeak outputPiece { outputPeak };
        for (int c = 0; c < m; ++c)
        {
            float* const o = out[c];
            if (! ms)
                for (int j = 0; j < n; ++j)
                    o[j] = float (wet[c][j]) * outputGainRamp[j];
            else if (c == 0)
                for (int j = 0; j < n; ++j)
                    o[j] = float (wet[0][j] + wet[1][j]) * outputGainRamp[j];
            else
                for (int j = 0; j < n; ++j)
                    o[j] = float (wet[0][j] - wet[1][j]) * outputGainRamp[j];
            outputPiece.scan (o, n);
        }
        outputPeak = outputPiece.peak;
        return;
    }

    const double fadeLength = double (crossfadeLength);
    float peak = outputPeak;
    for (int j = 0; j < n; ++j)
    {
        float y[2] {};
        for (int c = 0; c < m; ++c)
        {
            const float dry = delayedDry[c][j];
            double u = ms ? (c == 0 ? wet[0][j] + wet[1][j] : wet[0][j] - wet[1][j]) : wet[c][j];
            if (crossfading)
            {
                const double p = previousWet[c][j];
                u = p + (u - p) * std::min (1.0, 1.0 - double (crossfadeRemaining - j) / fadeLength);
            }

            float v = 0.0f;
            if (listen == kListenOutput)
                v = float (u) * outputGainRamp[j];
            else if (listen == kListenChange)
                v = dry - float (u);
            else if (k >= 1)
                v = finiteOr (keyIn[std::min (c, k - 1)][j], 0.0f); // a broken key sample is silence

            // The blend's ends are taken as they are: the fully bypassed output is the
            // delayed input and the fully wet one the listened signal, bit for bit.
            const float w = wetAmountRamp[j];
            y[c] = w >= 1.0f ? v : (w <= 0.0f ? dry : dry + (v - dry) * w);
        }
        for (int c = 0; c < m; ++c)
        {
            out[c][j] = y[c];
            const float a = std::fabs (y[c]);
            peak = a > peak && a <= std::numeric_limits<float>::max() ? a : peak;
        }
    }
    outputPeak = peak;

    if (crossfading)
        crossfadeRemaining = std::max (0, crossfadeRemaining - n);
}

void Engine::switchStereoMode (int newMode) noexcept
{
    const int old = stereoMode;

    // The old cascade keeps playing, frozen where its ramps stand, for the crossfade.
    if (! musicSilent)
    {
        previousCascade = cascade;
        previousCascade.freezeRamps();
        crossfadeRemaining = crossfadeLength;
        crossfadeFromMidSide = old == kStereoMidSide;
    }

    // Into or out of Mid / Side: the linear filters' states follow the signals; the current
    // cascade continues with channel 0's gains on both channels. Into Linked from Left /
    // Right, channel 1 takes channel 0's gains at once as well (the crossfade that starts now
    // covers the step), so that in Linked mode cascade channel 1 is always an exact copy of
    // channel 0 and the frame stage copies its gains instead of computing them twice.
    const bool intoOrOutOfMidSide = (old == kStereoMidSide) != (newMode == kStereoMidSide);
    if (intoOrOutOfMidSide)
    {
        const bool toMidSide = newMode == kStereoMidSide;
        convertBankStereo (musicBanks[0], musicBanks[1], toMidSide);
        cascade.convertStates (toMidSide);
    }
    if (intoOrOutOfMidSide || newMode == kStereoLinked)
    {
        cascade.copyChannelGains (0, 1);
        std::copy (std::begin (solvedGainsDb[0]), std::end (solvedGainsDb[0]), std::begin (solvedGainsDb[1]));
    }

    // Two cuts from now on: from Left / Right both channels start from their average, from a
    // single cut channel 1 starts as a copy of channel 0.
    if (newMode != kStereoLinked)
    {
        if (old == kStereoLeftRight)
        {
            for (int i = 0; i < kBandCount; ++i)
            {
                CutEnvelope& a = cutEnvelopes[0][i];
                CutEnvelope& b = cutEnvelopes[1][i];
                const CutEnvelope mean { 0.5f * (a.stage1 + b.stage1), 0.5f * (a.stage2 + b.stage2),
                                         std::max (a.holdCounter, b.holdCounter) };
                a = mean;
                b = mean;
            }
        }
        else
        {
            std::copy (std::begin (cutEnvelopes[0]), std::end (cutEnvelopes[0]), std::begin (cutEnvelopes[1]));
            cutLevelDb[1] = cutLevelDb[0];
            smoothedSide = smoothedMid;
        }
    }

    hasGains[0] = false;
    hasGains[1] = false;
    stereoMode = newMode;
}
} // namespace velmor::dsp
