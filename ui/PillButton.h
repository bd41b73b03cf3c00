#pragma once
// Rounded text buttons of the pages and the spectrum view: a faint white pill whose text is
// the button text.
#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
class PillButton : public juce::Button
{
public:
    explicit PillButton (const juce::String& buttonText);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace velmor::ui
