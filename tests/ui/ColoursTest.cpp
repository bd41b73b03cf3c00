// The sRGB / OKLab / OKLCH conversions against the published transfer curves and OKLab values,
// computed here in double precision, and the accent ramp's ends.
#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::ui
{
namespace
{

// Radians per degree: multiplying turns degrees into the radians std::cos wants, and dividing
// turns an Oklch hue back into degrees.
constexpr double degrees = 3.14159265358979323846 / 180.0;

// OKLCH to 8-bit sRGB in double precision, each linear channel clamped before the sRGB curve.
juce::Colour referenceOklch (double L, double C, double hueDegrees)
{
    const double a = C * std::cos (hueDegrees * degrees), b = C * std::sin (hueDegrees * degrees);
    // The exponent 3.0 is a whole number, so std::pow keeps the sign of a negative base instead of
    // giving NaN. A lightness of -0.1 with no chroma gives -0.001 here and reaches the clamp as a
    // negative channel.
    const double l = std::pow (L + 0.3963377774 * a + 0.2158037573 * b, 3.0);
    const double m = std::pow (L - 0.1055613458 * a - 0.0638541728 * b, 3.0);
    const double s = std::pow (L - 0.0894841775 * a - 1.2914855480 * b, 3.0);
    const auto toByte = [] (double x)
    {
        // Without the clamp a channel outside 0..1 would round to a number outside 0..255 and wrap
        // in the cast to a byte.
        x = std::clamp (x, 0.0, 1.0);
        const double e = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow (x, 1.0 / 2.4) - 0.055;
        return static_cast<juce::uint8> (std::lround (e * 255.0));
    };
    return juce::Colour (toByte (4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
                         toByte (-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
                         toByte (-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s));
}

void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << what;
}

TEST (ColoursTest, srgbCurvesFollowTheStandardAndClampOnlyOnTheWayOut)
{
    EXPECT_FLOAT_EQ (srgbToLinear (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (srgbToLinear (1.0f), 1.0f);
    EXPECT_NEAR (srgbToLinear (0.5f), 0.2140411, 1e-6);
    EXPECT_FLOAT_EQ (srgbToLinear (0.04f), 0.04f / 12.92f);      // the linear toe
    EXPECT_FLOAT_EQ (srgbToLinear (-0.1f), -0.1f / 12.92f);      // not clamped
    EXPECT_NEAR (linearToSrgb (0.2140411f), 0.5, 1e-6);
    EXPECT_FLOAT_EQ (linearToSrgb (0.003f), 12.92f * 0.003f);
    // Going out, both ends are clamped, while srgbToLinear above lets -0.1 through with its sign.
    EXPECT_FLOAT_EQ (linearToSrgb (-0.5f), 0.0f);
    EXPECT_FLOAT_EQ (linearToSrgb (2.0f), 1.0f);
}

TEST (ColoursTest, srgbToOklchAndBackRoundTripsWithinOneStep)
{
    int worst = 0;
    // Steps of 15 land on both 0 and 255, 18 values per channel and 5832 colours in all. The
    // largest channel error is gathered in worst, so a failure reports one number rather than
    // thousands.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15)
            {
                const juce::Colour c ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
                const juce::Colour back = fromOklch (toOklch (c), 1.0f);
                worst = std::max ({ worst, std::abs (back.getRed() - r),
                                    std::abs (back.getGreen() - g), std::abs (back.getBlue() - b) });
            }
    EXPECT_LE (worst, 1);
}

TEST (ColoursTest, toOklchGivesThePublishedValues)
{
    struct Case { juce::uint32 argb; double L, C, hueDegrees; };
    // OKLab of the sRGB primaries and white, from the published definition.
    const Case cases[] = {
        { 0xffff0000, 0.627955, 0.257683, 29.2339 },
        { 0xff00ff00, 0.866440, 0.294827, 142.4953 },
        { 0xff0000ff, 0.452014, 0.313214, -95.9480 },   // atan2: hues run -180..180
    };
    for (const auto& c : cases)
    {
        const Oklch o = toOklch (juce::Colour (c.argb));
        EXPECT_NEAR (o.lightness, c.L, 1e-4);
        EXPECT_NEAR (o.chroma, c.C, 1e-4);
        // Oklch holds its hue in radians, so it is divided back into degrees. White and grey below
        // get no hue check, because at a chroma near 0 the angle is only rounding noise.
        EXPECT_NEAR (o.hue / degrees, c.hueDegrees, 0.05);
    }

    const Oklch white = toOklch (juce::Colours::white);
    EXPECT_NEAR (white.lightness, 1.0, 1e-4);
    EXPECT_NEAR (white.chroma, 0.0, 1e-4);
    EXPECT_NEAR (toOklch (juce::Colour (0xff808080)).chroma, 0.0, 1e-4);   // greys carry no chroma
}

TEST (ColoursTest, fromOklchMatchesTheReferenceAndClampsOutOfGamutChannels)
{
    struct Case { float L, C, hueDegrees; };
    const Case cases[] = {
        { 0.7f, 0.1f, 30.0f }, { 0.5f, 0.05f, 200.0f }, { 0.9f, 0.03f, 100.0f },
        { 0.7f, 0.4f, 150.0f },   // far outside sRGB: red and blue go below 0
        { 0.5f, 0.35f, 260.0f },  // blue above 1, red below 0
        { 1.2f, 0.0f, 0.0f },     // brighter than white
        { -0.1f, 0.0f, 0.0f },    // darker than black
    };
    for (const auto& c : cases)
        expectNear (oklch (c.L, c.C, c.hueDegrees, 1.0f), referenceOklch (c.L, c.C, c.hueDegrees), 1, "oklch");

    // The green channel is about 0.671 in linear light, which the sRGB curve takes to 213.9 and
    // rounding to 214. Red is about -0.32 and blue about -0.09, so both clamp to 0 without
    // changing green.
    EXPECT_EQ (oklch (0.7f, 0.4f, 150.0f, 1.0f), juce::Colour (0, 214, 0));
    EXPECT_EQ (oklch (1.2f, 0.0f, 0.0f, 1.0f), juce::Colours::white);
    EXPECT_EQ (oklch (-0.1f, 0.0f, 0.0f, 1.0f), juce::Colours::black);
    // Alpha is rounded, not truncated: 0.5 x 255 = 127.5 becomes 128. The next line shows that an
    // alpha above 1 is clamped to 255.
    EXPECT_EQ (oklch (0.5f, 0.0f, 0.0f, 0.5f).getAlpha(), 128);
    EXPECT_EQ (oklch (0.5f, 0.0f, 0.0f, 3.0f).getAlpha(), 255);
}

TEST (ColoursTest, accentRampEndsAreTheDarkVioletAndTheNearWhite)
{
    expectNear (accentRamp (0.0f, 1.0f), referenceOklch (0.4, 0.185, 298.0), 1, "ramp at 0");
    expectNear (accentRamp (1.0f, 1.0f), referenceOklch (0.985, 0.015, 304.0), 1, "ramp at 1");
    // Lightness and hue lie halfway between the ends, but chroma does not: it falls from 0.185 to
    // 0.015, and by the middle only a quarter of that drop, 0.0425, has happened. A straight blend
    // would give 0.1 and fail.
    expectNear (accentRamp (0.5f, 1.0f), referenceOklch (0.6925, 0.1425, 301.0), 1, "ramp at 0.5");
    EXPECT_EQ (accentRamp (-1.0f, 1.0f), accentRamp (0.0f, 1.0f));
    EXPECT_EQ (accentRamp (2.0f, 1.0f), accentRamp (1.0f, 1.0f));
    EXPECT_EQ (accentRamp (1.0f, 0.25f).getAlpha(), 64);
}

TEST (ColoursTest, mixOklchTakesTheShortWayRoundAndClampsT)
{
    // The hues 350 and 10 are 20 degrees apart across 0, while their plain average is 180, the
    // opposite hue. The alphas 1 and 0 let the same pair test the blend of alpha.
    const juce::Colour from = oklch (0.7f, 0.12f, 350.0f, 1.0f);
    const juce::Colour to = oklch (0.7f, 0.12f, 10.0f, 0.0f);

    const Oklch mid = toOklch (mixOklch (from, to, 0.5f));
    // std::remainder folds the angle into -pi..pi, so a hue just under a full turn also counts as
    // close to 0.
    EXPECT_NEAR (std::remainder (mid.hue, 2.0 * 3.14159265358979), 0.0, 0.05);   // through 0, not 180
    EXPECT_NEAR (mid.chroma, 0.12, 0.01);
    expectNear (mixOklch (from, to, 0.5f), referenceOklch (0.7, 0.12, 0.0).withAlpha ((juce::uint8) 128), 1, "middle");

    EXPECT_EQ (mixOklch (from, to, -1.0f), mixOklch (from, to, 0.0f));
    EXPECT_EQ (mixOklch (from, to, 2.0f), mixOklch (from, to, 1.0f));
    // One level of tolerance, as even the unmixed end may go to OKLCH and back through 8-bit
    // rounding.
    expectNear (mixOklch (from, to, 0.0f), from, 1, "t = 0");
    EXPECT_EQ (mixOklch (from, to, 1.0f).getAlpha(), 0);
}

} // namespace
} // namespace velmor::ui
