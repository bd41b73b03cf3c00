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

/** One piece of a block, at most one hop long: the music channels, processed in place, and
    the key channels (null where there are none). */
struct Piece
{
    float* const out[2];
    const float* const key[2];
    int m; // music channels, 1 or 2
    int k; // key channels, 0 to 2
    int n; // samples
    bool midSide;
};

/** Peaks and silence gating. A side is silent after silenceLimit samples below 1e-12, and
    restarts from clean filter states when it comes back. */
void gateSilence (Engine& e, const Piece& p) noexcept
{
    PiecePeak keyPiece;
    PiecePeak musicPiece;
    for (int c = 0; c < p.k; ++c)
        keyPiece.scan (p.key[c], p.n);
    for (int c = 0; c < p.m; ++c)
        musicPiece.scan (p.out[c], p.n);
    e.keyPeak = std::max (e.keyPeak, keyPiece.peak);
    e.inputPeak = std::max (e.inputPeak, musicPiece.peak);

    e.keySilentSamples = countSilence (e.keySilentSamples, keyPiece.sounds(), p.n, e.silenceLimit);
    e.musicSilentSamples = countSilence (e.musicSilentSamples, musicPiece.sounds(), p.n, e.silenceLimit);
    const bool keyNow = e.keySilentSamples >= e.silenceLimit;
    const bool musicNow = e.musicSilentSamples >= e.silenceLimit;
    if (e.keySilent && ! keyNow)
    {
        e.keyBanks[0].clear();
        e.keyBanks[1].clear();
    }
    if (e.musicSilent && ! musicNow)
    {
        e.musicBanks[0].clear();
        e.musicBanks[1].clear();
        e.cascade.clearChannel (0);
        e.cascade.clearChannel (1);
    }
    e.keySilent = keyNow;
    e.musicSilent = musicNow;
}

/** Key analysis: the banks per key channel, and the key analyser on the key's mono mix while
    its tonality is wanted. */
void analyseKeyPiece (Engine& e, const Piece& p) noexcept
{
    if (e.keySilent || p.k < 1)
        return;
    for (int c = 0; c < p.k; ++c)
        e.keyBanks[c].process (p.key[c], p.n);
    if (e.settings.tonal > 0.0f || e.analyseKey.load (std::memory_order_relaxed))
    {
        if (p.k == 1)
        {
            e.keyAnalyser.push (p.key[0], p.n);
        }
        else
        {
            float* const mono = e.pieceScratch[0];
            for (int j = 0; j < p.n; ++j)
                mono[j] = 0.5f * (p.key[0][j] + p.key[1][j]);
            e.keyAnalyser.push (mono, p.n);
        }
    }
}

/** Music analysis: Left and Right, or Mid and Side in that mode. */
void analyseMusicPiece (Engine& e, const Piece& p) noexcept
{
    if (e.musicSilent)
        return;
    if (p.m == 1)
    {
        e.musicBanks[0].process (p.out[0], p.n);
    }
    else if (p.midSide)
    {
        float* const mid = e.pieceScratch[0];
        float* const side = e.pieceScratch[1];
        for (int j = 0; j < p.n; ++j)
        {
            mid[j] = 0.5f * (p.out[0][j] + p.out[1][j]);
            side[j] = 0.5f * (p.out[0][j] - p.out[1][j]);
        }
        e.musicBanks[0].process (mid, p.n);
        e.musicBanks[1].process (side, p.n);
    }
    else
    {
        e.musicBanks[0].process (p.out[0], p.n);
        e.musicBanks[1].process (p.out[1], p.n);
    }
}

/** Sample j of the delayed dry channel c in double precision, in the domain of the stereo
    mode: the cascade's input. */
[[gnu::always_inline]] inline double dryInMode (const Engine& e, const Piece& p, int c, int j) noexcept
{
    if (p.midSide)
    {
        const double d0 = e.delayedDry[0][j];
        const double d1 = e.delayedDry[1][j];
        return c == 0 ? 0.5 * (d0 + d1) : 0.5 * (d0 - d1);
    }
    return double (e.delayedDry[c][j]);
}

/** The cascade on the delayed music (not while the music is silent: then the wet signal is
    the dry one). A filter that blew up (a NaN or infinity in the music) lets this piece pass
    unfiltered, with the non-finite dry samples zeroed, and the channel's filter and gains
    start afresh. */
void filterMusic (Engine& e, const Piece& p) noexcept
{
    const int m = p.m;
    const int n = p.n;
    for (int c = 0; c < m; ++c)
        for (int j = 0; j < n; ++j)
            e.wet[c][j] = dryInMode (e, p, c, j);
    if (e.musicSilent)
        return;

    if (m == 1)
        e.cascade.processMono (e.wet[0], n);
    else
        e.cascade.processStereo (e.wet[0], e.wet[1], n);

    bool blownUp[2] {};
    for (int c = 0; c < m; ++c)
        blownUp[c] = ! std::isfinite (e.wet[c][n - 1]);
    if (! blownUp[0] && ! blownUp[1])
        return;
    for (int c = 0; c < m; ++c)
        for (int j = 0; j < n; ++j)
            if (! std::isfinite (e.delayedDry[c][j]))
                e.delayedDry[c][j] = 0.0f;
    for (int c = 0; c < m; ++c)
    {
        if (! blownUp[c])
            continue;
        e.cascade.clearChannel (c);
        e.hasGains[c] = false;
        for (int j = 0; j < n; ++j)
            e.wet[c][j] = finiteOrZero (dryInMode (e, p, c, j));
    }
}

/** The stereo-mode crossfade's old side: the frozen old cascade on the dry signal in the old
    mode's domain, decoded back to Left / Right into previousWet. Returns whether a crossfade
    plays in this piece: one runs, the music is stereo and not silent, and the old cascade
    stayed finite. */
[[nodiscard]] bool playOldCascade (Engine& e, const Piece& p) noexcept
{
    if (e.crossfadeRemaining < 1 || p.m != 2 || e.musicSilent)
        return false;
    const int n = p.n;
    const bool fromMidSide = e.crossfadeFromMidSide;
    for (int j = 0; j < n; ++j)
    {
        const double d0 = e.delayedDry[0][j];
        const double d1 = e.delayedDry[1][j];
        e.previousWet[0][j] = fromMidSide ? 0.5 * (d0 + d1) : d0;
        e.previousWet[1][j] = fromMidSide ? 0.5 * (d0 - d1) : d1;
    }
    e.previousCascade.processStereo (e.previousWet[0], e.previousWet[1], n);
    if (fromMidSide)
    {
        for (int j = 0; j < n; ++j)
        {
            const double p0 = e.previousWet[0][j];
            const double p1 = e.previousWet[1][j];
            e.previousWet[0][j] = p0 + p1;
            e.previousWet[1][j] = p0 - p1;
        }
    }
    return std::isfinite (e.previousWet[0][n - 1]) && std::isfinite (e.previousWet[1][n - 1]);
}

/** The bypass ramp (linear, 20 ms) and output gain (one-pole, 20 ms) of each sample, shared
    by both channels, into wetAmountRamp and outputGainRamp. Once both stand still (a step
    would change neither) they are constant for the piece. */
void rampWetAndGain (Engine& e, float* wetAmountRamp, float* outputGainRamp, int n) noexcept
{
    const float wetTarget = e.settings.bypass ? 0.0f : 1.0f;
    const bool steady = e.wetAmount == wetTarget
                        && e.outputGain + (e.outputGainTarget - e.outputGain) * e.outputGainCoeff == e.outputGain;
    for (int j = 0; j < n && steady; ++j)
    {
        wetAmountRamp[j] = e.wetAmount;
        outputGainRamp[j] = e.outputGain;
    }
    for (int j = 0; j < n && ! steady; ++j)
    {
        e.wetAmount += std::clamp (wetTarget - e.wetAmount, -e.wetStep, e.wetStep);
        if (std::fabs (wetTarget - e.wetAmount) < 0.5f * e.wetStep)
            e.wetAmount = wetTarget; // the rounding of the steps never leaves the ramp short of its end
        e.outputGain += (e.outputGainTarget - e.outputGain) * e.outputGainCoeff;
        wetAmountRamp[j] = e.wetAmount;
        outputGainRamp[j] = e.outputGain;
    }
}

/** The output, fully processed and without a crossfade: the wet signal decoded to Left /
    Right times the output gain, one channel at a time. */
void writeProcessedOutput (Engine& e, const Piece& p, const float* outputGainRamp) noexcept
{
    const int n = p.n;
    PiecePeak outputPiece { e.outputPeak };
    for (int c = 0; c < p.m; ++c)
    {
        float* const o = p.out[c];
        if (! p.midSide)
            for (int j = 0; j < n; ++j)
                o[j] = float (e.wet[c][j]) * outputGainRamp[j];
        else if (c == 0)
            for (int j = 0; j < n; ++j)
                o[j] = float (e.wet[0][j] + e.wet[1][j]) * outputGainRamp[j];
        else
            for (int j = 0; j < n; ++j)
                o[j] = float (e.wet[0][j] - e.wet[1][j]) * outputGainRamp[j];
        outputPiece.scan (o, n);
    }
    e.outputPeak = outputPiece.peak;
}

/** The output by listen mode, through the crossfade where one plays, blended with the delayed
    input by the wet amount. Both channels of a sample are computed before either is written,
    so a key buffer that shares memory with the main buffer is still read as it came in. */
void writeListenedOutput (Engine& e, const Piece& p, int listen, bool crossfading, const float* wetAmountRamp,
                          const float* outputGainRamp) noexcept
{
    const int m = p.m;
    const int k = p.k;
    const int n = p.n;
    const bool ms = p.midSide;
    // Local copies of the piece's pointers: read through the piece, this loop takes about six
    // instructions more a stereo sample.
    float* const out[2] { p.out[0], p.out[1] };
    const float* const keyIn[2] { p.key[0], p.key[1] };
    const double fadeLength = double (e.crossfadeLength);
    float peak = e.outputPeak;
    for (int j = 0; j < n; ++j)
    {
        float y[2] {};
        for (int c = 0; c < m; ++c)
        {
            const float dry = e.delayedDry[c][j];
            double u = ms ? (c == 0 ? e.wet[0][j] + e.wet[1][j] : e.wet[0][j] - e.wet[1][j]) : e.wet[c][j];
            if (crossfading)
            {
                const double old = e.previousWet[c][j];
                u = old + (u - old) * std::min (1.0, 1.0 - double (e.crossfadeRemaining - j) / fadeLength);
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
    e.outputPeak = peak;
}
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
    const Piece piece { { main[0] + offset, m == 2 ? main[1] + offset : nullptr },
                        { k >= 1 ? key[0] + offset : nullptr, k == 2 ? key[1] + offset : nullptr },
                        m,
                        k,
                        n,
                        m == 2 && stereoMode == kStereoMidSide };

    gateSilence (*this, piece);
    analyseKeyPiece (*this, piece);
    analyseMusicPiece (*this, piece);
    for (int c = 0; c < m; ++c)
        delays[c].process (piece.out[c], delayedDry[c], n); // the lookahead always works on Left / Right
    filterMusic (*this, piece);
    const bool crossfading = playOldCascade (*this, piece);
    if (! crossfading)
        crossfadeRemaining = 0;

    // The ramps take the scratch buffers over from the analysis.
    float* const wetAmountRamp = pieceScratch[0];
    float* const outputGainRamp = pieceScratch[1];
    rampWetAndGain (*this, wetAmountRamp, outputGainRamp, n);

    // Fully processed output without a crossfade (the wet amount moves one way within a
    // piece, so it is 1 throughout) takes the short way, with the same values.
    const int listen = std::clamp (settings.listen, kListenOutput, kListenKey);
    if (listen == kListenOutput && ! crossfading && wetAmountRamp[0] >= 1.0f && wetAmountRamp[n - 1] >= 1.0f)
    {
        writeProcessedOutput (*this, piece, outputGainRamp);
        return;
    }
    writeListenedOutput (*this, piece, listen, crossfading, wetAmountRamp, outputGainRamp);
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
