/*
 * Renders the logo, a picture mark followed by the word, into an image for one height and scale,
 * and draws it from a small process-wide cache. Drawing looks up an entry by height and scale;
 * renderLogo builds a new one by laying out the text, sizing the image to it, shrinking the mark
 * with a box filter and filling the text on top. The filter works in linear light with
 * premultiplied alpha, so that blended edges are neither too dark nor tinted by transparent
 * pixels. Cached images are in physical pixels, while their bounds are in the caller's units.
 */
#include "ui/Wordmark.h"

#include "ui/Colours.h"
#include "ui/RecentCache.h"
#include "ui/Typefaces.h"

#include "VelmorLogoData.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace velmor::ui
{

namespace
{
constexpr int markWidth = 512;
constexpr int markHeight = 453;
constexpr float markAspect = 1.1302428f;   // 512 / 453
constexpr float textLeft = 1.4442428f;      // mark width + 0.314 heights
constexpr float baseline = 0.721f;
constexpr float fontHeightRatio = 0.657f;
constexpr float letterSpacing = 0.04f;      // of the font height, per glyph
constexpr size_t maxRenderings = 6;

// The embedded mark picture, decoded once and kept for the life of the process. Decoded
// directly, not through the framework's image cache: that cache runs a timer, which the
// framework's shutdown at the last plug-in instance's deletion would destroy, still running,
// on the host's thread.
const juce::Image& markPicture()
{
    // Converted to ARGB because drawMark reads the pixels as PixelARGB. If decoding fails the
    // image stays invalid, which drawMark checks.
    static const juce::Image picture =
        juce::ImageFileFormat::loadFrom (VelmorLogo::mark_png, VelmorLogo::mark_pngSize)
            .convertedToFormat (juce::Image::ARGB);
    return picture;
}

// The renderings of the wordmark, one process-wide instance deleted at the framework's shutdown.
class LogoCache : public juce::DeletedAtShutdown
{
public:
    static LogoCache& getInstance()
    {
        if (auto* existing = instance.load())
            return *existing;
        auto* created = new LogoCache();
        instance.exchange (created);
        return *created;
    }

    // Never creates the cache, so merely asking about it leaves no object behind.
    static LogoCache* getInstanceIfExists() noexcept { return instance.load(); }

    ~LogoCache() override
    {
        // The pointer is cleared only if it still refers to this object; a later getInstance then
        // builds a new cache instead of using a deleted one. The local copy is needed because the
        // exchange takes its expected value by reference.
        auto* self = this;
        instance.compare_exchange_strong (self, nullptr);
    }

    std::vector<LogoEntry> entries; // oldest first

private:
    LogoCache() = default;
    inline static std::atomic<LogoCache*> instance { nullptr };
};

// Premultiplied, so a plain weighted sum is a correct average: a transparent pixel adds no colour.
struct LinearPixel
{
    float r = 0, g = 0, b = 0, a = 0; // linear light, premultiplied
};

LinearPixel toLinear (juce::PixelARGB p)
{
    // Opaque pixels, most of the mark, through a table of the same values.
    static const auto opaque = [] {
        std::array<float, 256> table {};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = srgbToLinear (static_cast<float> (i) / 255.0f / 1.0f) * 1.0f;
        return table;
    }();
    if (p.getAlpha() == 255)
        return { opaque[p.getRed()], opaque[p.getGreen()], opaque[p.getBlue()], 1.0f };

    const float a = static_cast<float> (p.getAlpha()) / 255.0f;
    // Also prevents a division by zero in the conversion below.
    if (a <= 0.0f)
        return {};
    // The sRGB curve applies to the colour without its alpha, so alpha is divided out first and
    // multiplied back after. With alpha 128 and a stored red of 64 the curve is given 0.5, and its
    // result is scaled by 0.502.
    auto channel = [a] (juce::uint8 byte) { return srgbToLinear (static_cast<float> (byte) / 255.0f / a) * a; };
    return { channel (p.getRed()), channel (p.getGreen()), channel (p.getBlue()), a };
}

// Draws the mark into the top-left corner of image, width x height pixels, with a box filter
// in linear light.
void drawMark (juce::Image& image, float markPixelWidth, float markPixelHeight)
{
    const auto& mark = markPicture();
    if (! mark.isValid())
        return;

    // Rounding up takes in a partly covered last column, and the extra one gets no weights and
    // stays clear. The image size is the upper limit, so no write falls outside it.
    const int outColumns = std::min (image.getWidth(), static_cast<int> (std::ceil (markPixelWidth)) + 1);
    const int outRows = std::min (image.getHeight(), static_cast<int> (std::ceil (markPixelHeight)) + 1);
    if (outColumns <= 0 || outRows <= 0)
        return;
    const auto columnTaps = makeBoxFilterWeights (outColumns, markWidth, 0.0f, markPixelWidth);
    const auto rowTaps = makeBoxFilterWeights (outRows, markHeight, 0.0f, markPixelHeight);

    // A picture smaller than the nominal size leaves the rest of the zeroed buffers transparent,
    // and the taps, built for the nominal size, still index within them.
    const int sourceWidth = std::min (mark.getWidth(), markWidth);
    const int sourceHeight = std::min (mark.getHeight(), markHeight);
    const juce::Image::BitmapData source (mark, juce::Image::BitmapData::readOnly);

    // Horizontal pass: every mark row to the output columns.
    std::vector<LinearPixel> sourceRow (static_cast<size_t> (markWidth));
    std::vector<LinearPixel> horizontal (static_cast<size_t> (markHeight * outColumns));
    for (int y = 0; y < sourceHeight; ++y)
    {
        for (int x = 0; x < sourceWidth; ++x)
            sourceRow[static_cast<size_t> (x)] =
                toLinear (*reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (x, y)));

        auto* out = &horizontal[static_cast<size_t> (y * outColumns)];
        for (int i = 0; i < outColumns; ++i)
        {
            const auto& tap = columnTaps[static_cast<size_t> (i)];
            LinearPixel sum;
            for (size_t k = 0; k < tap.weights.size(); ++k)
            {
                const auto& p = sourceRow[static_cast<size_t> (tap.first) + k];
                const float w = tap.weights[k];
                sum.r += p.r * w;
                sum.g += p.g * w;
                sum.b += p.b * w;
                sum.a += p.a * w;
            }
            out[i] = sum;
        }
    }

    // Vertical pass, back to premultiplied sRGB bytes.
    const juce::Image::BitmapData dest (image, 0, 0, outColumns, outRows, juce::Image::BitmapData::readWrite);
    // Adding 0.5 before truncating rounds to the nearest byte; this relies on v lying between 0
    // and 1.
    auto toByte = [] (float v) { return static_cast<juce::uint8> (static_cast<int> (v * 255.0f + 0.5f)); };
    for (int j = 0; j < outRows; ++j)
    {
        const auto& tap = rowTaps[static_cast<size_t> (j)];
        for (int i = 0; i < outColumns; ++i)
        {
            LinearPixel sum;
            for (size_t k = 0; k < tap.weights.size(); ++k)
            {
                const auto& p = horizontal[(static_cast<size_t> (tap.first) + k) * static_cast<size_t> (outColumns)
                                           + static_cast<size_t> (i)];
                const float w = tap.weights[k];
                sum.r += p.r * w;
                sum.g += p.g * w;
                sum.b += p.b * w;
                sum.a += p.a * w;
            }
            const float s = std::clamp (sum.a, 0.0f, 1.0f);
            // Avoids dividing by zero below and leaves the pixel as it was, which is clear in a
            // new image.
            if (s <= 0.0f)
                continue;
            // The reverse of toLinear: remove alpha, apply the sRGB curve, multiply alpha back in.
            auto colour = [s, &toByte] (float c) { return toByte (linearToSrgb (c / s) * s); };
            reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (i, j))
                ->setARGB (toByte (s), colour (sum.r), colour (sum.g), colour (sum.b));
        }
    }
}
} // namespace

// Each tap holds the first source cell under an output pixel and the overlap of each cell with it,
// in output pixels. A fully covered pixel's weights sum to 1; one at the edge sums to less, which
// gives a soft border. With no source or no span the taps are returned without weights.
std::vector<BoxFilterTap> makeBoxFilterWeights (int outputCount, int sourceCount, float offset, float span)
{
    std::vector<BoxFilterTap> taps (static_cast<size_t> (std::max (outputCount, 0)));
    if (sourceCount <= 0 || span <= 0.0f)
        return taps;

    // Width of one source cell in output pixels. Four cells over a span of 3 give 0.75, so pixel 0
    // takes cell 0 with weight 0.75 and cell 1 with 0.25.
    const float d = span / static_cast<float> (sourceCount);
    for (int i = 0; i < outputCount; ++i)
    {
        const auto pixel = static_cast<float> (i);
        // A pixel outside the span ends up with first beyond last and gets no weights. Its first
        // may then lie past the source, so callers must go by the number of weights.
        const int first = std::max (static_cast<int> (std::floor ((pixel - offset) / d)), 0);
        const int last = std::min (static_cast<int> (std::floor ((pixel + 1.0f - offset) / d)), sourceCount - 1);
        auto& tap = taps[static_cast<size_t> (i)];
        tap.first = first;
        for (int j = first; j <= last; ++j)
        {
            const float cellStart = offset + static_cast<float> (j) * d;
            const float cellEnd = offset + static_cast<float> (j + 1) * d;
            tap.weights.push_back (std::max (std::min (pixel + 1.0f, cellEnd) - std::max (pixel, cellStart), 0.0f));
        }
        // A cell that only touches the pixel's far edge adds nothing.
        while (! tap.weights.empty() && tap.weights.back() <= 0.0f)
            tap.weights.pop_back();
    }
    return taps;
}

LogoEntry renderLogo (float height, float scale)
{
    // Layout and rendering are done in physical pixels; scale must not be zero, since the bounds
    // are divided by it at the end.
    const float hp = height * scale;

    const auto typefaces = Typefaces::getShared();
    const auto font = (typefaces->logo != nullptr ? juce::Font (typefaces->logo) : juce::Font())
                          .withHeight (fontHeightRatio * hp);

    juce::GlyphArrangement glyphs;
    // The huge width limit keeps the word from being curtailed. It is laid out at the origin and
    // moved into place after the spacing.
    glyphs.addCurtailedLineOfText (font, "velmor", 0.0f, 0.0f, 1.0e10f, false);
    // The shift grows with the index, so every gap widens equally: at 100 pixels glyph 1 moves by
    // 2.628 and glyph 3 by 7.884.
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs (i, 1, static_cast<float> (i) * letterSpacing * font.getHeight(), 0.0f);
    glyphs.moveRangeOfGlyphs (0, -1, textLeft * hp, baseline * hp);

    juce::Path text;
    glyphs.createPath (text);
    const float right = text.getBounds().getRight();

    // At least one pixel each way, even for a height of zero or less.
    juce::Image image (juce::Image::ARGB, std::max (static_cast<int> (std::ceil (right + 2.0f)), 1),
                       std::max (static_cast<int> (std::ceil (hp + 2.0f)), 1), true, juce::SoftwareImageType());
    drawMark (image, markAspect * hp, hp);

    if (! text.isEmpty())
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (text);
    }

    return { height, scale, image, { 0.0f, 0.0f, right / scale, height } };
}

juce::Rectangle<float> drawLogo (juce::Graphics& g, float x, float y, float height)
{
    // The clamp bounds the size of the cached image. At a display scale above 8 the image is
    // enlarged when drawn.
    const float s = std::clamp (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.5f, 8.0f);

    // Height and scale are compared with a tolerance, so that tiny float differences do not cause
    // a new rendering.
    const auto& entry = findOrAddRecent (
        LogoCache::getInstance().entries, maxRenderings,
        [height, s] (const LogoEntry& e) { return std::abs (e.height - height) < 0.001f && std::abs (e.scale - s) < 0.001f; },
        [height, s] { return renderLogo (height, s); });

    // Snaps the position to whole physical pixels so the image is not blurred: at scale 2, x =
    // 10.3 becomes 21 / 2 = 10.5. The returned rectangle uses the snapped position and is returned
    // even when the clip is empty and nothing is drawn.
    const float px = std::round (s * x) / s;
    const float py = std::round (s * y) / s;
    if (! g.isClipEmpty() && entry.image.isValid())
        g.drawImageTransformed (entry.image, juce::AffineTransform::scale (1.0f / s).translated (px, py));

    return { px + entry.bounds.getX(), py + entry.bounds.getY(), entry.bounds.getWidth(),
             entry.bounds.getHeight() };
}

// Returns a copy of the list, so later changes to the cache's list do not affect it; without a
// cache it is empty.
std::vector<LogoEntry> cachedLogos()
{
    if (auto* cache = LogoCache::getInstanceIfExists())
        return cache->entries;
    return {};
}

} // namespace velmor::ui
