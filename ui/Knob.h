#pragma once
// The parameter control of the pages and the main column: a small rotary dial bound to one
// parameter, its name in capitals and its value text under it, an arc over the travelled part
// of the sweep, a right-click menu, typed values, fine adjustment with Shift or Ctrl and a short
// animation when the value jumps. It never sets its own state: the attachment carries a change
// to the parameter and back.
#include "ui/AnimatedValue.h"
#include "ui/FineDrag.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmor::ui
{
class Knob : public juce::Slider
{
public:
    /** Where the value arc starts: at the start of the sweep, or (bipolar) at the parameter's
        default, for a value that goes either way from it. */
    enum class Polarity
    {
        unipolar,
        bipolar
    };

    Knob (juce::RangedAudioParameter& parameter, const juce::String& name, Polarity polarity);
    ~Knob() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    /** Shows v (real units, greyed) in place of the parameter's value; empty shows the value. */
    void setShownValue (std::optional<float> v);
    void showValueEntry();
    void finishValueEntry (bool commit);
    void handleMenuChoice (int result);

    [[nodiscard]] juce::Rectangle<float> getDialBounds() const;
    [[nodiscard]] juce::Rectangle<float> getValueTextBounds() const;
    [[nodiscard]] juce::Rectangle<float> getNameBounds() const;
    [[nodiscard]] juce::Rectangle<float> getValueHotZone() const;
    [[nodiscard]] juce::Rectangle<int> getValueEntryBounds() const;
    [[nodiscard]] float getDiameter() const;

    [[nodiscard]] const std::optional<float>& getShownValue() const noexcept { return shownValue; }
    [[nodiscard]] juce::TextEditor* getValueEntry() const noexcept { return entryEditor.get(); }
    [[nodiscard]] bool isAnimating() const { return animation.isAnimating(); }
    [[nodiscard]] bool isOverValueText() const noexcept { return overValueText; }

    std::function<void()> onMouseDown; // before a press or the value entry while a shown value is engaged

    bool active = true;            // cleared: drawn at 35 %, no highlight, no value entry
    float activity = 0.0f;         // 0..1: lights a dot beside the name
    float preferredDiameter = 40.0f;

private:
    void callPressHook();

    bool overValueText = false;
    FineDrag fineDrag;
    AnimatedValue animation;
    juce::uint32 lastWheelTime = 0;
    juce::RangedAudioParameter& parameter;
    juce::SliderParameterAttachment attachment;
    juce::String name;
    Polarity polarity = Polarity::unipolar;
    bool hovered = false;
    std::optional<float> shownValue;
    std::unique_ptr<juce::TextEditor> entryEditor;
};
} // namespace velmor::ui
