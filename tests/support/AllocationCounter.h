#pragma once
// The allocation counter of the allocation checks. AllocationCounter.cpp replaces
// every form of the global operator new and delete in this test program by one that counts
// the allocations made, on any thread, while an AllocationCounter lives; the rest of the
// program allocates as usual.

namespace velmor::testing
{
class AllocationCounter
{
public:
    /** Starts counting from 0. */
    AllocationCounter() noexcept;
    /** Stops counting. */
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations made since construction. */
    [[nodiscard]] long count() const noexcept;
};
} // namespace velmor::testing
