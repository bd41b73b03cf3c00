/*
 * Routes the global operator new and delete through the C allocator and counts the allocations
 * requested while a counter object lives. The throwing forms of new wrap the same helpers that the
 * nothrow forms call directly, and turn their null into std::bad_alloc. The delete forms just free
 * and are not counted. The switch and the total are shared by the whole process, so counters must
 * not overlap: a second one resets the total, and the first to end stops the counting.
 */
#pragma once
// A counting replacement of every form of the global operator new and delete, for the
// allocation checks: include it in exactly one file of a test program (it defines the
// replacements). Allocations are counted only while an AllocationCounter lives, so the rest
// of the program allocates freely.
#include <atomic>
#include <cstdlib>
#include <new>

namespace velmor::testing
{
namespace allocation
{
inline std::atomic<bool> counting { false };
inline std::atomic<long> count { 0 };

inline void* allocate (std::size_t size) noexcept
{
    // Relaxed order is enough because the counter guards no other data. The request is counted
    // before malloc runs, so a failed one counts too.
    if (counting.load (std::memory_order_relaxed))
        count.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which the callers would take for a failure, so an empty request
    // asks for one byte.
    return std::malloc (size == 0 ? 1 : size);
}

inline void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    if (counting.load (std::memory_order_relaxed))
        count.fetch_add (1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t> (alignment);
    // Rounds up to the next multiple: 20 bytes at alignment 16 give (20 + 15) / 16 * 16 = 32. A
    // size of 0 stays 0 here and becomes one full alignment unit below.
    const std::size_t rounded = (size + a - 1) / a * a; // aligned_alloc needs a multiple
    return std::aligned_alloc (a, rounded == 0 ? a : rounded);
}

inline void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

inline void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace allocation

/** Counts the allocations made (on any thread) while it lives. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept
    {
        // The total is cleared before the switch goes on, so nothing counted by this object is
        // wiped again.
        allocation::count.store (0);
        allocation::counting.store (true);
    }
    ~AllocationCounter() { allocation::counting.store (false); }
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    [[nodiscard]] long count() const noexcept { return allocation::count.load(); }
};
} // namespace velmor::testing

void* operator new (std::size_t size) { return velmor::testing::allocation::allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return velmor::testing::allocation::allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return velmor::testing::allocation::allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return velmor::testing::allocation::allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return velmor::testing::allocation::allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return velmor::testing::allocation::allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return velmor::testing::allocation::allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return velmor::testing::allocation::allocateAligned (size, a);
}

// free takes blocks from both malloc and aligned_alloc, so the plain, sized and aligned forms can
// share it and ignore their extra arguments.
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
