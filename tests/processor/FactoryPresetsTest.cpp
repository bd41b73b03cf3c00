// The factory table: its entries in menu order and the exact sound each one applies.
#include "PresetTestSupport.h"

#include "processor/FactoryPresets.h"
#include "processor/Sound.h"

#include <cstring>
#include <map>

namespace velmor::testing
{
namespace
{
// One row of the expected table. Both lists are texts that parsePairs turns into pairs, and their
// order counts because the entry's overrides are compared position by position.
struct ExpectedPreset
{
    const char* name;
    const char* category;
    const char* own;      // the entry's own overrides, "id value, id value, ..."
    const char* appended; // what the completion adds, or "all nine"
};

// Menu order, names, headings and values as the product defines them.
const ExpectedPreset expectedPresets[] = {
    { "Default", "Init",
      "",
      "" },
    { "Vocal over pad", "Voice",
      "target 80, depth 8, threshold -54, span 26, softness 75, bias 100, attack 12, "
      "release 240, smooth 65, autotime 1, focuslo 140, focushi 9000, edgelo 1, "
      "edgehi 1.2, spread 0.35, sibilance 70, tails 40, stereo 1, mid 100, side 45",
      "smoothlo 50, smoothhi 50" },
    { "Vocal over guitars", "Voice",
      "target 85, depth 7, threshold -50, span 22, softness 70, bias 100, attack 10, "
      "release 200, smooth 55, autotime 1, focuslo 180, focushi 7000, spread 0.3, "
      "sibilance 85, tilt 1.5",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50" },
    { "Rap over beat", "Voice",
      "target 85, depth 8, threshold -50, span 20, softness 55, bias 100, attack 4, "
      "hold 15, release 120, smooth 40, autotime 1, focuslo 150, focushi 10000, "
      "spread 0.3, sibilance 80, tails 30",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50" },
    { "Voice over drone", "Voice",
      "target 75, depth 7, threshold -56, span 28, softness 85, attack 35, hold 40, "
      "release 650, smooth 80, focuslo 120, focushi 8000, edgelo 1.2, edgehi 1.2, "
      "smoothlo 80, smoothhi 80, spread 0.5, tails 50, stereo 1, mid 100, side 60",
      "bias 0, sibilance 0, autotime 0" },
    { "Dialogue over music", "Voice",
      "target 90, depth 12, threshold -52, span 20, softness 60, bias 100, attack 20, "
      "hold 80, release 250, smooth 60, autotime 1, focuslo 120, focushi 8000, "
      "spread 0.5, sibilance 60, tails 60",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50" },
    { "Reverb gives way to the voice", "Returns",
      "target 88, depth 12, attack 6, hold 60, release 380, smooth 60, focuslo 150, "
      "focushi 12000, spread 0.5, tails 40",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Delay gives way to the voice", "Returns",
      "target 90, depth 10, attack 4, hold 120, release 320, smooth 55, focuslo 180, "
      "focushi 10000, spread 0.6",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Tight kick through bass", "Drums & bass",
      "target 95, depth 12, threshold -42, span 14, softness 35, attack 1, hold 25, "
      "release 90, smooth 20, lookahead 6, focushi 260, edgehi 0.6, spread 0.6",
      "focuslo 20, edgelo 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Smooth kick through bass", "Drums & bass",
      "target 88, depth 8, threshold -46, span 20, softness 70, attack 4, hold 10, "
      "release 170, smooth 70, lookahead 8, focushi 220, edgehi 0.8, spread 0.6",
      "focuslo 20, edgelo 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Snare through synths", "Drums & bass",
      "target 88, depth 7, threshold -46, span 18, softness 45, attack 2, hold 10, "
      "release 120, smooth 35, lookahead 3, focuslo 150, focushi 9000, spread 0.35, "
      "tails 50",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Percussion space", "Drums & bass",
      "target 80, depth 6, threshold -50, span 20, softness 55, attack 3, release 140, "
      "smooth 40, lookahead 2, focuslo 250, focushi 12000, spread 0.3",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Lead over chords", "Instruments & stereo",
      "target 80, depth 7, threshold -52, span 24, softness 65, attack 10, "
      "release 220, smooth 55, focuslo 200, focushi 10000, spread 0.3, tonal 60, tilt 1",
      "edgelo 0.75, edgehi 0.75, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
    { "Wide pocket (centre only)", "Instruments & stereo",
      "target 80, depth 8, release 200, spread 0.35, stereo 1, mid 100, side 0",
      "all nine" },
    { "Panned parts (left and right)", "Instruments & stereo",
      "target 80, depth 7, release 180, stereo 2",
      "all nine" },
    { "DJ blend", "Mix & creative",
      "target 75, depth 8, threshold -50, span 26, softness 75, attack 30, "
      "release 600, smooth 75, spread 0.7",
      "all nine" },
    { "Gentle glue", "Mix & creative",
      "target 65, depth 4, threshold -56, span 30, softness 85, attack 15, "
      "release 320, smooth 70, spread 0.8",
      "all nine" },
    { "Surgical", "Mix & creative",
      "target 92, depth 12, softness 40, attack 3, release 80, smooth 25, spread 0, "
      "edgelo 0.25, edgehi 0.25",
      "focuslo 20, focushi 20480, smoothlo 50, smoothhi 50, bias 0, sibilance 0, "
      "autotime 0" },
};

// The nine values in the order the completion adds them. A row that sets some of them itself lists
// just the others as appended, still in this order: "Surgical" has its own edgelo and edgehi, so
// seven remain.
constexpr auto completionList = "focuslo 20, focushi 20480, edgelo 0.75, edgehi 0.75, smoothlo 50, "
                                "smoothhi 50, bias 0, sibilance 0, autotime 0";

// Turns "target 80, depth 8" into (target, 80) and (depth, 8), keeping the order and any repeated
// id. The text is taken by value because the short form "all nine" is replaced by the full list
// before splitting.
[[nodiscard]] std::vector<std::pair<juce::String, float>> parsePairs (juce::String text)
{
    if (text == "all nine")
        text = completionList;

    std::vector<std::pair<juce::String, float>> pairs;

    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        // Splitting at the commas leaves a blank in front of each later item. Untrimmed, " depth
        // 8" would be cut at that leading blank and give an empty id.
        const auto trimmed = item.trim();

        // A piece of nothing but blanks adds no pair, so a row with no overrides gives an empty
        // list rather than a nameless entry.
        if (trimmed.isNotEmpty())
            pairs.emplace_back (trimmed.upToFirstOccurrenceOf (" ", false, false),
                                trimmed.fromFirstOccurrenceOf (" ", false, false).getFloatValue());
    }

    return pairs;
}

// Adds nothing to the shared preset fixture; it gives these tests a suite name of their own.
class FactoryPresetsTest : public PresetTest
{
};
} // namespace

TEST_F (FactoryPresetsTest, theTableHoldsEighteenEntriesInMenuOrderUnderTheirHeadings)
{
    const auto& table = getFactoryPresets();
    // This has to stop the test on a mismatch, because the loop below runs to the table's size and
    // indexes the expected array with it. One entry too many would read past that array's end.
    ASSERT_EQ (table.size(), std::size (expectedPresets));

    for (std::size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_STREQ (table[i].name, expectedPresets[i].name) << i;
        EXPECT_STREQ (table[i].category, expectedPresets[i].category) << i;
        EXPECT_GT (std::strlen (table[i].description), 0u) << i;
    }

    // The menu's headings, in order, after "Default".
    juce::StringArray headings;
    // Entry 0 is left out since its category "Init" is not among the expected headings. Collecting
    // first appearances checks only the order of the headings; that each entry sits under the
    // right one is checked in the loop above.
    for (std::size_t i = 1; i < table.size(); ++i)
        headings.addIfNotAlreadyThere (table[i].category);

    EXPECT_EQ (headings, juce::StringArray ({ "Voice", "Returns", "Drums & bass", "Instruments & stereo", "Mix & creative" }));
    // The wording of this one description is fixed exactly, while the loop above only asks the
    // others not to be empty.
    EXPECT_STREQ (table[0].description, "Clarity at 80 % between 200 Hz and 5 kHz: the music makes room only where the "
                                        "key needs it, and keeps it through a phrase.");
}

TEST_F (FactoryPresetsTest, eachEntryHoldsItsOwnValuesFollowedByTheCompletionInOrder)
{
    const auto& table = getFactoryPresets();

    for (std::size_t i = 0; i < table.size(); ++i)
    {
        // The expected list is built the way the entry must be laid out: its own values first, the
        // completion behind them. For "Vocal over pad" that puts smoothlo and smoothhi after side.
        auto expected = parsePairs (expectedPresets[i].own);
        const auto appended = parsePairs (expectedPresets[i].appended);
        expected.insert (expected.end(), appended.begin(), appended.end());

        // Stops before the inner loop, which uses the expected size to index the entry's
        // overrides.
        ASSERT_EQ (table[i].overrides.size(), expected.size()) << table[i].name;

        for (std::size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ (juce::String (table[i].overrides[k].id), expected[k].first) << table[i].name;
            // Exact equality is fair here because the value comes straight from the table. The
            // loading test below reads it back through a parameter and allows a tolerance.
            EXPECT_EQ (table[i].overrides[k].value, expected[k].second) << table[i].name << " " << expected[k].first;
            // The id must exist in the parameter tree and also belong to a preset. The second
            // check is separate because the tree also holds instance parameters, which an entry
            // must not set.
            EXPECT_NE (tree.state.getParameter (table[i].overrides[k].id), nullptr) << table[i].overrides[k].id;
            EXPECT_TRUE (isPresetParameter (table[i].overrides[k].id)) << table[i].overrides[k].id;
        }
    }
}

TEST_F (FactoryPresetsTest, loadingAnEntrySetsEveryPresetParameterAndLeavesTheInstanceOnesAlone)
{
    const auto& table = getFactoryPresets();

    for (int i = 0; i < static_cast<int> (table.size()); ++i)
    {
        // Everything is moved away before each load. Otherwise a parameter the loading forgot
        // could still pass with its default or with the value the previous entry left.
        moveAllPresetParameters();
        moveInstanceParameters();

        // Later writes win: defaults first, then the entry's own values, then the completion. For
        // entry 8, depth goes from its default to 12 and focuslo ends at the appended 20.
        // Parameters the entry does not name must therefore come back to their defaults.
        std::map<juce::String, float> expected;
        for (int p = 0; p < presetParameterIds.size(); ++p)
            expected[presetParameterIds[p]] = presetParameterDefaults[p];
        for (const auto& [id, value] : parsePairs (expectedPresets[i].own))
            expected[id] = value;
        for (const auto& [id, value] : parsePairs (expectedPresets[i].appended))
            expected[id] = value;

        ASSERT_TRUE (presets.loadFactoryPreset (i));

        // The tolerance grows with the value but has a floor: focushi 20480 may be off by about
        // 0.2, while spread 0 still gets 0.00001 instead of a tolerance of zero.
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (get (id), value, 1.0e-5f * std::max (1.0f, std::abs (value))) << table[static_cast<std::size_t> (i)].name << " " << id;

        expectInstanceParametersMoved();
        // A load also has to take over the entry's name and leave the preset unmodified, so the
        // sound it compares against must be the one just applied.
        EXPECT_EQ (presets.currentName, table[static_cast<std::size_t> (i)].name);
        EXPECT_FALSE (presets.isModified());
    }
}

TEST_F (FactoryPresetsTest, entriesThatDoNotNameTheLowLimitSetItToTwentyHertz)
{
    // These are the entries whose own list has no focuslo and that get it from the completion.
    // Entry 0 has none either, but it has no completion, so its low limit stays at the default.
    for (const int i : { 8, 9, 13, 14, 15, 16, 17 })
    {
        // Moved inside the loop, because the previous round leaves 20 behind and a load that
        // skipped focuslo would otherwise pass unnoticed.
        set ("focuslo", 500.0f);
        ASSERT_TRUE (presets.loadFactoryPreset (i));
        EXPECT_NEAR (get ("focuslo"), 20.0f, 1.0e-4f) << i;
    }
}

TEST_F (FactoryPresetsTest, anIndexOutsideTheTableLoadsNothing)
{
    // A depth and a name set by hand make any partial effect of a refused load visible at the end.
    set ("depth", 30.0f);
    presets.currentName = "Mine";

    // One below the first index, the first one past the eighteen entries, and one far outside.
    for (const int i : { -1, 18, 1000 })
    {
        EXPECT_FALSE (presets.loadFactoryPreset (i));
        // The same bad index arrives by a second route, inside an entry handed to loadPreset,
        // which must refuse it as well.
        EXPECT_FALSE (presets.loadPreset ({ "X", "Voice", {}, true, i, {} }));
    }

    EXPECT_EQ (presets.currentName, "Mine");
    EXPECT_FLOAT_EQ (get ("depth"), 30.0f);
}
} // namespace velmor::testing
