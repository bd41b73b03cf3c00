#pragma once
// A time bound for a step that never ends when the code under it stops advancing (a parser
// that keeps rereading the same bytes): a worker thread waits for the step to finish, and if
// it has not by the deadline, reports the step as stalled and ends the test program with a
// failure, since a stalled step cannot be stopped. The bound is many times what the step
// needs, so it measures nothing: it only turns a hang into a failure that names its cause.
// The step itself runs on the caller's thread, so steps that need the message thread work too.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace velmor::testing
{
class StallWatch
{
public:
    /** Starts watching; the step is done when the watch is destroyed. */
    explicit StallWatch (std::string stepName, std::chrono::seconds bound = std::chrono::seconds (20))
        : name (std::move (stepName)),
          worker ([this, bound]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (! finished.wait_for (lock, bound, [this] { return done; }))
                      {
                          std::fprintf (stderr, "\nFAILED: %s did not finish within %d s: it stalls\n",
                                        name.c_str(), static_cast<int> (bound.count()));
                          std::fflush (stderr);
                          std::_Exit (EXIT_FAILURE);
                      }
                  })
    {
    }

    ~StallWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        worker.join();
    }

    StallWatch (const StallWatch&) = delete;
    StallWatch& operator= (const StallWatch&) = delete;

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker; // last: started once the members it reads exist
};
} // namespace velmor::testing
