#pragma once
// The machinery that the knob and the clarity ring share around the framework's slider: set-up,
// following value changes with a short animation, the wheel, the value menu and typed values.
#include "ui/AnimatedValue.h"
#include "ui/FineDrag.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::ui::rotary
{
/** Rotary style over the 270 degree sweep, dragPixels of vertical drag for the whole range, no
    velocity mode, wheel on, no menu of the slider's own, no keyboard focus. */
void configure (juce::Slider& slider, int dragPixels);

/** Double-click and Alt+click return p to its default. */
void setResetValue (juce::Slider& slider, const juce::RangedAudioParameter& p);

/** True while a mouse source over c has a button held. */
[[nodiscard]] bool isHeldByMouse (const juce::Component& c);

/** A press: arms fine drag. The slider's own handling, which opens the parameter's gesture,
    waits for the drag's first movement, so that a click sends the host nothing; only Alt+click
    (a reset, one gesture of its own) goes to the slider at once. */
void press (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e);

/** A drag moved by fine drag (fineFactor with Shift or Ctrl), when enabled; its first movement
    hands the press on to the slider. */
void drag (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e, float fineFactor);

/** The release: unbounded movement off, the slider's own handling when it had the press, a
    repaint. */
void release (juce::Slider& slider, FineDrag& fineDrag, const juce::MouseEvent& e);

/** After a value change: jump while dragged, within 119 ms of a wheel step or while hidden,
    else start the 140 ms transition. */
void followValue (juce::Slider& slider, AnimatedValue& animation, juce::uint32 lastWheelTime);

/** A wheel event: inertial ones ignored, both deltas scaled by fineFactor with Shift or Ctrl;
    lastWheelTime is stamped; the slider turns (one gesture) or passes the event up. */
void wheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& details,
            float fineFactor, juce::uint32& lastWheelTime);

/** The right-click menu: header, 1 "Type a value…", 2 "Reset to default"; onChoice runs only
    while the control still exists. */
void showValueMenu (juce::Slider& slider, const juce::String& header, std::function<void (int)> onChoice);

/** Sets the slider to value (snapped) as one change gesture of p; nothing when it is already there. */
void setValueAsGesture (juce::Slider& slider, juce::RangedAudioParameter& p, double value);

/** The value a typed text means in real units, snapped; the current value when it means none. */
[[nodiscard]] double valueFromText (const juce::Slider& slider, const juce::RangedAudioParameter& p, const juce::String& text);

/** Return (and what the field treats as Return: a press elsewhere, a lasting focus loss)
    finishes with commit, Escape without. */
void wireValueEntry (juce::TextEditor& editor, std::function<void (bool)> finish);

/** Ends the field (once), commits its text as one gesture when commit is set and it means a
    value, then removes the field one message later (the member is cleared before it goes). */
void finishValueEntry (juce::Slider& slider, juce::RangedAudioParameter* p, std::unique_ptr<juce::TextEditor>& entry, bool commit);
} // namespace velmor::ui::rotary
