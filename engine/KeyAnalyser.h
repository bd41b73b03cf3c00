#pragma once
// Decides per band and per control hop what fraction of the key's power counts (the key
// weight, 0..1) from three observations: how tone-like the key is in the band (a short-time
// power spectrum and its spectral flatness), whether esses sound (sibilant region against
// voice region), and whether the band is a decaying tail (level against its recent peak).
// The engine feeds it key samples with push and asks for the weights once per hop.
#include "engine/BandLayout.h"
#include "engine/FFT.h"

#include <vector>

namespace velmor::dsp
{
/** How much of the noise-like share, of the high bands during esses and of decaying tails
    the weights remove; fractions 0..1 (clamped by keyWeights). */
struct KeyWeightAmounts
{
    float tonal = 0.0f;
    float sibilance = 0.0f;
    float tails = 0.0f;
};

class KeyAnalyser
{
public:
    /** Placeholder state for 48 kHz (N = 2048); prepare sets everything before use. */
    KeyAnalyser();

    /** Sizes and fills every table for a sample rate and control hop, then resets. */
    void prepare (const BandLayout& layout, double sampleRate, float hopSeconds);

    /** Clears the signal state: ring, detectors, tonality (back to tonal). */
    void reset() noexcept;

    /** Feeds key samples (non-finite ones count as 0); takes a spectrum every frameHop. */
    void push (const float* x, int n) noexcept;

    /** One spectrum of the last N samples and the per-band tonality update. */
    void analyseFrame() noexcept;

    /** Once per control hop: updates the esses and tail detectors from the key's band
        powers and writes the weights (0 at and beyond the active band count). */
    void keyWeights (const float bandPowers[kPaddedBands], KeyWeightAmounts amounts,
                     float weights[kPaddedBands]) noexcept;

    // Readings for the display and tests; per-band getters take bands 0..63 (bins: 0..60).
    [[nodiscard]] float getEssesActivity() const noexcept { return essesActivity; }
    [[nodiscard]] float getTonality (int band) const noexcept { return tonality[band]; }
    [[nodiscard]] float getFlatnessDb (int band) const noexcept { return flatnessDb[band]; }
    [[nodiscard]] float getTailAmount (int band) const noexcept { return tailAmount[band]; }
    [[nodiscard]] float getPeakDb (int band) const noexcept { return peakDb[band]; }
    [[nodiscard]] int getBandCount() const noexcept { return bandCount; }
    [[nodiscard]] int getFftSize() const noexcept { return fftSize; }
    [[nodiscard]] int getFrameHop() const noexcept { return frameHop; }
    [[nodiscard]] int getBinLow (int band) const noexcept { return binLow[band]; }
    [[nodiscard]] int getBinHigh (int band) const noexcept { return binHigh[band]; }
    [[nodiscard]] bool bandHasBins (int band) const noexcept { return hasBins[band]; }

private:
    int bandCount = kBandCount;
    float hopSeconds = 32.0f / 48000.0f;
    double sampleRate = 48000.0;
    FFT fft;
    int fftSize = 2048; // N
    int frameHop = 512; // N/4

    int writePos = 0;
    int sinceFrame = 0;
    std::vector<float> ring;     // N: the last N key samples
    std::vector<float> window;   // N: periodic Hann
    std::vector<float> frame;    // N: windowed samples, oldest first
    std::vector<float> spectrum; // N/2 + 1: power spectrum of frame

    int binLow[kBandCount] {};
    int binHigh[kBandCount] {};
    bool hasBins[kBandCount] {}; // active and at least 4 bins

    float flatnessCoeff = 0.0f; // per spectrum
    float tonality[kPaddedBands] {};
    float flatnessDb[kPaddedBands] {};

    float essesActivity = 0.0f;
    float essesAttack = 0.0f; // per hop
    float essesRelease = 0.0f;
    float highWeight[kPaddedBands] {};
    bool sibilantBand[kPaddedBands] {};
    bool voiceBand[kPaddedBands] {};

    float levelDb[kPaddedBands] {};
    float peakDb[kPaddedBands] {};
    float tailAmount[kPaddedBands] {};
    float levelCoeff = 0.0f; // per hop
    float peakFallDb = 0.0f;
    float tailCoeff = 0.0f;
};
} // namespace velmor::dsp
