#pragma once
// One channel's band analyser: per band a fourth-order band-pass (two identical
// state-variable sections in series) whose output and quadrature partner give a steady
// power reading for a tone, accumulated until the frame stage reads and clears it once per
// control hop. Single precision, structure of arrays over 64 bands (61 used, the rest zero)
// so the per-sample loop runs four, eight or sixteen bands per vector register.
#include "engine/BandLayout.h"

namespace velmor::dsp
{
struct AnalysisBank
{
    // Band-pass coefficients (copied from the layout).
    alignas (16) float k[kPaddedBands] {};
    alignas (16) float a1[kPaddedBands] {};
    alignas (16) float a2[kPaddedBands] {};
    alignas (16) float a3[kPaddedBands] {};
    // States of the first and second section.
    alignas (16) float s1a[kPaddedBands] {};
    alignas (16) float s2a[kPaddedBands] {};
    alignas (16) float s1b[kPaddedBands] {};
    alignas (16) float s2b[kPaddedBands] {};
    /** Energy accumulated per band since the last read: a unit sine at a band centre adds
        1.0 per sample. */
    alignas (16) float energy[kPaddedBands] {};
    int count = 0; // samples accumulated since the last read

    /** Copies the band-pass coefficients of the layout (64 entries each). */
    void prepare (const BandLayout& layout) noexcept;

    /** Zeroes the filter states, energy and count; coefficients stay. */
    void clear() noexcept;

    /** Filters n samples through all 64 bands, adding to energy and count. */
    void process (const float* x, int n) noexcept;

    /** The mean power per band since the last read (energy / count, 0 before any sample),
        then the accumulators start again; the filter states carry on. */
    void takeMeanPowers (float meanPower[kPaddedBands]) noexcept;
};

/** Converts the filter states of a pair of banks between Left/Right and Mid/Side (the
    filters are linear, so their states follow the signals) and clears both accumulators.
    Into Mid/Side: a' = (a + b) / 2, b' = (a - b) / 2; out of it: a' = a + b, b' = a - b. */
void convertBankStereo (AnalysisBank& a, AnalysisBank& b, bool toMidSide) noexcept;
} // namespace velmor::dsp
