// Tests of the band-array logarithm, exponential and power: within an ulp (the logarithm and
// the power) or half an ulp (the exponential) of the exact value, computed in double, over
// the whole float range and mostly equal to the C library's,
// the special values, subnormal arguments under the flushing float mode the tests run in,
// counts that are no multiple of the vector width, and the same bits from the 128-bit and
// the 256-bit kernels.
#include "engine/BandMath.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace velmor::dsp
{
namespace
{
using velmor::testing::KernelWidth;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** Worst error and share of results equal to a library function's, over many arguments. */
struct Agreement
{
    // Largest distance from the exact value seen so far, in ulps.
    double worstUlps = 0.0;
    int same = 0;
    // Number of arguments compared with the library, where that is not the whole array: the
    // logarithm test leaves subnormals out of it.
    int count = 0;
};

/** Distance of a float result from the exact value, in ulps of the float nearest to it
    (computed without subnormal arithmetic, which the tests' float mode flushes). */
double ulpError (float result, double exact)
{
    // frexp gives a fraction from 0.5 up to 1, and a float has 24 significant bits, so the spacing
    // is 2^(exponent - 24). For 1.0 the exponent is 1 and the ulp 2^-23. The limit of -149 is the
    // spacing of the subnormals, which does not shrink further.
    int exponent = 0;
    std::frexp (exact, &exponent);
    const double ulp = std::ldexp (1.0, std::max (exponent - 24, -149));
    return std::fabs (double (result) - exact) / ulp;
}

/** Floats spread evenly in their bits between two positive values (every binade alike). */
std::vector<float> spreadBetween (float lo, float hi, int count)
{
    // Positive floats sort in the same order as their bit patterns, so lo <= hi gives the a <= b
    // that the distribution requires. A negative bound would break this, as its sign bit makes the
    // integer large.
    std::uint32_t a, b;
    std::memcpy (&a, &lo, 4);
    std::memcpy (&b, &hi, 4);
    std::mt19937 random (11);
    std::uniform_int_distribution<std::uint32_t> pick (a, b);
    std::vector<float> x ((size_t) count);
    for (float& v : x)
    {
        const std::uint32_t bits = pick (random);
        std::memcpy (&v, &bits, 4);
    }
    return x;
}

// Builds values by bit pattern, without arithmetic that could flush them: 1 gives the smallest
// subnormal, 2^-149, and 0x7f7fffff the largest finite float.
float bitsToFloat (std::uint32_t bits)
{
    float v;
    std::memcpy (&v, &bits, 4);
    return v;
}

/** The exact logarithm of a positive float, subnormals included (no float arithmetic on them). */
double exactLog2 (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, 4);
    const int field = int (bits >> 23);
    const double mantissa = double (bits & 0x7fffff);
    // A zero exponent field means a subnormal of value mantissa * 2^-149. Pattern 0x200000 is
    // 2^21, so its logarithm is 21 - 149 = -128. As a double the mantissa is an ordinary number
    // that no flushing touches.
    if (field == 0)
        return std::log2 (mantissa) - 149.0;
    // 8388608 is 2^23, which turns the stored bits into the fraction after the implied 1; 127 is
    // the exponent bias. The argument must be positive, since a sign bit would end up in the
    // field.
    return std::log2 (1.0 + mantissa / 8388608.0) + double (field - 127);
}

class BandMathWidth : public ::testing::TestWithParam<int>
{
protected:
    // A skip in SetUp keeps the test body from running, so the tests below need no check of their
    // own.
    void SetUp() override
    {
        if (! width.available())
            GTEST_SKIP() << "no " << GetParam() << "-bit vectors on this processor";
    }

    // Built with the fixture, before SetUp asks it for availability, and kept until the test body
    // has finished.
    KernelWidth width { GetParam() };
};

TEST_P (BandMathWidth, log2IsWithinAnUlpOverTheWholeFloatRangeSubnormalsIncluded)
{
    // Three ranges: all positive finite floats, the surroundings of 1, where the logarithm passes
    // through zero and relative accuracy is hardest to keep, and powers from the -150 dB floor up
    // to 30 dB.
    for (const auto& [lo, hi] : { std::pair { bitsToFloat (1), bitsToFloat (0x7f7fffff) }, std::pair { 0.5f, 2.0f },
                                  std::pair { 1e-15f, 1e3f } })
    {
        std::vector<float> x = spreadBetween (lo, hi, 20001);
        std::vector<float> out (x.size());
        log2Bands (x.data(), out.data(), int (x.size()));
        Agreement a;
        for (size_t i = 0; i < x.size(); ++i)
        {
            a.worstUlps = std::max (a.worstUlps, ulpError (out[i], exactLog2 (x[i])));
            // Subnormals count towards the worst error, which is measured against exactLog2, but
            // not towards the agreement with the library, whose float version may see them flushed
            // to zero.
            if (x[i] >= std::numeric_limits<float>::min())
            {
                a.same += out[i] == std::log2 (x[i]) ? 1 : 0;
                ++a.count;
            }
        }
        EXPECT_LE (a.worstUlps, 1.0) << lo;
        EXPECT_GE (a.same, 0.85 * a.count) << lo;
    }

    // Exact powers of two, subnormal ones too, have exact logarithms.
    const float exact[] { 1.0f, 2.0f, 0.25f, std::numeric_limits<float>::min(), bitsToFloat (1), bitsToFloat (0x200000) };
    float logs[6];
    log2Bands (exact, logs, 6);
    EXPECT_EQ (logs[0], 0.0f);
    EXPECT_EQ (logs[1], 1.0f);
    EXPECT_EQ (logs[2], -2.0f);
    EXPECT_EQ (logs[3], -126.0f);
    EXPECT_EQ (logs[4], -149.0f);
    EXPECT_EQ (logs[5], -128.0f);
}

TEST_P (BandMathWidth, log2OfSpecialValuesFollowsTheCLibrary)
{
    // The negative subnormal must give NaN like any other negative number; read as a flushed zero
    // it would give minus infinity. The ordinary last value shows that special values do not
    // disturb their neighbours in a vector.
    const float x[] { 0.0f, -0.0f, -1.0f, -kInf, kInf, kNaN, -bitsToFloat (5), 1e-15f };
    float out[8];
    log2Bands (x, out, 8);
    EXPECT_EQ (out[0], -kInf);
    EXPECT_EQ (out[1], -kInf);
    EXPECT_TRUE (std::isnan (out[2]));
    EXPECT_TRUE (std::isnan (out[3]));
    EXPECT_EQ (out[4], kInf);
    EXPECT_TRUE (std::isnan (out[5]));
    EXPECT_TRUE (std::isnan (out[6]));
    EXPECT_LE (ulpError (out[7], exactLog2 (1e-15f)), 1.0);
}

TEST_P (BandMathWidth, bandLevelsAreDecibelsOfPowersFlooredAtMinus150)
{
    const std::vector<float> x = spreadBetween (1e-15f, 1e3f, 4001);
    std::vector<float> out (x.size());
    bandLevelsDb (x.data(), out.data(), int (x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (out[i], 10.0 * std::log10 (double (x[i])), 2e-5) << x[i];

    // Zero, negative, NaN and subnormal powers all land on the floor. The last value is the floor
    // itself, as 10 * log10(1e-15) is -150.
    const float floor[] { 0.0f, -1.0f, kNaN, 1e-20f, bitsToFloat (3), 1e-15f };
    float levels[6];
    bandLevelsDb (floor, levels, 6);
    for (const float level : levels)
        EXPECT_FLOAT_EQ (level, -150.0f);
}

TEST_P (BandMathWidth, exp2IsWithinHalfAnUlpWhereverTheResultIsANormalFloat)
{
    std::vector<float> x (20001);
    // Runs from -125.9 to 127.9, just inside the exponents whose results are normal floats.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -125.9f + 253.8f * float (i) / float (x.size() - 1);
    std::vector<float> out (x.size());
    exp2Bands (x.data(), out.data(), int (x.size()));
    Agreement a;
    for (size_t i = 0; i < x.size(); ++i)
    {
        a.worstUlps = std::max (a.worstUlps, ulpError (out[i], std::exp2 (double (x[i]))));
        a.same += out[i] == std::exp2 (x[i]) ? 1 : 0;
    }
    // Half an ulp is the best that rounding to float allows, so the kernel must work with more
    // precision than float inside. At most 21 of the 20001 results may differ from the library.
    EXPECT_LE (a.worstUlps, 0.5001);
    EXPECT_GE (a.same, int (0.999 * double (x.size())));

    const float whole[] { 0.0f, 1.0f, -1.0f, 10.0f, -126.0f, 127.0f };
    float powers[6];
    exp2Bands (whole, powers, 6);
    EXPECT_EQ (powers[0], 1.0f);
    EXPECT_EQ (powers[1], 2.0f);
    EXPECT_EQ (powers[2], 0.5f);
    EXPECT_EQ (powers[3], 1024.0f);
    EXPECT_EQ (powers[4], std::numeric_limits<float>::min());
    EXPECT_EQ (powers[5], 0x1p127f);
}

TEST_P (BandMathWidth, exp2OfSpecialAndOutOfRangeValues)
{
    // 128 is the first whole exponent whose power exceeds the largest float, so it has to give
    // infinity and not a wrapped exponent.
    const float x[] { kInf, -kInf, kNaN, 128.0f, 1000.0f, -1000.0f, -kNaN, -126.5f };
    float out[8];
    exp2Bands (x, out, 8);
    EXPECT_EQ (out[0], kInf);
    EXPECT_EQ (out[1], 0.0f);
    EXPECT_TRUE (std::isnan (out[2]));
    EXPECT_EQ (out[3], kInf);
    EXPECT_EQ (out[4], kInf);
    EXPECT_EQ (out[5], 0.0f);
    EXPECT_TRUE (std::isnan (out[6]));
    EXPECT_EQ (out[7], 0.0f); // below the smallest normal float
}

TEST_P (BandMathWidth, exp2WithTheLog2OfEIsTheNaturalExponential)
{
    std::vector<float> x (2001);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -80.0f + 160.0f * float (i) / float (x.size() - 1);
    std::vector<float> out (x.size());
    // The factor is log2(e). Near x = 80 the product is about 115, and rounding it to float would
    // alone shift the result by up to some 20 ulps, so this bound also checks that the product
    // keeps more precision.
    exp2Bands (x.data(), out.data(), int (x.size()), 1.4426950408889634);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_LE (ulpError (out[i], std::exp (double (x[i]))), 0.5001) << x[i];
}

TEST_P (BandMathWidth, powIsWithinAnUlpAndMostlyEqualsPowf)
{
    const std::vector<float> x = spreadBetween (1e-18f, 1e18f, 10001); // x^2 stays a normal float
    std::vector<float> out (x.size());
    for (const float exponent : { 0.3f, 0.5f, 0.75f, 1.0f, 1.7f, 2.0f })
    {
        powBands (x.data(), exponent, out.data(), int (x.size()));
        Agreement a;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The float exponent is widened, not replaced by its decimal value: the kernel is
            // given 0.3f, which differs slightly from 0.3, and the exact result must use the same
            // number.
            a.worstUlps = std::max (a.worstUlps, ulpError (out[i], std::pow (double (x[i]), double (exponent))));
            a.same += out[i] == std::pow (x[i], exponent) ? 1 : 0;
        }
        EXPECT_LE (a.worstUlps, 1.0) << exponent;
        EXPECT_GE (a.same, int (0.98 * double (x.size()))) << exponent;
    }

    const float special[] { 0.0f, 1.0f, kInf, -1.0f, kNaN, 4.0f };
    float out6[6];
    powBands (special, 0.5f, out6, 6);
    EXPECT_EQ (out6[0], 0.0f);
    EXPECT_EQ (out6[1], 1.0f);
    EXPECT_EQ (out6[2], kInf);
    EXPECT_TRUE (std::isnan (out6[3]));
    EXPECT_TRUE (std::isnan (out6[4]));
    EXPECT_EQ (out6[5], 2.0f);
}

TEST_P (BandMathWidth, anyCountWorksInPlaceAndLeavesTheRestAlone)
{
    for (int count : { 0, 1, 3, 5, 7, 9, 61, 64 })
    {
        // The 7s past count are markers: a kernel that writes a whole vector for a partial tail
        // would overwrite them. Counts such as 3, 61 and 0 cover a tail alone, full vectors with a
        // tail, and no work.
        std::vector<float> x (70, 7.0f);
        for (int i = 0; i < count; ++i)
            x[size_t (i)] = float (i + 1);
        log2Bands (x.data(), x.data(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_LE (ulpError (x[size_t (i)], std::log2 (double (i + 1))), 1.0) << count << " " << i;
        for (size_t i = size_t (count); i < x.size(); ++i)
            EXPECT_EQ (x[i], 7.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Widths, BandMathWidth, ::testing::Values (128, 256),
                          [] (const ::testing::TestParamInfo<int>& param) { return std::to_string (param.param) + "bits"; });

TEST (BandMath, bothWidthsGiveTheSameBits)
{
    {
        // The inner block ends the life of this probe before the loop makes its own KernelWidth
        // objects, so no two exist at once.
        const KernelWidth wide (256);
        if (! wide.available())
            GTEST_SKIP() << "no AVX2 on this processor";
    }
    // 4099 leaves three values over after full vectors of four or of eight, so both widths also go
    // through their tails.
    const std::vector<float> x = spreadBetween (bitsToFloat (1), 1e30f, 4099);
    std::vector<float> y (x.size());
    // Folds the arguments into -150 to 150, so the exponentials include overflow to infinity and
    // results too small for a normal float as well as ordinary values.
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = std::fmod (x[i], 300.0f) - 150.0f;
    std::vector<float> results[2][3];
    for (const bool wide : { false, true })
    {
        const KernelWidth width (wide ? 256 : 128);
        auto& r = results[wide ? 1 : 0];
        for (auto& v : r)
            v.resize (x.size());
        log2Bands (x.data(), r[0].data(), int (x.size()));
        exp2Bands (y.data(), r[1].data(), int (y.size()));
        powBands (x.data(), 0.3f, r[2].data(), int (x.size()));
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (std::memcmp (results[0][k].data(), results[1][k].data(), x.size() * sizeof (float)), 0) << k;
}
} // namespace
} // namespace velmor::dsp
