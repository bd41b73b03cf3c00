#pragma once
// The counter of the audio-thread checks. AllocationCounter.cpp replaces, in the test program
// that links it, every form of the global operator new and delete, the C allocation functions
// (malloc, calloc, realloc, free and the aligned ones), the pthread lock functions and the
// write functions (write, writev, pwrite, the stdio output functions). While an
// AllocationCounter lives, each call made on the thread that made it is counted; other
// threads and the rest of the program run as usual. Under a sanitizer, which brings its own
// allocator, only operator new and delete are counted.

namespace velmor::testing
{
class AllocationCounter
{
public:
    /** Starts counting from 0 on this thread. */
    AllocationCounter() noexcept;
    /** Stops counting. */
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Calls that allocated, reallocated or freed memory since construction. */
    [[nodiscard]] long count() const noexcept;
    /** Calls that took or waited for a lock (mutex, read-write lock, spin lock, condition,
        semaphore). */
    [[nodiscard]] long locks() const noexcept;
    /** Calls that wrote to a file, a stream or the console. */
    [[nodiscard]] long writes() const noexcept;

    /** False under a sanitizer: then only operator new and delete are seen. */
    [[nodiscard]] static bool seesEveryFunction() noexcept;
};
} // namespace velmor::testing
