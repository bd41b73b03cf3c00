// The renderer's parameter tree and the reading of typed settings; see RenderParameters.h.
#include "tools/render/RenderParameters.h"

#include "processor/ParameterText.h"
#include "processor/Parameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace velmor::render
{
namespace
{
/** A plain decimal number ("12", "-3.5", "+6", "1e3") filling the whole text, or nothing.
    Read without the locale, so a point is always the decimal point. */
std::optional<double> readPlainNumber (const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    if (error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::string numberText (double value)
{
    char buffer[32] {};
    std::snprintf (buffer, sizeof (buffer), "%g", value);
    return buffer;
}

std::string toStd (const juce::String& text)
{
    return text.toStdString();
}

/** The unit of a float parameter's real values: its label, or for the parameters whose
    texts carry their unit ("8 ms", "200 Hz") the unit of the text of its range start. */
std::string unitOf (const juce::RangedAudioParameter& parameter)
{
    if (parameter.getLabel().isNotEmpty())
        return toStd (parameter.getLabel());
    const auto start = parameter.getNormalisableRange().start;
    const auto text = formatParameterValue (parameter.getParameterID(), start, true);
    return text.containsChar (' ') ? toStd (text.fromLastOccurrenceOf (" ", false, false)) : std::string();
}

std::string choiceNames (const juce::AudioParameterChoice& choice)
{
    return toStd (choice.choices.joinIntoString (", "));
}

/** What a parameter accepts, for the help and for error messages. */
std::string acceptedValues (const juce::RangedAudioParameter& parameter)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return "0 to " + std::to_string (choice->choices.size() - 1) + " or a name: "
               + choiceNames (*choice);
    if (parameter.isBoolean())
        return "0 or 1, on or off (yes/no, true/false)";
    const auto& range = parameter.getNormalisableRange();
    const auto unit = unitOf (parameter);
    return numberText (range.start) + " to " + numberText (range.end) + (unit.empty() ? "" : " " + unit);
}

std::string defaultText (const juce::RangedAudioParameter& parameter)
{
    const float normalised = parameter.getDefaultValue();
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr || parameter.isBoolean())
        return toStd (parameter.getText (normalised, 0));
    return toStd (formatParameterValue (parameter.getParameterID(), parameter.convertFrom0to1 (normalised), true));
}

bool isToggleWord (const juce::String& text)
{
    for (const char* word : { "on", "off", "yes", "no", "true", "false" })
        if (text.equalsIgnoreCase (word))
            return true;
    return false;
}

/** A text the float parameters' parser reads as a value: it holds a digit, or it is one of
    the curve words without a number ("Even"). Anything else would silently read as 0. */
bool holdsFloatValue (const juce::String& id, const juce::String& text)
{
    return text.containsAnyOf ("0123456789")
           || (id == ids::bias && text.toLowerCase().startsWith ("even"));
}
} // namespace

std::string RenderParameters::set (const std::string& id, const std::string& typed)
{
    auto* parameter = parameters.state.getParameter (juce::String (id));
    if (parameter == nullptr)
        return "unknown parameter id '" + id + "' (--help lists the 33 ids)";

    const auto trimmed = juce::String::fromUTF8 (typed.c_str()).trim();
    const auto text = toStd (trimmed);
    const auto& range = parameter->getNormalisableRange();
    auto reject = [&] (const std::string& why)
    {
        return id + "=" + typed + ": " + why + "; " + id + " takes " + acceptedValues (*parameter);
    };

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
    double value = 0.0;
    if (const auto number = readPlainNumber (text))
    {
        value = *number;
        if (choice != nullptr && value != std::floor (value))
            return reject ("a choice is a whole number");
    }
    else if (choice != nullptr)
    {
        const int index = choice->choices.indexOf (trimmed, true);
        if (index < 0)
            return reject ("not one of the choices");
        value = index;
    }
    else if (parameter->isBoolean())
    {
        if (! isToggleWord (trimmed))
            return reject ("not an on/off value");
        value = parameter->convertFrom0to1 (parameter->getValueForText (trimmed));
    }
    else
    {
        if (! holdsFloatValue (parameter->getParameterID(), trimmed))
            return reject ("not a value");
        value = parseParameterValue (parameter->getParameterID(), trimmed);
        if (! std::isfinite (value))
            return reject ("not a finite value");
    }

    // A little slack for texts that scale by 1000 in float ("20.48k").
    const double slack = 1e-5 * (static_cast<double> (range.end) - static_cast<double> (range.start));
    if (value < range.start - slack || value > range.end + slack)
        return reject ("out of range");

    parameters.set (id.c_str(), juce::jlimit (range.start, range.end, static_cast<float> (value)));
    return {};
}

std::string RenderParameters::describe() const
{
    std::string table;
    for (const char* id : parameterIds)
    {
        const auto* parameter = parameters.state.getParameter (id);
        if (parameter == nullptr)
            continue;
        char line[160] {};
        std::snprintf (line, sizeof (line), "  %-10s %-19s ", id, toStd (parameter->getName (64)).c_str());
        table += line + acceptedValues (*parameter) + " (default " + defaultText (*parameter) + ")\n";
    }
    return table;
}
} // namespace velmor::render
