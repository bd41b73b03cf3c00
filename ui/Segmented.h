#pragma once
// A segmented choice bound to a choice parameter: one segment per choice, the selected one lit.
// A click writes the parameter; the selection follows it back through the attachment.
#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::ui
{
class Segmented : public juce::Component
{
public:
    Segmented (juce::RangedAudioParameter& p, juce::StringArray labels, float fontHeight);
    ~Segmented() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Per-segment hover help, shown for the segment under the mouse. */
    void setSegmentHelp (juce::StringArray titles, juce::StringArray texts);
    [[nodiscard]] float segmentWidth (int i) const;
    [[nodiscard]] juce::Rectangle<float> getSegmentBounds (int i) const;
    /** The first segment holding pt, else -1. */
    [[nodiscard]] int findSegmentAt (juce::Point<float> pt) const;
    [[nodiscard]] float preferredWidth() const;
    /** The attachment's callback: selected = the rounded value, repaint, then onChange. */
    void setSelectedFromParameter (float value);

    [[nodiscard]] int getSelected() const noexcept { return selected; }
    [[nodiscard]] int getHovered() const noexcept { return hovered; }
    [[nodiscard]] const juce::StringArray& getSegmentHelpTitles() const noexcept { return segmentHelpTitles; }
    [[nodiscard]] const juce::StringArray& getSegmentHelpTexts() const noexcept { return segmentHelpTexts; }

    std::function<void (int)> onChange; // the selected index, after it followed the parameter
    juce::Colour background;           // Palette::surface unless the owner sets another
    float backgroundAlpha = 158.0f / 255.0f; // the backing's opacity; raised where it sits on a picture
    juce::String caption;              // drawn in capitals at the left when not empty

private:
    [[nodiscard]] float captionWidth() const;

    juce::ParameterAttachment attachment;
    juce::StringArray labels;
    juce::StringArray segmentHelpTitles, segmentHelpTexts;
    float fontHeight;
    int selected = 0;
    int hovered = -1;
};
} // namespace velmor::ui
