// The reader of stored numbers (see StoredNumber.h).
#include "processor/StoredNumber.h"

#include <cmath>

namespace velmor
{
namespace
{
/** Exponents of more than this many digits (leading zeros aside) are out of range: no double
    needs one (their range ends near 1e-324 and 1e308), and past nine digits the framework's
    conversion overflows an int and wraps round to another number ("2e4294967297" as 20). */
constexpr int maxExponentDigits = 3;

/** True for text that is a decimal number and nothing else ("1.5", "-2e-06", " 3 ") with an
    exponent in range; the framework's own conversion reads any text, "loud" as 0 and "nan" as
    a NaN. */
[[nodiscard]] bool isNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    auto digits = [&p]
    {
        int n = 0;
        for (; p.isDigit(); ++p)
            ++n;
        return n;
    };

    if (*p == '+' || *p == '-')
        ++p;

    int mantissaDigits = digits();

    if (*p == '.')
    {
        ++p;
        mantissaDigits += digits();
    }

    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        int leadingZeros = 0;
        for (; *p == '0'; ++p)
            ++leadingZeros;

        const int exponentDigits = digits();

        if (leadingZeros + exponentDigits == 0 || exponentDigits > maxExponentDigits)
            return false;
    }

    return p.isEmpty();
}
} // namespace

int clampToInt (double value, int lo, int hi) noexcept
{
    return static_cast<int> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), value));
}

std::optional<double> readStoredNumber (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined() || (value.isString() && ! isNumberText (value.toString())))
        return {};

    const auto number = static_cast<double> (value);
    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

std::optional<double> readStoredNumber (const juce::XmlElement& element, juce::StringRef attribute)
{
    if (! element.hasAttribute (attribute))
        return {};

    return readStoredNumber (juce::var (element.getStringAttribute (attribute)));
}

int readStoredInt (const juce::var& value, int fallback, int lo, int hi)
{
    const auto number = readStoredNumber (value);
    return number ? clampToInt (*number, lo, hi) : fallback;
}
} // namespace velmor
