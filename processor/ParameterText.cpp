// The value texts of the parameters and their reading back; see ParameterText.h.
#include "processor/ParameterText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velmor
{
const juce::String& minusSign()
{
    static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    return sign;
}

namespace
{

/** The magnitude of value with exactly `decimals` decimals (1 to 6), rounded half up on the
    value as it reads in decimal, with "-" in front of a negative value; empty when the value
    is not finite or too large for the integer arithmetic. The binary value is first rounded
    to seven significant digits, the precision of a float: 0.45f (0.449999988...) reads as
    0.45 and 1.005 (1.00499999...) as 1.005, so they round up as a person expects. */
juce::String fixedHalfUp (double value, int decimals)
{
    if (! std::isfinite (value) || decimals < 1 || decimals > 6)
        return {};

    // d.dddddde+XX: seven significant digits, correctly rounded, independent of the locale.
    char buffer[32] {};
    const auto written = std::to_chars (buffer, buffer + sizeof (buffer) - 1, std::abs (value),
                                        std::chars_format::scientific, 6);
    if (written.ec != std::errc())
        return {};
    *written.ptr = '\0';

    std::int64_t mantissa = 0; // the seven digits as an integer: value = mantissa x 10^(exponent - 6)
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa = mantissa * 10 + (*p - '0');
    if (*p != 'e')
        return {};
    const int exponent = std::atoi (p + 1);

    static constexpr std::int64_t powersOfTen[] { 1, 10, 100, 1000, 10000, 100000, 1000000,
                                                  10000000, 100000000, 1000000000, 10000000000,
                                                  100000000000 };
    const int shift = exponent - 6 + decimals; // value x 10^decimals = mantissa x 10^shift
    std::int64_t scaled = 0;
    if (shift >= 0)
    {
        if (shift > 11)
            return {};
        scaled = mantissa * powersOfTen[shift];
    }
    else if (shift >= -7)
    {
        const auto divisor = powersOfTen[-shift];
        scaled = (mantissa + divisor / 2) / divisor; // half up in magnitude
    }

    auto digits = juce::String (scaled).paddedLeft ('0', decimals + 1);
    const int point = digits.length() - decimals;
    auto text = digits.substring (0, point) + "." + digits.substring (point);
    return std::signbit (value) ? "-" + text : text;
}

/** A whole-number text, rounded as the framework rounds (to nearest, halves to even). */
juce::String wholeNumber (float value)
{
    return juce::String (juce::roundToInt (value));
}

/** The curve text: "Even" when the value rounds to no percentage (or is not a number), else
    "Early n" for a positive and "Late n" for a negative value. */
juce::String curveText (float value)
{
    const float magnitude = std::abs (value);
    const int rounded = magnitude >= 0.5f ? juce::roundToInt (magnitude) : 0; // false for NaN
    if (rounded == 0)
        return "Even";
    return (value > 0.0f ? "Early " : "Late ") + juce::String (rounded);
}

bool isFrequencyParameter (const juce::String& id)
{
    return id == "focuslo" || id == "focushi";
}
} // namespace

bool isTimeParameter (const juce::String& id)
{
    return id == "attack" || id == "release" || id == "hold" || id == "lookahead";
}

bool textCarriesUnit (const juce::String& id)
{
    return isTimeParameter (id) || isFrequencyParameter (id);
}

juce::String formatNumber (double value, int decimals)
{
    juce::String text;
    if (decimals > 6)
        text = juce::String (value, decimals);
    else if (decimals > 0)
        text = fixedHalfUp (value, decimals);
    if (text.isEmpty())
        text = juce::String (value); // stream form; also for values not finite or too large

    // Drop trailing zeros of a decimal fraction (never of an exponent such as "1.5e+10").
    if (text.containsChar ('.') && ! text.containsChar ('e'))
    {
        text = text.trimCharactersAtEnd ("0");
        text = text.trimCharactersAtEnd (".");
    }

    if (text == "-0")
        return "0";
    if (text.startsWithChar ('-'))
        return minusSign() + text.substring (1);
    return text;
}

float parseNumber (const juce::String& text)
{
    const auto t = text.toLowerCase().trim().replace (minusSign(), "-");
    const double multiplier = (t.containsChar ('k') && ! t.contains ("ms")) ? 1000.0 : 1.0;
    const double number = t.retainCharacters ("0123456789.-+").getDoubleValue();
    return static_cast<float> (number * multiplier);
}

juce::String formatParameterValue (const juce::String& id, float value, bool withUnit)
{
    juce::String number;
    const char* unit = "%";

    if (id == "depth" || id == "threshold" || id == "span" || id == "output")
    {
        number = formatNumber (value, 1);
        if (id == "output" && value > 0.0f && number != "0") // +0.04 reads "0", like -0.04
            number = "+" + number;
        unit = "dB";
    }
    else if (id == "tilt")
    {
        number = formatNumber (value, 1);
        if (value > 0.0f && number != "0")
            number = "+" + number;
        unit = "dB/oct";
    }
    else if (isTimeParameter (id))
    {
        if (value < 1000.0f)
        {
            number = formatNumber (value, value < 10.0f ? 1 : 0);
            unit = "ms";
        }
        else
        {
            number = formatNumber (value / 1000.0, 2);
            unit = "s";
        }
    }
    else if (isFrequencyParameter (id))
    {
        if (value < 1000.0f) // tested before rounding: 999.6 reads "1000 Hz"
        {
            number = wholeNumber (value);
            unit = "Hz";
        }
        else
        {
            number = formatNumber (value / 1000.0, value < 10000.0f ? 2 : 1);
            unit = "kHz";
        }
    }
    else if (id == "edgelo" || id == "edgehi" || id == "spread")
    {
        number = formatNumber (value, 2);
        unit = "oct";
    }
    else if (id == "bias")
    {
        return curveText (value); // never carries a unit
    }
    else
    {
        number = wholeNumber (value);
    }

    return withUnit ? number + " " + unit : number;
}

float parseParameterValue (const juce::String& id, const juce::String& text)
{
    const auto t = text.toLowerCase().trim();

    if (id == "bias")
    {
        if (t.startsWith ("even"))
            return 0.0f;
        const float magnitude = std::abs (parseNumber (t));
        if (t.startsWith ("late"))
            return -magnitude;
        if (t.startsWith ("early"))
            return magnitude;
    }

    float v = parseNumber (text);
    if (isTimeParameter (id) && t.endsWithChar ('s') && ! t.endsWith ("ms"))
        v *= 1000.0f; // seconds to milliseconds
    return v;
}
} // namespace velmor
