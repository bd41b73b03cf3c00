// The editor's window background: a dark field lit by five soft elliptical blobs, darkened
// towards the edges by a vignette, computed in software once per display scale and blitted
// 1:1 at paint time. The content draws it behind everything; the spectrum view draws it again
// behind its own picture, offset by its position, so the two match.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace velmor::ui
{

// The 64 x 64 dither tile, indexed [row][column]: interleaved gradient noise in 0..1.
using NoiseTile = std::array<std::array<float, 64>, 64>;
[[nodiscard]] NoiseTile buildNoiseTile();

struct Backdrop
{
    struct Entry
    {
        float scale = 1.0f;
        juce::Image image;
    };

    // The design size in logical units.
    float width = 1120.0f;
    float height = 720.0f;

    // At most 3 renderings, oldest first.
    std::vector<Entry> cache;

    static constexpr size_t maxCachedScales = 3;

    // Paints the backdrop into area; origin is the top-left of g's coordinate space in
    // backdrop coordinates. Renders (and caches) the picture for g's pixel scale when needed.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> origin);

    // The backdrop at scale pixels per logical unit, dithered, as an RGB software image.
    [[nodiscard]] juce::Image render (float scale) const;

    // The colour (red, green, blue, 0..255) at a design point, before dithering.
    [[nodiscard]] std::array<float, 3> colourAt (float x, float y) const noexcept;
};

} // namespace velmor::ui
