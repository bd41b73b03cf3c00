#include "ui/Switch.h"

#include "ui/Colours.h"
#include "ui/Typefaces.h"

namespace velmor::ui
{
Switch::Switch (juce::RangedAudioParameter& p, const juce::String& labelText)
    : attachment (p, [this] (float value) { setOnFromParameter (value); }, nullptr),
      label (labelText)
{
    attachment.sendInitialUpdate();
    setTitle (p.getName (64));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true); // the hover colours need a repaint on enter and exit
}

Switch::~Switch() = default;

void Switch::setOnFromParameter (float value)
{
    on = value > 0.5f;
    repaint();
    if (onChange)
        onChange (on);
}

void Switch::mouseDown (const juce::MouseEvent&)
{
    // The value to write comes from the state before onClick runs: onClick may itself write
    // the parameter this switch follows (the attachment calls back at once), and reading `on`
    // afterwards would write the old state back.
    const bool wasOn = on;
    if (onClick)
        onClick (! wasOn);
    attachment.setValueAsCompleteGesture (wasOn ? 0.0f : 1.0f);
}

void Switch::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver();
    const float h = (float) getHeight();
    const juce::Rectangle<float> track (0.0f, h * 0.5f - 8.5f, 30.0f, 17.0f);

    if (on)
        g.setColour (Palette::accent.withAlpha (hover ? 0.95f : 0.85f));
    else if (hover)
        g.setColour (Palette::raised.brighter (0.1f));
    else
        g.setColour (Palette::line);
    g.fillRoundedRectangle (track, 8.5f);

    g.setColour (on ? Palette::inset : Palette::textMuted);
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre ({ on ? 21.5f : 8.5f, track.getCentreY() }));

    g.setFont (makeFont (fontHeight::size12, on ? FontFace::medium : FontFace::regular, 0.0f, false));
    g.setColour (on || hover ? Palette::text : Palette::textMuted);
    g.drawText (label, juce::Rectangle<float> (40.0f, 0.0f, juce::jmax ((float) getWidth() - 40.0f, 0.0f), h),
                juce::Justification::centredLeft, true);
}
} // namespace velmor::ui
