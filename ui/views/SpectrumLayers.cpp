// The spectrum picture's cached layers: the background (backdrop, grid, shading outside the
// working range, limit lines) and the fill (the background tinted with the music shape's
// colours), with the per-column fade weights and colours, the per-row profiles, the glow
// kernels and the noise dither that the renderer reads. Images are RGB, bytes in memory order
// blue, green, red.
#include "ui/views/SpectrumView.h"

#include "engine/Curves.h"
#include "ui/Colours.h"
#include "ui/Typefaces.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
// Radians per degree; the hues in the colour structures are radians, while the constants here are
// written in degrees.
constexpr float degrees = 3.1415927f / 180.0f;

bool inGamut (const LinearRgb& c) noexcept
{
    return c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f && c.b <= 1.0f;
}

/** One channel written by the layer loops: truncated toward zero, then clamped. */
std::uint8_t toByte (float v) noexcept { return (std::uint8_t) juce::jlimit (0, 255, (int) v); }

/** The image size for a view size at scale: at least 1 pixel. */
int pixelsFor (int viewSize, float scale) noexcept
{
    // Rounded up so that a fractional scale leaves no uncovered edge: 301 view pixels at scale 1.5
    // give 452 image pixels.
    return std::max (1, (int) std::ceil ((float) viewSize * scale));
}

/** A limit line's pixel columns at scale: 1.5 view pixels either side of x. */
void limitSpan (float x, float scale, int width, int& first, int& end) noexcept
{
    // The end is exclusive. At x = 100 and scale 2 the span is columns 197 to 202. The line itself
    // is 1 view pixel wide, so the margin also takes in its antialiased edges.
    first = juce::jlimit (0, width, (int) std::floor ((x - 1.5f) * scale));
    end = juce::jlimit (0, width, (int) std::ceil ((x + 1.5f) * scale));
}
} // namespace

float smoothStep01 (float x) noexcept { return dsp::smoothstep (x); }

// Takes the hue in radians. The result is linear light and is not clamped: channels below 0 or
// above 1 show that the colour lies outside sRGB, and maxInGamutChroma depends on seeing them.
LinearRgb oklchToLinearRgb (float lightness, float chroma, float hue) noexcept
{
    const float a = chroma * std::cos (hue), b = chroma * std::sin (hue);
    const float l1 = lightness + 0.39633778f * a + 0.21580376f * b;
    const float m1 = lightness - 0.105561346f * a - 0.06385417f * b;
    const float s1 = lightness - 0.08948418f * a - 1.2914855f * b;
    const float l = l1 * l1 * l1, m = m1 * m1 * m1, s = s1 * s1 * s1;
    return { 4.0767417f * l - 3.3077116f * m + 0.23096994f * s,
             -1.268438f * l + 2.6097574f * m - 0.34131938f * s,
             -0.0041960864f * l - 0.7034186f * m + 1.7076147f * s };
}

float maxInGamutChroma (float lightness, float hue) noexcept
{
    // Bisection: lo moves only to a chroma found in gamut and hi only to one found outside. Twenty
    // halvings narrow 0.37 to less than a millionth, and returning lo keeps the answer on the
    // displayable side.
    float lo = 0.0f, hi = 0.37f;
    for (int i = 0; i < 20; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        if (inGamut (oklchToLinearRgb (lightness, mid, hue)))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

BandColours bandColours (float frequencyHz) noexcept
{
    // Position over the ten octaves from 20 Hz, clamped to 0 to 1. For 640 Hz, log2 (32) / 10
    // gives 0.5, so the lightness is 0.68, the hue 297 degrees and the pale hue 286 degrees.
    const float b = juce::jlimit (0.0f, 1.0f, std::log2 (std::max (frequencyHz, 1.0f) / 20.0f) / 10.0f);
    const float l = 0.64f + 0.08f * b;
    const float h = (262.0f + 70.0f * b) * degrees;
    const float hDark = h - 3.0f * degrees;
    const float hPale = h - 22.0f * (1.0f - b) * degrees;
    // The chroma stays 8 percent inside the gamut and is capped at 0.21, so hues with a wide gamut
    // do not stand out from the rest.
    const float c0 = std::min (0.92f * maxInGamutChroma (l, h), 0.21f);
    BandColours out;
    out.base = { l, c0, h };
    // Each variant checks the gamut again at its own lightness and hue, because a chroma that fits
    // the base colour may not fit a lighter or darker one.
    out.lighter = { l + 0.07f, std::min (0.95f * maxInGamutChroma (l + 0.07f, h), 0.9f * c0), h };
    out.darker = { l - 0.12f, std::min (0.95f * maxInGamutChroma (l - 0.12f, hDark), 1.2f * c0), hDark };
    out.pale = { 0.88f, 0.85f * maxInGamutChroma (0.88f, hPale), hPale };
    return out;
}

juce::Colour frequencyColour (float frequencyHz, float lightness, float chroma, float alpha) noexcept
{
    const float position = std::log2 (std::max (frequencyHz, 1.0f) / 20.0f) / 10.0f;
    // The hue turns from 296 to 314 degrees between positions 0.2 and 0.85, that is from 80 Hz to
    // about 7.2 kHz.
    const float hue = 296.0f + 18.0f * smoothStep01 ((position - 0.2f) / 0.65f);
    return fromOklch ({ lightness, chroma, hue * degrees }, alpha);
}

// Writes red, green, blue as unrounded floats. The layer loops store blue first and therefore
// index these arrays with 2 - k.
void oklchToSrgb255 (const Oklch& c, float out[3]) noexcept
{
    const auto rgb = oklchToLinearRgb (c.lightness, c.chroma, c.hue);
    out[0] = linearToSrgb (rgb.r) * 255.0f;
    out[1] = linearToSrgb (rgb.g) * 255.0f;
    out[2] = linearToSrgb (rgb.b) * 255.0f;
}

const NoiseTile& getNoiseTile()
{
    // Built on the first call and shared from then on; the language makes this initialisation safe
    // between threads.
    static const NoiseTile tile = buildNoiseTile();
    return tile;
}

//==============================================================================
std::array<float, 9> SpectrumView::currentLayerKey (float scale) const
{
    // The order matters to updateLayers: slots 0 to 2 decide whether new images are needed, and
    // slots 3 and 4 are the two limits whose lines may have to move.
    return { scale, (float) getWidth(), (float) getHeight(), getRealValue (*focusLo), getRealValue (*focusHi),
             getRealValue (*edgeLo), getRealValue (*edgeHi), getRealValue (*smoothLo), getRealValue (*smoothHi) };
}

// Returns true only when the images were made anew. A partial update returns false like an
// unchanged key, but clears pictureCurrent to mark the picture as out of date.
bool SpectrumView::updateLayers (float scale)
{
    const auto key = currentLayerKey (scale);
    const bool imagesExist = backgroundLayer.isValid() && fillLayer.isValid() && pictureImage.isValid();
    const bool sameSize = imagesExist && key[0] == layerKey[0] && key[1] == layerKey[1] && key[2] == layerKey[2];
    if (sameSize && key == layerKey)
        return false;
    const auto previousKey = layerKey;
    layerKey = key;

    if (! sameSize)
    {
        const int w = pixelsFor (getWidth(), scale), h = pixelsFor (getHeight(), scale);
        // Software images keep their pixels in main memory, where the layer loops read and write
        // them directly.
        backgroundLayer = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        fillLayer = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        pictureImage = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        layerScale = scale;
        // The tables come first, since both render functions read them, and the background comes
        // before the fill, which is tinted from its pixels.
        computeFadeWeights (scale);
        computeLayerColours (scale);
        buildGlowKernels (scale);
        renderBackgroundLayer (scale, 0, w);
        renderFillLayer (0, w);
        limitSpan (juce::jlimit (plotBounds.getX(), plotBounds.getRight(), frequencyToX (layerKey[3])), scale, w,
                   limitColumnSpans[0], limitColumnSpans[1]);
        limitSpan (juce::jlimit (plotBounds.getX(), plotBounds.getRight(), frequencyToX (layerKey[4])), scale, w,
                   limitColumnSpans[2], limitColumnSpans[3]);
        columnCache.assign ((size_t) w, ColumnRecord {});
        pictureCurrent = false;
        return true;
    }

    // Only fade parameters changed: re-render the columns whose shading or limit line moved.
    const int w = backgroundLayer.getWidth();
    // Copied before computeFadeWeights overwrites the weights in place, so that the two states can
    // be compared column by column.
    const auto oldWeights = fadeWeights;
    computeFadeWeights (scale);
    std::vector<bool> changed ((size_t) w, false);
    for (int i = 0; i < w; ++i)
        changed[(size_t) i] = std::abs (fadeWeights[(size_t) i] - oldWeights[(size_t) i]) > 1.0f / 1020.0f;

    // A limit line is drawn again, at its old and new place, only when its limit moved.
    for (int side = 0; side < 2; ++side)
    {
        if (previousKey[(size_t) (3 + side)] == layerKey[(size_t) (3 + side)])
            continue;
        const float x = juce::jlimit (plotBounds.getX(), plotBounds.getRight(), frequencyToX (layerKey[(size_t) (3 + side)]));
        int first = 0, end = 0;
        limitSpan (x, scale, w, first, end);
        auto& stored = limitColumnSpans;
        // The old span has to be rendered again as well, or the line would remain at its former
        // place. The new span is then stored for the next move.
        const int oldFirst = juce::jlimit (0, w, stored[(size_t) (2 * side)]);
        const int oldEnd = juce::jlimit (0, w, stored[(size_t) (2 * side + 1)]);
        for (int i = first; i < end; ++i)
            changed[(size_t) i] = true;
        for (int i = oldFirst; i < oldEnd; ++i)
            changed[(size_t) i] = true;
        stored[(size_t) (2 * side)] = first;
        stored[(size_t) (2 * side + 1)] = end;
    }

    for (int k = 0; k < w;)
    {
        if (! changed[(size_t) k])
        {
            ++k;
            continue;
        }
        // Runs merge across gaps of fewer than 24 unchanged columns.
        int last = k, gap = 0, i = k + 1;
        for (; i < w && gap < 24; ++i)
        {
            if (changed[(size_t) i])
            {
                last = i;
                gap = 0;
            }
            else
                ++gap;
        }
        // The run ends after the last changed column, leaving out the unchanged ones scanned
        // behind it.
        const int m = last + 1;
        renderBackgroundLayer (scale, k, m);
        renderFillLayer (k, m);
        // These records belong to the old layer pixels, so they are reset together with the
        // columns.
        for (int c = k; c < m; ++c)
            columnCache[(size_t) c] = ColumnRecord {};
        k = m;
    }
    pictureCurrent = false;
    return false;
}

void SpectrumView::computeFadeWeights (float scale)
{
    const int w = pixelsFor (getWidth(), scale);
    const auto focus = readFocusShape (sources.parameters);

    // What the engine leaves out at each column's frequency: the complement of its own weight.
    fadeWeights.resize ((size_t) w);
    // Sampled at the middle of each image column, converted back to view coordinates. Here 0 means
    // fully inside the working range and 1 fully left out.
    for (int i = 0; i < w; ++i)
        fadeWeights[(size_t) i] = 1.0f - focus.weightAt (xToFrequency (((float) i + 0.5f) / scale));

    // Two forward and backward one-pole passes: a time constant of 0.13 octave.
    const float c = std::exp (-1.0f / std::max (0.013f * plotBounds.getWidth() * scale, 1.0f));
    for (int pass = 0; pass < 2; ++pass)
    {
        // Each pass starts from the value at its own edge, so the ends are not pulled toward zero.
        // Running back as well as forward cancels the sideways shift a single direction would
        // leave.
        float state = fadeWeights.front();
        for (auto& v : fadeWeights)
            state = v = (1.0f - c) * v + c * state;
        state = fadeWeights.back();
        for (auto it = fadeWeights.rbegin(); it != fadeWeights.rend(); ++it)
            state = *it = (1.0f - c) * *it + c * state;
    }
    for (auto& v : fadeWeights)
    {
        // Shading covers at most 62 percent. Weights under 1/510, half an 8-bit step, become
        // exactly zero so that the pixel loop can skip those columns.
        v *= 0.62f;
        if (v < 0.0019607844f)
            v = 0.0f;
    }

    const int h = pixelsFor (getHeight(), scale);
    rowFade.resize ((size_t) h);
    rowFadeFixed.resize ((size_t) h);
    for (int j = 0; j < h; ++j)
    {
        const float y = ((float) j + 0.5f) / scale;
        // The shading starts 20 view pixels above the plot and reaches full strength 110 below its
        // top. Rows beneath the plot get none, which keeps the frequency labels clear.
        rowFade[(size_t) j] = y > plotBounds.getBottom() ? 0.0f : smoothStep01 ((y - (plotBounds.getY() - 20.0f)) / 130.0f);
        // The same profile in fixed point, with 4096 standing for 1.
        rowFadeFixed[(size_t) j] = juce::roundToInt (rowFade[(size_t) j] * 4096.0f);
    }
}

void SpectrumView::computeLayerColours (float scale)
{
    const int w = pixelsFor (getWidth(), scale), h = pixelsFor (getHeight(), scale);
    columnColours.resize ((size_t) w);
    for (int i = 0; i < w; ++i)
    {
        const auto colours = bandColours (xToFrequency (((float) i + 0.5f) / scale));
        auto& out = columnColours[(size_t) i];
        oklchToSrgb255 (colours.lighter, out.lighter);
        oklchToSrgb255 (colours.darker, out.darker);
        oklchToSrgb255 (colours.pale, out.pale);
    }

    rowWeight.resize ((size_t) h);
    rowBlend.resize ((size_t) h);
    for (int j = 0; j < h; ++j)
    {
        const float y = ((float) j + 0.5f) / scale;
        // Height within the plot: 0 at the bottom, 1 at the top. The divisor is at least 1 for a
        // plot without height.
        const float u = (plotBounds.getBottom() - y) / std::max (plotBounds.getHeight(), 1.0f);
        // The tint is about 0.09 just above the baseline and grows to 0.59 at 72 percent of the
        // height. It is zero from the baseline down, where renderFillLayer copies the background
        // unchanged.
        rowWeight[(size_t) j] = y >= plotBounds.getBottom() ? 0.0f : 0.5f * smoothStep01 ((u + 0.03f) / 0.75f) + 0.09f;
        rowBlend[(size_t) j] = 0.84f * smoothStep01 ((u - 0.03f) / 0.66f) + 0.12f;
    }
}

void SpectrumView::buildGlowKernels (float scale)
{
    struct Shape
    {
        float reach;
        float (*g) (float);
    };
    // Each entry has a reach in view pixels and a falloff. Four are Gaussians whose divisor is a
    // squared width (17.64 is 4.2 squared); the third is a plain exponential that drops to 1/e
    // every 4 pixels.
    static constexpr Shape shapes[5] {
        { 9.5f, [] (float d) { return std::exp (-d * d / 17.64f); } },
        { 22.0f, [] (float d) { return std::exp (-d * d / 121.0f); } },
        { 11.0f, [] (float d) { return std::exp (-d / 4.0f); } },
        { 2.8f, [] (float d) { return std::exp (-d * d / 1.21f); } },
        { 5.6f, [] (float d) { return std::exp (-d * d / 9.61f); } },
    };
    for (size_t k = 0; k < 5; ++k)
    {
        const auto& shape = shapes[k];
        // Entries are a quarter of an image pixel apart, so a distance in image pixels times 4 is
        // the index. A reach of 9.5 at scale 1 gives 38 samples and one more entry that stays
        // zero, ending the glow.
        int n = (int) std::ceil (4.0f * shape.reach * scale);
        if (n < 3)
            n = 2;
        auto& table = glowKernels[k];
        table.assign ((size_t) n + 1, 0);
        for (int i = 0; i < n; ++i)
        {
            const float d = ((float) i + 0.5f) * 0.25f / scale;
            // The squared window brings the falloff smoothly to zero at the reach; a bare Gaussian
            // or exponential would stop there with a visible edge.
            const float q = 1.0f - (d / shape.reach) * (d / shape.reach);
            const float v = juce::jlimit (0.0f, 1.0f, shape.g (d) * q * q);
            table[(size_t) i] = juce::roundToInt (v * 4096.0f);
        }
    }
    const auto& noise = getNoiseTile();
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 64; ++x)
            noiseDither[y * 64 + x] = juce::jlimit (0, 15, (int) (noise[y][x] * 16.0f));
}

// Columns are image pixels with an exclusive end; the range is clamped, and an empty one does
// nothing. The backdrop and grid are drawn first, then the shading, then the limit lines, so that
// the shading does not darken the lines.
void SpectrumView::renderBackgroundLayer (float scale, int firstColumn, int endColumn)
{
    const int w = backgroundLayer.getWidth(), h = backgroundLayer.getHeight();
    const int c = juce::jlimit (0, w, firstColumn), e = std::min (endColumn, w);
    if (c >= e)
        return;
    const juce::Rectangle<int> columns (c, 0, e - c, h);

    {
        // The block ends this graphics context before the pixels are accessed directly below.
        juce::Graphics g (backgroundLayer);
        // The clip is set before the scaling transform because the columns are already in image
        // pixels.
        g.reduceClipRegion (columns);
        // The image is made uncleared, and at a fractional scale the view's last pixel row and
        // column are only partly covered by what follows: they start from the background.
        g.fillAll (Palette::background);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (backdrop != nullptr)
            backdrop->draw (g, { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() }, backdropOffset);
        else
            g.fillAll (Palette::background);
        drawGrid (g);
    }

    {
        const auto& noise = getNoiseTile();
        juce::Image::BitmapData pixels (backgroundLayer, columns.getX(), 0, columns.getWidth(), h,
                                        juce::Image::BitmapData::readWrite);
        constexpr float shade[3] { 8.0f, 4.0f, 3.0f }; // blue, green, red
        for (int j = 0; j < h; ++j)
        {
            const float rf = rowFade[(size_t) j];
            if (rf <= 0.0f)
                continue;
            auto* row = pixels.getLinePointer (j);
            for (int i = c; i < e; ++i)
            {
                const float strength = rf * fadeWeights[(size_t) i];
                if (strength <= 0.0f)
                    continue;
                // The noise tile repeats every 64 pixels and is indexed by the image column, not
                // the column within the run, so a partial update continues the pattern of its
                // neighbours without a seam.
                const float n = noise[(size_t) (j & 63)][(size_t) (i & 63)];
                auto* p = row + (i - c) * pixels.pixelStride;
                for (int k = 0; k < 3; ++k)
                    p[k] = toByte ((float) p[k] + (shade[k] - (float) p[k]) * strength + n);
            }
        }
    }

    juce::Graphics g (backgroundLayer);
    g.reduceClipRegion (columns);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Drawn without regard to the active side, so hovering or pinning does not make this cached
    // layer out of date.
    drawLimitLines (g, false);
}

// Reads the finished background of the same columns, so renderBackgroundLayer must have run for
// them first. The limit lines are already in it and get tinted along with the rest.
void SpectrumView::renderFillLayer (int firstColumn, int endColumn)
{
    const int w = fillLayer.getWidth(), h = fillLayer.getHeight();
    const int c = juce::jlimit (0, w, firstColumn), e = std::min (endColumn, w);
    if (c >= e)
        return;

    float base[3]; // red, green, blue
    oklchToSrgb255 ({ 0.31f, 0.105f, 290.0f * degrees }, base);
    const auto& noise = getNoiseTile();
    const juce::Image::BitmapData from (backgroundLayer, c, 0, e - c, h, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (fillLayer, c, 0, e - c, h, juce::Image::BitmapData::writeOnly);
    for (int j = 0; j < h; ++j)
    {
        const auto* src = from.getLinePointer (j);
        auto* dst = to.getLinePointer (j);
        const float weight = rowWeight[(size_t) j];
        if (weight <= 0.0f)
        {
            std::copy (src, src + (e - c) * from.pixelStride, dst);
            continue;
        }
        const float blend = rowBlend[(size_t) j], rf = rowFade[(size_t) j];
        for (int i = c; i < e; ++i)
        {
            // The tint weakens where the range is faded out: with rf 1, a fade weight of 0.62 and
            // a row weight of 0.5, f is 0.19.
            const float f = (1.0f - rf * fadeWeights[(size_t) i]) * weight;
            const float n = noise[(size_t) (j & 63)][(size_t) (i & 63)];
            const auto& darker = columnColours[(size_t) i].darker;
            const int at = (i - c) * from.pixelStride;
            for (int k = 0; k < 3; ++k) // memory order blue, green, red
            {
                // Near the bottom the target is mostly the common base colour; higher up it turns
                // into the column's own darker colour, up to 96 percent.
                const float target = base[2 - k] + (darker[2 - k] - base[2 - k]) * blend;
                const float bg = (float) src[at + k];
                dst[at + k] = toByte (bg + (target - bg) * f + n);
            }
        }
    }
}

void SpectrumView::drawGrid (juce::Graphics& g) const
{
    const auto plot = plotBounds;
    constexpr float lines[8][2] { { 50.0f, 0.035f },   { 100.0f, 0.07f },  { 200.0f, 0.035f },
                                  { 500.0f, 0.035f },  { 1000.0f, 0.07f }, { 2000.0f, 0.035f },
                                  { 5000.0f, 0.035f }, { 10000.0f, 0.07f } };
    for (const auto& line : lines)
    {
        // Rounded to a whole view pixel so the one-pixel line is not smeared over two columns.
        const float x = (float) juce::roundToInt (frequencyToX (line[0]));
        const float a = line[1];
        juce::ColourGradient gradient (juce::Colours::white.withAlpha (0.0f), x, plot.getY(),
                                       juce::Colours::white.withAlpha (0.6f * a), x, plot.getBottom(), false);
        // The line fades in from the plot's top, is strongest at 35 percent of the height and
        // falls to 60 percent of that at the bottom. The lines at 100, 1000 and 10000 Hz are twice
        // as strong as the others.
        gradient.addColour (0.35, juce::Colours::white.withAlpha (a));
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));
    }

    juce::ColourGradient baseline (juce::Colours::white.withAlpha ((juce::uint8) 0), plot.getX(), plot.getBottom(),
                                   juce::Colours::white.withAlpha ((juce::uint8) 0), plot.getRight(), plot.getBottom(), false);
    // The baseline is transparent at both ends and about 10 percent white (0x1a of 255) in the
    // middle.
    baseline.addColour (0.5, juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.setGradientFill (baseline);
    g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getBottom(), plot.getWidth(), 1.0f));

    g.setFont (makeFont (fontHeight::size10_5, regular, 0.0f, true));
    g.setColour (Palette::textDim);
    constexpr std::pair<float, const char*> labels[9] { { 30.0f, "30" },    { 50.0f, "50" },   { 100.0f, "100" },
                                                        { 200.0f, "200" },  { 500.0f, "500" }, { 1000.0f, "1k" },
                                                        { 2000.0f, "2k" },  { 5000.0f, "5k" }, { 10000.0f, "10k" } };
    // Each label is centred in a box 40 pixels wide, 7 pixels under the plot. The 30 has a label
    // but no grid line.
    for (const auto& [hz, text] : labels)
        g.drawText (text, juce::Rectangle<float> (frequencyToX (hz) - 20.0f, plot.getBottom() + 7.0f, 40.0f, 15.0f),
                    juce::Justification::centredTop, false);
}

void SpectrumView::drawLimitLines (juce::Graphics& g, bool activeOnly) const
{
    const auto plot = plotBounds;
    // The line ends 6 pixels above the centre of the limit handle, which sits 16 pixels above the
    // plot's bottom.
    const float top = plot.getY() + 10.0f, bottom = plot.getBottom() - 22.0f;
    for (const auto side : { lowSide, highSide })
    {
        if (activeOnly && ! isActiveSide (side))
            continue;
        const float limit = getRealValue (side == lowSide ? *focusLo : *focusHi);
        // A limit resting at an end of the range is drawn very faintly, at 0.08 instead of 0.3.
        // The active pass ignores this and uses 0.55, so the line shows while its side is in use.
        const bool atStop = side == lowSide ? limit <= 20.5f : limit >= 20400.0f;
        const float alpha = activeOnly ? 0.55f : (atStop ? 0.08f : 0.3f);
        const float x = juce::jlimit (plot.getX(), plot.getRight(), frequencyToX (limit));
        g.setGradientFill (juce::ColourGradient (Palette::text.withAlpha (0.0f), x, top,
                                                 Palette::text.withAlpha (alpha), x, bottom, false));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, top, 1.0f, bottom - top));
    }
}
} // namespace velmor::ui
