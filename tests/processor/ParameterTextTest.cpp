// The value texts of the parameters and the reading of typed texts.
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmor
{
namespace
{
// Checks both directions between parameter values and their texts: formatting by parameter id, the
// number rounding, and reading typed input back. The functions under test keep no state between
// calls here, so the tests are independent tables of cases walked by a loop, and a failing row
// names itself in the message. The sign is a macro because adjacent string literals can then be
// joined at compile time. Escapes are converted before the joining, so a digit that follows cannot
// become part of the last hex code.
#define MINUS "\xe2\x88\x92" // U+2212, the sign the texts show

// The sign takes three bytes in UTF-8, so the encoding has to be named; the plain char constructor
// of juce::String is meant for ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// One value of one parameter and the exact text expected, with or without the unit.
struct FormatCase
{
    const char* id;
    float value;
    bool withUnit;
    const char* text;
};

TEST (ParameterText, values_read_as_the_table_of_texts_says)
{
    const FormatCase cases[] {
        // decibels; only the output gain shows a plus
        { "output", 3.04f, true, "+3 dB" },       { "output", -0.04f, true, "0 dB" },
        { "output", -6.26f, true, MINUS "6.3 dB" }, { "output", 0.0f, true, "0 dB" },
        { "output", 0.04f, true, "0 dB" },        { "tilt", 0.04f, true, "0 dB/oct" },
        { "depth", 9.0f, false, "9" },            { "depth", 9.0f, true, "9 dB" },
        { "threshold", -6.25f, false, MINUS "6.3" }, { "threshold", 3.0f, false, "3" },
        { "span", 0.45f, true, "0.5 dB" },
        // times: one decimal below 10 ms, the number as it stands up to 1000 ms, then seconds
        { "attack", 8.0f, true, "8 ms" },         { "attack", 0.55f, true, "0.6 ms" },
        { "attack", 12.34f, true, "12.34 ms" },   { "attack", 9.96f, true, "10 ms" },
        { "lookahead", 0.45f, true, "0.5 ms" },   { "hold", 0.0f, true, "0 ms" },
        { "release", 1500.0f, true, "1.5 s" },    { "release", 3000.0f, true, "3 s" },
        { "release", 1005.0f, true, "1.01 s" },   { "release", 1500.0f, false, "1.5" },
        { "release", 999.9f, true, "999.9 ms" },
        // frequencies: whole hertz below 1000 Hz (tested before rounding), then kilohertz
        { "focuslo", 200.0f, true, "200 Hz" },    { "focuslo", 5000.0f, true, "5 kHz" },
        { "focuslo", 12500.0f, true, "12.5 kHz" }, { "focuslo", 20480.0f, true, "20.5 kHz" },
        { "focuslo", 999.6f, true, "1000 Hz" },   { "focushi", 1250.0f, true, "1.25 kHz" },
        { "focushi", 1005.0f, true, "1.01 kHz" }, { "focushi", 5000.0f, false, "5" },
        // octaves
        { "edgelo", 0.75f, true, "0.75 oct" },    { "spread", 0.3f, true, "0.3 oct" },
        { "edgehi", 3.0f, false, "3" },
        // curve words never carry a unit; a value that rounds to no percentage is even
        { "bias", 0.3f, true, "Even" },           { "bias", 0.3f, false, "Even" },
        { "bias", 40.0f, true, "Early 40" },      { "bias", 40.0f, false, "Early 40" },
        { "bias", -25.0f, true, "Late 25" },      { "bias", -25.0f, false, "Late 25" },
        { "bias", 0.5f, true, "Even" },           { "bias", -0.5f, false, "Even" },
        { "bias", 1.5f, false, "Early 2" },       { "bias", -100.0f, false, "Late 100" },
        // tilt
        { "tilt", 1.5f, true, "+1.5 dB/oct" },    { "tilt", 0.0f, true, "0 dB/oct" },
        { "tilt", -2.25f, true, MINUS "2.3 dB/oct" },
        // percentages, and any id not listed, in whole numbers
        { "mix", 62.4f, true, "62 %" },           { "mix", 62.4f, false, "62" },
        { "target", 80.0f, true, "80 %" },        { "unknown", 7.6f, true, "8 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatParameterValue (c.id, c.value, c.withUnit), utf8 (c.text))
            << c.id << " " << c.value << (c.withUnit ? " with unit" : "");
}

struct NumberCase
{
    // A double, though some rows pass floats: 0.45f widens to slightly below 0.45 and must still
    // round to 0.5.
    double value;
    int decimals;
    const char* text;
};

// Rounding follows the decimal digits a reader sees, not the binary value. 1.005 is stored just
// below itself, and times 100 it is 100.49999999999999, so plain rounding would give 1 instead of
// 1.01. It happens in one step: 0.0449 gives 0, not 0.045, then 0.05, then 0.1. Trailing zeros are
// dropped, so 9.96 with one decimal reads 10.
TEST (ParameterText, numbers_round_half_up_at_the_last_decimal_as_they_read)
{
    const NumberCase cases[] {
        { -6.25, 1, MINUS "6.3" },       { 6.25, 1, "6.3" },            { 0.45f, 1, "0.5" },
        { 1.25f, 1, "1.3" },             { -1.25f, 1, MINUS "1.3" },    { 12.34, 2, "12.34" },
        { 12.345, 2, "12.35" },          { 1.005, 2, "1.01" },          { 0.05, 1, "0.1" },
        { 0.0449, 1, "0" },              { 0.04, 1, "0" },              { -0.04, 1, "0" },
        { -0.0, 1, "0" },                { 3.0, 2, "3" },               { 10.0, 1, "10" },
        { 9.96, 1, "10" },               { 0.999, 2, "1" },             { 20.48, 1, "20.5" },
        { 1234.56f, 1, "1234.6" },
        // with no decimals: the stream form, up to six significant digits
        { 12.34, 0, "12.34" },           { 12.34f, 0, "12.34" },        { 2.5, 0, "2.5" },
        { 100.0, 0, "100" },             { -12.0, 0, MINUS "12" },      { -0.0, 0, "0" },
        { 1234567.0, 0, "1.23457e+06" }, { 1.5e10, 0, "1.5e+10" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNumber (c.value, c.decimals), utf8 (c.text)) << c.value << " with " << c.decimals;
}

// Very large numbers change to exponent form instead of a long row of digits, and a bias that is
// NaN falls back to the middle word.
TEST (ParameterText, numbers_that_are_not_finite_still_give_a_text)
{
    EXPECT_EQ (formatNumber (std::numeric_limits<double>::infinity(), 1), "inf");
    // The spelling for NaN is left open; the text just must not be empty.
    EXPECT_FALSE (formatNumber (std::numeric_limits<double>::quiet_NaN(), 2).isEmpty());
    EXPECT_EQ (formatNumber (1.0e30, 2), "1e+30");
    EXPECT_EQ (formatParameterValue ("bias", std::numeric_limits<float>::quiet_NaN(), true), "Even");
    EXPECT_FALSE (formatParameterValue ("release", std::numeric_limits<float>::quiet_NaN(), true).isEmpty());
}

// A typed text and the number it stands for in the parameter's own units, milliseconds for times
// and hertz for frequencies.
struct ParseCase
{
    const char* id;
    const char* text;
    float value;
};

// A k multiplies a frequency by 1000 and an s multiplies a time by 1000, so 0.5 S is 500 ms, while
// ms leaves the number alone. Case and outer spaces do not matter, and both minus signs are
// accepted. For bias the word sets the sign: "late -30" is still -30, and "Even 12" is 0. Text
// without digits gives 0.
TEST (ParameterText, typed_texts_are_read_in_the_units_they_name)
{
    const ParseCase cases[] {
        { "focushi", "1.2 kHz", 1200 },   { "focushi", "20.5 kHz", 20500 }, { "focuslo", "200 Hz", 200 },
        { "focuslo", "5k", 5000 },        { "release", "1.5 s", 1500 },     { "release", "1.5s", 1500 },
        { "release", "1500", 1500 },      { "release", "1.5 ms", 1.5f },    { "hold", " 0.5 S ", 500 },
        { "attack", "150 ms", 150 },      { "threshold", MINUS "12 dB", -12 }, { "threshold", "-12", -12 },
        { "output", "+3 dB", 3 },         { "tilt", MINUS "1.5 dB/oct", -1.5f },
        { "bias", "Late 30", -30 },       { "bias", "late -30", -30 },      { "bias", "  LATE 30 ", -30 },
        { "bias", "Early 40", 40 },       { "bias", "even", 0 },            { "bias", "Even 12", 0 },
        { "bias", "30", 30 },             { "bias", "-30", -30 },
        { "mix", "no digits", 0 },        { "mix", "", 0 },                 { "mix", "62 %", 62 },
        { "depth", "1.5 s", 1.5f }, // seconds only mean something to a time
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (parseParameterValue (c.id, utf8 (c.text)), c.value) << c.id << " '" << c.text << "'";
}

// Holds just for values their text shows in full. 1230 ms reads 1.23 s and returns as 1230, but
// 1234 ms would also read 1.23 s and lose its last digit, so no such value is listed.
TEST (ParameterText, every_text_with_its_unit_reads_back_to_the_value_it_shows)
{
    // The knob and entry texts, read back as a typed entry: 1.5 s is 1500 ms, 5 kHz 5000 Hz.
    const std::pair<const char*, float> values[] {
        { "release", 1500 },  { "release", 1230 }, { "attack", 8 },      { "attack", 0.5f },
        { "hold", 250 },      { "focuslo", 200 },  { "focushi", 5000 },  { "focushi", 12500 },
        { "output", -6.3f },  { "tilt", 1.5f },    { "edgelo", 0.75f },  { "mix", 62 },
        { "bias", -25 },      { "bias", 0 },
    };
    for (const auto& [id, value] : values)
        EXPECT_FLOAT_EQ (parseParameterValue (id, formatParameterValue (id, value, true)), value) << id << " " << value;
}

// Ids are matched with their case, so "Attack" is not a time, and neither is an empty id.
TEST (ParameterText, the_time_parameters_are_the_four_times)
{
    for (const char* id : { "attack", "release", "hold", "lookahead" })
        EXPECT_TRUE (isTimeParameter (id)) << id;
    for (const char* id : { "depth", "smooth", "focuslo", "Attack", "" })
        EXPECT_FALSE (isTimeParameter (id)) << id;

    // Besides the times, the two frequencies carry their unit, because it changes with the size of
    // the value.
    for (const char* id : { "attack", "release", "hold", "lookahead", "focuslo", "focushi" })
        EXPECT_TRUE (textCarriesUnit (id)) << id;
    for (const char* id : { "depth", "output", "mix", "edgelo", "tilt", "bias" })
        EXPECT_FALSE (textCarriesUnit (id)) << id;
}

// No id is passed, so the k alone decides the factor of 1000. The result stays finite for odd
// input: "nan" has no digits and gives 0.
TEST (ParameterText, a_number_is_found_among_other_characters)
{
    EXPECT_FLOAT_EQ (parseNumber ("1.2k"), 1200.0f);
    EXPECT_FLOAT_EQ (parseNumber ("12 ms"), 12.0f);
    EXPECT_FLOAT_EQ (parseNumber (utf8 (MINUS "3.5")), -3.5f);
    EXPECT_FLOAT_EQ (parseNumber ("about 7 units"), 7.0f);
    // A sign with no digits after it counts as no number.
    EXPECT_FLOAT_EQ (parseNumber (utf8 (MINUS)), 0.0f);
    EXPECT_FLOAT_EQ (parseNumber ("nan"), 0.0f);
    EXPECT_FLOAT_EQ (parseNumber ("1e3"), 13.0f); // letters are dropped, not read as exponents
}
#undef MINUS
} // namespace
} // namespace velmor
