// The spectrum picture's colours and the pieces of its cached layers that need no view: the
// band colours (OKLCH, bisected into the sRGB gamut), the per-column colour record, the
// process-wide 64 x 64 noise tile that dithers every layer, and the smooth step used
// throughout. SpectrumView's own layer steps (updateLayers and the rest) live in
// SpectrumLayers.cpp beside these.
#pragma once

#include "ui/Backdrop.h"
#include "ui/Colours.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace velmor::ui
{
/** 3t^2 - 2t^3 with t = x clamped to 0..1 (NaN gives 0): the engine's smoothstep. */
[[nodiscard]] float smoothStep01 (float x) noexcept;

/** Linear sRGB (not clamped: components outside 0..1 are out of gamut). */
struct LinearRgb
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

/** The four colours of a frequency's band in the music shape. */
struct BandColours
{
    Oklch base;
    Oklch lighter;
    Oklch darker;
    Oklch pale;
};

/** The three colours of one pixel column, as sRGB channels 0..255 (red, green, blue). */
struct ColumnColours
{
    float lighter[3] {};
    float darker[3] {};
    float pale[3] {};
};

/** OKLCH (hue in radians) to linear sRGB by the published OKLab inverse. */
[[nodiscard]] LinearRgb oklchToLinearRgb (float lightness, float chroma, float hue) noexcept;
/** The largest chroma (0..0.37, 20 bisection steps) whose colour stays inside sRGB. */
[[nodiscard]] float maxInGamutChroma (float lightness, float hue) noexcept;
/** Base, lighter, darker and pale colour of the music shape at a frequency. */
[[nodiscard]] BandColours bandColours (float frequencyHz) noexcept;
/** The key line's hue at a frequency (296 to 314 degrees) at the given lightness and chroma. */
[[nodiscard]] juce::Colour frequencyColour (float frequencyHz, float lightness, float chroma,
                                            float alpha) noexcept;
/** An OKLCH colour as sRGB channels 0..255, unrounded. */
void oklchToSrgb255 (const Oklch& c, float out[3]) noexcept;

/** The backdrop's dither tile, shared by the layers, the picture and the legend halo;
    built once on first use. */
[[nodiscard]] const NoiseTile& getNoiseTile();
} // namespace velmor::ui
