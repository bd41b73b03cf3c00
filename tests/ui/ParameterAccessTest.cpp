// The editor's parameter access against the parameters as a host sets them: the raw value the
// tree holds is the real value the readers compute, and the working range reads exactly as
// the engine reads it.
#include "ui/ParameterAccess.h"

#include "engine/ParameterSnapshot.h"
#include "processor/ParameterPointers.h"
#include "processor/Parameters.h"
#include "tests/processor/ParameterTree.h"

#include <gtest/gtest.h>

namespace velmor
{
namespace
{
TEST (ParameterAccess, theTreesRawValueIsTheRealValueAfterEveryWrite)
{
    struct Case
    {
        const char* id;
        float written;
    };
    // Linear, centred and logarithmic ranges, steps of 0.01 and 0.1, values between steps,
    // beyond both ends, and choices.
    const Case cases[] {
        { ids::threshold, -39.3741f }, { ids::span, 500.0f },   { ids::span, 17.999f },   { ids::attack, 0.1049f },
        { ids::release, 2999.96f },    { ids::focuslo, 20.0f }, { ids::focuslo, 333.3f }, { ids::focushi, 19999.0f },
        { ids::edgelo, 0.7549f },      { ids::smoothhi, 33.35f }, { ids::tilt, -7.0f },   { ids::link, 3.0f },
        { ids::linkrole, 1.0f },       { ids::stereo, 2.4f },
    };
    testing::ParameterTree tree;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " := " + juce::String (c.written, 5));
        auto* p = tree.state.getParameter (c.id);
        ui::writeRealValue (p, c.written);
        EXPECT_EQ (ui::readRawValue (tree.state, c.id), ui::readRealValue (p));
        EXPECT_EQ (ui::readRawInt (tree.state, c.id), (int) ui::readRealValue (p));
    }
    EXPECT_EQ (ui::readRawValue (tree.state, "nothing"), 0.0f);
    EXPECT_EQ (ui::readRawInt (tree.state, "nothing"), 0);
    EXPECT_EQ (ui::readRealValue (nullptr), 0.0f);
}

TEST (ParameterAccess, theWorkingRangeReadsBitForBitAsTheEngineGetsIt)
{
    // Every softness the parameters can hold (0 to 100 % in steps of 0.1, where a percent
    // divided by 100 and one times 0.01 differ for about three in ten), with limits and fades
    // that make the fades' shapes matter.
    testing::ParameterTree tree;
    const ParameterPointers pointers (tree.state);
    tree.set (ids::focuslo, 310.0f);
    tree.set (ids::focushi, 3900.0f);
    tree.set (ids::edgelo, 1.37f);
    tree.set (ids::edgehi, 2.61f);
    for (int k = 0; k <= 1000; ++k)
    {
        tree.set (ids::smoothlo, 0.1f * (float) k);
        tree.set (ids::smoothhi, 100.0f - 0.1f * (float) k);
        dsp::ParameterSnapshot engine;
        fillParameterSnapshot (pointers, engine);

        const auto shape = ui::readFocusShape (tree.state);
        ASSERT_EQ (shape.lo, engine.focuslo);
        ASSERT_EQ (shape.hi, engine.focushi);
        ASSERT_EQ (shape.edgeLo, engine.edgelo);
        ASSERT_EQ (shape.edgeHi, engine.edgehi);
        ASSERT_EQ (shape.softLo, engine.smoothlo) << k;
        ASSERT_EQ (shape.softHi, engine.smoothhi) << k;
    }
}
} // namespace
} // namespace velmor
