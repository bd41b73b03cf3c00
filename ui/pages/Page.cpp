#include "ui/pages/Page.h"

#include "processor/VelmorProcessor.h"
#include "ui/DrawingKit.h"
#include "ui/Knob.h"
#include "ui/views/ViewParameters.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr int kKnobHeight = 108;
constexpr float kKnobDiameter = 62.0f;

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

void Page::paintCard (juce::Graphics& g) const
{
    drawCard (g, getLocalBounds().toFloat(), 18.0f, 0.66f);
}

float getParamValue (VelmorProcessor& processor, const juce::String& id)
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value == nullptr ? 0.0f : value->load();
}

juce::RangedAudioParameter* getParam (VelmorProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id);
}

void setParamWithGesture (juce::RangedAudioParameter* parameter, float value)
{
    writeRealValueAsGesture (parameter, value);
}

void layoutKnobRow (juce::Rectangle<int> row, const std::vector<juce::Component*>& knobs, int maxWidth)
{
    const int n = static_cast<int> (knobs.size());
    if (n == 0)
        return;
    const int w = std::min (row.getWidth() / n, maxWidth);
    int x = row.getX() + (row.getWidth() - n * w) / 2;
    for (auto* knob : knobs)
    {
        if (knob != nullptr)
            knob->setBounds (x, row.getY(), std::max (w, 0), kKnobHeight);
        x += w;
    }
}

void setKnobDiameters (const std::vector<Knob*>& knobs)
{
    for (auto* knob : knobs)
    {
        if (knob == nullptr)
            continue;
        knob->preferredDiameter = kKnobDiameter;
        knob->repaint();
    }
}

void drawSectionHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = makeFont (fontHeight::size11_5, medium);
    g.setFont (font);
    g.setColour (Palette::textMuted);
    g.drawText (text, area, juce::Justification::centred, false);

    const float y = std::round (area.getCentreY());
    const float length = (area.getWidth() - font.getStringWidthFloat (text)) / 2.0f - 10.0f - 14.0f;
    if (length <= 4.0f)
        return;
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
    g.fillRect (juce::Rectangle<float> (area.getX() + 14.0f, y, length, 1.0f));
    g.fillRect (juce::Rectangle<float> (area.getRight() - 14.0f - length, y, length, 1.0f));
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
