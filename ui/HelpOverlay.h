// The one-page guide over the editor: the wordmark and tagline, three steps to get started
// (the second in the host's own routing words), how Velmor makes room, how to read the
// picture, where to fine-tune and a few handy moves. Any press asks to close it; it never
// deletes itself.
#pragma once

#include "ui/HostProfile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor::ui
{
class HelpOverlay : public juce::Component
{
public:
    explicit HelpOverlay (std::function<void()> onClose);
    ~HelpOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClose;
};

/** The text of the guide's second step for a host profile. */
[[nodiscard]] juce::String keyStepText (const HostProfile& profile);

/** A section heading; moves area's top past it and the gap under it. */
void drawHelpHeading (juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& title);

/** A term and its explanation beside a coloured dot; moves area's top past them. */
void drawHelpItem (juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& term,
                   const juce::String& text, juce::Colour dotColour);

/** The text wrapped at width in one font and colour, its lines moved left to start at x 0 and
    its size that of the lines' bounds (0 for an empty text). */
[[nodiscard]] juce::TextLayout layoutHelpText (const juce::String& text, const juce::Font& font,
                                               juce::Colour colour, float width);
} // namespace velmor::ui
