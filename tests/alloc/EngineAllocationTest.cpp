// Checks that the engine's audio-thread operations never allocate. Every form of the global
// operator new and delete is replaced by a counting version; a test counts the allocations
// made between begin and end of a scope and expects none.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t> (alignment);
    const std::size_t rounded = (size + a - 1) / a * a; // aligned_alloc needs a multiple
    return std::aligned_alloc (a, rounded == 0 ? a : rounded);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

/** Counts the allocations made while it lives. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept
    {
        allocations.store (0);
        counting.store (true);
    }
    ~AllocationCounter() { counting.store (false); }

    [[nodiscard]] long count() const noexcept { return allocations.load(); }
};
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace velmor::dsp
{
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
