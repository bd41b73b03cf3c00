// Tests of the bell interaction: the matrix inversion, the identity fallback, the level table
// and how closely the solved bell gains realise a wanted per-band cut.
#include "engine/InteractionMatrix.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmor::dsp
{
namespace
{
constexpr int kStride = kPaddedBands;

struct Solver
{
    explicit Solver (double sampleRate) : layout (velmor::testing::layoutAt (sampleRate))
    {
        buildInteractionMatrix (matrix, layout);
    }

    /** Solves for the gains and returns the largest difference in dB, over the active band
        centres, between the wanted change and what the solved bells give together. */
    double worstErrorDb (const float (&desired)[kStride])
    {
        solveFilterGains (matrix, desired, gains);
        double worst = 0.0;
        for (int l = 0; l < layout.activeCount; ++l)
            worst = std::max (worst, std::abs (combinedResponseDb (l) - desired[l]));
        return worst;
    }

    /** Level change at band l's centre of all solved bells in series. */
    [[nodiscard]] double combinedResponseDb (int l) const
    {
        double sum = 0.0;
        for (int j = 0; j < layout.activeCount; ++j)
            sum += peakingResponseDb (layout.centreHz[l], layout.centreHz[j], layout.bellQ[j],
                                      gains[j], layout.sampleRate);
        return sum;
    }

    BandLayout layout;
    InteractionMatrix matrix;
    float gains[kStride] {};
};

void expectIdentity (const std::vector<double>& a, int n, double tolerance)
{
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            EXPECT_NEAR (a[static_cast<size_t> (r * n + c)], r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
}

std::vector<double> product (const std::vector<double>& a, const std::vector<double>& b, int n)
{
    std::vector<double> p (static_cast<size_t> (n * n), 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            for (int k = 0; k < n; ++k)
                p[static_cast<size_t> (r * n + c)] += a[static_cast<size_t> (r * n + k)] * b[static_cast<size_t> (k * n + c)];
    return p;
}
} // namespace

TEST (InvertMatrix, invertsAKnownMatrix)
{
    const std::vector<double> original { 4, 7, 2, 3, 6, 1, 2, 5, 3 };
    auto a = original;
    ASSERT_TRUE (invertMatrix (a, 3));
    // Determinant 9; the inverse is the adjugate over 9.
    const double expected[] { 13, -11, -5, -7, 8, 2, 3, -6, 3 };
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (a[static_cast<size_t> (i)], expected[i] / 9.0, 1e-12);
    expectIdentity (product (original, a, 3), 3, 1e-12);
}

TEST (InvertMatrix, pivotsPastAZeroOnTheDiagonal)
{
    const std::vector<double> original { 0, 2, 0, 1, 0, 0, 0, 0, 4 };
    auto a = original;
    ASSERT_TRUE (invertMatrix (a, 3));
    expectIdentity (product (original, a, 3), 3, 1e-12);
}

TEST (InvertMatrix, aSingularMatrixFailsAndIsLeftUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The third case is only found singular after two columns were eliminated (row 3 =
    // row 1 + row 2), so a failure there must not leave a half-eliminated matrix behind.
    const std::vector<std::vector<double>> singular {
        { 1, 2, 2, 4 },
        { 0, 0, 0, 0 },
        { 1, 2, 3, 4, 5, 7, 5, 7, 10 },
        { nan, 1, 2, 1 },
    };
    for (const auto& original : singular)
    {
        auto a = original;
        const int n = original.size() == 4 ? 2 : 3;
        EXPECT_FALSE (invertMatrix (a, n));
        for (size_t i = 0; i < a.size(); ++i)
            if (std::isnan (original[i]))
                EXPECT_TRUE (std::isnan (a[i]));
            else
                EXPECT_EQ (a[i], original[i]);
    }
}

TEST (InteractionMatrix, holdsTheInverseOfTheBellInteractionByColumns)
{
    Solver solver (48000.0);
    const int n = solver.layout.activeCount;
    ASSERT_EQ (solver.matrix.bandCount, 60);

    // M x Minv = I, with M rebuilt here from the bells' responses at 12 dB.
    for (int i : { 0, 17, 30, 59 })
        for (int c = 0; c < n; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
            {
                const double m = peakingResponseDb (solver.layout.centreHz[i], solver.layout.centreHz[k],
                                                    solver.layout.bellQ[k], 12.0, 48000.0) / 12.0;
                sum += m * solver.matrix.inverse[static_cast<size_t> (c * kStride + k)];
            }
            EXPECT_NEAR (sum, i == c ? 1.0 : 0.0, 1e-4) << i << "," << c;
        }
}

TEST (InteractionMatrix, aSingularInteractionFallsBackToTheIdentity)
{
    // Three bells on the same centre interact identically: the matrix cannot be inverted.
    BandLayout layout = velmor::testing::layoutAt (48000.0);
    layout.activeCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        layout.centreHz[i] = 1000.0f;
        layout.bellQ[i] = 4.318;
    }
    InteractionMatrix matrix;
    buildInteractionMatrix (matrix, layout);

    ASSERT_EQ (matrix.bandCount, 3);
    for (int j = 0; j < kStride; ++j)
        for (int l = 0; l < kStride; ++l)
            EXPECT_EQ (matrix.inverse[static_cast<size_t> (j * kStride + l)], j == l && j < 3 ? 1.0f : 0.0f);
}

TEST (InteractionMatrix, levelTableHoldsEachBellsShapePerDbOfGain)
{
    Solver solver (48000.0);
    const auto& table = solver.matrix.levelTable;
    ASSERT_EQ (table.size(), static_cast<size_t> (InteractionMatrix::kLevels * kStride * kStride));
    for (int level : { 0, 1, 15, 30 })
        for (int j : { 0, 30, 59 })
            EXPECT_NEAR (table[static_cast<size_t> ((level * kStride + j) * kStride + j)], 1.0f, 1e-5f);

    // Level 0 is the shape of a 0.25 dB bell, level 30 that of a 60 dB bell.
    const auto& layout = solver.layout;
    const auto entry = [&] (int level, int l) { return table[static_cast<size_t> ((level * kStride + 30) * kStride + l)]; };
    EXPECT_NEAR (entry (0, 31), peakingResponseDb (layout.centreHz[31], 640.0, layout.bellQ[30], 0.25, 48000.0) / 0.25, 1e-6);
    EXPECT_NEAR (entry (30, 31), peakingResponseDb (layout.centreHz[31], 640.0, layout.bellQ[30], 60.0, 48000.0) / 60.0, 1e-6);
}

TEST (InteractionMatrix, rebuildingForFewerBandsClearsTheBandsNoLongerActive)
{
    BandLayout layout;
    InteractionMatrix matrix;
    designBandLayout (layout, 96000.0);
    buildInteractionMatrix (matrix, layout);
    designBandLayout (layout, 48000.0);
    buildInteractionMatrix (matrix, layout);

    ASSERT_EQ (matrix.bandCount, 60);
    for (int k = 0; k < kStride; ++k)
    {
        EXPECT_EQ (matrix.inverse[static_cast<size_t> (60 * kStride + k)], 0.0f);
        EXPECT_EQ (matrix.inverse[static_cast<size_t> (k * kStride + 60)], 0.0f);
        EXPECT_EQ (matrix.levelTable[static_cast<size_t> ((10 * kStride + 60) * kStride + k)], 0.0f);
    }
}

TEST (SolveFilterGains, noWantedChangeGivesFlatBells)
{
    Solver solver (48000.0);
    float desired[kStride] {};
    std::fill (std::begin (solver.gains), std::end (solver.gains), 99.0f);
    solveFilterGains (solver.matrix, desired, solver.gains);
    for (float g : solver.gains)
        EXPECT_EQ (g, 0.0f);
}

TEST (SolveFilterGains, requestsAtInactiveOrNonFiniteBandsAreIgnored)
{
    Solver solver (48000.0);
    float desired[kStride] {};
    desired[60] = -12.0f; // inactive at 48 kHz
    desired[63] = -12.0f; // padding
    desired[10] = std::numeric_limits<float>::quiet_NaN();
    desired[11] = -std::numeric_limits<float>::infinity();
    solveFilterGains (solver.matrix, desired, solver.gains);
    for (float g : solver.gains)
        EXPECT_EQ (g, 0.0f);
}

TEST (SolveFilterGains, aSixDbCutInOneBandIsRealisedAtEveryBandCentre)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        Solver solver (sampleRate);
        float desired[kStride] {};
        desired[30] = -6.0f;
        EXPECT_LT (solver.worstErrorDb (desired), 0.012);

        // The band's own bell cuts deeper and its neighbours boost to cancel the overlap.
        EXPECT_LT (solver.gains[30], -6.0f);
        EXPECT_GT (solver.gains[29], 0.0f);
        EXPECT_GT (solver.gains[31], 0.0f);
        for (int l = solver.layout.activeCount; l < kStride; ++l)
            EXPECT_EQ (solver.gains[l], 0.0f);
    }
}

TEST (SolveFilterGains, deeperCutsLeaveTheErrorsOfOneCorrection)
{
    // Worst errors measured at 48 kHz with a little headroom: one level-aware correction is
    // close for moderate cuts and leaves dB-sized errors for deep narrow ones.
    struct Case
    {
        int firstBand;
        int width;
        float cutDb;
        double toleranceDb;
    };
    const Case cases[] = {
        { 30, 1, -12.0f, 0.09 }, { 30, 1, -24.0f, 0.75 }, { 30, 1, -36.0f, 2.4 },
        { 0, 1, -24.0f, 0.35 },  { 59, 1, -24.0f, 0.45 }, { 30, 1, +6.0f, 0.012 },
        { 30, 3, -24.0f, 0.65 }, { 30, 6, -12.0f, 0.025 }, { 30, 6, -24.0f, 0.13 },
        { 30, 12, -24.0f, 0.17 }, { 0, 60, -12.0f, 0.04 },
    };
    Solver solver (48000.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firstBand);
        SCOPED_TRACE (c.width);
        SCOPED_TRACE (c.cutDb);
        float desired[kStride] {};
        std::fill (desired + c.firstBand, desired + c.firstBand + c.width, c.cutDb);
        EXPECT_LT (solver.worstErrorDb (desired), c.toleranceDb);
    }
}

TEST (SolveFilterGains, gainsAreClampedToTheBellRange)
{
    Solver solver (48000.0);
    for (float cut : { -200.0f, 200.0f })
    {
        SCOPED_TRACE (cut);
        float desired[kStride] {};
        desired[30] = cut;
        solveFilterGains (solver.matrix, desired, solver.gains);
        const auto [lowest, highest] = std::minmax_element (std::begin (solver.gains), std::end (solver.gains));
        EXPECT_EQ (*lowest, -60.0f);
        EXPECT_EQ (*highest, 30.0f);
    }
}
} // namespace velmor::dsp
