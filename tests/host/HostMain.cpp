// Entry point of the host checks. Unlike the unit test programs it leaves the floating-point
// mode as a host leaves it (denormals not flushed): the plug-in must set its own mode, and a
// subnormal it lets out must show. It keeps the plug-in away from the user's files (HOME and
// the configuration folder point into the build tree), runs the framework's message loop on
// the main thread, starts a virtual X server when an editor check is to run, and prints what
// the run did when it ends.
#include "tests/host/PluginHost.h"
#include "tests/host/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifndef VELMOR_HOST_TEST_HOME
#error "VELMOR_HOST_TEST_HOME must name a folder in the build tree"
#endif

namespace
{
/** Starts the virtual display before the first test when any editor check is selected; runs
    after the test filter is applied and before any instance is made, so the plug-in, whose
    message thread opens its X connection when the bundle loads, sees it. */
class DisplayEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        auto& unit = *::testing::UnitTest::GetInstance();
        for (int s = 0; s < unit.total_test_suite_count(); ++s)
        {
            const auto& suite = *unit.GetTestSuite (s);
            if (juce::String (suite.name()).startsWith (velmor::host::editorSuitePrefix) && suite.test_to_run_count() > 0)
            {
                auto& display = velmor::host::hostDisplay();
                if (display.start())
                    velmor::host::VirtualDisplay::installXErrorHandler();
                return;
            }
        }
    }
};

void isolateUserFolders()
{
    const juce::File home (VELMOR_HOST_TEST_HOME);
    home.getChildFile (".config").createDirectory();
    home.getChildFile ("Documents").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    // Only the program's own X server is ever used. Not unset: the framework then tries display
    // 0, which may be another test's virtual server. This name is refused without a connection.
    setenv ("DISPLAY", ":no-display", 1);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    isolateUserFolders();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        ::testing::AddGlobalTestEnvironment (new DisplayEnvironment());
        result = RUN_ALL_TESTS();
        velmor::host::PluginHost::shutdown();
    }

    if (! GTEST_FLAG_GET (list_tests) && ::testing::UnitTest::GetInstance()->test_to_run_count() > 0)
    {
        const auto& c = velmor::host::counts();
        std::printf ("host checks: %ld configurations processed, %ld damaged chunks tried, "
                     "%ld automation blocks run\n",
                     c.configurations.load(), c.damagedChunks.load(), c.automationBlocks.load());
    }
    return result;
}
