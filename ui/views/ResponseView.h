// The Sensitivity page's picture: the strength with which the effect acts (0..1, upwards)
// against the key's level (-84..0 dB, left to right), drawn with the engine's own
// sensitivityCurve, a dot for the key's level right now, and three handles that shape the
// curve: Start, Full (Start + Range) and Curve. Scrolling changes the softness. While Auto is
// on, the curve and the handles show the engine's automatic Start and Range.
#pragma once

#include "ui/views/ViewParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace velmor
{
class VelmorProcessor;
}

namespace velmor::ui
{
/** The nearest integer to v (halves away from zero) as text, its sign the minus sign U+2212:
    a value and its sign come from the same rounding. */
[[nodiscard]] juce::String formatSignedInteger (float v);

/** A text of the picture as it is drawn: its box, its justification in it, and the part of
    the box its text takes up. */
struct PlacedText
{
    juce::String text;
    juce::Rectangle<float> box;
    juce::Justification justification = juce::Justification::centredLeft;
    juce::Rectangle<float> textArea;
};

class ResponseView : public juce::Component
{
public:
    enum Handle
    {
        none = 0,
        start = 1,
        full = 2,
        curve = 3
    };

    /** Called when a drag of the Start or Full handle starts to move while Auto is on; the
        page takes the values over from Auto and turns it off. */
    std::function<void()> onGrab;

    explicit ResponseView (VelmorProcessor& processor);
    ~ResponseView() override;

    /** Follows the loudest key band inside the frequency limits (a level that is not a
        number counts as none); dt in seconds. */
    void advanceKeyDot (double dt);

    /** Strength 0..1 of the curve as drawn at a key level in dB. */
    [[nodiscard]] float curveStrength (float levelDb) const;
    [[nodiscard]] juce::Point<float> handlePosition (int handle) const;
    /** Full, then Start, then Curve: the first within 11 px of p, else none. */
    [[nodiscard]] int findHandleAt (juce::Point<float> p) const;

    /** The Start or Full handle's label ("Start −50"), left of the handle unless it would
        leave the plot, then right of it; empty for Curve. */
    [[nodiscard]] PlacedText placeHandleLabel (int handle) const;
    /** "Full strength" at the right end of the top line, or at its left end while the Full
        or Start label would cover it there; empty when it fits at neither end. */
    [[nodiscard]] PlacedText placeFullStrengthCaption() const;

    [[nodiscard]] float dbToX (float db) const noexcept;
    [[nodiscard]] float xToDb (float x) const noexcept;
    [[nodiscard]] float strengthToY (float strength) const noexcept;

    /** Start and Range as shown: the engine's automatic ones while Auto is on. */
    [[nodiscard]] float currentStart() const;
    [[nodiscard]] float currentRange() const;
    [[nodiscard]] bool autoIsOn() const;

    [[nodiscard]] int getHoveredHandle() const noexcept { return hoveredHandle; }
    /** Title and text of the hover help for the hovered handle, else of the picture. */
    [[nodiscard]] std::pair<juce::String, juce::String> getHelpText() const;

    [[nodiscard]] juce::Rectangle<float> getPlot() const noexcept { return plot; }
    [[nodiscard]] float getKeyDotDb() const noexcept { return keyDotDb; }
    [[nodiscard]] float getKeyDotTargetDb() const noexcept { return keyDotTargetDb; }
    /** The dot is drawn only above -83 dB. */
    [[nodiscard]] bool keyDotIsDrawn() const noexcept { return keyDotDb > -83.0f; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void drawHandle (juce::Graphics& g, int handle) const;
    /** Takes the values at the grab and opens the drag's gestures. */
    void grab();

    VelmorProcessor& processor;
    juce::RangedAudioParameter* threshold = nullptr;
    juce::RangedAudioParameter* span = nullptr;
    juce::RangedAudioParameter* softness = nullptr;
    juce::RangedAudioParameter* bias = nullptr;
    juce::RangedAudioParameter* tilt = nullptr;
    juce::RangedAudioParameter* focuslo = nullptr;
    juce::RangedAudioParameter* focushi = nullptr;
    juce::RangedAudioParameter* edgelo = nullptr;
    juce::RangedAudioParameter* edgehi = nullptr;
    juce::RangedAudioParameter* smoothlo = nullptr;
    juce::RangedAudioParameter* smoothhi = nullptr;
    juce::RangedAudioParameter* autosens = nullptr;

    juce::Rectangle<float> plot;
    int hoveredHandle = none;
    int draggedHandle = none;
    float startAtGrab = 0.0f;
    float fullAtGrab = 0.0f;
    float biasAtGrab = 0.0f;
    float keyDotTargetDb = -150.0f;
    float keyDotDb = -150.0f;
    DragGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResponseView)
};
} // namespace velmor::ui
