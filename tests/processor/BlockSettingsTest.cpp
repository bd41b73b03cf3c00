// The settings of one block, shared by the processor and the renderer: the Link role read
// from any raw values, the lookahead to apply, and the block's snapshot.
#include "processor/BlockSettings.h"

#include "tests/processor/ParameterTree.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmor
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

class BlockSettings : public ::testing::Test
{
protected:
    testing::ParameterTree tree;
    ParameterPointers pointers { tree.state };
    dsp::ParameterSnapshot snapshot;

    void setRaw (const char* id, float value) { tree.state.getRawParameterValue (id)->store (value); }
};

struct RoleCase
{
    float link;
    float linkrole;
    int group;
    bool sender;
};

TEST_F (BlockSettings, theLinkRoleIsReadSafelyFromAnyRawValues)
{
    const RoleCase cases[] {
        { 0.0f, 0.0f, 0, false }, { 0.0f, 1.0f, 0, false }, // Link off: neither role
        { 1.0f, 0.0f, 1, false }, { 1.0f, 1.0f, 1, true },  { 4.0f, 1.0f, 4, true },
        { 2.9f, 1.7f, 2, true },  { 9.0f, 1.0f, 4, true },  { inf, 0.4f, 4, false },
        { nan, 1.0f, 0, false },  { -inf, 1.0f, 0, false }, { 1.0f, nan, 1, false },
        { 3.0f, -1.0f, 3, false }, { 3.0f, inf, 3, true },
    };
    for (const auto& c : cases)
    {
        setRaw ("link", c.link);
        setRaw ("linkrole", c.linkrole);
        const LinkRole role = readLinkRole (pointers);
        EXPECT_EQ (role.group, c.group) << c.link << ", " << c.linkrole;
        EXPECT_EQ (role.sender, c.sender) << c.link << ", " << c.linkrole;
        EXPECT_EQ (role.receiver, c.group > 0 && ! c.sender) << c.link << ", " << c.linkrole;
    }
}

TEST_F (BlockSettings, aSenderGetsDepthZeroButTheLookaheadTheLatencyStandsFor)
{
    tree.set ("depth", 20.0f);
    tree.set ("lookahead", 10.0f);
    tree.set ("output", -3.0f);
    tree.set ("link", 1.0f);

    const LinkRole receiving = fillBlockSnapshot (pointers, 10.0f, snapshot);
    EXPECT_TRUE (receiving.receiver);
    EXPECT_EQ (snapshot.depth, 20.0f);
    EXPECT_EQ (snapshot.lookahead, 10.0f);
    EXPECT_EQ (lookaheadToApply (pointers), 10.0f);

    // Just switched to Send: the latency still says 10 ms, so the delay stays until the
    // processor moves both.
    tree.set ("linkrole", 1.0f);
    const LinkRole sending = fillBlockSnapshot (pointers, 10.0f, snapshot);
    EXPECT_TRUE (sending.sender);
    EXPECT_EQ (snapshot.depth, 0.0f);
    EXPECT_EQ (snapshot.lookahead, 10.0f);
    EXPECT_EQ (snapshot.output, -3.0f) << "a sender's output gain still acts";
    EXPECT_EQ (lookaheadToApply (pointers), 0.0f);

    fillBlockSnapshot (pointers, 0.0f, snapshot);
    EXPECT_EQ (snapshot.lookahead, 0.0f);
}
} // namespace
} // namespace velmor
