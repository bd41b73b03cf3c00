#pragma once
// A virtual X server (Xvfb) of the test program's own, for the checks that open the plug-in's
// editor: started on a free display number of 100 and up (never 0, where programs without
// DISPLAY would find it), so parallel test processes never collide. It ends when the program ends, crashed or not (a parent-death
// SIGTERM, on which Xvfb removes its lock file): stopping it earlier would pull the X
// connection from under the plug-in's message thread, which Xlib answers by ending the process.
#include <chrono>
#include <string>
#include <sys/types.h>

namespace velmor::host
{
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();

    VirtualDisplay (const VirtualDisplay&) = delete;
    VirtualDisplay& operator= (const VirtualDisplay&) = delete;

    /** Starts Xvfb (2600 x 1700, 24 bits: room for the editor at twice its size) and points DISPLAY at it. Returns false, with the
        reason in failure(), when Xvfb is missing or does not come up within timeoutMs. */
    bool start (int timeoutMs = 15000);

    /** Stops the server (SIGTERM, then SIGKILL after two seconds) and waits for it; only for a
        server that no X client uses any more. */
    void stop();

    [[nodiscard]] bool isRunning() const noexcept { return pid > 0; }
    [[nodiscard]] const std::string& displayName() const noexcept { return name; }
    [[nodiscard]] const std::string& failure() const noexcept { return reason; }

    /** Installs an X error handler that reports and ignores errors. Without one, Xlib's default
        handler ends the process at the first error, and a console host has none of its own
        (the framework installs one only in full applications). */
    static void installXErrorHandler();

    /** Number of X errors the handler has seen. */
    [[nodiscard]] static int xErrorCount() noexcept;

private:
    enum class Attempt
    {
        started,
        taken,  // the number is in use: try the next
        failed, // Xvfb cannot run, or hangs
    };

    /** One attempt to run Xvfb on display :number. */
    Attempt tryDisplay (int number, std::chrono::steady_clock::time_point deadline);

    pid_t pid = -1;
    std::string name, reason;
};

/** Test suites whose names begin with this open the editor and need the display. */
inline constexpr const char* editorSuitePrefix = "HostEditor";

/** The program's one virtual display, started by main when editor checks are selected; never
    destroyed, so that it outlives every X connection of the process. */
[[nodiscard]] VirtualDisplay& hostDisplay();
} // namespace velmor::host
