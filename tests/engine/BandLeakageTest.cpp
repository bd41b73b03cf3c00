// Tests of the band leakage tables and the unmixing of band powers.
#include "engine/BandLayout.h"
#include "engine/BandLeakage.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace velmor::dsp
{
namespace
{
using velmor::testing::layoutAt;

BandLeakage leakageAt (double sampleRate)
{
    BandLeakage leakage;
    designBandLeakage (leakage, layoutAt (sampleRate));
    return leakage;
}

class LeakageTables : public ::testing::TestWithParam<double>
{
};

TEST_P (LeakageTables, holdTheActiveBandsWithUnitDiagonalAndConsistentRanges)
{
    const double sampleRate = GetParam();
    const BandLayout layout = layoutAt (sampleRate);
    const BandLeakage L = leakageAt (sampleRate);
    const int n = layout.activeCount;
    // An assertion that ends the test, because the checks below use n to tell active bands from
    // inactive ones.
    ASSERT_EQ (L.bandCount, n);

    for (int i = 0; i < kBandCount; ++i)
    {
        // Band 60 is inactive at 48 kHz but active at 96 kHz, for example. A last index of -1
        // makes a loop from first to last empty, and the zero inverse sum drops the band from any
        // product.
        if (i >= n)
        {
            EXPECT_EQ (L.rowLast[i], -1);
            EXPECT_EQ (L.columnLast[i], -1);
            EXPECT_EQ (L.inverseColumnSum[i], 0.0f);
            continue;
        }
        EXPECT_EQ (L.leak[i][i], 1.0f);
        // Every stored value lies in its row's and its column's range, whose ends are stored.
        EXPECT_NE (L.leak[i][L.rowFirst[i]], 0.0f);
        EXPECT_NE (L.leak[i][L.rowLast[i]], 0.0f);
        EXPECT_NE (L.leak[L.columnFirst[i]][i], 0.0f);
        EXPECT_NE (L.leak[L.columnLast[i]][i], 0.0f);
        // Summed in double and narrowed only after the division, so that the expected value
        // carries hardly any rounding of its own.
        double columnSum = 0;
        // Running over the padding as well checks that the columns past the active bands hold
        // zeros, since a value found there fails the test of j < n.
        for (int j = 0; j < kPaddedBands; ++j)
        {
            if (j < kBandCount)
            {
                // The second table is the transpose: its first index is the band of the tone and
                // its second the detector.
                EXPECT_EQ (L.leakByColumn[j][i], L.leak[i][j]);
            }
            if (L.leak[i][j] != 0.0f)
            {
                EXPECT_GT (L.leak[i][j], 1e-4f);
                EXPECT_TRUE (j >= L.rowFirst[i] && j <= L.rowLast[i] && j < n) << i << ", " << j;
            }
            if (j < n)
            {
                // The indices are swapped here: this walks down column i, adding what all the
                // active detectors read for a tone of power 1 in band i.
                columnSum += L.leak[j][i];
                if (L.leak[j][i] != 0.0f)
                {
                    EXPECT_TRUE (j >= L.columnFirst[i] && j <= L.columnLast[i]) << j << ", " << i;
                }
            }
        }
        EXPECT_FLOAT_EQ (L.inverseColumnSum[i], float (1.0 / columnSum));
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LeakageTables, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const ::testing::TestParamInfo<double>& rate) { return std::to_string (int (rate.param)) + "Hz"; });

TEST (UnmixBandPowers, returnsZerosAndTinyInputsClippedWithoutIterating)
{
    const BandLeakage L = leakageAt (48000);
    // The output array is left uninitialised on purpose: the function has to write each element,
    // padding included.
    float measured[kPaddedBands] {}, unmixed[kPaddedBands];
    unmixBandPowers (L, measured, unmixed);
    for (float v : unmixed)
        EXPECT_EQ (v, 0.0f);

    // Even indices give zero and odd ones 1e-18 in size, negative where i is a multiple of 3:
    // index 1 gives 1e-18 and index 3 gives -1e-18. The largest power thus sits exactly on the
    // threshold, which still counts as too quiet to iterate.
    for (int i = 0; i < kPaddedBands; ++i)
        measured[i] = (i % 3 == 0 ? -1.0f : 1.0f) * 1e-18f * float (i % 2);
    unmixBandPowers (L, measured, unmixed);
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (unmixed[i], i < L.bandCount ? std::max (measured[i], 0.0f) : 0.0f) << i;
}

TEST (UnmixBandPowers, treatsNegativeAndNonFinitePowersAsZeroAndNeverGoesNegative)
{
    const BandLeakage L = leakageAt (48000);
    float measured[kPaddedBands], unmixed[kPaddedBands];
    // Odd bands are negative and even ones positive, so each band treated as zero has usable
    // neighbours. The padding is filled too, to show that it comes out as zero whatever went in.
    for (int i = 0; i < kPaddedBands; ++i)
        measured[i] = (i % 2 ? -1.0f : 1.0f) * (0.5f + 0.01f * float (i));
    measured[10] = std::numeric_limits<float>::quiet_NaN();
    unmixBandPowers (L, measured, unmixed);
    for (int i = 0; i < kPaddedBands; ++i)
    {
        EXPECT_TRUE (std::isfinite (unmixed[i])) << i;
        EXPECT_GE (unmixed[i], 0.0f) << i;
        if (i >= L.bandCount)
        {
            EXPECT_EQ (unmixed[i], 0.0f);
        }
    }
    EXPECT_EQ (unmixed[10], 0.0f); // no support: the estimate of a band measured as 0 stays 0
}

TEST (UnmixBandPowers, putsATonesLeakedSpectrumBackIntoItsBand)
{
    // What the detectors read for a tone of power 2 at band 34 (the band nearest 1 kHz) and
    // one of power 0.5 at band 12.
    const BandLeakage L = leakageAt (48000);
    float measured[kPaddedBands] {}, unmixed[kPaddedBands];
    // Detector readings add up linearly: each is the power of a tone times the leak from its band,
    // summed over the two tones.
    for (int m = 0; m < L.bandCount; ++m)
        measured[m] = 2.0f * L.leak[m][34] + 0.5f * L.leak[m][12];
    unmixBandPowers (L, measured, unmixed);

    double elsewhere = 0, measuredElsewhere = 0;
    for (int i = 0; i < L.bandCount; ++i)
        if (i != 34 && i != 12)
            elsewhere += unmixed[i], measuredElsewhere += measured[i];
    // The iteration stops after a fixed number of rounds, so the tones are only mostly recovered:
    // at least 1.8 of 2 and 0.35 of 0.5 must be back in their bands.
    EXPECT_GT (unmixed[34], 0.9 * 2.0);
    EXPECT_GT (unmixed[12], 0.7 * 0.5);
    EXPECT_LT (elsewhere, 0.2 * measuredElsewhere);
    for (int neighbour : { 11, 13, 33, 35 })
        EXPECT_LT (unmixed[neighbour], 0.5 * measured[neighbour]) << neighbour;
}

TEST (UnmixBandPowers, mayWorkInPlace)
{
    const BandLeakage L = leakageAt (48000);
    float powers[kPaddedBands] {}, copy[kPaddedBands] {}, unmixed[kPaddedBands];
    for (int m = 0; m < L.bandCount; ++m)
        powers[m] = copy[m] = L.leak[m][20] + 0.01f;
    // The separate output is computed first, from the copy. The call in place then overwrites its
    // own input and must still give equal values, so no input may be read after its place has been
    // written.
    unmixBandPowers (L, copy, unmixed);
    unmixBandPowers (L, powers, powers);
    for (int i = 0; i < kPaddedBands; ++i)
        EXPECT_EQ (powers[i], unmixed[i]);
}
// The unmixing written out plainly: each sum over its stored range in ascending order.
void referenceUnmix (const BandLeakage& L, const float* measured, float* x)
{
    const int n = L.bandCount;
    float y[kPaddedBands] {};
    float largest = 0.0f;
    for (int i = 0; i < kPaddedBands; ++i)
    {
        // NaN fails the comparison with zero and so becomes 0 like a negative power. Testing i < n
        // first drops whatever lies in the padding.
        y[i] = i < n && measured[i] > 0.0f ? measured[i] : 0.0f;
        x[i] = y[i];
        largest = std::max (largest, y[i]);
    }
    // On this early return x already holds the clipped input.
    if (largest <= 1e-18f)
        return;
    // The floor is relative to the loudest band, about 90 dB below it. The tiny constant keeps it
    // above zero for the quietest inputs that still iterate.
    const float eps = largest * 1e-9f + 1e-20f;
    // Multiplicative unmixing (Richardson-Lucy): predict the readings from the estimate, compare,
    // rescale. With two bands leaking 0.25 into each other and readings 1 and 0.25, the
    // predictions are 1.0625 and 0.5, the ratios 0.941 and 0.5, and the new estimates about 0.853
    // and 0.147: the leaked share shrinks faster. A band at 0 stays 0, and none can turn negative.
    for (int iteration = 0; iteration < 8; ++iteration)
    {
        float ratio[kPaddedBands] {};
        for (int m = 0; m < n; ++m)
        {
            float p = 0.0f;
            for (int i = L.rowFirst[m]; i <= L.rowLast[m]; ++i)
                p += x[i] * L.leak[m][i];
            ratio[m] = y[m] / std::max (p, eps);
        }
        float correction[kPaddedBands] {};
        for (int j = 0; j < n; ++j)
        {
            float c = 0.0f;
            // Each detector's ratio counts by how strongly it hears band j. When all ratios are 1
            // this sum equals the column sum, so multiplying by its inverse leaves x unchanged.
            for (int m = L.columnFirst[j]; m <= L.columnLast[j]; ++m)
                c += ratio[m] * L.leak[m][j];
            correction[j] = c;
        }
        // The estimates change only after all corrections are known. The product is taken from
        // left to right; another grouping could round differently.
        for (int j = 0; j < n; ++j)
            x[j] = x[j] * correction[j] * L.inverseColumnSum[j];
    }
}

class UnmixWidth : public ::testing::TestWithParam<int>
{
};

TEST_P (UnmixWidth, matchesThePlainLoopBitForBitAtEveryRate)
{
    const velmor::testing::KernelWidth width (GetParam());
    // The width is the test parameter, so a skip here affects this width alone.
    if (! width.available())
        GTEST_SKIP() << "no " << GetParam() << "-bit vectors on this processor";
    std::mt19937 random (5);
    std::uniform_real_distribution<float> level (-9.0f, -1.0f);
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const BandLeakage L = leakageAt (rate);
        for (int trial = 0; trial < 4; ++trial)
        {
            float measured[kPaddedBands] {}, unmixed[kPaddedBands], reference[kPaddedBands];
            // Random powers from 1e-9 to 0.1 lie under the leakage of a tone of power 0.5 in band
            // 10, 20, 30 or 40, depending on the trial. The rates change how many bands are active
            // and so where the stored ranges end.
            for (int m = 0; m < L.bandCount; ++m)
                measured[m] = std::pow (10.0f, level (random)) + 0.5f * L.leak[m][10 + 10 * trial];
            unmixBandPowers (L, measured, unmixed);
            referenceUnmix (L, measured, reference);
            EXPECT_EQ (std::memcmp (unmixed, reference, sizeof (unmixed)), 0) << rate << " " << trial;
        }
    }
}

TEST_P (UnmixWidth, severalAtOnceGiveEachTheBitsOfUnmixingItAlone)
{
    const velmor::testing::KernelWidth width (GetParam());
    if (! width.available())
        GTEST_SKIP() << "no " << GetParam() << "-bit vectors on this processor";
    const BandLeakage L = leakageAt (48000);
    std::mt19937 random (9);
    std::uniform_real_distribution<float> level (-9.0f, -1.0f);
    // Different loudness each (so a different floor for the predictions), with a stretch of
    // bands far below it, where the floor decides the ratios.
    float measured[3][kPaddedBands] {};
    for (int u = 0; u < 3; ++u)
        for (int i = 0; i < L.bandCount; ++i)
            measured[u][i] = std::pow (10.0f, (i >= 30 ? -14.0f : level (random)) + 3.0f * float (u - 1));

    // Three, two, and three of which one is too quiet to iterate (returned as it is).
    for (const int quiet : { -1, 0, 1, 2 })
        for (const int count : { 2, 3 })
        {
            // Copied afresh for each combination, because the call in place below overwrites it.
            // The single results must be computed before that call for the same reason.
            float in[3][kPaddedBands];
            std::memcpy (in, measured, sizeof (in));
            // 1e-19 is under the limit of 1e-18 below which nothing is iterated. The padding is
            // filled as well and must still come out as zero.
            if (quiet >= 0)
                std::fill (std::begin (in[quiet]), std::end (in[quiet]), 1e-19f);
            float alone[3][kPaddedBands];
            for (int u = 0; u < count; ++u)
                unmixBandPowers (L, in[u], alone[u]);

            // In place, as the frame stage calls it.
            float* const inOut[3] { in[0], in[1], in[2] };
            unmixBandPowers (L, inOut, inOut, count);
            for (int u = 0; u < count; ++u)
                EXPECT_EQ (std::memcmp (in[u], alone[u], sizeof (alone[u])), 0)
                    << "measurement " << u << " of " << count << ", quiet " << quiet;
        }
}

INSTANTIATE_TEST_SUITE_P (Widths, UnmixWidth, ::testing::Values (128, 256, 512),
                          [] (const ::testing::TestParamInfo<int>& param) { return std::to_string (param.param) + "bits"; });
} // namespace
} // namespace velmor::dsp
