/*
 * Paints a picture handle in layers around one centre: the halo if highlighted, the filled disc,
 * then its outline.
 */
#include "ui/views/HandleDisc.h"

#include "ui/Colours.h"

namespace velmor::ui
{
void drawHandleDisc (juce::Graphics& g, juce::Point<float> centre, bool highlighted, juce::Colour outline)
{
    // Drawn first so the 10 px disc covers its middle, leaving a 5 px ring.
    if (highlighted)
    {
        g.setColour (Palette::text.withAlpha (static_cast<juce::uint8> (0x1f)));
        g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (centre));
    }
    const float radius = highlighted ? 5.0f : 4.2f;
    const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    g.setColour (Palette::inset);
    g.fillEllipse (disc);
    g.setColour (outline);
    g.drawEllipse (disc, 1.4f);
}
} // namespace velmor::ui
