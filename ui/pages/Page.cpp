/*
 * Supplies the card background, knob sizing and row layout, section headers and parameter writes
 * that the pages share, so that they look and behave alike.
 */
#include "ui/pages/Page.h"

#include "ui/DrawingKit.h"
#include "ui/Knob.h"
#include "ui/ParameterAccess.h"

#include <algorithm>
#include <cmath>

namespace velmor::ui
{
namespace
{
constexpr int kKnobHeight = 108;
constexpr float kKnobDiameter = 62.0f;

} // namespace

void Page::paintCard (juce::Graphics& g) const
{
    drawCard (g, getLocalBounds().toFloat(), 18.0f, 0.66f);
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
    // The knobs share the row equally up to maxWidth, and the group is centred: two knobs in a 300
    // px row with a maximum of 100 start 50 px in. A null entry draws nothing but keeps its slot.
    // The row's height is ignored.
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
    // Each rule is inset 14 px from the edge and ends 10 px before the text: a 300 px area with 40
    // px of text leaves 106 px per side. If 4 px or less remain, only the text is drawn.
    const float length = (area.getWidth() - font.getStringWidthFloat (text)) / 2.0f - 10.0f - 14.0f;
    if (length <= 4.0f)
        return;
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
    g.fillRect (juce::Rectangle<float> (area.getX() + 14.0f, y, length, 1.0f));
    g.fillRect (juce::Rectangle<float> (area.getRight() - 14.0f - length, y, length, 1.0f));
}
} // namespace velmor::ui
