#pragma once
// An on/off toggle bound to a boolean parameter. A click writes the parameter; the switch's
// state follows the parameter back through its attachment, so a click, host automation and a
// preset load all look the same.
#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::ui
{
class Switch : public juce::Component
{
public:
    Switch (juce::RangedAudioParameter& p, const juce::String& label);
    ~Switch() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The attachment's callback: on = value > 0.5, repaint, then onChange (on). */
    void setOnFromParameter (float value);

    [[nodiscard]] bool isOn() const noexcept { return on; }

    std::function<void (bool)> onChange; // after the state followed the parameter
    std::function<void (bool)> onClick;  // on a click, with the new state, before the write

private:
    juce::ParameterAttachment attachment;
    juce::String label;
    bool on = false;
};
} // namespace velmor::ui
