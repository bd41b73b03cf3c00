// The counter of the audio-thread checks sees every kind of call it is meant to see, and only
// on the thread that counts.
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmor::testing
{
namespace
{
// Keeps the compiler from dropping an allocation; what lands here is freed only after its
// counter is gone, so that a free alone can never make an allocation's row pass.
void* volatile sink = nullptr;

enum class Kind
{
    allocation,
    lock,
    write
};

struct Call
{
    const char* what;
    Kind kind;
    bool onlyWithEveryFunction; // the C functions are seen only when they are replaced
    std::function<void()> call;
    std::function<void()> release = [] {}; // run once the counter is gone
};

[[nodiscard]] long countOf (const AllocationCounter& counter, Kind kind)
{
    return kind == Kind::allocation ? counter.count() : (kind == Kind::lock ? counter.locks() : counter.writes());
}
} // namespace

TEST (AllocationCounter, seesEveryAllocationLockAndWriteFunction)
{
    std::mutex mutex;
    std::shared_mutex shared;
    std::recursive_mutex recursive;
    FILE* devNull = std::fopen ("/dev/null", "w");
    ASSERT_NE (devNull, nullptr);
    const int fd = ::open ("/dev/null", O_WRONLY);
    ASSERT_GE (fd, 0);
    std::vector<int> growing;

    const Call calls[] = {
        { "operator new", Kind::allocation, false, [] { sink = new int (1); }, [] { delete static_cast<int*> (sink); } },
        { "vector growth", Kind::allocation, false, [&growing] { growing.resize (growing.size() + 1000); } },
        { "std::string", Kind::allocation, false, [] { sink = new std::string (100, 'x'); },
          [] { delete static_cast<std::string*> (sink); } },
        // The next row frees this one's block.
        { "malloc", Kind::allocation, true, [] { sink = std::malloc (10); } },
        { "free", Kind::allocation, true, [] { std::free (sink); } },
        { "calloc", Kind::allocation, true, [] { sink = std::calloc (4, 4); }, [] { std::free (sink); } },
        { "realloc", Kind::allocation, true, [] { sink = std::realloc (nullptr, 64); }, [] { std::free (sink); } },
        { "aligned_alloc", Kind::allocation, true, [] { sink = std::aligned_alloc (64, 128); }, [] { std::free (sink); } },
        { "posix_memalign", Kind::allocation, true, []
          {
              void* p = nullptr;
              if (::posix_memalign (&p, 64, 100) == 0)
                  sink = p;
          },
          [] { std::free (sink); } },
        { "std::mutex", Kind::lock, true, [&mutex] { const std::lock_guard<std::mutex> lock (mutex); } },
        { "try_lock", Kind::lock, true, [&mutex] { if (mutex.try_lock()) mutex.unlock(); } },
        { "recursive mutex", Kind::lock, true, [&recursive] { const std::lock_guard<std::recursive_mutex> lock (recursive); } },
        { "shared mutex", Kind::lock, true, [&shared] { const std::shared_lock<std::shared_mutex> lock (shared); } },
        { "write", Kind::write, true, [fd] { [[maybe_unused]] const auto n = ::write (fd, "x", 1); } },
        { "fwrite", Kind::write, true, [devNull] { std::fwrite ("x", 1, 1, devNull); } },
        { "fputs", Kind::write, true, [devNull] { std::fputs ("x", devNull); } },
        { "fprintf", Kind::write, true, [devNull] { std::fprintf (devNull, "%d", 42); } },
    };

    for (const auto& c : calls)
    {
        if (c.onlyWithEveryFunction && ! AllocationCounter::seesEveryFunction())
            continue;
        {
            AllocationCounter counter;
            c.call();
            EXPECT_GT (countOf (counter, c.kind), 0) << c.what;
        }
        c.release();
    }

    std::fclose (devNull);
    ::close (fd);
}

TEST (AllocationCounter, countsOnlyOnTheThreadThatCounts)
{
    // Starting and joining the thread may allocate here; its own 100 allocations are not counted.
    AllocationCounter quiet;
    std::thread second ([] { for (int i = 0; i < 100; ++i) { sink = new int (i); delete static_cast<int*> (sink); } });
    second.join();
    EXPECT_LT (quiet.count(), 100) << "the other thread's allocations were counted";
}
} // namespace velmor::testing
