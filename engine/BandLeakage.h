#pragma once
// How much a pure tone at each band centre leaks into the neighbouring analysis bands, and
// the unmixing that undoes it: a few Richardson-Lucy iterations that put each tone's power
// back into the band it belongs to. Built once per sample rate; the unmixing runs once per
// control hop on the key's band powers.
#include "engine/BandLayout.h"

#include <cstdint>

namespace velmor::dsp
{
/** One product of the unmixing, out[m] = the sum over k of A[m][k] v[k], every sum over the
    stored entries of its row in ascending k, laid out for vector kernels of Width bands: per
    block of Width outputs only the steps that hold a stored entry of one of its bands, in
    ascending order, each a vector of entries (0 for a band the step does not concern) and
    where its input comes from. A block is stored by columns (step k: one input v[k] for the
    whole block) or by diagonals (step d: the Width consecutive inputs v[m + d]), whichever
    needs fewer steps. Made by designBandLeakage, so the unmixing does no planning. */
template <int Width>
struct UnmixProduct
{
    static constexpr int kBlocks = kPaddedBands / Width;
    static constexpr int kMaxSteps = kBlocks * kPaddedBands; // by columns a block needs at most 64
    /** The input vector is read with this many zeros before and after it. */
    static constexpr int kInputPadding = kPaddedBands;

    int firstStep[kBlocks + 1] {};   // block b's steps: firstStep[b] .. firstStep[b + 1] - 1
    bool byDiagonals[kBlocks] {};    // the block's steps are diagonals (else columns)
    std::int16_t input[kMaxSteps] {}; // per step the index of its (first) input in the padded input
    float entries[kMaxSteps][Width] {};
};

struct BandLeakage
{
    int bandCount = 0; // active bands N
    /** [i][j]: mean energy per sample that detector i accumulates for a unit sine at band
        j's centre; 0 where at or below 1e-4. */
    float leak[kBandCount][kPaddedBands] {};
    /** The same values transposed: [j][i] = leak[i][j]. */
    float leakByColumn[kBandCount][kPaddedBands] {};
    int rowFirst[kBandCount] {};    // per detector i, the first and last j stored
    int rowLast[kBandCount] {};     // (0 and -1 when none)
    int columnFirst[kBandCount] {}; // per centre j, the first and last detector i stored
    int columnLast[kBandCount] {};  // (0 and -1 when none)
    /** Per centre j: 1 / (sum over i of leak[i][j]), 0 when that sum is 0. */
    float inverseColumnSum[kBandCount] {};

    /** The unmixing's prediction (A = leak, v = the estimate) and correction (A =
        leakByColumn, v = the ratios) for vectors of 8 bands (also run as two halves of 4)
        and of 16 bands. */
    UnmixProduct<8> predict8, correct8;
    UnmixProduct<16> predict16, correct16;
};

/** Fills every field from the layout's analysis band-passes. */
void designBandLeakage (BandLeakage& leakage, const BandLayout& layout) noexcept;

/** Estimates the band powers behind measured ones (64 entries; negative or non-finite
    inputs count as 0, entries at or beyond the band count are 0 in the result). The
    result is never negative. measured and unmixed may be the same array. */
void unmixBandPowers (const BandLeakage& leakage, const float measured[kPaddedBands],
                      float unmixed[kPaddedBands]) noexcept;

/** The same for count (up to 3) measurements of 64 entries at once, each unmixed exactly as
    alone, but in less time than one after the other. measured[u] and unmixed[u] may be the
    same array. */
void unmixBandPowers (const BandLeakage& leakage, const float* const measured[], float* const unmixed[],
                      int count) noexcept;
} // namespace velmor::dsp
