// The displayed position's 140 ms cubic ease-out.
#include "ui/AnimatedValue.h"

#include <gtest/gtest.h>

namespace velmor::ui
{
namespace
{
TEST (AnimatedValueTest, easesOutCubicallyOver140Milliseconds)
{
    AnimatedValue a;
    a.jumpTo (0.2f);
    a.animateTo (0.8f, 1000);
    struct Case { juce::uint32 now; float expected; bool running; };
    const Case cases[] {
        { 1000, 0.2f, true },
        { 1070, 0.8f - 0.6f * 0.125f, true }, // half way in time: (1 - 0.5)^3 of the distance left
        { 1139, 0.8f - 0.6f * std::pow (1.0f / 140.0f, 3.0f), true },
        { 1140, 0.8f, false },
        { 5000, 0.8f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (a.getValue (c.now), c.expected, 1e-6f) << c.now;
        EXPECT_EQ (a.isAnimating (c.now), c.running) << c.now;
    }
}

TEST (AnimatedValueTest, retargetingStartsFromWhatIsShownAndZeroTimeIsNotIdle)
{
    AnimatedValue a;
    a.jumpTo (0.0f);
    a.animateTo (1.0f, 0); // a counter of 0 is stored as 1: 0 means idle
    EXPECT_EQ (a.startMs, 1u);
    const float shown = a.getValue (71);
    a.animateTo (0.5f, 71);
    EXPECT_FLOAT_EQ (a.from, shown);
    EXPECT_FLOAT_EQ (a.getValue (71), shown);
    a.jumpTo (0.3f);
    EXPECT_FALSE (a.isAnimating (72));
    EXPECT_FLOAT_EQ (a.getValue (72), 0.3f);
}
} // namespace
} // namespace velmor::ui
