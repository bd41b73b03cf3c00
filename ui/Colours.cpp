/*
 * Converts between sRGB colours and Oklch, and builds the interface's colours from lightness,
 * chroma and hue. Mixing goes to Oklch and back, so blends stay even in brightness. Hue is in
 * radians inside the Oklch type and in degrees in the oklch helper.
 */
#include "ui/Colours.h"

#include <cmath>

namespace velmor::ui
{

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
} // namespace

float srgbToLinear (float x) noexcept
{
    return x <= 0.04045f ? x / 12.92f : std::pow ((x + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb (float x) noexcept
{
    // The limit cuts off channels that fall outside sRGB and keeps negative values away from pow,
    // which would return NaN for them.
    x = juce::jlimit (0.0f, 1.0f, x);
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow (x, 0.41666666f) - 0.055f;
}

juce::Colour fromOklch (Oklch c, float alpha) noexcept
{
    const float a = c.chroma * std::cos (c.hue);
    const float b = c.chroma * std::sin (c.hue);

    const float l_ = c.lightness + 0.39633778f * a + 0.21580376f * b;
    const float m_ = c.lightness - 0.105561346f * a - 0.06385417f * b;
    const float s_ = c.lightness - 0.08948418f * a - 1.2914855f * b;
    // Cubing undoes the cube roots that toOklch takes; the matrices on either side are likewise
    // inverse pairs.
    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    const float red = 4.0767417f * l - 3.3077116f * m + 0.23096994f * s;
    const float green = -1.268438f * l + 2.6097574f * m - 0.34131938f * s;
    const float blue = -0.0041960864f * l - 0.7034186f * m + 1.7076147f * s;

    return juce::Colour::fromFloatRGBA (linearToSrgb (red), linearToSrgb (green),
                                        linearToSrgb (blue), juce::jlimit (0.0f, 1.0f, alpha));
}

// Alpha is dropped here, so callers carry it themselves. For a grey, A and B are close to 0 and
// the hue is only rounding noise.
Oklch toOklch (juce::Colour c) noexcept
{
    const float r = srgbToLinear (c.getRed() / 255.0f);
    const float g = srgbToLinear (c.getGreen() / 255.0f);
    const float b = srgbToLinear (c.getBlue() / 255.0f);

    const float l = std::cbrt (0.41222146f * r + 0.53633255f * g + 0.051445995f * b);
    const float m = std::cbrt (0.2119035f * r + 0.6806995f * g + 0.10739696f * b);
    const float s = std::cbrt (0.08830246f * r + 0.28171885f * g + 0.6299787f * b);

    const float L = 0.21045426f * l + 0.7936178f * m - 0.004072047f * s;
    const float A = 1.9779985f * l - 2.4285922f * m + 0.4505937f * s;
    const float B = 0.025904037f * l + 0.78277177f * m - 0.80867577f * s;

    return { L, std::hypot (A, B), std::atan2 (B, A) };
}

juce::Colour oklch (float lightness, float chroma, float hueDegrees, float alpha) noexcept
{
    return fromOklch ({ lightness, chroma, hueDegrees * pi / 180.0f }, alpha);
}

juce::Colour mixOklch (juce::Colour from, juce::Colour to, float t) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    const Oklch a = toOklch (from);
    const Oklch b = toOklch (to);

    // Takes the shorter way round the hue circle. From 170 to -170 degrees the difference of -340
    // becomes 20, so halfway is 180, not 0.
    float dh = b.hue - a.hue;
    while (dh > pi)
        dh -= twoPi;
    while (dh < -pi)
        dh += twoPi;

    const float alphaFrom = from.getAlpha() / 255.0f;
    const float alphaTo = to.getAlpha() / 255.0f;

    return fromOklch ({ a.lightness + (b.lightness - a.lightness) * t,
                        a.chroma + (b.chroma - a.chroma) * t,
                        a.hue + t * dh },
                      alphaFrom + (alphaTo - alphaFrom) * t);
}

// Runs from a deep, saturated violet to near white: x = 0 gives lightness 0.4 and chroma 0.185, x
// = 1 gives 0.985 and 0.015. The square holds the chroma up at first: at 0.5 it is still 0.1425.
juce::Colour accentRamp (float x, float alpha) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);
    return oklch (0.4f + 0.585f * x, 0.015f + 0.17f * (1.0f - x * x), 298.0f + 6.0f * x, alpha);
}

} // namespace velmor::ui
