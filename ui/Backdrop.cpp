/*
 * Builds the background picture and paints the part of it that falls in a given area. A paint call
 * takes the context's pixel scale, looks for a cached picture of that scale and renders one if
 * none matches. Rendering works out the colour formula on a coarse grid, interpolates between the
 * nodes and adds noise before cutting to 8 bits, so slow dark gradients do not break into bands.
 * Blob and vignette geometry is given as fractions of the design size, so a design point has the
 * same colour at every scale.
 */
#include "ui/Backdrop.h"

#include "ui/Colours.h"
#include "ui/RecentCache.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{

namespace
{
// A blob mixes in at its full alpha in the centre and fades linearly to nothing at reach. The
// first has alpha 0x8c, so its centre takes 140 / 255 = 0.55 of the blob's colour; that centre
// lies below the bottom edge.
struct Blob
{
    float cx, cy, rx, ry; // fractions of the design width and height
    juce::uint32 argb;    // the alpha byte is the blob's strength
    float reach;          // in normalised elliptical distance
};

// Applied in this order.
constexpr std::array<Blob, 5> blobs { {
    { 0.5f, 1.1f, 1.2f, 0.8f, 0x8c16142eu, 0.6f },
    { 0.5f, 0.3f, 0.78f, 0.52f, 0x4222204eu, 0.72f },
    { 0.52f, 0.29f, 0.3f, 0.2f, 0x096e64c8u, 0.72f },
    { 0.5f, 0.34f, 0.5f, 0.32f, 0x055a55b4u, 0.72f },
    { 0.5f, 0.83f, 0.24f, 0.2f, 0x06827dd2u, 0.72f },
} };

constexpr float vignetteX = 0.5f, vignetteY = 0.45f, vignetteRx = 0.75f, vignetteRy = 0.7f;
constexpr float vignetteStart = 0.55f, vignetteRamp = 0.45f, vignetteDepth = 0.42f;

// Built on the first call and kept, so later renderings share one tile.
const NoiseTile& noiseTile()
{
    static const NoiseTile tile = buildNoiseTile();
    return tile;
}

float frac (float u) noexcept { return u - std::floor (u); }

// The grid nodes are 4 pixels apart; pixels between them are interpolated bilinearly.
constexpr int gridStep = 4;
} // namespace

// The outer frac keeps each cell below 1, so the noise lifts a channel by less than one 8-bit
// step. For x = 1, y = 0: t = 0.0671, times 52.98 is 3.556, which leaves 0.556.
NoiseTile buildNoiseTile()
{
    NoiseTile tile {};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float t = 0.06711056f * static_cast<float> (x) + 0.00583715f * static_cast<float> (y);
            tile[static_cast<size_t> (y)][static_cast<size_t> (x)] = frac (52.982918f * frac (t));
        }
    return tile;
}

std::array<float, 3> Backdrop::colourAt (float x, float y) const noexcept
{
    const auto base = Palette::background;
    std::array<float, 3> c { static_cast<float> (base.getRed()), static_cast<float> (base.getGreen()),
                             static_cast<float> (base.getBlue()) };

    for (const auto& blob : blobs)
    {
        const float dx = (x - blob.cx * width) / (blob.rx * width);
        const float dy = (y - blob.cy * height) / (blob.ry * height);
        const float d = std::sqrt (dx * dx + dy * dy) / blob.reach;
        if (d < 1.0f)
        {
            const juce::Colour colour (blob.argb);
            const float a = static_cast<float> (colour.getAlpha()) / 255.0f * (1.0f - d);
            const std::array<float, 3> target { static_cast<float> (colour.getRed()),
                                                static_cast<float> (colour.getGreen()),
                                                static_cast<float> (colour.getBlue()) };
            // Moves the colour left by the earlier blobs towards this one, so reordering the table
            // changes the picture. As a lies in 0..1, the channels stay within 0..255.
            for (size_t k = 0; k < 3; ++k)
                c[k] += (target[k] - c[k]) * a;
        }
    }

    const float vx = (x - vignetteX * width) / (vignetteRx * width);
    const float vy = (y - vignetteY * height) / (vignetteRy * height);
    const float v = std::sqrt (vx * vx + vy * vy);
    if (v > vignetteStart)
    {
        // Falls from 1 at v = 0.55 to 0.58 at v = 1 and stays there. The top left corner has v =
        // 0.93 and keeps about 0.65 of its light.
        const float factor = 1.0f - vignetteDepth * std::min ((v - vignetteStart) / vignetteRamp, 1.0f);
        for (auto& channel : c)
            channel *= factor;
    }
    return c;
}

juce::Image Backdrop::render (float scale) const
{
    const int w = std::max (static_cast<int> (std::ceil (width * scale)), 1);
    const int h = std::max (static_cast<int> (std::ceil (height * scale)), 1);
    // The image is not cleared first, because the loop below writes every pixel.
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());

    // Colour maths on the coarse grid only.
    const int columns = w / gridStep + 2;
    const int rows = h / gridStep + 2;
    std::vector<std::array<float, 3>> grid (static_cast<size_t> (columns * rows));
    // Node i is sampled at the centre of pixel 4 i, the pixel where fx is 0, so the interpolation
    // and the nodes line up.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            grid[static_cast<size_t> (j * columns + i)] =
                colourAt ((static_cast<float> (gridStep * i) + 0.5f) / scale,
                          (static_cast<float> (gridStep * j) + 0.5f) / scale);

    const auto& tile = noiseTile();
    std::vector<std::array<float, 3>> row (static_cast<size_t> (columns));
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int py = 0; py < h; ++py)
    {
        const int r = py / gridStep;
        const float fy = static_cast<float> (py % gridStep) * 0.25f;
        const auto* upper = &grid[static_cast<size_t> (r * columns)];
        const auto* lower = &grid[static_cast<size_t> ((r + 1) * columns)];
        // Blending the two grid rows once per line leaves only the horizontal step for each pixel.
        for (size_t c = 0; c < row.size(); ++c)
            for (size_t k = 0; k < 3; ++k)
                row[c][k] = upper[c][k] + (lower[c][k] - upper[c][k]) * fy;

        const auto& noiseRow = tile[static_cast<size_t> (py % 64)];
        auto* line = pixels.getLinePointer (py);
        for (int px = 0; px < w; ++px)
        {
            const auto c = static_cast<size_t> (px / gridStep);
            const float fx = static_cast<float> (px % gridStep) * 0.25f;
            const float n = noiseRow[static_cast<size_t> (px % 64)];
            std::array<juce::uint8, 3> out {};
            for (size_t k = 0; k < 3; ++k)
            {
                const float value = row[c][k] + (row[c + 1][k] - row[c][k]) * fx + n;
                // The cast truncates, which turns the noise into a dither: 10.3 becomes 11 where n
                // is at least 0.7 and stays 10 elsewhere, averaging about 10.3.
                out[k] = static_cast<juce::uint8> (std::clamp (static_cast<int> (value), 0, 255));
            }
            reinterpret_cast<juce::PixelRGB*> (line + px * pixels.pixelStride)
                ->setARGB (255, out[0], out[1], out[2]);
        }
    }
    return image;
}

void Backdrop::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> origin)
{
    const float s = std::clamp (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f, 6.0f);

    // Scales less than 0.01 apart share a picture. The entry's own scale, not s, is used for
    // drawing below, so the picture still covers the design size exactly.
    const auto& entry = findOrAddRecent (
        cache, maxCachedScales, [s] (const Entry& e) { return std::abs (e.scale - s) < 0.01f; },
        [this, s] { return Entry { s, render (s) }; });

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    if (g.isClipEmpty())
        return;
    // Dividing by the scale cancels the context's own scaling. A view placed at (300, 100) in the
    // backdrop shifts the picture by (-300, -100) and so shows the piece behind itself.
    g.drawImageTransformed (entry.image,
                            juce::AffineTransform::scale (1.0f / entry.scale).translated (-origin.x, -origin.y));
}

} // namespace velmor::ui
