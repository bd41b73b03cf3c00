// Interaction of the cascade's overlapping bells: the per-dB response of every bell at every
// band centre, its inverse and a table of the same responses at 31 gain levels, and the
// solver that turns wanted per-band level changes into bell gains on the audio thread.
#include "engine/InteractionMatrix.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;
constexpr double kMatrixGainDb = 12.0; // gain at which the linear interaction is measured
constexpr double kPivotFloor = 1e-12;
constexpr float kMinGainDb = -60.0f;
constexpr float kMaxGainDb = 30.0f;

/** Gain of level n of the table: 0.25, 2, 4, ... 60 dB. */
double levelGainDb (int n) noexcept
{
    return std::max (2.0 * n, 0.25);
}

/** The three passes of the solve, W floats at a time, each adding scaled rows of 64 floats
    to sums held in vector registers: element by element the arithmetic of the plain loops,
    so the result is the same at either vector width. */
template <typename V>
struct SolveKernel
{
    static constexpr int width = int (sizeof (V) / sizeof (float));
    static constexpr int vectors = kStride / width;

    /** acc[0..63] += scale x row[0..63]: the one step every pass is made of. */
    [[gnu::always_inline]] static void addScaledRow (V (&acc)[vectors], const float* row, float scale) noexcept
    {
        const V s = V {} + scale;
        for (int v = 0; v < vectors; ++v)
        {
            V entries;
            loadVector (entries, row + v * width);
            acc[v] += s * entries;
        }
    }

    [[gnu::always_inline]] static void solve (const float* inverse, const float* table, int n, const float* want,
                                              float* gainsOut) noexcept
    {
        // Linear estimate from the 12 dB interaction.
        V gains[vectors] {};
        for (int i = 0; i < n; ++i)
            if (want[i] != 0.0f)
                addScaledRow (gains, inverse + i * kStride, want[i]);
        alignas (32) float estimate[kStride];
        for (int v = 0; v < vectors; ++v)
            storeVector (estimate + v * width, gains[v]);

        // What that estimate really gives, with each bell's shape taken at its own gain.
        V response[vectors] {};
        for (int j = 0; j < n; ++j)
        {
            const float gj = estimate[j];
            if (! (std::abs (gj) >= 1e-4f))
                continue;
            const float s = std::min (0.5f * std::abs (gj), 29.9999f);
            const int level = static_cast<int> (s);
            const float t = s - static_cast<float> (level);
            // Linear interpolation between the two neighbouring levels, scaled by the gain.
            const float* lower = table + (level * kStride + j) * kStride;
            addScaledRow (response, lower, gj * (1.0f - t));
            addScaledRow (response, lower + kStride * kStride, gj * t);
        }
        alignas (32) float error[kStride];
        for (int v = 0; v < vectors; ++v)
            storeVector (error + v * width, response[v]);
        for (int l = 0; l < n; ++l)
            error[l] = want[l] - error[l];

        // One correction of the remaining error, not iterated further.
        for (int l = 0; l < n; ++l)
            addScaledRow (gains, inverse + l * kStride, error[l]);
        for (int v = 0; v < vectors; ++v)
            storeVector (gainsOut + v * width, gains[v]);
    }
};

void solveNarrow (const float* inverse, const float* table, int n, const float* want, float* gains) noexcept
{
    SolveKernel<FloatV4>::solve (inverse, table, n, want, gains);
}

VELMOR_WIDE_KERNEL void solveWide (const float* inverse, const float* table, int n, const float* want,
                                   float* gains) noexcept
{
    SolveKernel<FloatV8>::solve (inverse, table, n, want, gains);
}
} // namespace

bool invertMatrix (std::vector<double>& a, int n)
{
    if (n < 0 || a.size() < static_cast<size_t> (n) * static_cast<size_t> (n))
        return false;

    const auto size = static_cast<size_t> (n);
    // Eliminate on a copy, so a singular matrix leaves the caller's matrix as it was.
    std::vector<double> work (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (size * size));
    std::vector<double> inv (size * size, 0.0);
    for (size_t i = 0; i < size; ++i)
        inv[i * size + i] = 1.0;

    for (size_t i = 0; i < size; ++i)
    {
        size_t pivot = i;
        double best = std::abs (work[i * size + i]);
        for (size_t k = i + 1; k < size; ++k)
        {
            const double v = std::abs (work[k * size + i]);
            if (v > best)
            {
                best = v;
                pivot = k;
            }
        }
        if (! (best >= kPivotFloor)) // also rejects NaN
            return false;

        if (pivot != i)
            for (size_t c = 0; c < size; ++c)
            {
                std::swap (work[i * size + c], work[pivot * size + c]);
                std::swap (inv[i * size + c], inv[pivot * size + c]);
            }

        const double scale = 1.0 / work[i * size + i];
        for (size_t c = 0; c < size; ++c)
        {
            work[i * size + c] *= scale;
            inv[i * size + c] *= scale;
        }

        for (size_t r = 0; r < size; ++r)
        {
            const double factor = work[r * size + i];
            if (r == i || factor == 0.0)
                continue;
            for (size_t c = 0; c < size; ++c)
            {
                work[r * size + c] -= factor * work[i * size + c];
                inv[r * size + c] -= factor * inv[i * size + c];
            }
        }
    }

    std::copy (inv.begin(), inv.end(), a.begin());
    return true;
}

void buildInteractionMatrix (InteractionMatrix& matrix, const BandLayout& layout)
{
    const int n = std::clamp (layout.activeCount, 0, kBandCount);
    const auto size = static_cast<size_t> (n);
    const double sr = layout.sampleRate;
    matrix.bandCount = n;

    // Row i, column j: level change at band i's centre of a 12 dB bell on band j, per dB.
    std::vector<double> m (size * size);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[static_cast<size_t> (i) * size + static_cast<size_t> (j)] =
                peakingResponseDb (layout.centreHz[i], layout.centreHz[j], layout.bellQ[j],
                                   kMatrixGainDb, sr) / kMatrixGainDb;

    if (! invertMatrix (m, n))
    {
        // No usable inverse: each bell gets exactly its own band's request.
        std::fill (m.begin(), m.end(), 0.0);
        for (size_t i = 0; i < size; ++i)
            m[i * size + i] = 1.0;
    }

    // Zeroed on every build so entries beyond N never keep values of an earlier rate.
    matrix.inverse.assign (static_cast<size_t> (kStride * kStride), 0.0f);
    for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l)
            matrix.inverse[static_cast<size_t> (j * kStride + l)] =
                static_cast<float> (m[static_cast<size_t> (l) * size + static_cast<size_t> (j)]);

    matrix.levelTable.assign (static_cast<size_t> (InteractionMatrix::kLevels * kStride * kStride), 0.0f);
    for (int level = 0; level < InteractionMatrix::kLevels; ++level)
    {
        const double gainDb = levelGainDb (level);
        for (int j = 0; j < n; ++j)
        {
            float* row = matrix.levelTable.data() + (level * kStride + j) * kStride;
            for (int l = 0; l < n; ++l)
                row[l] = static_cast<float> (peakingResponseDb (layout.centreHz[l], layout.centreHz[j],
                                                                layout.bellQ[j], gainDb, sr) / gainDb);
        }
    }
}

void solveFilterGains (const InteractionMatrix& matrix, const float desiredDb[kPaddedBands],
                       float gainsDb[kPaddedBands]) noexcept
{
    const int n = std::clamp (matrix.bandCount, 0, kBandCount);
    alignas (32) float want[kStride] {};
    alignas (32) float gains[kStride] {};

    // A non-finite request counts as no change, so it can never reach the cascade.
    int any = 0;
    for (int i = 0; i < n; ++i)
    {
        const float d = desiredDb[i];
        want[i] = std::fabs (d) <= std::numeric_limits<float>::max() ? d : 0.0f;
        any |= want[i] != 0.0f;
    }

    if (any && n > 0 && matrix.inverse.size() >= static_cast<size_t> (kStride * kStride)
        && matrix.levelTable.size() >= static_cast<size_t> (InteractionMatrix::kLevels * kStride * kStride))
    {
        chooseKernel (solveNarrow, solveWide) (matrix.inverse.data(), matrix.levelTable.data(), n, want, gains);
    }

    for (int l = 0; l < n; ++l)
    {
        const float above = gains[l] < kMinGainDb ? kMinGainDb : gains[l];
        gainsDb[l] = above > kMaxGainDb ? kMaxGainDb : above;
    }
    std::fill (gainsDb + n, gainsDb + kStride, 0.0f);
}
} // namespace velmor::dsp
