// Checks that the engine's settings, reset and restore operations never allocate (the
// counting allocator is in AllocationCounter.cpp; process itself: ProcessAllocationTest.cpp).
#include "engine/Engine.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace velmor::dsp
{
using velmor::testing::AllocationCounter;

TEST (EngineAllocation, theCounterSeesAllocations)
{
    AllocationCounter counter;
    auto engine = std::make_unique<Engine>(); // builds its tables in prepare
    EXPECT_GT (counter.count(), 0);
}

TEST (EngineAllocation, settingsResetAndRestoresAllocateNothing)
{
    auto engine = std::make_unique<Engine>();
    ParameterSnapshot changed;
    changed.attack = 0.5f; // recomputes every band's envelope
    changed.release = 900.0f;
    changed.hold = 40.0f;
    changed.lookahead = 12.0f; // starts a delay fade
    changed.spread = 1.2f;
    changed.tilt = 2.0f;
    changed.stereo = 1;
    changed.bypass = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    AllocationCounter counter;
    engine->setSettings (changed);
    engine->updateSettings();
    engine->reset();
    engine->setSettings (ParameterSnapshot {});
    engine->reset();
    engine->restoreAutoSensitivity (-40.0f, 20.0f);
    engine->restoreAutoSensitivity (nan, 20.0f);
    engine->restoreHeld (0.5f);
    engine->restoreHeld (nan);
    EXPECT_EQ (counter.count(), 0);
}
} // namespace velmor::dsp
