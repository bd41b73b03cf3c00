// GoogleTest entry point shared by the test programs: runs every test in the processor's
// floating-point mode.
#include "tests/support/FloatMode.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    velmor::testing::enableFlushToZero();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
