// Entry point of the editor's window checks: they open the real editor in a window of a
// virtual X server of the program's own, started before the framework makes its X connection.
// Without Xvfb the checks are skipped.
#include "tests/host/VirtualDisplay.h"
#include "tests/support/FloatMode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    velmor::testing::enableFlushToZero();
    ::testing::InitGoogleTest (&argc, argv);
    // Only the program's own X server is ever used (never display 0, another test's perhaps).
    setenv ("DISPLAY", ":no-display", 1);
    if (! GTEST_FLAG_GET (list_tests) && velmor::host::hostDisplay().start())
        velmor::host::VirtualDisplay::installXErrorHandler();

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
