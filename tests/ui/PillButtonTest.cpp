// Pill buttons: faint white fill by state, dimmed when disabled.
#include "ui/PillButton.h"

#include "tests/ui/WidgetTestSupport.h"

namespace velmor::ui
{
namespace
{
TEST (PillButtonTest, fillFollowsStateAndEnablement)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto bg = Palette::background;
    struct Case { const char* name; juce::Button::ButtonState state; bool enabled; float fill; };
    const Case cases[] {
        { "pill_normal", juce::Button::buttonNormal, true, 0.045f },
        { "pill_hover", juce::Button::buttonOver, true, 0.07f },
        { "pill_down", juce::Button::buttonDown, true, 0.09f },
        { "pill_disabled", juce::Button::buttonNormal, false, 0.045f * 0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PillButton button ("Learn");
        EXPECT_EQ (button.getButtonText(), "Learn");
        button.setBounds (0, 0, 90, 28);
        button.setEnabled (c.enabled);
        button.setState (c.state);
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto picture = testing::takePicture (button, juce::String (c.name) + "_x" + juce::String ((int) scale), scale);
            // Inside the pill, left of the text and clear of the outline.
            const auto expected = testing::over (bg, juce::Colours::white.withAlpha (c.fill));
            EXPECT_LE (testing::colourDistance (picture.getPixelAt ((int) (8 * scale), (int) (14 * scale)), expected), 1);
            EXPECT_EQ (picture.getPixelAt (0, 0), bg); // outside the rounded corner
        }
    }
}
} // namespace
} // namespace velmor::ui
