// The 33 parameters as a host sees them through VST3: ids, order, names, unit labels, default
// values, automation flags, the texts at the ends and middle of each range (which show the
// ranges and skews), and host texts typed back.
#include "tests/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor::host
{
namespace
{
// Checks the plug-in's parameter list through the host-side parameter objects alone. The fixture
// gives each test a fresh instance; the test then walks the table of expected rows, or a list of
// typed texts, and compares mainly texts, because one text shows range, curve and rounding
// together. Values are only converted to text and back and no parameter is set, so the instance
// keeps its defaults throughout. The table's order is the order the host must report.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92")); // U+2212, the texts' minus sign

/** What a host must see of one parameter. Texts are those at the normalised values 0, 0.5 and
    1 (an empty middle text is not checked); steps is 0 for a continuous parameter. */
struct ExpectedParameter
{
    // The plug-in's own id, not the one the host reports: that is a number which vst3ParameterId
    // derives from it.
    const char* id;
    const char* name;
    const char* label;
    // Strings rather than literals, because the negative texts are put together at run time from
    // the minus sign and the digits.
    juce::String defaultText, minText, midText, maxText;
    bool automatable;
    // Counts the entries, not the gaps between them: an Off/On switch has 2 steps and one gap.
    int steps;
};

// Row i must describe the parameter at host position i, so a new parameter needs its row at the
// same place. The middle text gives away the curve: Low Limit reads 640 Hz at 0.5, the square root
// of 20 x 20500, so it is logarithmic, while Start reads 40 below zero, halfway along a linear 80
// dB. For a choice, 0.5 picks the middle entry: Link has 5, and 0.5 x 4 = 2 is B, counting Off as
// 0.
const std::vector<ExpectedParameter>& expectedParameters()
{
    static const std::vector<ExpectedParameter> table {
        { "depth", "Max Cut", "dB", "9", "0", "12", "36", true, 0 },
        { "target", "Clarity", "%", "80", "40", "70", "100", true, 0 },
        { "mix", "Mix", "%", "100", "0", "50", "100", true, 0 },
        { "autosens", "Auto Sensitivity", "", "On", "Off", "On", "On", true, 2 },
        { "threshold", "Start", "dB", minus + "50", minus + "80", minus + "40", "0", true, 0 },
        { "span", "Range", "dB", "24", "1", "18", "48", true, 0 },
        { "softness", "Softness", "%", "60", "0", "50", "100", true, 0 },
        { "bias", "Curve", "%", "Early 100", "Late 100", "Even", "Early 100", true, 0 },
        { "attack", "Attack", "", "8 ms", "0.1 ms", "12 ms", "250 ms", true, 0 },
        { "hold", "Hold", "", "0 ms", "0 ms", "60 ms", "500 ms", true, 0 },
        { "release", "Release", "", "160 ms", "5 ms", "180 ms", "3 s", true, 0 },
        { "smooth", "Smooth", "%", "50", "0", "50", "100", true, 0 },
        { "lookahead", "Lookahead", "", "0 ms", "0 ms", "15 ms", "30 ms", false, 0 },
        { "autotime", "Auto Timing", "", "On", "Off", "On", "On", true, 2 },
        { "focuslo", "Low Limit", "", "200 Hz", "20 Hz", "640 Hz", "20.5 kHz", true, 0 },
        { "focushi", "High Limit", "", "5 kHz", "20 Hz", "640 Hz", "20.5 kHz", true, 0 },
        { "edgelo", "Low Fade", "oct", "3", "0", "0.75", "3", true, 0 },
        { "edgehi", "High Fade", "oct", "2", "0", "0.75", "3", true, 0 },
        { "smoothlo", "Low Fade Softness", "%", "25", "0", "50", "100", true, 0 },
        { "smoothhi", "High Fade Softness", "%", "25", "0", "50", "100", true, 0 },
        { "spread", "Cut Width", "oct", "0.25", "0", "0.4", "2", true, 0 },
        { "tilt", "Key Tilt", "dB/oct", "0", minus + "6", "0", "+6", true, 0 },
        { "tonal", "Ignore Noise", "%", "0", "0", "50", "100", true, 0 },
        { "sibilance", "Ignore Esses", "%", "50", "0", "50", "100", true, 0 },
        { "tails", "Ignore Tails", "%", "0", "0", "50", "100", true, 0 },
        { "stereo", "Stereo", "", "Linked", "Linked", "Mid / Side", "Left / Right", true, 3 },
        { "mid", "Mid Amount", "%", "100", "0", "50", "100", true, 0 },
        { "side", "Side Amount", "%", "100", "0", "50", "100", true, 0 },
        { "listen", "Listen", "", "Output", "Output", "Change", "Key", false, 3 },
        { "output", "Output", "dB", "0", minus + "24", minus + "6", "+12", true, 0 },
        { "bypass", "Bypass", "", "Off", "Off", "On", "On", true, 2 },
        { "link", "Link", "", "Off", "Off", "B", "D", false, 5 },
        { "linkrole", "Link Role", "", "Receive", "Receive", "", "Send", false, 2 }, // 0.5 lies between the two
    };
    return table;
}

/** The parameters whose host texts carry their own unit, because it changes with the value. */
bool textCarriesUnit (const juce::String& id)
{
    // The same six ids have an empty label in the table; a unit in both places would show twice in
    // a host.
    return id == "attack" || id == "hold" || id == "release" || id == "lookahead"
           || id == "focuslo" || id == "focushi";
}

// The space put before each unit is part of the test: "3 ms" does not end in " s", nor "5 kHz" in
// " Hz", so each unit has to be listed by itself.
bool endsWithOneOf (const juce::String& text, std::initializer_list<const char*> units)
{
    for (const char* unit : units)
        if (text.endsWith (juce::String (" ") + unit))
            return true;
    return false;
}

// A new instance for each test, so the checks of starting values cannot be upset by another test.
class HostParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = PluginHost::get().create (48000.0, 512);
        // A fatal failure here makes googletest skip the test body, so the tests can use the
        // instance without a null check.
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostParameters, the_host_sees_33_parameters_in_order_with_names_labels_defaults_and_flags)
{
    const auto& params = plugin->getParameters();
    const auto& table = expectedParameters();
    // Fatal, because the loop below indexes the table by host position and would run past its end
    // if the plug-in had more parameters than rows.
    ASSERT_EQ (params.size(), static_cast<int> (table.size()));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = table[static_cast<size_t> (i)];
        auto* p = params[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (juce::String ("parameter ") + row.id);

        // The host gives the id as decimal text, so the expected number is turned into a string as
        // well.
        EXPECT_EQ (hosted->getParameterID(), juce::String (vst3ParameterId (row.id)))
            << "host position " << i << " holds another parameter";
        EXPECT_EQ (p->getName (128), juce::String (row.name));
        EXPECT_EQ (p->getLabel(), juce::String (row.label));
        EXPECT_EQ (p->getText (p->getDefaultValue(), 128), row.defaultText) << "default value";
        // Differs from the line above in its source: that one formats the declared default, this
        // one the value the instance really started with.
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText) << "value of a new instance";
        EXPECT_EQ (p->isAutomatable(), row.automatable);
        if (row.steps > 0)
        {
            EXPECT_TRUE (p->isDiscrete());
            EXPECT_EQ (p->getNumSteps(), row.steps);
        }
        else
        {
            EXPECT_FALSE (p->isDiscrete());
        }
    }

    // Compares pointers: the bypass the host was offered has to be the very object in the
    // parameter list, not a second one that acts alike.
    EXPECT_EQ (plugin->getBypassParameter(), findParameter (*plugin, "bypass"))
        << "the host's bypass switch is the plug-in's own Bypass parameter";
}

TEST_F (HostParameters, the_ends_and_middle_of_each_range_read_as_the_parameters_texts)
{
    for (const auto& row : expectedParameters())
    {
        auto& p = parameter (*plugin, row.id);
        EXPECT_EQ (p.getText (0.0f, 128), row.minText) << row.id << " at its minimum";
        EXPECT_EQ (p.getText (1.0f, 128), row.maxText) << row.id << " at its maximum";
        if (row.midText.isNotEmpty())
        {
            EXPECT_EQ (p.getText (0.5f, 128), row.midText) << row.id << " at the middle of its range";
        }
    }
}

// Goes from value to text to value to text and compares the two texts. The values themselves may
// differ, since texts are rounded: an attack of 0.55 ms reads 0.6 ms.
TEST_F (HostParameters, every_host_text_typed_back_gives_its_value)
{
    for (const auto& row : expectedParameters())
    {
        auto& p = parameter (*plugin, row.id);
        for (int k = 0; k <= 40; ++k)
        {
            // 40 even positions from 0 to 1, both ends included, then the default as a 41st. Steps
            // of 1/39 never land on 0.5, where a choice of two entries has no clear answer.
            const float v = k == 40 ? p.getDefaultValue() : static_cast<float> (k) / 39.0f;
            const auto text = p.getText (v, 128);
            const float typedBack = p.getValueForText (text);
            EXPECT_EQ (p.getText (typedBack, 128), text)
                << row.id << ": the text " << text << " (normalised " << v << ") typed back reads "
                << p.getText (typedBack, 128);
            if (row.steps > 0)
            {
                // Half the distance between neighbouring entries, plus a little for float
                // rounding. With 3 entries at 0, 0.5 and 1 the limit is 0.25: position 27/39,
                // about 0.692, belongs to the entry at 0.5 and is 0.192 away.
                EXPECT_NEAR (typedBack, v, 0.5f / static_cast<float> (row.steps - 1) + 1e-6f)
                    << row.id << ": " << text << " typed back selects another entry";
            }
        }
        // Stricter than the text comparison: the default's text must be exact enough to restore
        // the default value itself, so a default that needs more digits than its text shows fails
        // here.
        EXPECT_NEAR (p.getValueForText (row.defaultText), p.getDefaultValue(), 1e-4f)
            << row.id << ": the default text typed back gives the default value";
    }
}

// Samples 51 positions over each range, so texts on both sides of a change of unit, such as ms to
// s, are covered.
TEST_F (HostParameters, time_and_frequency_texts_carry_their_unit_and_the_others_leave_it_to_the_label)
{
    for (const auto& row : expectedParameters())
    {
        auto& p = parameter (*plugin, row.id);
        for (int k = 0; k <= 50; ++k)
        {
            const auto text = p.getText (static_cast<float> (k) / 50.0f, 128);
            if (textCarriesUnit (row.id))
            {
                const bool frequency = juce::String (row.id).startsWith ("focus");
                EXPECT_TRUE (frequency ? endsWithOneOf (text, { "Hz", "kHz" }) : endsWithOneOf (text, { "ms", "s" }))
                    << row.id << ": the text " << text << " names no unit";
            }
            else if (juce::String (row.label).isNotEmpty())
            {
                // Most hosts print the label after the text, so a text ending in it would read "9
                // dB dB". Switches and choices have no label and are passed over.
                EXPECT_FALSE (text.endsWith (row.label)) << row.id << ": the text " << text
                                                         << " repeats the label " << row.label;
            }
        }
    }
}

// What a user types into the host, and the text the parameter must then show.
struct TypedText
{
    const char* id;
    juce::String typed, reads;
};

TEST_F (HostParameters, typed_texts_with_units_words_and_signs_are_understood)
{
    // Covers units with and without a space, bare numbers, either minus sign, words in any case
    // and numbers for a switch. Numbers beyond the range stop at its end, so 99 for Max Cut reads
    // 36, and a text without digits counts as 0.
    const TypedText cases[] {
        { "release", "1.5 s", "1.5 s" },
        { "release", "1.5s", "1.5 s" },
        { "release", "1500", "1.5 s" },      // a bare number is in milliseconds
        { "release", "1500 ms", "1.5 s" },
        { "attack", "150 ms", "150 ms" },
        { "attack", "0.55", "0.6 ms" },
        { "hold", "0.25 s", "250 ms" },
        { "lookahead", "10", "10 ms" },
        { "focushi", "5 kHz", "5 kHz" },
        { "focushi", "1.2 kHz", "1.2 kHz" },
        { "focushi", "12.5k", "12.5 kHz" },
        { "focuslo", "640", "640 Hz" },      // a bare number is in hertz
        { "focuslo", "999.6 Hz", "1000 Hz" }, // rounded after the test against 1000
        { "threshold", minus + "12", minus + "12" },
        { "threshold", "-12 dB", minus + "12" },
        { "output", "3.04", "+3" },
        { "output", "-40", minus + "24" }, // out of range: the range's end
        { "depth", "99", "36" },
        { "bias", "Late 30", "Late 30" },
        { "bias", "early 40", "Early 40" },
        { "bias", "even", "Even" },
        { "bias", "30", "Early 30" },
        { "tilt", "1.5", "+1.5" },
        { "mix", "no digits", "0" },
        { "autosens", "off", "Off" },
        { "autosens", "Yes", "On" },
        { "autosens", "0.7", "On" },
        { "stereo", "Mid / Side", "Mid / Side" },
        { "link", "C", "C" },
        { "linkrole", "Send", "Send" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (*plugin, c.id);
        // Both conversions are made by the parameter, so a wrong result may come from the parsing
        // or from the formatting.
        EXPECT_EQ (p.getText (p.getValueForText (c.typed), 128), c.reads)
            << c.id << ": typing " << c.typed;
    }
}
} // namespace
} // namespace velmor::host
