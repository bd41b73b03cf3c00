// Hover help properties.
#include "ui/Help.h"

#include <gtest/gtest.h>

namespace velmor::ui
{
namespace
{
TEST (HelpTest, secondPairReplacesTheFirstAndBareComponentsHaveNone)
{
    juce::Component c, bare;
    setHelp (c, "Clarity", "How clear the key should stay.");
    // Both properties are overwritten under the same keys, so no part of the first pair remains.
    setHelp (c, "Max Cut", "The deepest cut.");
    EXPECT_EQ (c.getProperties()["helpTitle"].toString(), "Max Cut");
    EXPECT_EQ (c.getProperties()["help"].toString(), "The deepest cut.");
    // Reading a missing property would give a void var, which is not a string.
    EXPECT_TRUE (c.getProperties()["helpTitle"].isString());
    EXPECT_FALSE (bare.getProperties().contains ("helpTitle"));
    EXPECT_FALSE (bare.getProperties().contains ("help"));
}
} // namespace
} // namespace velmor::ui
