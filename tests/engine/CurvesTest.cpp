// Tests of the curve functions that the engine and the views share.
#include "engine/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmor::dsp
{
namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

// Inside the range the expected values are x * x * (3 - 2 * x): 0.25 gives 0.0625 * 2.5 = 0.15625.
// Inputs and results are exact binary fractions, so plain equality holds. Unclamped, 7 would give
// 49 * -11 = -539.
TEST (Curves, smoothstepClampsToTheUnitRangeAndCountsNaNAsZero)
{
    const float cases[][2] = { { -1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.25f, 0.15625f }, { 0.5f, 0.5f },
                               { 0.75f, 0.84375f }, { 1.0f, 1.0f }, { 7.0f, 1.0f }, { kInf, 1.0f },
                               { -kInf, 0.0f }, { kNaN, 0.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (smoothstep (c[0]), c[1]) << "x = " << c[0];
}

TEST (Curves, sensitivityOfManyPositionsAtOnceMatchesOneAtATime)
{
    // A grid from -0.1 to 1.1 in steps of 0.005, so both clamped ends and the curve between them
    // are compared.
    std::vector<float> x;
    for (int i = -20; i <= 220; ++i)
        x.push_back (float (i) / 200.0f);
    // These two must stay the last entries: the comparison loop stops before them and the checks
    // after it find them by their distance from the end.
    x.push_back (kNaN); // counts as below Start
    x.push_back (kInf);
    std::vector<float> out (x.size());
    for (const float exponent : { 1.0f, 0.5f, 0.7071068f, 2.0f })
    {
        sensitivityCurveBands (x.data(), 0.6f, exponent, out.data(), int (x.size()));
        // Adding 2 to i, rather than subtracting it from the unsigned size, cannot wrap around.
        for (size_t i = 0; i + 2 < x.size(); ++i)
            EXPECT_NEAR (out[i], sensitivityCurve (x[i], 0.6f, exponent), 2e-7f) << x[i] << " " << exponent;
        EXPECT_EQ (out[x.size() - 2], 0.0f);
        EXPECT_EQ (out[x.size() - 1], 1.0f);
    }
}

TEST (Curves, sensitivityBlendsThePowerCurveWithItsSmoothstep)
{
    struct Case
    {
        float x, softness, exponent, expected;
    };
    // With exponent 1, softness mixes x and its smoothstep linearly: 0.25 at softness 0.5 gives
    // 0.5 * 0.25 + 0.5 * 0.15625 = 0.203125. The exponent 1.0000005 has to act as exactly 1: the
    // true power lies about 1.7e-7 below 0.25, more than the four float steps EXPECT_FLOAT_EQ
    // allows.
    const Case cases[] = {
        { 0.25f, 0.0f, 1.0f, 0.25f },    { 0.25f, 1.0f, 1.0f, 0.15625f }, { 0.25f, 0.0f, 2.0f, 0.0625f },
        { 0.5f, 1.0f, 1.0f, 0.5f },      { 0.25f, 0.5f, 1.0f, 0.203125f }, { 0.25f, 0.0f, 1.0000005f, 0.25f },
        { -0.1f, 0.5f, 2.0f, 0.0f },     { 0.0f, 1.0f, 3.0f, 0.0f },      { 1.0f, 0.5f, 2.0f, 1.0f },
        { 1.5f, 0.0f, 0.5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << " " << c.softness << " " << c.exponent);
        EXPECT_FLOAT_EQ (sensitivityCurve (c.x, c.softness, c.exponent), c.expected);
    }
}

TEST (Curves, softStepIsAnSCurveThroughTheMiddle)
{
    struct Case
    {
        float x, softness, expected, tolerance;
    };
    // Softness 0 is the straight line, and softness outside 0 to 1 gives the same result as the
    // nearer limit. The values at 0.25 and 0.75 add up to 1, as the curve is symmetric about its
    // middle. A tolerance of 0 demands exact ends.
    const Case cases[] = {
        { 0.25f, 0.0f, 0.25f, 1e-6f }, { 0.25f, 1.0f, 0.0122f, 1e-4f }, { 0.75f, 1.0f, 0.9878f, 1e-4f },
        { 0.25f, 5.0f, 0.0122f, 1e-4f }, { 0.25f, -1.0f, 0.25f, 1e-6f }, { 0.0f, 0.5f, 0.0f, 0.0f },
        { 1.0f, 0.5f, 1.0f, 0.0f },    { -2.0f, 0.5f, 0.0f, 0.0f },    { 3.0f, 0.5f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << " " << c.softness);
        EXPECT_NEAR (softStep (c.x, c.softness), c.expected, c.tolerance);
    }
    for (float s : { 0.0f, 0.3f, 1.0f })
        EXPECT_FLOAT_EQ (softStep (0.5f, s), 0.5f);
}

TEST (Curves, focusWeightIsOneInsideTheLimitsAndFadesOutside)
{
    struct Case
    {
        // The edges are fade widths in octaves, each measured outward from its own limit.
        float freq, lo, hi, edgeLo, edgeHi;
        float expected, tolerance;
    };
    // 141.42 is 200 / sqrt (2), half an octave below the limit, so a one-octave fade has fallen to
    // 0.5. The 5001 Hz case pins the hard edge: it lies only about 0.0003 octaves out, where a
    // real fade of 0.001 octaves would still give about 0.7.
    const Case cases[] = {
        { 1000.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { 200.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f },     // the limits are inside
        { 5000.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { 100.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 0.0f, 0.0f },     // one fade width below
        { 141.42f, 200.0f, 5000.0f, 1.0f, 1.0f, 0.5f, 1e-4f },   // half a fade below
        { 7071.07f, 200.0f, 5000.0f, 1.0f, 1.0f, 0.5f, 1e-4f },  // half a fade above
        { 10000.0f, 200.0f, 5000.0f, 1.0f, 2.0f, 0.5f, 1e-4f },  // half of a two-octave fade
        { 199.0f, 200.0f, 5000.0f, 0.0005f, 1.0f, 0.0f, 0.0f },  // hard edge below
        { 5001.0f, 200.0f, 5000.0f, 1.0f, 0.001f, 0.0f, 0.0f },  // hard edge above
        { 0.0f, 0.5f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f },         // below 1 Hz counts as 1 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.freq << " " << c.lo << " " << c.hi << " " << c.edgeLo << " " << c.edgeHi);
        const float w = focusWeight (c.freq, c.lo, c.hi, c.edgeLo, c.edgeHi, 0.0f, 0.0f);
        EXPECT_NEAR (w, c.expected, c.tolerance);
    }
    // Softness shapes the fade but leaves its middle where it is.
    EXPECT_NEAR (focusWeight (141.42f, 200.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f), 0.5f, 1e-4f);
    // 120 Hz is about 0.74 octaves below the limit, so the straight fade gives about 0.26. That is
    // in the lower half, where the S-curve runs beneath the line.
    EXPECT_LT (focusWeight (120.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 1.0f, 0.0f),
               focusWeight (120.0f, 200.0f, 5000.0f, 1.0f, 1.0f, 0.0f, 0.0f));
}

TEST (Curves, envelopeCoefficientsSplitEachTimeBetweenTwoStages)
{
    // One hop is 32 samples at 48 kHz, about 0.667 ms.
    const float hop = 32.0f / 48000.0f;
    EnvelopeCoefficients c;
    // Each coefficient is 1 - exp (-hop / time). At smooth 0.5 the second stage takes a quarter of
    // the time and the first the rest: an attack of 10 ms splits into 7.5 and 2.5 ms, a release of
    // 180 ms into 135 and 45 ms.
    computeEnvelopeCoefficients (c, 10.0f, 180.0f, 0.0f, 0.5f, hop);
    EXPECT_NEAR (c.attack1, 0.0851f, 1e-4f);
    EXPECT_NEAR (c.attack2, 0.2341f, 1e-4f);
    EXPECT_NEAR (c.release1, 0.00493f, 1e-5f);
    EXPECT_NEAR (c.release2, 0.01471f, 1e-5f);
    EXPECT_EQ (c.holdHops, 0);

    struct Case
    {
        float attackMs, releaseMs, holdMs, smooth;
        float attack1, attack2, release1, release2; // negative: only checked to lie in (0, 1)
        int holdHops;
    };
    // A stage without time gets the coefficient 1 exactly. The hold is counted in hops: 50 ms /
    // 0.667 ms = 75.
    const Case cases[] = {
        { 10.0f, 180.0f, 50.0f, 0.0f, -1.0f, 1.0f, -1.0f, 1.0f, 75 }, // smooth 0: stage 2 follows at once
        { 0.0f, 180.0f, 0.0f, 0.5f, 1.0f, 1.0f, -1.0f, -1.0f, 0 },    // no attack time: jumps
        { -5.0f, -5.0f, -20.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0 },    // negative times count as 0
        { 10.0f, 180.0f, 0.0f, -3.0f, -1.0f, 1.0f, -1.0f, 1.0f, 0 },  // smooth clamped to 0
    };
    for (const auto& e : cases)
    {
        SCOPED_TRACE (testing::Message() << e.attackMs << " " << e.releaseMs << " " << e.holdMs << " " << e.smooth);
        // The same struct is filled again for each case, so a value left over from the case
        // before, such as the 75 hold hops, would show up as a failure.
        computeEnvelopeCoefficients (c, e.attackMs, e.releaseMs, e.holdMs, e.smooth, hop);
        const float got[] { c.attack1, c.attack2, c.release1, c.release2 };
        const float want[] { e.attack1, e.attack2, e.release1, e.release2 };
        for (int i = 0; i < 4; ++i)
            if (want[i] < 0.0f)
                EXPECT_TRUE (got[i] > 0.0f && got[i] < 1.0f) << i;
            else
                EXPECT_EQ (got[i], want[i]) << i;
        EXPECT_EQ (c.holdHops, e.holdHops);
    }

    // Smooth above 1 counts as 1: both stages carry half the time.
    computeEnvelopeCoefficients (c, 10.0f, 180.0f, 0.0f, 7.0f, hop);
    EXPECT_FLOAT_EQ (c.attack1, c.attack2);
    EXPECT_FLOAT_EQ (c.release1, c.release2);
}
} // namespace velmor::dsp
