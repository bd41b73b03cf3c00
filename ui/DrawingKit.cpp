#include "ui/DrawingKit.h"

#include "processor/ParameterText.h"

#include <cmath>

namespace velmor::ui
{

namespace
{
// The outline of r inset by half a line of the given thickness, so the line stays inside r.
void outlineInside (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness)
{
    // A stroke is centred on its path, so moving the path in by half the thickness puts the outer
    // edge of the line on r. With r 100 wide and thickness 1 the path runs from 0.5 to 99.5 and
    // the ink from 0 to 100. The corner radius shrinks by the same half, and the clamps at 0 cover
    // shapes thinner than the line.
    const float half = thickness * 0.5f;
    g.drawRoundedRectangle (r.getX() + half, r.getY() + half,
                            std::max (r.getWidth() - thickness, 0.0f),
                            std::max (r.getHeight() - thickness, 0.0f),
                            std::max (cornerSize - half, 0.0f), thickness);
}

juce::Colour whiteAt (float alpha)
{
    return juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

/** The ink of one glyph of a run, as a range of x from the glyph's origin; empty for a glyph
    without an outline (a space). */
juce::Range<float> glyphInkX (const juce::TextLayout::Run& run, int glyphCode)
{
    juce::Path outline;
    if (auto typeface = run.font.getTypefacePtr())
        typeface->getOutlineForGlyph (glyphCode, outline);
    if (outline.isEmpty())
        return {};
    const auto bounds = outline.getBoundsTransformed (
        juce::AffineTransform::scale (run.font.getHeight() * run.font.getHorizontalScale(), run.font.getHeight()));
    return { bounds.getX(), bounds.getRight() };
}

/** The x range of a layout's ink, from its origin: the union over its lines of the ink of each
    line's first and last inked glyph (the glyphs between them do not reach beyond those). */
juce::Range<float> inkRangeX (const juce::TextLayout& layout)
{
    juce::Range<float> ink;
    bool found = false;
    const auto add = [&] (const juce::TextLayout::Line& line, const juce::TextLayout::Run& run,
                          const juce::TextLayout::Glyph& glyph)
    {
        const auto r = glyphInkX (run, glyph.glyphCode);
        if (r.isEmpty())
            return false;
        const auto placed = r + (line.lineOrigin.x + glyph.anchor.x);
        ink = found ? ink.getUnionWith (placed) : placed;
        found = true;
        return true;
    };
    for (const auto& line : layout)
    {
        bool first = false, last = false;
        for (int r = 0; r < line.runs.size() && ! first; ++r)
            for (int i = 0; i < line.runs[r]->glyphs.size() && ! first; ++i)
                first = add (line, *line.runs[r], line.runs[r]->glyphs.getReference (i));
        for (int r = line.runs.size(); --r >= 0 && ! last;)
            for (int i = line.runs[r]->glyphs.size(); --i >= 0 && ! last;)
                last = add (line, *line.runs[r], line.runs[r]->glyphs.getReference (i));
    }
    return ink;
}
} // namespace

void drawTopSheen (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float strength)
{
    juce::ColourGradient sheen (whiteAt (0.085f * strength), 0.0f, r.getY(),
                                whiteAt (0.0f), 0.0f, r.getBottom(), false);
    // Both gradient points have x = 0, so it runs straight down. At strength 1 on a shape 100 high
    // the alpha is 0.085 at the top, 0.035 at 22, 0.01 at 65 and 0 at the bottom.
    sheen.addColour (0.22, whiteAt (0.035f * strength));
    sheen.addColour (0.65, whiteAt (0.01f * strength));

    g.setGradientFill (sheen);
    outlineInside (g, r, cornerSize, 0.8f);
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float fillAlpha)
{
    g.setColour (juce::Colour (0xff0b0d18u).withAlpha (juce::jlimit (0.0f, 1.0f, fillAlpha)));
    g.fillRoundedRectangle (r, cornerSize);
    // The uint8 cast picks the 0..255 alpha overload: 14 of 255 is about 5 %. The float overload
    // would take 0..1.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 14));
    outlineInside (g, r, cornerSize, 1.0f);
    drawTopSheen (g, r, cornerSize, 0.7f);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    g.setColour (juce::Colour (0x6b020308u));
    g.fillRoundedRectangle (r, cornerSize);
    // The light grows downwards here, from nothing to 13 of 255, the reverse of the sheen on a
    // card.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((juce::uint8) 0), r.getY(),
                                                       juce::Colours::white.withAlpha ((juce::uint8) 13), r.getBottom()));
    outlineInside (g, r, cornerSize, 1.0f);
}

void strokeGlowFill (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill,
                     float width, float glowSize, float glowAlpha, int layers, bool drawCore)
{
    // Uses whatever fill is set on g at the moment, so the fill must be set before each call.
    const auto stroke = [&] (float w)
    {
        g.strokePath (path, juce::PathStrokeType (w, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    };

    // Requiring at least one layer also keeps the divisions by n below defined.
    if (glowSize > 0.25f && glowAlpha > 0.0f && layers > 0)
    {
        const auto n = static_cast<float> (layers);
        // This is the Gaussian distance of the first layer. Dividing by it makes the first spread
        // exactly 1, so glowSize is the reach of the widest stroke on either side of the core.
        const float norm = std::sqrt (-2.0f * std::log (0.5f / n));
        juce::FillType layer (fill);
        // The alpha is shared out among the layers. With glowAlpha 0.4, an opaque fill and 4
        // layers, each has 0.1, and where all of them overlap they add up to 1 - 0.9^4, about
        // 0.34.
        layer.setOpacity (juce::jlimit (0.0f, 1.0f, glowAlpha / n * fill.getOpacity()));
        g.setFillType (layer);

        for (int i = 1; i <= layers; ++i)
        {
            // For 4 layers the spreads are about 1, 0.69, 0.48 and 0.25, so width 2 with glowSize
            // 10 gives strokes of about 22, 15.7, 11.5 and 7.1. The argument of the logarithm
            // stays below 1, which keeps the root real.
            const float spread = std::sqrt (-2.0f * std::log ((static_cast<float> (i) - 0.5f) / n)) / norm;
            stroke (width + 2.0f * glowSize * spread);
        }
    }

    if (drawCore)
    {
        // Set again because the glow left its own low-opacity fill on g.
        g.setFillType (fill);
        stroke (width);
    }
}

void strokeGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                 float width, float glowSize, float glowAlpha, int layers, bool drawCore)
{
    strokeGlowFill (g, path, juce::FillType (colour), width, glowSize, glowAlpha, layers, drawCore);
}

namespace
{
juce::Font capsFont (float height)
{
    return makeFont (height, medium, 0.18f, false);
}
} // namespace

void drawCapsText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float height)
{
    g.setFont (capsFont (height));
    g.setColour (colour);
    g.drawText (text.toUpperCase(), area, justification, false);
}

float capsTextWidth (const juce::String& text, float height)
{
    return capsFont (height).getStringWidthFloat (text.toUpperCase());
}

HelpLineLayout layoutHelpLine (const juce::String& title, const juce::String& text, juce::Rectangle<float> area,
                               float height, juce::Colour titleColour, juce::Colour textColour)
{
    const auto build = [&] (const juce::String& shownText, float size, float lineSpacing)
    {
        juce::AttributedString line;
        line.setLineSpacing (lineSpacing);
        line.setJustification (juce::Justification::centredLeft);
        if (title.isNotEmpty())
            line.append (shownText.isNotEmpty() ? title + "   " : title, makeFont (size, medium, 0.0f, false), titleColour);
        if (shownText.isNotEmpty())
            line.append (shownText, makeFont (size, regular, 0.0f, false), textColour);
        return line;
    };
    const float width = area.getWidth();
    HelpLineLayout out;
    auto& layout = out.layout;
    const auto layOut = [&] (const juce::String& shownText, float size, float lineSpacing)
    {
        layout.createLayout (build (shownText, size, lineSpacing), width);
        out.fontHeight = size;
        return layout.getNumLines();
    };

    // One line at the full size, or at whatever size down to that of two lines makes it fit.
    // (Every line is a font height high: two of them, without extra spacing, fill the area.)
    if (layOut (text, height, 0.35f * height) <= 1 || layout.getHeight() <= area.getHeight())
        return out;
    const float twoLineSize = std::min (height, area.getHeight() / 2.0f);
    juce::TextLayout wide;
    wide.createLayout (build (text, height, 0.0f), 1.0e6f);
    for (float size = std::min (height, height * width / std::max (wide.getWidth(), 1.0f)); size >= twoLineSize; size *= 0.99f)
        if (layOut (text, size, 0.0f) <= 1)
            return out;

    // Two lines, at the size that fills the area, smaller only if it must.
    const float smallest = std::min (helpLineSmallest, twoLineSize);
    for (float size = twoLineSize; size >= smallest; size = size > smallest ? std::max (size * 0.99f, smallest) : 0.0f)
        if (layOut (text, size, 0.0f) <= 2)
            return out;

    // Too long even so: cut after the last word that still fits, with an ellipsis, on as many
    // lines as the area holds at the smallest size.
    const int lines = twoLineSize >= smallest ? 2 : 1;
    const float size = lines == 2 ? smallest : height;
    const float spacing = lines == 2 ? 0.0f : 0.35f * height;
    const auto words = juce::StringArray::fromTokens (text, " ", {});
    const auto shortened = [&words] (int kept)
    {
        juce::StringArray start (words);
        start.removeRange (kept, start.size() - kept);
        return start.joinIntoString (" ") + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    };
    int lo = 0, hi = words.size() - 1; // the most words kept that fit
    while (lo < hi)
    {
        const int mid = (lo + hi + 1) / 2;
        if (layOut (shortened (mid), size, spacing) <= lines)
            lo = mid;
        else
            hi = mid - 1;
    }
    layOut (shortened (lo), size, spacing);
    out.cut = true;
    return out;
}

void drawHelpLine (juce::Graphics& g, const juce::String& title, const juce::String& text,
                   juce::Rectangle<float> area, float height,
                   juce::Colour titleColour, juce::Colour textColour)
{
    const auto fitted = layoutHelpLine (title, text, area, height, titleColour, textColour);
    const float layoutHeight = fitted.layout.getHeight();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestIntEdges());
    fitted.layout.draw (g, { area.getX(), area.getCentreY() - layoutHeight / 2.0f,
                             area.getWidth(), std::max (layoutHeight, 0.0f) });
}

void layoutBalanced (juce::TextLayout& out, const juce::AttributedString& text, float width)
{
    out.createLayout (text, width);
    const int lines = out.getNumLines();
    if (lines <= 1)
        return;

    // Wrapped text overflows width, so two even lines need roughly half of it each, which lies
    // above this floor.
    float lo = 0.4f * width;
    float hi = width;
    // Ten halvings narrow the range of 0.6 * width by 1024, to about 0.23 px for a width of 400.
    // hi is at every step a width known to need no more than the original number of lines.
    for (int step = 0; step < 10; ++step)
    {
        const float mid = (lo + hi) / 2.0f;
        out.createLayout (text, mid);
        if (out.getNumLines() > lines)
            lo = mid;
        else
            hi = mid;
    }
    out.createLayout (text, hi + 1.0f);
}

juce::String formatFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float khz = hz / 1000.0f;
    // Zeros go first, then a point left bare: 1000 Hz runs "1.00", "1.", "1". The point stops the
    // first trim, so "10.0" becomes "10" and not "1".
    return juce::String (khz, khz >= 10.0f ? 1 : 2)
               .trimCharactersAtEnd ("0")
               .trimCharactersAtEnd (".")
           + " kHz";
}

const juce::String& minusSign()
{
    // The qualifier matters: unqualified, the name would find this function itself and recurse.
    return velmor::minusSign(); // the value texts' own
}

void drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float fontHeight,
                    juce::Colour colour, juce::Justification justification)
{
    juce::AttributedString string;
    string.append (text, makeFont (fontHeight, regular), colour);
    string.setWordWrap (juce::AttributedString::byWord);
    string.setLineSpacing (0.38f * fontHeight);
    string.setJustification (justification);

    // The layout's lines start at x 0 and its width is their union, but a line's bounds are its
    // glyphs' advance boxes: the ink lies inside them by the side bearings (or beyond them, for
    // a negative bearing). The ink block is what the justification places.
    juce::TextLayout layout;
    layout.createLayout (string, area.getWidth(), 1.0e7f);
    const auto ink = inkRangeX (layout);
    if (ink.isEmpty())
    {
        layout.draw (g, area);
        return;
    }
    const auto block = justification.appliedToRectangle (juce::Rectangle<float> (ink.getLength(), layout.getHeight()), area);
    // Drawn into a rectangle of the layout's own size, the layout's origin is that rectangle's.
    layout.draw (g, { block.getX() - ink.getStart(), block.getY(), layout.getWidth(), layout.getHeight() });
}

} // namespace velmor::ui
