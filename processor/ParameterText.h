#pragma once
// The texts of parameter values, shared by the host (value to text and back), the knobs,
// the value entries and the views: one place decides how a value reads and how a typed
// text is understood.
#include <juce_core/juce_core.h>

namespace velmor
{
/** The text of a value of parameter id in real units. withUnit false gives the number only,
    true appends one space and the unit ("8 ms", "1.5 s", "5 kHz"); the curve text ("Even",
    "Early 40", "Late 25") never carries a unit. */
[[nodiscard]] juce::String formatParameterValue (const juce::String& id, float value, bool withUnit);

/** Reads a typed or shown text of parameter id back into real units. Understands the unit
    words the texts use (kHz, s beside ms, the curve words); not clamped: the parameter's
    range snaps the result. A text without a number reads as 0. */
[[nodiscard]] float parseParameterValue (const juce::String& id, const juce::String& text);

/** True for the four time parameters, whose texts switch from ms to s at 1000 ms. */
[[nodiscard]] bool isTimeParameter (const juce::String& id);

/** True for the parameters whose texts switch unit (the times and the two frequencies):
    their host texts carry the unit themselves and they report no unit label, so a host never
    shows "1.5 ms" for 1.5 seconds. */
[[nodiscard]] bool textCarriesUnit (const juce::String& id);

/** The minus sign U+2212 that every value text shows in place of "-"; built once. */
[[nodiscard]] const juce::String& minusSign();

/** The number text behind the value texts: with 1 or 2 decimals the magnitude is rounded half
    up at the last decimal as the number reads in decimal (0.45f gives "0.5"), with 0 decimals
    it is the stream form (up to six significant digits); trailing zeros and a trailing point
    are dropped, "-0" becomes "0" and a leading minus is the sign U+2212. */
[[nodiscard]] juce::String formatNumber (double value, int decimals);

/** The number in a text: U+2212 reads as a minus, a "k" (not in "ms") multiplies by 1000, and
    every character but digits, point and signs is ignored; 0 when there is no number. */
[[nodiscard]] float parseNumber (const juce::String& text);
} // namespace velmor
