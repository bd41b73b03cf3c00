/*
 * Paints a text button as a translucent white pill whose fill and text brighten under the mouse,
 * and scales all its opacities by 0.4 while it is disabled.
 */
#include "ui/PillButton.h"

#include "ui/Colours.h"
#include "ui/Typefaces.h"

namespace velmor::ui
{
PillButton::PillButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
    setButtonText (buttonText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Inset by half a pixel so that the one pixel outline stays inside the bounds; a button 25
    // high gives r a height of 24 and a corner of 12.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));
    const float corner = r.getHeight() * 0.5f;
    const float k = isEnabled() ? 1.0f : 0.4f; // isEnabled is false under a disabled parent too

    g.setColour (juce::Colours::white.withAlpha ((down ? 0.09f : highlighted ? 0.07f : 0.045f) * k));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.07f * k));
    g.drawRoundedRectangle (r, corner, 1.0f);

    g.setFont (makeFont (juce::jmin (corner, fontHeight::size12), FontFace::medium, 0.0f, false));
    g.setColour (Palette::text.withAlpha ((highlighted ? 1.0f : 209.0f / 255.0f) * k));
    g.drawText (getButtonText(), r, juce::Justification::centred, false);
}
} // namespace velmor::ui
