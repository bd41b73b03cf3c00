// The wordmark: the mark picture followed by the product word "velmor" in the logo face,
// rendered in software once per (height, display scale) and drawn snapped to device pixels.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace velmor::ui
{

// One rendering of the wordmark.
struct LogoEntry
{
    float height = 0.0f;                // logical units
    float scale = 1.0f;                 // pixels per logical unit
    juce::Image image;                  // premultiplied ARGB, scale pixels per unit
    juce::Rectangle<float> bounds;      // (0, 0, logical width, height)
};

// Draws the wordmark height logical units high with its top-left at (x, y), snapped to whole
// device pixels; returns the rectangle it covers.
juce::Rectangle<float> drawLogo (juce::Graphics& g, float x, float y, float height);

// Renders the wordmark height logical units high at scale pixels per unit.
[[nodiscard]] LogoEntry renderLogo (float height, float scale);

// The renderings drawLogo holds now, oldest first (at most 6).
[[nodiscard]] std::vector<LogoEntry> cachedLogos();

// Box-filter weights for resampling sourceCount cells laid over span output pixels starting at
// offset: per output pixel, the first source index and the overlap of each source cell from
// there on with that pixel.
struct BoxFilterTap
{
    int first = 0;
    std::vector<float> weights;
};
[[nodiscard]] std::vector<BoxFilterTap> makeBoxFilterWeights (int outputCount, int sourceCount,
                                                              float offset, float span);

} // namespace velmor::ui
