// The one reader of numbers kept in stored text: the session state, preset files and the start
// file. A stored value counts only when it is a finite number; words, "nan", "inf" and
// exponents out of range are skipped, never read as 0 or as a number that overflows or wraps.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velmor
{
/** A stored number: the value as a double when it holds a finite number, else nothing. Text
    (as read from XML) counts only when it is a decimal number and nothing else, with an
    exponent of at most three digits after its leading zeros. */
[[nodiscard]] std::optional<double> readStoredNumber (const juce::var& value);

/** readStoredNumber of an element's attribute; nothing when the attribute is absent. */
[[nodiscard]] std::optional<double> readStoredNumber (const juce::XmlElement& element, juce::StringRef attribute);

/** A stored integer, truncated and clamped to lo..hi in double precision before the cast; the
    fallback when the value is absent or not a finite number. */
[[nodiscard]] int readStoredInt (const juce::var& value, int fallback, int lo, int hi);

/** A finite double clamped to lo..hi, then truncated: never an out-of-range cast. */
[[nodiscard]] int clampToInt (double value, int lo, int hi) noexcept;
} // namespace velmor
