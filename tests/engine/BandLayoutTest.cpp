// Tests of the band grid: active bands per sample rate, centres, the coefficients of
// inactive bands, safe layouts for absurd rates, band Q and the exact bell magnitude.
#include "engine/BandLayout.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor::dsp
{
namespace
{
using velmor::testing::kPi;
using velmor::testing::layoutAt;

/** Every coefficient the cascade and the analysis banks read is finite, and the ones that
    must be positive are. */
void expectUsableCoefficients (const BandLayout& layout)
{
    // Runs over the inactive bands too, so the copies they carry are checked as well.
    for (int i = 0; i < kBandCount; ++i)
    {
        SCOPED_TRACE (i);
        // Finiteness needs its own test, because infinity would pass the comparison with zero.
        EXPECT_TRUE (std::isfinite (layout.bellG[i]) && layout.bellG[i] > 0.0);
        EXPECT_TRUE (std::isfinite (layout.bellQ[i]) && layout.bellQ[i] > 0.0);
        EXPECT_TRUE (std::isfinite (layout.analysisK[i]) && layout.analysisK[i] > 0.0f);
        EXPECT_TRUE (std::isfinite (layout.analysisA1[i]) && layout.analysisA1[i] > 0.0f);
        EXPECT_TRUE (std::isfinite (layout.analysisA2[i]) && layout.analysisA2[i] > 0.0f);
        EXPECT_TRUE (std::isfinite (layout.analysisA3[i]) && layout.analysisA3[i] > 0.0f);
    }
}
} // namespace

// The cases fit a limit of 0.42 times the rate for the centre. Band 60 lies at 20480 Hz: 0.42 x
// 48761 is 20479.6, just too low, and 0.42 x 48762 is 20480.04, just enough. At 22050 the limit is
// 9261 Hz, between band 53 (about 9123 Hz) and band 54 (10240 Hz), which leaves 54 bands.
TEST (BandLayout, bandsAboveAFractionOfTheRateAreInactive)
{
    struct Case
    {
        double sampleRate;
        int active;
    };
    const Case cases[] = { { 44100.0, 60 }, { 48000.0, 60 }, { 48761.0, 60 }, { 48762.0, 61 },
                           { 88200.0, 61 }, { 96000.0, 61 }, { 192000.0, 61 }, { 22050.0, 54 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        EXPECT_EQ (layoutAt (c.sampleRate).activeCount, c.active);
    }
}

TEST (BandLayout, centresLieASixthOfAnOctaveApartFrom20Hz)
{
    const auto layout = layoutAt (48000.0);
    // The centre of band i is 20 x 2^(i/6). Each index checked here is a multiple of 6, a whole
    // number of octaves, so the result is exact in float and can be compared for equality.
    EXPECT_EQ (layout.centreHz[0], 20.0f);
    EXPECT_EQ (layout.centreHz[6], 40.0f);
    EXPECT_EQ (layout.centreHz[30], 640.0f);
    EXPECT_EQ (layout.centreHz[60], 20480.0f);
    // Octaves are counted from 1000 Hz, not from a band centre, so bands below it have negative
    // values: band 30 is at about -0.64.
    EXPECT_NEAR (layout.octaveFrom1k[30], std::log2 (0.64), 1e-6);
    EXPECT_NEAR (layout.octaveFrom1k[60], std::log2 (20.48), 1e-6);

    // Bark: about 5.91 at 640 Hz, rising with every band.
    EXPECT_NEAR (layout.bark[30], 5.91f, 0.01f);
    for (int i = 1; i < kBandCount; ++i)
        EXPECT_GT (layout.bark[i], layout.bark[i - 1]);
}

TEST (BandLayout, inactiveBandsCarryTheHighestActiveBandsCoefficients)
{
    // Only rates that leave at least one band inactive belong here; at 96000 all 61 are active.
    for (double sampleRate : { 44100.0, 48000.0, 22050.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto layout = layoutAt (sampleRate);
        const int top = layout.activeCount - 1;
        // Stops if no band is inactive, since the loop below would then check nothing and still
        // pass.
        ASSERT_LT (top, kBandCount - 1);
        for (int i = top + 1; i < kBandCount; ++i)
        {
            EXPECT_EQ (layout.bellG[i], layout.bellG[top]);
            EXPECT_EQ (layout.bellQ[i], layout.bellQ[top]);
            EXPECT_EQ (layout.analysisK[i], layout.analysisK[top]);
            EXPECT_EQ (layout.analysisA1[i], layout.analysisA1[top]);
            EXPECT_EQ (layout.analysisA2[i], layout.analysisA2[top]);
            EXPECT_EQ (layout.analysisA3[i], layout.analysisA3[top]);
        }
        // Shows that the copying begins above the top band: if the whole array held one value, the
        // loop above would pass too.
        EXPECT_NE (layout.bellG[top], layout.bellG[top - 1]);
    }
}

TEST (BandLayout, paddingEntriesOfTheAnalysisArraysAreZero)
{
    // At this rate every real band is active, so zeros from kBandCount on are padding and not
    // switched-off bands. The analysis loop runs over the padding as well, and zero coefficients
    // keep its energy at 0.
    auto layout = layoutAt (96000.0);
    for (int i = kBandCount; i < kPaddedBands; ++i)
    {
        EXPECT_EQ (layout.analysisK[i], 0.0f);
        EXPECT_EQ (layout.analysisA1[i], 0.0f);
        EXPECT_EQ (layout.analysisA2[i], 0.0f);
        EXPECT_EQ (layout.analysisA3[i], 0.0f);
    }
}

TEST (BandLayout, bellsArePrewarpedThirdOctaveBands)
{
    const auto layout = layoutAt (48000.0);
    // The tangent undoes the frequency warping of the bilinear transform, so the digital bell
    // peaks at exactly 640 Hz.
    EXPECT_DOUBLE_EQ (layout.bellG[30], std::tan (kPi * 640.0 / 48000.0));
    // 1/3 octave is Q 4.318 where the bilinear warping is negligible.
    const double thirdOctaveQ = std::sqrt (std::pow (2.0, 1.0 / 3.0)) / (std::pow (2.0, 1.0 / 3.0) - 1.0);
    // The formula gives 1.1225 / 0.2599, about 4.318. Band 12 lies at 80 Hz, far enough below
    // Nyquist for the warped Q to agree within 1e-3.
    EXPECT_NEAR (layout.bellQ[12], thirdOctaveQ, 1e-3);
}

TEST (BandLayout, analysisBandsFollowTheirDesignQAtLowFrequencies)
{
    // Design Q 0.6436 x 0.0625 x f, capped at 5.57; at low centres the warped Q equals it.
    const auto layout = layoutAt (48000.0);
    // analysisK is 1/Q, hence the reciprocal. The design Q is 1.609 at 40 Hz and 3.218 at 80 Hz;
    // at 320 Hz (band 24) it would be 12.87, so the cap of 5.57 applies. The cap takes over at
    // about 138 Hz.
    EXPECT_NEAR (1.0f / layout.analysisK[6], 0.6436 * 0.0625 * 40.0, 1e-3);
    EXPECT_NEAR (1.0f / layout.analysisK[12], 0.6436 * 0.0625 * 80.0, 1e-3);
    EXPECT_NEAR (1.0f / layout.analysisK[24], 5.57, 1e-2);
    // The band-pass's three gains are the state-variable filter's: a2 = g a1, a3 = g a2.
    EXPECT_NEAR (layout.analysisA2[30], layout.bellG[30] * layout.analysisA1[30], 1e-6);
    EXPECT_NEAR (layout.analysisA3[30], layout.bellG[30] * layout.analysisA2[30], 1e-6);
}

TEST (BandLayout, everyCoefficientIsUsableAtCommonRates)
{
    // The rates reach from 8000, where the upper bands are inactive, to 384000, where every centre
    // is a small fraction of the rate and the bell gains become small.
    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        expectUsableCoefficients (layoutAt (sampleRate));
    }
}

TEST (BandLayout, absurdRatesStillGiveAtLeastOneActiveBandAndFiniteCoefficients)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double sampleRate;
        double usedRate; // the rate the layout reports it was built for
    };
    // Two rules show here. A rate that is zero, negative or not finite is replaced by 48000, while
    // a positive rate below 48 is raised to 48.
    const Case cases[] = { { 0.0, 48000.0 },  { -44100.0, 48000.0 }, { nan, 48000.0 },
                           { inf, 48000.0 },  { -inf, 48000.0 },     { 1.0, 48.0 },
                           { 47.0, 48.0 },    { 1e-300, 48.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const auto layout = layoutAt (c.sampleRate);
        // The layout must report the rate it really used, so that whoever reads it does not go on
        // with the absurd one.
        EXPECT_EQ (layout.sampleRate, c.usedRate);
        EXPECT_GE (layout.activeCount, 1);
        expectUsableCoefficients (layout);
    }
    // 48 is just high enough: 0.42 x 48 is 20.16, which keeps band 0 at 20 Hz active and leaves
    // out band 1 at 22.4 Hz.
    EXPECT_EQ (layoutAt (1.0).activeCount, 1);
}

TEST (BandEdges, qStaysFiniteWhenTheUpperEdgeWouldPassNyquist)
{
    const double sampleRate = 48000.0;
    for (double width : { 1.0 / 3.0, 1.0, 4.0 })
    {
        SCOPED_TRACE (width);
        // The centre is 20160 Hz. Half of a one-octave width above it is about 28500 Hz, and half
        // of four octaves is 80640 Hz, both past Nyquist at 24000; a third of an octave ends near
        // 22600 Hz and stays below.
        const double q = bandEdges (0.42 * sampleRate, width, sampleRate);
        EXPECT_TRUE (std::isfinite (q));
        EXPECT_GT (q, 0.0);
    }
    // A wider band has a lower Q.
    EXPECT_GT (bandEdges (1000.0, 1.0 / 3.0, sampleRate), bandEdges (1000.0, 1.0, sampleRate));
}

TEST (PeakingResponse, aBellReachesItsFullGainAtItsCentre)
{
    const double sampleRate = 48000.0;
    // The highest centre, 20160 Hz, is 0.42 x 48000, the limit for an active band at this rate.
    for (double centre : { 20.0, 640.0, 10000.0, 20160.0 })
        for (double gain : { -60.0, -6.0, 0.25, 12.0, 30.0 })
        {
            SCOPED_TRACE (centre);
            SCOPED_TRACE (gain);
            // The first two arguments are the frequency asked for and the centre of the bell; here
            // they are equal, so the response must be the gain itself, whatever the Q.
            EXPECT_NEAR (peakingResponseDb (centre, centre, 4.318, gain, sampleRate), gain, 1e-9);
        }
}

TEST (PeakingResponse, aCutMirrorsTheBoostOfTheSameSize)
{
    const double sampleRate = 44100.0;
    // The frequencies lie below, on and above the centre of 640 Hz. The last, 30000 Hz, is past
    // Nyquist (22050 Hz), so the symmetry must also hold where the frequency is limited.
    for (double f : { 20.0, 500.0, 640.0, 900.0, 15000.0, 30000.0 })
        for (double gain : { 0.25, 6.0, 24.0, 60.0 })
        {
            SCOPED_TRACE (f);
            SCOPED_TRACE (gain);
            const double boost = peakingResponseDb (f, 640.0, 4.318, gain, sampleRate);
            // Opposite gains in dB mean reciprocal magnitudes, so a boost followed by the same cut
            // leaves the signal's level unchanged at each frequency.
            EXPECT_NEAR (peakingResponseDb (f, 640.0, 4.318, -gain, sampleRate), -boost, 1e-9);
        }
}

TEST (PeakingResponse, aBellLeavesDistantFrequenciesAndNyquistAlone)
{
    const double sampleRate = 48000.0;
    // One probe far below its bell and one far above, because the two skirts are separate cases:
    // the upper one is squeezed towards Nyquist by the warping.
    EXPECT_NEAR (peakingResponseDb (20.0, 5000.0, 4.318, -24.0, sampleRate), 0.0, 1e-3);
    EXPECT_NEAR (peakingResponseDb (20000.0, 100.0, 4.318, -24.0, sampleRate), 0.0, 1e-3);
    // At and beyond Nyquist the frequency is held just below it: finite, near 0 dB.
    for (double f : { 24000.0, 50000.0 })
    {
        const double db = peakingResponseDb (f, 1000.0, 4.318, 12.0, sampleRate);
        EXPECT_TRUE (std::isfinite (db));
        EXPECT_NEAR (db, 0.0, 1e-3);
    }
}
} // namespace velmor::dsp
