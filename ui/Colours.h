// The editor's fixed palette and the sRGB / OKLab / OKLCH conversions used for ramps, mixes
// and band colours (OKLab as published by its author, single precision).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmor::ui
{

namespace Palette
{
inline const juce::Colour background { 0xff04060au };
inline const juce::Colour inset      { 0xff05060du };
inline const juce::Colour surface    { 0xff0e0f1bu };
inline const juce::Colour popup      { 0xff0e0f19u };
inline const juce::Colour raised     { 0xff191a29u };
inline const juce::Colour line       { 0xff222330u };
inline const juce::Colour lineStrong { 0xff353b48u };
inline const juce::Colour textDim    { 0xff5d6576u };
inline const juce::Colour textMuted  { 0xff9aa3b4u };
inline const juce::Colour text       { 0xfff3f5f9u };
inline const juce::Colour textBright { 0xfff1f5fau };
inline const juce::Colour accent     { 0xffb4b3dau };
inline const juce::Colour amber      { 0xffe1b671u };
inline const juce::Colour violet     { 0xff975cdcu };
inline const juce::Colour iris       { 0xff9083dcu };
inline const juce::Colour indigo     { 0xff5f36b6u };
inline const juce::Colour lilac      { 0xffd6c1ffu };
inline const juce::Colour hairline   { 0x12ffffffu };
} // namespace Palette

// A colour in OKLCH: lightness 0..1, chroma 0 to about 0.37 inside sRGB, hue in radians
// (0 on OKLab's +a axis, growing towards +b).
struct Oklch
{
    float lightness = 0.0f;
    float chroma = 0.0f;
    float hue = 0.0f;
};

// The sRGB transfer curves. srgbToLinear does not clamp; linearToSrgb clamps to 0..1 first.
[[nodiscard]] float srgbToLinear (float x) noexcept;
[[nodiscard]] float linearToSrgb (float x) noexcept;

// OKLCH to an sRGB colour, each channel clamped into gamut.
[[nodiscard]] juce::Colour fromOklch (Oklch c, float alpha = 1.0f) noexcept;
// An sRGB colour to OKLCH; the alpha is ignored.
[[nodiscard]] Oklch toOklch (juce::Colour c) noexcept;
// fromOklch with the hue in degrees.
[[nodiscard]] juce::Colour oklch (float lightness, float chroma, float hueDegrees,
                                  float alpha = 1.0f) noexcept;
// Interpolates in OKLCH, the hue the short way round; t is clamped to 0..1.
[[nodiscard]] juce::Colour mixOklch (juce::Colour from, juce::Colour to, float t) noexcept;
// The lavender ramp: dark grey-violet at 0, nearly white at 1, most saturated in between.
[[nodiscard]] juce::Colour accentRamp (float x, float alpha = 1.0f) noexcept;

} // namespace velmor::ui
