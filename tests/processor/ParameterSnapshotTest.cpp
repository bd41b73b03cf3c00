// The snapshot the engine reads: its initial values and the per-block fill from the
// parameters' raw values.
#include "engine/ParameterSnapshot.h"
#include "processor/ParameterPointers.h"

#include "tests/processor/ParameterTree.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

namespace velmor
{
namespace
{
using dsp::ParameterSnapshot;

// Checks how host parameters become the plain struct of settings that the engine reads. One test
// looks at a freshly constructed snapshot; the others share a fixture holding a real parameter
// tree, the pointers taken from it and a snapshot. Values enter through the tree, or straight into
// its raw values when they must be illegal, then fillParameterSnapshot copies them across and the
// fields are compared. A value written to the tree has no effect on the snapshot until the next
// fill, so the order is set, fill, compare.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Trivially copyable means a snapshot can be copied as plain bytes. A member such as a string or
// vector would stop the build here.
static_assert (std::is_trivially_copyable_v<ParameterSnapshot>);
// The noexcept operator inspects the call without running it, which is why std::declval can stand
// in for real objects.
static_assert (noexcept (fillParameterSnapshot (std::declval<const ParameterPointers&>(),
                                                std::declval<ParameterSnapshot&>())));

// These values differ from the parameter defaults in several places: release is 180 here and 160
// after a fill, bias 0 against 1, and the focus limits span 20 to 20480 against 200 to 5000.
TEST (ParameterSnapshot, aNewSnapshotHoldsTheValuesTheEngineStartsFrom)
{
    // A const object without an initialiser compiles only if the type initialises its own members,
    // so this line also guards against a field left undefined.
    const ParameterSnapshot s;
    EXPECT_EQ (s.mode, 0);
    EXPECT_EQ (s.depth, 9.0f);
    EXPECT_EQ (s.target, 0.8f);
    EXPECT_TRUE (s.maskingLimit);
    EXPECT_TRUE (s.unmixing);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_TRUE (s.autosens);
    EXPECT_EQ (s.threshold, -50.0f);
    EXPECT_EQ (s.span, 24.0f);
    EXPECT_EQ (s.softness, 0.6f);
    EXPECT_EQ (s.bias, 0.0f);
    EXPECT_EQ (s.tilt, 0.0f);
    EXPECT_EQ (s.attack, 10.0f);
    EXPECT_EQ (s.hold, 0.0f);
    EXPECT_EQ (s.release, 180.0f);
    EXPECT_EQ (s.smooth, 0.5f);
    EXPECT_FALSE (s.autotime);
    EXPECT_EQ (s.lookahead, 0.0f);
    EXPECT_EQ (s.focuslo, 20.0f);
    EXPECT_EQ (s.focushi, 20480.0f);
    EXPECT_EQ (s.edgelo, 0.75f);
    EXPECT_EQ (s.edgehi, 0.75f);
    EXPECT_EQ (s.smoothlo, 0.5f);
    EXPECT_EQ (s.smoothhi, 0.5f);
    EXPECT_EQ (s.spread, 0.33f);
    EXPECT_EQ (s.tonal, 0.0f);
    EXPECT_EQ (s.sibilance, 0.0f);
    EXPECT_EQ (s.tails, 0.0f);
    EXPECT_EQ (s.stereo, dsp::kStereoLinked);
    EXPECT_EQ (s.mid, 1.0f);
    EXPECT_EQ (s.side, 1.0f);
    EXPECT_EQ (s.listen, dsp::kListenOutput);
    EXPECT_EQ (s.output, 0.0f);
    EXPECT_FALSE (s.bypass);
}

// GoogleTest builds a new fixture for each test, so values set in one test do not reach the next.
// The members initialise in the order they are declared: the tree has to come before the pointers,
// which are taken from its state, and it is destroyed after them.
class SnapshotFill : public ::testing::Test
{
protected:
    testing::ParameterTree tree;
    ParameterPointers pointers { tree.state };
    ParameterSnapshot snapshot;

    // Stores directly into the tree's atomic, past the clamping and snapping of the parameter, so
    // NaN, infinities and fractions arrive unchanged. The id must exist, as the returned pointer
    // is dereferenced unchecked.
    void setRaw (const char* id, float value) { tree.state.getRawParameterValue (id)->store (value); }
};

struct FloatField
{
    const char* id;
    float parameterValue;
    // A pointer to member lets one loop read a different field per row, through
    // snapshot.*(f.field).
    float ParameterSnapshot::*field;
    float expected;
};

// Percentages arrive as fractions, so 65 becomes 0.65 and a bias of -40 becomes -0.4, while
// decibels, milliseconds, hertz and octaves pass through unscaled.
TEST_F (SnapshotFill, everyFieldTakesItsParameterInTheEnginesUnits)
{
    // Values away from both the defaults and the snapshot's initial values.
    const FloatField floats[] {
        { "depth", 20.5f, &ParameterSnapshot::depth, 20.5f },
        { "target", 65, &ParameterSnapshot::target, 0.65f },
        { "mix", 42, &ParameterSnapshot::mix, 0.42f },
        { "threshold", -33.5f, &ParameterSnapshot::threshold, -33.5f },
        { "span", 12, &ParameterSnapshot::span, 12 },
        { "softness", 30, &ParameterSnapshot::softness, 0.3f },
        { "bias", -40, &ParameterSnapshot::bias, -0.4f },
        { "tilt", -2.5f, &ParameterSnapshot::tilt, -2.5f },
        { "attack", 25, &ParameterSnapshot::attack, 25 },
        { "hold", 120, &ParameterSnapshot::hold, 120 },
        { "release", 900, &ParameterSnapshot::release, 900 },
        { "smooth", 70, &ParameterSnapshot::smooth, 0.7f },
        { "focuslo", 150, &ParameterSnapshot::focuslo, 150 },
        { "focushi", 8000, &ParameterSnapshot::focushi, 8000 },
        { "edgelo", 1.5f, &ParameterSnapshot::edgelo, 1.5f },
        { "edgehi", 0.5f, &ParameterSnapshot::edgehi, 0.5f },
        { "smoothlo", 10, &ParameterSnapshot::smoothlo, 0.1f },
        { "smoothhi", 90, &ParameterSnapshot::smoothhi, 0.9f },
        { "spread", 0.8f, &ParameterSnapshot::spread, 0.8f },
        { "tonal", 20, &ParameterSnapshot::tonal, 0.2f },
        { "sibilance", 60, &ParameterSnapshot::sibilance, 0.6f },
        { "tails", 35, &ParameterSnapshot::tails, 0.35f },
        { "mid", 80, &ParameterSnapshot::mid, 0.8f },
        { "side", 55, &ParameterSnapshot::side, 0.55f },
        { "output", -4.5f, &ParameterSnapshot::output, -4.5f },
    };
    // All parameters are set before the single fill, so a field filled from another row's
    // parameter shows up wherever the expected values differ.
    for (const auto& f : floats)
        tree.set (f.id, f.parameterValue);
    tree.set ("autosens", 0);
    tree.set ("autotime", 0);
    tree.set ("bypass", 1);
    tree.set ("stereo", 1);
    tree.set ("listen", 2);

    fillParameterSnapshot (pointers, snapshot);

    // The value has been through a normalised float and back, so it may be off slightly. The
    // tolerance is 1e-6 up to a magnitude of 1 and relative above it: 0.008 for 8000.
    for (const auto& f : floats)
        EXPECT_NEAR (snapshot.*(f.field), f.expected, 1e-6f * std::max (1.0f, std::abs (f.expected))) << f.id;
    EXPECT_FALSE (snapshot.autosens);
    EXPECT_FALSE (snapshot.autotime);
    EXPECT_TRUE (snapshot.bypass);
    EXPECT_EQ (snapshot.stereo, dsp::kStereoMidSide);
    EXPECT_EQ (snapshot.listen, dsp::kListenKey);

    // And back: the fill overwrites, it does not only switch things off.
    tree.set ("autosens", 1);
    tree.set ("bypass", 0);
    tree.set ("stereo", 0);
    fillParameterSnapshot (pointers, snapshot);
    EXPECT_TRUE (snapshot.autosens);
    EXPECT_FALSE (snapshot.bypass);
    EXPECT_EQ (snapshot.stereo, dsp::kStereoLinked);
}

// Nothing is set first, so the tree still holds the layout's defaults. A bias of 100 % arrives as
// 1 and a smoothlo of 25 % as 0.25.
TEST_F (SnapshotFill, theDefaultsArriveAsTheEngineExpectsThem)
{
    fillParameterSnapshot (pointers, snapshot);
    EXPECT_FLOAT_EQ (snapshot.depth, 9.0f);
    EXPECT_FLOAT_EQ (snapshot.target, 0.8f);
    EXPECT_FLOAT_EQ (snapshot.bias, 1.0f);
    EXPECT_FLOAT_EQ (snapshot.release, 160.0f);
    EXPECT_FLOAT_EQ (snapshot.focuslo, 200.0f);
    EXPECT_FLOAT_EQ (snapshot.focushi, 5000.0f);
    EXPECT_FLOAT_EQ (snapshot.edgelo, 3.0f);
    EXPECT_FLOAT_EQ (snapshot.smoothlo, 0.25f);
    EXPECT_FLOAT_EQ (snapshot.sibilance, 0.5f);
    EXPECT_TRUE (snapshot.autosens);
    EXPECT_TRUE (snapshot.autotime);
    EXPECT_FALSE (snapshot.bypass);
}

// The fill must not touch fields owned by other code: the lookahead is skipped although a
// parameter of that id exists, and the other three have no parameter in the table.
TEST_F (SnapshotFill, theLookaheadAndTheFixedFieldsAreLeftAlone)
{
    snapshot.lookahead = 12.5f;
    snapshot.mode = 3;
    snapshot.maskingLimit = false;
    snapshot.unmixing = false;
    // Differs from the 12.5 already in the snapshot, so a copied lookahead would be noticed.
    tree.set ("lookahead", 20);

    fillParameterSnapshot (pointers, snapshot);

    EXPECT_EQ (snapshot.lookahead, 12.5f);
    EXPECT_EQ (snapshot.mode, 3);
    EXPECT_FALSE (snapshot.maskingLimit);
    EXPECT_FALSE (snapshot.unmixing);
}

// The fraction is cut off, not rounded (1.7 gives 1), and the result is held within 0 to 2. NaN
// gives 0. Infinities and NaN have no int value, so converting them unchecked would be undefined
// behaviour.
TEST_F (SnapshotFill, choiceValuesBecomeValidIndicesWhateverTheRawValue)
{
    const std::pair<float, int> cases[] { { 2.9f, 2 }, { -1.0f, 0 }, { 1.7f, 1 }, { 0.2f, 0 },
                                          { -0.5f, 0 }, { 3.0f, 2 }, { 1e9f, 2 }, { inf, 2 },
                                          { -inf, 0 }, { nan, 0 } };
    for (const auto& [raw, index] : cases)
    {
        // Both parameters have three choices, so one table of cases serves them.
        setRaw ("stereo", raw);
        setRaw ("listen", raw);
        fillParameterSnapshot (pointers, snapshot);
        EXPECT_EQ (snapshot.stereo, index) << raw;
        EXPECT_EQ (snapshot.listen, index) << raw;
    }
}

// The comparison is strict, so exactly 0.5 is off, and NaN is off because it compares false. The
// on/off parameter itself turns 0.5 into 1 before storing, so a raw 0.5 has to be written
// directly.
TEST_F (SnapshotFill, anOnOffValueIsOnOnlyAboveOneHalf)
{
    const std::pair<float, bool> cases[] { { 0.5f, false }, { 0.51f, true }, { 1.0f, true },
                                           { 0.0f, false }, { nan, false }, { -inf, false } };
    for (const auto& [raw, on] : cases)
    {
        setRaw ("autosens", raw);
        setRaw ("autotime", raw);
        setRaw ("bypass", raw);
        fillParameterSnapshot (pointers, snapshot);
        EXPECT_EQ (snapshot.autosens, on) << raw;
        EXPECT_EQ (snapshot.autotime, on) << raw;
        EXPECT_EQ (snapshot.bypass, on) << raw;
    }
}

// Compares addresses rather than values, since two parameters can hold equal numbers and hide a
// mixed-up id.
TEST_F (SnapshotFill, thePointersReachTheTreeValuesOfTheirOwnIds)
{
    EXPECT_EQ (pointers.depth, tree.state.getRawParameterValue ("depth"));
    EXPECT_EQ (pointers.lookahead, tree.state.getRawParameterValue ("lookahead"));
    EXPECT_EQ (pointers.link, tree.state.getRawParameterValue ("link"));
    EXPECT_EQ (pointers.linkrole, tree.state.getRawParameterValue ("linkrole"));

    // The raw value is the choice index, 3 here, and not the normalised 3 / 4 = 0.75.
    tree.set ("link", 3);
    tree.set ("linkrole", 1);
    EXPECT_EQ (pointers.link->load(), 3.0f);
    EXPECT_EQ (pointers.linkrole->load(), 1.0f);
}
} // namespace
} // namespace velmor
