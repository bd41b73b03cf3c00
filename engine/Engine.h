#pragma once
// The whole signal path of one effect instance: it measures the key and the music in 61
// bands, decides per band how far the music must come down for the key to stay clear, and
// applies that with a cascade of bell filters behind a lookahead delay. The processor owns
// one engine by value, prepares it, copies a ParameterSnapshot into it before every block
// and hands it the block. Everything here runs on the audio thread except reading display.
//
// The engine is a plain record of its state: the frame stage, the detectors, the cut search
// and the channel cut (each in its own source file) read and write these members between
// hops, and tests drive those steps directly through them. All storage is fixed-size
// except the heap arrays inside the interaction matrix, masking spread, key analyser and
// the two delays, which only prepare sizes. Nothing allocates, locks or logs outside prepare.
#include "engine/AnalysisBank.h"
#include "engine/BandLayout.h"
#include "engine/BandLeakage.h"
#include "engine/BellCascade.h"
#include "engine/Curves.h"
#include "engine/EngineDisplay.h"
#include "engine/InteractionMatrix.h"
#include "engine/KeyAnalyser.h"
#include "engine/KeyProfileTracker.h"
#include "engine/LinkTap.h"
#include "engine/LookaheadDelay.h"
#include "engine/MaskingSpread.h"
#include "engine/ParameterSnapshot.h"

#include <atomic>
#include <cmath>

namespace velmor::dsp
{
// NaN-safe bounds: a NaN argument yields the bound (std::max (NaN, 0.f) would yield NaN).
[[nodiscard]] inline float safeMax (float x, float lo) noexcept { return x > lo ? x : lo; }
[[nodiscard]] inline float safeMin (float x, float hi) noexcept { return x < hi ? x : hi; }
/** x clamped to lo..hi; NaN gives lo. The comparisons follow each other rather than nest,
    so that band loops using it vectorise. */
[[nodiscard]] inline float safeClamp (float x, float lo, float hi) noexcept
{
    const float above = x > lo ? x : lo;
    return above < hi ? above : hi;
}
/** x when it is finite, else the fallback. */
[[nodiscard]] inline float finiteOr (float x, float fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

/** Per-channel inputs of one hop's channel cut, assembled by the frame stage. */
struct ChannelCutInputs
{
    const float* keyDb = nullptr;      // 64: key level per band, dB (-150 beyond the active bands)
    const float* keyProfile = nullptr; // 64: the tracked key profile, linear power
    const float* spreadKey = nullptr;  // 64: keyProfile through the masking spread, or null
    const float* music = nullptr;      // 64: this channel's music band powers of the hop
    float gainScale = 0.0f;            // enveloped cut to filter gain in dB (negative)
    bool evaluate = false;             // run the clarity search on this hop
    bool measure = false;              // measure this channel's clarity readings
};

/** The learner's step direction: (goal - share) / (1 - goal) when share exceeds goal, else
    (goal - share) / goal; between -1 and 1 for shares in 0..1. */
[[nodiscard]] float normalisedError (float goal, float share) noexcept;

class Engine
{
public:
    static constexpr int kMaxPieceSamples = 256; // longest piece: the largest control hop
    static constexpr int kMaxKernelTaps = 18;

    /** Per channel and band, the envelope of the cut in dB. */
    using CutEnvelope = EnvelopeState;

    /** One-pole factors of the frame stage that depend only on the hop length (and, for the
        strength release, on the release in force): computed again only when those change,
        so that a hop spends no exponential on constants. */
    struct HopFactors
    {
        float hopSeconds = -1.0f;     // the hop length they were computed for
        float learnerGlide = 0.0f;    // 1 - e^(-2 h): shown Start and Range (0.5 s)
        float presenceRise = 0.0f;    // 1 - e^(-h / 0.4)
        float presenceFall = 0.0f;    // 1 - e^(-h)
        float heldLearning = 0.0f;    // 1 - e^(-h / 1.5)
        float amountGlide = 0.0f;     // 1 - e^(-h / 0.03): mix and Mid / Side amounts
        float targetReading = 0.0f;   // 1 - e^(-16 h)
        float releaseMs = -1.0f;      // the release in force strengthRelease was computed for
        float strengthRelease = 1.0f; // 1 - e^(-h / release), 1 for no release time
    };

    /** Attack, release, hold (ms) and smooth (fraction) from the settings, non-finite and
        absurd values replaced so that the envelope maths stays defined. */
    struct TimingSettings
    {
        float attackMs = 0.0f;
        float releaseMs = 0.0f;
        float holdMs = 0.0f;
        float smooth = 0.0f;
    };

    /** Builds the members and prepares stereo music and key at 48 kHz. */
    Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    //==================================================================================
    // Set-up (Engine.cpp)

    /** Sizes everything for a sample rate and channel layout, then updateSettings and reset.
        The only operation that allocates. */
    void prepare (double sampleRate, int numMainChannels, int numKeyChannels);
    /** Copies every field of the snapshot into settings, then updateSettings. */
    void setSettings (const ParameterSnapshot& snapshot) noexcept;
    /** Derives the per-band tables, envelopes, output gain target and lookahead. */
    void updateSettings() noexcept;
    /** Clears all signal state; keeps the prepared sizes and the learned key levels. */
    void reset() noexcept;
    /** Delay in samples for a lookahead in ms, clamped to 0..maxLookaheadSamples - 1. */
    [[nodiscard]] int lookaheadSamples (float ms) const noexcept;
    /** Applies stored automatic Start and Range (dB); non-finite values are ignored. */
    void restoreAutoSensitivity (float start, float range) noexcept;
    /** Applies a stored held amount (0..1); a non-finite one only refreshes the display. */
    void restoreHeld (float amount) noexcept;
    /** Zeroes solvedGainsDb, lastDesiredGainDb and hasGains of both channels. */
    void clearBandGains() noexcept;
    /** The active band count of the layout, 0..61. */
    [[nodiscard]] int activeBands() const noexcept;
    /** The timing settings in a form safe for computeEnvelopeCoefficients. */
    [[nodiscard]] TimingSettings timingSettings() const noexcept;
    /** The hop's one-pole factors for hopSeconds and timedReleaseMs as they are now. */
    const HopFactors& factorsOfHop() noexcept;

    //==================================================================================
    // Block loop

    /** Processes one block in place on main; key is read only; tap may be null. */
    void process (float* const* main, int numMain, const float* const* key, int numKey,
                  int numSamples, LinkTap* tap) noexcept;
    /** The per-sample work on one piece of at most one hop, starting offset samples in. */
    void processChunk (float* const* main, int numMain, const float* const* key, int numKey,
                       int offset, int length) noexcept;
    /** Starts the crossfade to a new stereo mode (stereo input, no crossfade running). */
    void switchStereoMode (int newMode) noexcept;

    //==================================================================================
    // Frame stage

    /** The whole frame stage of one hop, given the Link band powers (64) or null. */
    void processFrame (const float* linked) noexcept;

    //==================================================================================
    // Key detectors (KeyDetectors.cpp)

    /** The automatic-sensitivity learner; reads keyDb. */
    void learnAutoSensitivity() noexcept;
    /** The key-holds detector and automatic timing; runs after the learner. */
    void updateKeyHolds() noexcept;
    /** Updates tracker slot with one hop of key powers and their levels in dB; returns the
        tracker's profile and sets levelRatio (0 while the key is absent). */
    const float* trackKeyProfile (int slot, const float power[kPaddedBands],
                                  const float levelDb[kPaddedBands], float& levelRatio) noexcept;

    //==================================================================================
    // Clarity metric and cut search

    /** Widens a per-band cut across neighbouring bands. */
    void spreadCut (const float in[kPaddedBands], float out[kPaddedBands]) const noexcept;
    /** The clarity that a trial cut level would give; leaves that level's cut in cutOut. */
    [[nodiscard]] float clarityAtLevel (const float limitedStrength[kPaddedBands],
                                        const float marginDb[kPaddedBands],
                                        const float potentialDb[kPaddedBands], float levelDb,
                                        const float spreadKey[kPaddedBands],
                                        const float music[kPaddedBands],
                                        const float weights[kPaddedBands], float scratch[kPaddedBands],
                                        float cutOut[kPaddedBands]) const noexcept;
    /** The per-band target cut of one channel for this hop (before envelopes). */
    void solveClarityCut (int channel, const ChannelCutInputs& in, const float strength[kPaddedBands],
                          float cutOut[kPaddedBands], float& clarityWithout,
                          const float*& spreadKeyUsed, const float*& weightsUsed,
                          bool& keyAudible) noexcept;

    //==================================================================================
    // Channel cut

    /** The whole per-channel step of one hop: strength, target, envelope, gains, readings. */
    void computeChannelCut (int channel, const ChannelCutInputs& in, float& deepestCutDb,
                            float& clarityWithout, float& clarityWith) noexcept;
    /** Turns one channel's enveloped cut into cascade gains and display values. */
    void applyChannelCut (int channel, const float envelopedCutDb[kPaddedBands], float gainScale,
                          float& deepestCutDb) noexcept;

    //==================================================================================
    // State, in declaration order. Band arrays of 61 mirror the layout, 64 are padded;
    // entries at or beyond the active band count stay neutral (0 gain, 0 weight, -150 dB).

    EngineDisplay display;
    BandLayout bands;
    InteractionMatrix interaction;
    MaskingSpread maskingSpread;
    KeyAnalyser keyAnalyser;
    BandLeakage leakage {};
    AnalysisBank keyBanks[2] {};
    AnalysisBank musicBanks[2] {}; // Left/Right or Mid/Side
    BellCascade cascade;
    LookaheadDelay delays[2];
    CutEnvelope cutEnvelopes[2][kBandCount] {};

    ParameterSnapshot settings; // the snapshot's initial values until the first setSettings

    EnvelopeCoefficients envelopeGlobal { 1.0f, 1.0f, 1.0f, 1.0f, 0 };
    EnvelopeCoefficients bandEnvelopes[kPaddedBands]; // unity, like envelopeGlobal
    float envelopeInputs[5] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f }; // attack, release, hold, smooth, hop s

    int hopSamples = 32;
    int hopCountdown = 32;
    float hopSeconds = 32.0f / 48000.0f;
    int maxLookaheadSamples = 0;

    int preparedMainChannels = 2;
    int preparedKeyChannels = 2;
    int keyChannels = 0;
    int mainChannels = 2;
    int stereoMode = kStereoLinked;

    BellCascade previousCascade; // frozen copy that plays during a stereo-mode crossfade
    bool crossfadeFromMidSide = false;
    int crossfadeRemaining = 0;
    int crossfadeLength = 960;

    float focusWeights[kPaddedBands] {};
    float tiltOffsetDb[kPaddedBands] {};

    float cutKernel[kMaxKernelTaps + 1] {};
    int cutKernelTaps = 0; // taps each side of the centre; 0 = no spreading
    float invSpan = 1.0f / 24.0f;
    float curveExponent = 1.0f;
    float maxCutDb = 9.0f;

    // Frame-stage and detector state.
    float learnedStartDb = -50.0f;
    float learnedFullDb = -26.0f;
    float shownStartDb = -50.0f;
    float shownRangeDb = 24.0f;
    float learnerPeakDb = -300.0f;
    bool autoValuesLearned = false;
    float effectiveStartDb = -50.0f;
    float effectiveInvRange = 1.0f / 24.0f;
    bool keyNearPeak = false;
    float keyPresence = 0.0f;
    float holdingAmount = 0.0f;
    float learnedHeld = 0.0f;
    float absenceSeconds = 10.0f;
    float timedRelease1 = 1.0f;
    float timedRelease2 = 1.0f;
    float timedReleaseMs = 160.0f;
    int timedHoldHops = 0;
    float timingInputs[4] { -1.0f, -1.0f, -1.0f, -1.0f }; // attack, release, hold, smooth
    int evaluationCountdown = 0;
    int hopsSinceEvaluation = 1000;
    HopFactors hopFactors;

    KeyProfileTracker keyProfiles[3] {}; // 0, 1: channel keys of Left / Right; 2: combined key
    float profileRates[kPaddedBands] {};

    float heldStrength[2][kPaddedBands] {};
    int strengthHoldCounters[2][kPaddedBands] {};
    float spreadKeyScratch[kPaddedBands] {};
    float loudnessWeights[kPaddedBands] {};
    float cutLevelDb[2] { -100.0f, -100.0f };
    bool targetMissedNow = false;
    bool limitIsMaxCutNow = false;

    float longTermKeyPower[kPaddedBands] {};
    float longTermSeconds = 0.0f;
    int longTermCountdown = 0;
    float targetMissedSmoothed = 0.0f;
    float limitSmoothed = 0.0f;

    // Band work arrays of one hop.
    float keyPower[2][kPaddedBands] {};
    float musicPower[2][kPaddedBands] {};
    float keyMono[kPaddedBands] {};
    float keyWeights[kPaddedBands] {};
    float keyTotal[kPaddedBands] {};
    float inputPower[kPaddedBands] {}; // what publish sends
    float channelKey[2][kPaddedBands] {};
    float envelopedCut[2][kPaddedBands] {};
    float desiredGainDb[kPaddedBands] {};
    float clarityCutDb[2][kPaddedBands] {};
    float solvedGainsDb[2][kPaddedBands] {};
    float keyDb[kPaddedBands] {};
    float channelKeyDb[2][kPaddedBands] {};
    float lastDesiredGainDb[2][kPaddedBands] {}; // the desired gains (dB) solvedGainsDb was solved for

    bool hasGains[2] { false, false };

    // Scratch for one piece.
    float delayedDry[2][kMaxPieceSamples] {};
    // Two buffers that serve twice in a piece: while the inputs are analysed they hold the
    // key's mono mix, or the music's Mid and Side; then the wet amount and output gain ramps.
    float pieceScratch[2][kMaxPieceSamples] {};
    double wet[2][kMaxPieceSamples] {};
    double previousWet[2][kMaxPieceSamples] {};

    float displayMusicPower[kPaddedBands] {};
    float displayKeyPower[kPaddedBands] {};
    float displayCoeff = 0.0f;
    int displayCountdown = 0;

    float smoothedMix = 1.0f;
    float smoothedMid = 1.0f;
    float smoothedSide = 1.0f;

    float outputGain = 1.0f;
    float outputGainTarget = 1.0f;
    float outputGainCoeff = 0.0f;
    float wetAmount = 1.0f; // 0 = bypassed, 1 = fully processed
    float wetStep = 0.0f;

    float keyPeak = 0.0f;
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    float peakDecay = 0.0f;

    /** Set by the processor before every block: an editor is open or the instance sends. */
    std::atomic<bool> analyseKey { true };

    int silenceLimit = 48000;
    int musicSilentSamples = 0;
    int keySilentSamples = 0;
    bool musicSilent = false;
    bool keySilent = false;
};
} // namespace velmor::dsp
