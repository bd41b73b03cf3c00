// The parameters as a host sees them: the table, the on/off parameters, the choice lists,
// the logarithmic frequency range and the host texts read back.
#include "processor/ParameterText.h"
#include "processor/Parameters.h"

#include "tests/processor/ParameterTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velmor
{
namespace
{
// Compares the effect's parameters with a table of expected properties, then checks that values
// survive the trips a host puts them through. The fixture builds a fresh parameter tree for its
// tests; hosts speak in normalised values from 0 to 1, so the helpers convert to and from real
// units around each call. Kind tells which sort of parameter a table row expects. The long sweeps
// count their mismatches and report the first few, so one broken range does not flood the log.
enum class Kind { floating, toggle, choice };

// Expected properties of one parameter. The position of a row matters too, as the table is
// compared with the host's list index by index.
struct TableRow
{
    const char* id;
    const char* name;
    Kind kind;
    // Real units, not normalised ones. A step of 0 means the parameter has no grid, as with the
    // two logarithmic frequencies. A skew of 1 is linear.
    float start, end, step, skew, defaultValue;
    const char* label;
    bool automatable;
    // JUCE's version hint, which keeps the parameter order of Audio Units stable when parameters
    // are added. The autotime row has 2, the others 1.
    int version;
};

// Times and frequencies report no label: their host texts carry the unit ("1.5 s", "5 kHz").
const TableRow parameterTable[] {
    { "depth", "Max Cut", Kind::floating, 0, 36, 0.01f, 0.63093f, 9, "dB", true, 1 },
    { "target", "Clarity", Kind::floating, 40, 100, 0.1f, 1, 80, "%", true, 1 },
    { "mix", "Mix", Kind::floating, 0, 100, 0.1f, 1, 100, "%", true, 1 },
    { "autosens", "Auto Sensitivity", Kind::toggle, 0, 1, 1, 1, 1, "", true, 1 },
    { "threshold", "Start", Kind::floating, -80, 0, 0.01f, 1, -50, "dB", true, 1 },
    { "span", "Range", Kind::floating, 1, 48, 0.01f, 0.68160f, 24, "dB", true, 1 },
    { "softness", "Softness", Kind::floating, 0, 100, 0.1f, 1, 60, "%", true, 1 },
    { "bias", "Curve", Kind::floating, -100, 100, 0.1f, 1, 100, "%", true, 1 },
    { "attack", "Attack", Kind::floating, 0.1f, 250, 0.01f, 0.22767f, 8, "", true, 1 },
    { "hold", "Hold", Kind::floating, 0, 500, 0.1f, 0.32692f, 0, "", true, 1 },
    { "release", "Release", Kind::floating, 5, 3000, 0.1f, 0.24407f, 160, "", true, 1 },
    { "smooth", "Smooth", Kind::floating, 0, 100, 0.1f, 1, 50, "%", true, 1 },
    { "lookahead", "Lookahead", Kind::floating, 0, 30, 0.1f, 1, 0, "", false, 1 },
    { "autotime", "Auto Timing", Kind::toggle, 0, 1, 1, 1, 1, "", true, 2 },
    { "focuslo", "Low Limit", Kind::floating, 20, 20480, 0, 1, 200, "", true, 1 },
    { "focushi", "High Limit", Kind::floating, 20, 20480, 0, 1, 5000, "", true, 1 },
    { "edgelo", "Low Fade", Kind::floating, 0, 3, 0.01f, 0.5f, 3, "oct", true, 1 },
    { "edgehi", "High Fade", Kind::floating, 0, 3, 0.01f, 0.5f, 2, "oct", true, 1 },
    { "smoothlo", "Low Fade Softness", Kind::floating, 0, 100, 0.1f, 1, 25, "%", true, 1 },
    { "smoothhi", "High Fade Softness", Kind::floating, 0, 100, 0.1f, 1, 25, "%", true, 1 },
    { "spread", "Cut Width", Kind::floating, 0, 2, 0.01f, 0.43068f, 0.25f, "oct", true, 1 },
    { "tilt", "Key Tilt", Kind::floating, -6, 6, 0.01f, 1, 0, "dB/oct", true, 1 },
    { "tonal", "Ignore Noise", Kind::floating, 0, 100, 0.1f, 1, 0, "%", true, 1 },
    { "sibilance", "Ignore Esses", Kind::floating, 0, 100, 0.1f, 1, 50, "%", true, 1 },
    { "tails", "Ignore Tails", Kind::floating, 0, 100, 0.1f, 1, 0, "%", true, 1 },
    { "stereo", "Stereo", Kind::choice, 0, 2, 1, 1, 0, "", true, 1 },
    { "mid", "Mid Amount", Kind::floating, 0, 100, 0.1f, 1, 100, "%", true, 1 },
    { "side", "Side Amount", Kind::floating, 0, 100, 0.1f, 1, 100, "%", true, 1 },
    { "listen", "Listen", Kind::choice, 0, 2, 1, 1, 0, "", false, 1 },
    { "output", "Output", Kind::floating, -24, 12, 0.01f, 1, 0, "dB", true, 1 },
    { "bypass", "Bypass", Kind::toggle, 0, 1, 1, 1, 0, "", true, 1 },
    { "link", "Link", Kind::choice, 0, 4, 1, 1, 0, "", false, 1 },
    { "linkrole", "Link Role", Kind::choice, 0, 1, 1, 1, 0, "", false, 1 },
};

// Owns a tree with its own processor, so writes in one test cannot be seen by another.
class ParametersTest : public ::testing::Test
{
protected:
    testing::ParameterTree tree;

    [[nodiscard]] juce::RangedAudioParameter& parameter (const char* id) { return tree.parameter (id); }

    /** The host text of a real value, as a host asks for it (normalised). */
    [[nodiscard]] juce::String hostText (const char* id, float realValue)
    {
        // The length limit is far above any of these texts, so nothing is cut off.
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (realValue), 1024);
    }

    /** A typed host text read back into real units, as the parameter would hold it. */
    [[nodiscard]] float hostValue (const char* id, const juce::String& text)
    {
        // getValueForText answers with a normalised value and stores nothing; the conversion back
        // also snaps to the parameter's step.
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

// Order is part of the check: the host's list, parameterIds and the table must agree at every
// index. A new parameter therefore needs a row here and an entry in parameterIds at the same
// position.
TEST_F (ParametersTest, the_host_sees_the_33_parameters_of_the_table_in_order)
{
    const auto& hostParameters = tree.processor.getParameters();
    // An assertion that stops the test, because the loop below uses the host's index to read both
    // lists and would run past their ends if the host had more parameters.
    ASSERT_EQ (hostParameters.size(), static_cast<int> (std::size (parameterTable)));
    ASSERT_EQ (parameterIds.size(), std::size (parameterTable));

    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // Adds the id to the message of any check that fails within this pass of the loop.
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_STREQ (parameterIds[static_cast<std::size_t> (i)], row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->isAutomatable(), row.automatable);
        EXPECT_EQ (p->getVersionHint(), row.version);
        EXPECT_FALSE (p->isMetaParameter());

        // The skew is compared to within 5e-5 because the table gives it to five decimals.
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_NEAR (range.skew, row.skew, 5e-5);
        EXPECT_FALSE (range.symmetricSkew);
        // A default on the logarithmic ranges comes back within the proportion's resolution.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue,
                     1e-6f * std::max (1.0f, row.defaultValue));

        // Toggles are recognised by their behaviour, isBoolean, and not by a class, unlike the
        // other two kinds.
        switch (row.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::toggle:   EXPECT_TRUE (p->isBoolean()); break;
        }
    }
}

// The proportion is ((value - start) / (end - start)) raised to the skew. For depth, 12 of 36 is
// one third, and one third to the power 0.63093 is 0.5. Reading back snaps to the step, so the
// tolerance of 0.006 leaves room for half a step of 0.01.
TEST_F (ParametersTest, a_centre_skew_puts_the_centre_value_at_mid_travel)
{
    const std::pair<const char*, float> centres[] { { "depth", 12 },  { "span", 18 },     { "attack", 12 },
                                                    { "hold", 60 },   { "release", 180 }, { "edgelo", 0.75f },
                                                    { "edgehi", 0.75f }, { "spread", 0.4f } };
    for (const auto& [id, centre] : centres)
        EXPECT_NEAR (parameter (id).convertFrom0to1 (0.5f), centre, 0.006f) << id;
}

// The position in a list is the value the parameter stores, so reordering the names would change
// what a saved index means: 1 in the stereo list is "Mid / Side".
TEST_F (ParametersTest, the_choice_lists_hold_the_names_the_editor_shows)
{
    EXPECT_EQ (stereoModeChoices(), juce::StringArray ({ "Linked", "Mid / Side", "Left / Right" }));
    EXPECT_EQ (listenChoices(), juce::StringArray ({ "Output", "Change", "Key" }));
    EXPECT_EQ (linkGroupChoices(), juce::StringArray ({ "Off", "A", "B", "C", "D" }));
    EXPECT_EQ (linkRoleChoices(), juce::StringArray ({ "Receive", "Send" }));
    EXPECT_EQ (&stereoModeChoices(), &stereoModeChoices()); // one shared list

    // Confirms that the parameter was built from the same names and not from a separate copy that
    // could drift.
    auto* stereo = dynamic_cast<juce::AudioParameterChoice*> (&parameter ("stereo"));
    ASSERT_NE (stereo, nullptr);
    EXPECT_EQ (stereo->choices, stereoModeChoices());
}

// Used in both directions: the text expected for a value, and the value expected from a typed
// text.
struct HostTextCase
{
    const char* id;
    float value;
    const char* text;
};

// Times and frequencies show their unit because it switches between ms and s or Hz and kHz. For
// the rest the host has the label, so depth gives "9" and not "9 dB". The minus sign is a literal
// of its own, since the 6 after it would otherwise be read as part of the hex escape.
TEST_F (ParametersTest, host_texts_carry_the_unit_only_where_the_unit_switches)
{
    const HostTextCase cases[] {
        { "depth", 9, "9" },           { "output", 3.04f, "+3" },      { "threshold", -6.26f, "\xe2\x88\x92" "6.3" },
        { "mix", 62.4f, "62" },        { "tilt", 1.5f, "+1.5" },       { "edgelo", 0.75f, "0.75" },
        { "bias", -25, "Late 25" },    { "attack", 8, "8 ms" },        { "attack", 0.55f, "0.6 ms" },
        { "release", 1500, "1.5 s" },  { "release", 3000, "3 s" },     { "hold", 0, "0 ms" },
        { "lookahead", 12.5f, "12.5 ms" }, { "focuslo", 200, "200 Hz" }, { "focushi", 5000, "5 kHz" },
        { "focushi", 20480, "20.5 kHz" },
        { "autosens", 1, "On" },       { "bypass", 0, "Off" },         { "stereo", 1, "Mid / Side" },
        { "listen", 2, "Key" },        { "link", 2, "B" },             { "linkrole", 1, "Send" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hostText (c.id, c.value), juce::String (juce::CharPointer_UTF8 (c.text)))
            << c.id << " " << c.value;
}

// Goes through the parameter and not just the text functions, so range limits apply: "250" for mix
// ends at 100. Choices are found by name and "Left / Right" gives index 2.
TEST_F (ParametersTest, typed_host_texts_are_read_in_the_units_they_name)
{
    const HostTextCase cases[] {
        { "focushi", 1200, "1.2 kHz" }, { "focuslo", 200, "200" },      { "release", 1500, "1.5 s" },
        { "release", 1500, "1.5s" },    { "release", 1500, "1500" },    { "attack", 150, "150 ms" },
        { "threshold", -12, "\xe2\x88\x92" "12 dB" }, { "bias", -30, "Late 30" }, { "bias", 0, "Even" },
        { "mix", 100, "250" },          { "mix", 0, "none" },           { "autosens", 1, "Yes" },
        { "autosens", 0, "off" },       { "stereo", 2, "Left / Right" }, { "link", 4, "D" },
    };
    // Up to a value of 1, negatives included, the tolerance is 0.001; above that it grows with the
    // value, to 1.5 for 1500.
    for (const auto& c : cases)
        EXPECT_NEAR (hostValue (c.id, juce::CharPointer_UTF8 (c.text)), c.value, 1e-3f * std::max (1.0f, c.value))
            << c.id << " '" << c.text << "'";
}

// Whatever is written, the parameter settles on 0 or 1: from 0.5 upwards it is on, and negative
// numbers and NaN are off. That keeps fractions out of the state, so the exact comparisons below
// are valid.
TEST_F (ParametersTest, an_on_off_parameter_holds_exactly_0_or_1)
{
    auto& toggle = parameter ("autosens");
    EXPECT_TRUE (toggle.isDiscrete());
    EXPECT_TRUE (toggle.isBoolean());
    EXPECT_EQ (toggle.getNumSteps(), 2);

    const std::pair<float, float> stores[] { { 0.49f, 0 }, { 0.5f, 1 }, { 0.7f, 1 }, { 0, 0 }, { 1, 1 },
                                             { -3, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& [written, stored] : stores)
    {
        // setValue changes the parameter alone and tells no listeners, so the tree's raw value is
        // checked after the notifying write.
        toggle.setValue (written);
        EXPECT_EQ (toggle.getValue(), stored) << written;
        toggle.setValueNotifyingHost (written); // as the editor writes it: the tree follows
        EXPECT_EQ (*tree.state.getRawParameterValue ("autosens"), stored) << written;
    }

    // The text belongs to the value passed in, not to the stored one, and a maximum length of 0
    // does not shorten it.
    EXPECT_EQ (toggle.getText (0.49f, 0), "Off");
    EXPECT_EQ (toggle.getText (0.5f, 0), "On");
}

// Words are matched without regard to case or outer spaces. Numbers use the same limit as writes,
// so "0.7" is on and "0.49" is off, and anything not understood is off.
TEST_F (ParametersTest, an_on_off_parameter_reads_words_and_numbers)
{
    const std::pair<const char*, float> texts[] { { "Yes", 1 }, { "YES", 1 }, { " on ", 1 }, { "True", 1 },
                                                  { "0.7", 1 }, { "1", 1 },   { "off", 0 },  { "no", 0 },
                                                  { "0.49", 0 }, { "", 0 },   { "banana", 0 } };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ (parameter ("bypass").getValueForText (text), expected) << "'" << text << "'";
}

TEST_F (ParametersTest, the_on_off_defaults_are_auto_on_and_bypass_off)
{
    EXPECT_EQ (parameter ("autosens").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter ("autotime").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter ("bypass").getDefaultValue(), 0.0f);
    // Read before any write, so this shows that the tree's raw value starts at the default without
    // a notification.
    EXPECT_EQ (*tree.state.getRawParameterValue ("bypass"), 0.0f);
}

// The range covers ten octaves, as 20480 / 20 = 1024 = 2^10, so a proportion p stands for 20 *
// 2^(10p). Halfway is 20 * 32 = 640 Hz, and 200 Hz lies at log2(10) / 10, about 0.332. The ends
// are compared exactly, because an end that came back a little off would lie outside the range or
// fall short of it.
TEST (LogFrequencyRange, maps_the_ends_exactly_and_keeps_values_in_range)
{
    const auto range = logFrequencyRange (20.0f, 20480.0f);
    EXPECT_EQ (range.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_EQ (range.convertFrom0to1 (1.0f), 20480.0f);
    EXPECT_EQ (range.convertTo0to1 (20.0f), 0.0f);
    EXPECT_EQ (range.convertTo0to1 (20480.0f), 1.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 640.0f, 1e-3f); // five octaves up
    EXPECT_NEAR (range.convertTo0to1 (200.0f), std::log2 (10.0) / 10.0, 1e-7);

    EXPECT_EQ (range.snapToLegalValue (10.0f), 20.0f);
    EXPECT_EQ (range.snapToLegalValue (1e6f), 20480.0f);
    // NaN must become a legal frequency too, and it lands on the lower end.
    EXPECT_EQ (range.snapToLegalValue (std::numeric_limits<float>::quiet_NaN()), 20.0f);
    EXPECT_EQ (range.snapToLegalValue (-std::numeric_limits<float>::infinity()), 20.0f);
}

// Exact equality is asked for on purpose. If a conversion there and back moved a value by even one
// float step, repeated storing could make a frequency creep.
TEST (LogFrequencyRange, every_value_made_from_a_proportion_maps_back_to_itself_exactly)
{
    const auto range = logFrequencyRange (20.0f, 20480.0f);
    int failures = 0;
    for (int i = 0; i <= 1000000; ++i)
    {
        const float value = range.convertFrom0to1 (static_cast<float> (i) / 1.0e6f);
        const float back = range.convertFrom0to1 (range.convertTo0to1 (value));
        // The counter goes up on every mismatch, but just the first five are printed; the total is
        // checked after the loop.
        if (back != value && ++failures <= 5)
            ADD_FAILURE() << "proportion " << i << "e-6: " << value << " came back as " << back;
    }
    EXPECT_EQ (failures, 0);
}

TEST (LogFrequencyRange, every_value_on_a_fine_grid_stays_put_once_the_parameter_holds_it)
{
    // A float proportion resolves the ten octaves to about 4e-7 of the value, so the first
    // pass may move a value by that much; what the parameter then holds must survive every
    // further value -> proportion -> value (undo, A/B and preset recall rely on it).
    const auto range = logFrequencyRange (20.0f, 20480.0f);
    int failures = 0;
    // 2046000 steps of 0.01 Hz lead from 20 to 20480 Hz, both ends included.
    for (int i = 0; i <= 2046000; ++i)
    {
        const float value = 20.0f + 0.01f * static_cast<float> (i);
        const float held = range.convertFrom0to1 (range.convertTo0to1 (value));
        const float again = range.convertFrom0to1 (range.convertTo0to1 (held));
        // Two separate demands: the second pass must return exactly the held value, and the first
        // may move the input by at most 5e-7 of itself, which is 0.0005 Hz at 1000 Hz. The inner
        // brackets make either one count as a failure.
        if ((again != held || std::abs (held - value) > 5e-7f * value) && ++failures <= 5)
            ADD_FAILURE() << value << " Hz was held as " << held << " and then as " << again;
    }
    EXPECT_EQ (failures, 0);
}

// The same promise as for the bare range, now through the parameter and the tree: the raw value is
// read, written back as a proportion, and must not change.
TEST_F (ParametersTest, a_frequency_set_again_to_the_value_it_holds_does_not_move)
{
    auto& p = parameter ("focuslo");
    const auto* raw = tree.state.getRawParameterValue ("focuslo");
    // Multiplying spreads the roughly 510 test values evenly over the octaves; adding a fixed step
    // would put nearly all of them in the top ones.
    for (float value = 20.0f; value <= 20480.0f; value *= 1.0137f)
    {
        tree.set ("focuslo", value);
        const float held = raw->load();
        p.setValueNotifyingHost (p.convertTo0to1 (held));
        EXPECT_EQ (raw->load(), held) << value;
    }
}

TEST_F (ParametersTest, everyFrequencyTextReadsBackExactly)
{
    // Every text the frequencies can show, typed into the host: the parameter holds exactly
    // the number the text names and shows the same text again.
    std::vector<float> shown;
    // The three loops follow the steps of the texts: whole hertz below 1 kHz, two decimals of a
    // kilohertz (10 Hz) below 10 kHz, and one decimal (100 Hz) from there on. They stop at 20400,
    // because the next text, 20.5 kHz, names a value above the upper end of 20480.
    for (int hz = 20; hz < 1000; ++hz)
        shown.push_back (static_cast<float> (hz));
    for (int hz = 1000; hz < 10000; hz += 10)
        shown.push_back (static_cast<float> (hz));
    for (int hz = 10000; hz <= 20400; hz += 100)
        shown.push_back (static_cast<float> (hz));

    int failures = 0;
    for (const auto* id : { "focuslo", "focushi" })
    {
        auto& p = parameter (id);
        for (const float value : shown)
        {
            // For example, 1230 becomes "1.23 kHz", is read as 1230 Hz, turned into a proportion
            // and stored. Both the number held and the text shown afterwards must match.
            const auto text = formatParameterValue (id, value, true);
            p.setValueNotifyingHost (p.getValueForText (text));
            const float held = p.convertFrom0to1 (p.getValue());
            if ((held != value || p.getCurrentValueAsText() != text) && ++failures <= 5)
                ADD_FAILURE() << id << " '" << text << "' held as " << juce::String (held, 6) << " showing '"
                              << p.getCurrentValueAsText() << "'";
        }
    }
    EXPECT_EQ (failures, 0);

    // The case that showed it, and a value between the steps that stays where it is.
    auto& high = parameter ("focushi");
    // The unit is chosen before rounding, so a value held just below 1000 would show "1000 Hz"
    // instead of "1 kHz". The text is right only when exactly 1000 is held.
    high.setValueNotifyingHost (high.getValueForText ("1 kHz"));
    EXPECT_EQ (high.getCurrentValueAsText(), "1 kHz");
    high.setValueNotifyingHost (high.convertTo0to1 (1234.5f));
    EXPECT_NEAR (high.convertFrom0to1 (high.getValue()), 1234.5f, 1e-3f);
}

/** The precision a host text shows: a unit of its last decimal, in the parameter's units. */
double shownResolution (const juce::String& text)
{
    // "1.23 s" has two decimals and a factor of 1000, so its last digit is worth 10 ms; "200 Hz"
    // has no point and gives 1. Trailing zeros are not shown, so "1.5 s" counts as 100 ms.
    const int point = text.indexOfChar ('.');
    int decimals = 0;
    if (point >= 0)
        while (juce::CharacterFunctions::isDigit (text[point + 1 + decimals]))
            ++decimals;
    // The space is part of the test: " ms" does not end in " s", so milliseconds keep the factor
    // 1.
    const double scale = (text.endsWith (" s") || text.endsWith (" kHz")) ? 1000.0 : 1.0;
    return std::pow (10.0, -decimals) * scale;
}

// Walks every parameter over its values and sends each through text and back. The value may move
// by the rounding of the text once, but a second trip must change nothing.
TEST_F (ParametersTest, every_host_text_reads_back_to_the_value_it_shows)
{
    std::vector<std::string> failures;
    // Collects descriptions instead of failing at once, so the number printed can be limited at
    // the end.
    auto check = [&failures] (juce::RangedAudioParameter& p, float normalised)
    {
        // The conversion snaps to the step, so this is a value the parameter can really hold and
        // the fair one to compare with.
        const float shown = p.convertFrom0to1 (normalised);
        const auto text = p.getText (normalised, 1024);
        const float readNormalised = p.getValueForText (text);
        const float read = p.convertFrom0to1 (readNormalised);
        // Reading the text of the value read back must land on that value again.
        const float readAgain = p.convertFrom0to1 (p.getValueForText (p.getText (readNormalised, 1024)));

        // Toggles and choices have no rounding to forgive, so their text must return the very same
        // value.
        const bool exact = p.isDiscrete();
        // Half the shown precision, plus the float error of snapping to the step grid.
        const auto& range = p.getNormalisableRange();
        // Scaled by the size of the range as well as the value, because snapping computes with the
        // start and the distance from it. For release at 1500 ms this is 2e-6 * 4505, about 0.009
        // ms.
        const double floatError = 2e-6 * (std::abs (shown) + std::abs (range.start) + std::abs (range.end));
        const double tolerance = exact ? 0.0 : 0.5 * shownResolution (text) + floatError;
        // Half of the last digit shown is the most that correct rounding can lose: "1.23 s" may
        // stand for a value up to 5 ms away.
        if (std::abs (static_cast<double> (read) - shown) > tolerance || readAgain != read)
            failures.push_back ((p.getParameterID() + " " + juce::String (shown, 4) + " shows '" + text
                                 + "', reads back " + juce::String (read, 4) + ", then "
                                 + juce::String (readAgain, 4)).toStdString());
    };

    for (auto* hostParameter : tree.processor.getParameters())
    {
        // The dereference relies on every parameter being a ranged one, which the table test
        // checks.
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (hostParameter);
        const auto& range = p.getNormalisableRange();
        if (range.interval > 0.0f)
        {
            // Every value the parameter can hold.
            const int steps = juce::roundToInt ((range.end - range.start) / range.interval);
            for (int k = 0; k <= steps; ++k)
                check (p, p.convertTo0to1 (range.start + range.interval * static_cast<float> (k)));
        }
        else
        {
            // Without a step there is no list of values to walk, so 20001 evenly spaced
            // proportions stand in for the frequencies.
            for (int k = 0; k <= 20000; ++k)
                check (p, static_cast<float> (k) / 20000.0f);
        }
    }

    // Prints at most 20 failures; the check after it still reports how many there were.
    for (std::size_t i = 0; i < std::min<std::size_t> (failures.size(), 20); ++i)
        ADD_FAILURE() << failures[i];
    EXPECT_EQ (failures.size(), 0u);
}
} // namespace
} // namespace velmor
