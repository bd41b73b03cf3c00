#pragma once
// The large rotary control of the main column: sets the clarity target and shows, through a
// glow inside its dial, how hard the engine is cutting. Designed at 220 x 220 and scaled with
// its size; it shares the knob's interaction, value entry, arc drawing and animation.
#include "ui/AnimatedValue.h"
#include "ui/FineDrag.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace velmor::ui
{
/** The ring's dial: a dark gradient body, the cut glow (alpha glow) and a rim. */
void drawDialFace (juce::Graphics& g, juce::Rectangle<float> bounds, bool highlighted, float glow);

class ClarityRing : public juce::Slider
{
public:
    ClarityRing();
    ~ClarityRing() override;

    /** Binds p; the same parameter and title again keep the attachment. */
    void setParameter (juce::RangedAudioParameter& p, const juce::String& title, const juce::String& suffix);
    /** Smooths the cut indicator towards level (0..1) over dt seconds; repaints past a 0.06 move. */
    void setCutLevel (float level, double dt);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    void showValueEntry();
    void finishValueEntry (bool commit);
    void handleMenuChoice (int result);

    [[nodiscard]] float getScale() const noexcept;
    [[nodiscard]] float getRingRadius() const noexcept { return 74.0f * getScale(); }
    [[nodiscard]] float getDialRadius() const noexcept { return 62.0f * getScale(); }
    [[nodiscard]] juce::Rectangle<float> getValueTextBounds() const;
    [[nodiscard]] juce::Rectangle<int> getValueEntryBounds() const;
    [[nodiscard]] juce::Rectangle<float> getCaptionBounds() const;

    [[nodiscard]] float getCutLevel() const noexcept { return cutLevel; }
    [[nodiscard]] juce::TextEditor* getValueEntry() const noexcept { return entryEditor.get(); }
    [[nodiscard]] juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    [[nodiscard]] const juce::SliderParameterAttachment* getAttachment() const noexcept { return attachment.get(); }
    [[nodiscard]] const juce::Image& getShadowImage() const noexcept { return shadowImage; }

private:
    void renderShadow (float k);

    std::unique_ptr<juce::TextEditor> entryEditor;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::String title;
    juce::String suffix;
    bool hovered = false;
    float cutLevel = 0.0f;
    float paintedCutLevel = -1.0f; // the cut level at the last repaint it caused
    FineDrag fineDrag;
    AnimatedValue animation;
    juce::uint32 lastWheelTime = 0;
    juce::Image shadowImage;
    std::array<float, 3> shadowKey {}; // width, height, display scale
};
} // namespace velmor::ui
