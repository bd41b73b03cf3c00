#pragma once
// The engine's band grid: 61 bands a sixth of an octave apart from 20 Hz, with the
// per-band coefficients of the bell cascade and the analysis band-passes for one sample
// rate. Built once per sample rate by the engine's prepare; read-only afterwards.

namespace velmor::dsp
{
/** Number of bands in the grid (20 Hz .. 20480 Hz). */
inline constexpr int kBandCount = 61;
/** Band arrays padded for vector work; entries beyond kBandCount stay neutral. */
inline constexpr int kPaddedBands = 64;

struct BandLayout
{
    double sampleRate = 48000.0;
    int activeCount = kBandCount; // bands centred at or below 0.42 of the sample rate

    float centreHz[kBandCount] {};    // 20 x 2^(i/6)
    float octaveFrom1k[kBandCount] {}; // log2(f / 1000)
    float bark[kBandCount] {};
    double bellG[kBandCount] {}; // tan(pi f' / sr), f' the centre of the band or the highest active one
    double bellQ[kBandCount] {};

    // Analysis band-pass coefficients (state-variable form); entries 61..63 are zero.
    float analysisK[kPaddedBands] {};
    float analysisA1[kPaddedBands] {};
    float analysisA2[kPaddedBands] {};
    float analysisA3[kPaddedBands] {};
};

/** Centre of band i of the grid, 20 x 2^(i/6) Hz, as the layout holds it; also for indices
    beyond the grid (band -1 is 17.8 Hz, band 61 about 23 kHz). */
[[nodiscard]] float bandCentreHz (int band) noexcept;

/** Fills every field of the layout for a sample rate. A non-finite or non-positive rate
    builds the 48 kHz layout, and rates below 48 Hz are raised to 48 Hz, so at least band 0
    is active and every coefficient is finite; sampleRate holds the rate actually used. */
void designBandLayout (BandLayout& layout, double sampleRate) noexcept;

/** Q (in the pre-warped domain of the bilinear transform) of a band of the given width in
    octaves centred on f, with the edges kept below the centre and below Nyquist. */
[[nodiscard]] double bandEdges (double f, double bandwidthOctaves, double sampleRate) noexcept;

/** Exact level change in dB at frequency f of one bell of the cascade. */
[[nodiscard]] double peakingResponseDb (double f, double centre, double q, double gainDb,
                                        double sampleRate) noexcept;
} // namespace velmor::dsp
