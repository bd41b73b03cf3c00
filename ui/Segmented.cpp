/*
 * Draws a row of labelled segments and keeps the lit one in step with a parameter. A press does
 * not move the selection itself: it writes the segment's index to the parameter, and the
 * attachment then calls setSelectedFromParameter, so changes from the host take the same path.
 * getSegmentBounds holds the layout for both painting and hit testing, which keeps the drawn and
 * the clickable areas equal.
 */
#include "ui/Segmented.h"

#include "ui/Colours.h"
#include "ui/DrawingKit.h"
#include "ui/Typefaces.h"

#include <cmath>

namespace velmor::ui
{
namespace
{
// Used for measuring the caption as well as drawing it, so the room reserved fits the text.
constexpr float captionHeight = fontHeight::size9_5;
}

Segmented::Segmented (juce::RangedAudioParameter& p, juce::StringArray segmentLabels, float height)
    : background (Palette::surface),
      attachment (p, [this] (float value) { setSelectedFromParameter (value); }, nullptr),
      labels (std::move (segmentLabels)),
      fontHeight (height)
{
    // Runs setSelectedFromParameter at once, while onChange is still empty: an owner learns the
    // starting index from getSelected.
    attachment.sendInitialUpdate();
    setTitle (p.getName (64));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Segmented::~Segmented() = default;

void Segmented::setSelectedFromParameter (float value)
{
    selected = juce::roundToInt (value);
    repaint();
    if (onChange)
        onChange (selected);
}

void Segmented::setSegmentHelp (juce::StringArray titles, juce::StringArray texts)
{
    segmentHelpTitles = std::move (titles);
    segmentHelpTexts = std::move (texts);
}

float Segmented::segmentWidth (int i) const
{
    return std::ceil (makeFont (fontHeight, FontFace::medium, 0.0f, false).getStringWidthFloat (labels[i])) + 30.0f;
}

float Segmented::captionWidth() const
{
    return caption.isEmpty() ? 0.0f : capsTextWidth (caption, captionHeight) + 24.0f;
}

// Spreads the spare width evenly after the 3 pixel border and the caption. With label widths 50,
// 60 and 70, no caption and a control 216 wide, 210 is available and spare is 10, so the segments
// start at 3, 63 and 133 and the last ends at 213.
juce::Rectangle<float> Segmented::getSegmentBounds (int i) const
{
    const int count = labels.size();
    float total = 0.0f;
    for (int j = 0; j < count; ++j)
        total += segmentWidth (j);

    const float avail = juce::jmax ((float) getWidth() - 6.0f, 0.0f);
    const float cw = juce::jmin (avail, captionWidth());
    // Shared equally; negative when the control is too narrow.
    const float spare = (avail - cw - total) / (float) (count < 2 ? 1 : count);

    float x = 3.0f + cw;
    for (int j = 0; j < i; ++j)
        x += segmentWidth (j) + spare;
    return { x, 3.0f, segmentWidth (i) + spare, juce::jmax ((float) getHeight() - 6.0f, 0.0f) };
}

// At this width the spare in getSegmentBounds comes out as zero, so each segment gets exactly its
// own width.
float Segmented::preferredWidth() const
{
    float total = 6.0f + captionWidth();
    for (int j = 0; j < labels.size(); ++j)
        total += segmentWidth (j);
    return total;
}

int Segmented::findSegmentAt (juce::Point<float> pt) const
{
    for (int i = 0; i < labels.size(); ++i)
        if (getSegmentBounds (i).contains (pt))
            return i;
    // Reached over the border and the caption, where a press does nothing and no segment is
    // hovered.
    return -1;
}

void Segmented::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (background.interpolatedWith (juce::Colour (0xff0c0e1a), 0.6f).withAlpha (backgroundAlpha));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h * 0.5f);
    g.setColour (juce::Colours::white.withAlpha (15.0f / 255.0f));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), h * 0.5f - 0.5f, 1.0f);

    if (caption.isNotEmpty())
        drawCapsText (g, caption, { 14.0f, 0.0f, juce::jmax (capsTextWidth (caption, captionHeight) + 14.0f, 0.0f), h },
                      juce::Justification::centredLeft, Palette::textDim, captionHeight);

    const auto font = makeFont (fontHeight, FontFace::regular, 0.0f, false);
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto b = getSegmentBounds (i);
        if (i == selected)
        {
            g.setColour (juce::Colours::white.withAlpha (19.0f / 255.0f));
            g.fillRoundedRectangle (b, b.getHeight() * 0.5f);
            drawTopSheen (g, b, b.getHeight() * 0.5f, 0.8f);
        }
        g.setFont (font);
        // Selection wins over hover, so the lit segment looks the same under the mouse.
        g.setColour (i == selected ? Palette::text : i == hovered ? Palette::textMuted : Palette::textDim);
        g.drawText (labels[i], b, juce::Justification::centred, false);
    }
}

void Segmented::mouseMove (const juce::MouseEvent& e)
{
    const int found = findSegmentAt (e.position);
    if (found != hovered)
    {
        hovered = found;
        repaint();
    }
}

void Segmented::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    const int i = findSegmentAt (e.position);
    // Pressing the lit segment writes nothing, so the host sees no empty gesture.
    if (i >= 0 && i != selected)
        attachment.setValueAsCompleteGesture ((float) i);
}
} // namespace velmor::ui
