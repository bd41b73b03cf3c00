#pragma once
// How much each bell of the cascade changes the level at every band centre, its inverse,
// and the same responses at 31 gain levels. solveFilterGains turns the per-band level
// changes the engine wants into bell gains that produce them despite the bells' overlap.
#include "engine/BandLayout.h"

#include <vector>

namespace velmor::dsp
{
struct InteractionMatrix
{
    static constexpr int kLevels = 31;

    int bandCount = 0; // active bands N it was built for
    /** 64 x 64 floats by columns: inverse[j * 64 + l] holds Minv[l][j]. */
    std::vector<float> inverse;
    /** 31 x 64 x 64 floats: levelTable[(n * 64 + j) * 64 + l] = response at band l of bell j
        at gain max(2n, 0.25) dB, per dB of gain. */
    std::vector<float> levelTable;
};

/** Fills bandCount, inverse and levelTable from a layout (allocates on first use). */
void buildInteractionMatrix (InteractionMatrix& matrix, const BandLayout& layout);

/** Gauss-Jordan inversion with partial pivoting of the n x n row-major matrix a. Returns
    false, leaving a unchanged, when a pivot falls below 1e-12. */
bool invertMatrix (std::vector<double>& a, int n);

/** Bell gains (dB) that realise the desired per-band level changes (dB): a linear estimate
    plus one level-aware correction, clamped to -60..+30 dB; entries beyond N are 0, and a
    non-finite request counts as 0. Allocation-free, for the audio thread. */
void solveFilterGains (const InteractionMatrix& matrix, const float desiredDb[kPaddedBands],
                       float gainsDb[kPaddedBands]) noexcept;
} // namespace velmor::dsp
