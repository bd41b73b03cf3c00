// The test program's own Xvfb; see VirtualDisplay.h.
#include "tests/host/VirtualDisplay.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmor::host
{
namespace
{
std::atomic<int> errorsSeen { 0 };

int reportXError (Display* display, XErrorEvent* event)
{
    // Without a window manager every query of its properties fails (BadAtom): the first few
    // are shown, the rest only counted.
    if (errorsSeen.fetch_add (1) < 5)
    {
        char text[256] {};
        XGetErrorText (display, event->error_code, text, sizeof (text) - 1);
        std::fprintf (stderr, "X error ignored: %s (request %d, minor %d)\n", text,
                      static_cast<int> (event->request_code), static_cast<int> (event->minor_code));
    }
    return 0;
}

/** Reaps the child, polling for at most timeoutMs; true when it has ended. */
bool waitForExit (pid_t child, int timeoutMs, int* status = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        int s = 0;
        const pid_t done = waitpid (child, &s, WNOHANG);
        if (done == child || (done < 0 && errno == ECHILD))
        {
            if (status != nullptr)
                *status = s;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}
} // namespace

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

bool VirtualDisplay::start (int timeoutMs)
{
    if (isRunning())
        return true;

    // Never display 0: the framework falls back to it when DISPLAY is unset, and a process of
    // another test attached to this server that way would die with it. Numbers from a base that
    // differs between processes, the next one when a number is taken.
    const int base = 100 + static_cast<int> (getpid() % 800);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (int attempt = 0; attempt < 50 && std::chrono::steady_clock::now() < deadline; ++attempt)
    {
        const auto outcome = tryDisplay (base + attempt, deadline);
        if (outcome == Attempt::started)
            return true;
        if (outcome == Attempt::failed)
            return false;
    }

    if (reason.empty())
        reason = "no free display number";
    return false;
}

VirtualDisplay::Attempt VirtualDisplay::tryDisplay (int number, std::chrono::steady_clock::time_point deadline)
{
    int fds[2] {};
    if (pipe2 (fds, O_CLOEXEC) != 0)
    {
        reason = "pipe failed";
        return Attempt::failed;
    }

    const std::string display = ":" + std::to_string (number);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        close (fds[0]);
        close (fds[1]);
        reason = "fork failed";
        return Attempt::failed;
    }

    if (child == 0)
    {
        // Only async-signal-safe calls until exec: the parent may have threads.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit (127);
        const int devNull = open ("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
        }
        // The write end must survive exec: fd 3 without the close-on-exec flag.
        if (fds[1] == 3)
            fcntl (3, F_SETFD, 0);
        else
            dup2 (fds[1], 3);
        char* const args[] = { const_cast<char*> ("Xvfb"), const_cast<char*> (display.c_str()),
                               const_cast<char*> ("-displayfd"), const_cast<char*> ("3"),
                               const_cast<char*> ("-screen"), const_cast<char*> ("0"),
                               const_cast<char*> ("2600x1700x24"), const_cast<char*> ("-nolisten"),
                               const_cast<char*> ("tcp"), const_cast<char*> ("-noreset"), nullptr };
        execvp ("Xvfb", args);
        _exit (127);
    }

    close (fds[1]);
    pid = child;

    // Xvfb writes the display number, then a newline, once it accepts connections; it ends
    // without a word when the number is taken (or when it cannot start at all).
    std::string digits;
    bool complete = false, ended = false;
    while (! complete && ! ended)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p { fds[0], POLLIN, 0 };
        if (poll (&p, 1, static_cast<int> (left)) <= 0)
            continue;
        char c = 0;
        if (read (fds[0], &c, 1) <= 0)
            ended = true;
        else if (c == '\n')
            complete = ! digits.empty();
        else if (c >= '0' && c <= '9')
            digits += c;
    }
    close (fds[0]);

    if (! complete)
    {
        int status = 0;
        const bool exited = waitForExit (pid, ended ? 2000 : 0, &status);
        if (exited)
            pid = -1;
        stop();
        if (exited && WIFEXITED (status) && WEXITSTATUS (status) == 127)
        {
            reason = "Xvfb cannot be started (is it installed? apt-get install xvfb)";
            return Attempt::failed;
        }
        if (! ended)
        {
            reason = "Xvfb did not come up in time";
            return Attempt::failed;
        }
        return Attempt::taken;
    }

    name = display;
    setenv ("DISPLAY", name.c_str(), 1);
    return Attempt::started;
}

void VirtualDisplay::stop()
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    if (! waitForExit (pid, 2000))
    {
        kill (pid, SIGKILL);
        waitForExit (pid, 2000);
    }
    pid = -1;
}

void VirtualDisplay::installXErrorHandler()
{
    XSetErrorHandler (reportXError);
}

int VirtualDisplay::xErrorCount() noexcept
{
    return errorsSeen.load();
}

VirtualDisplay& hostDisplay()
{
    static auto* display = new VirtualDisplay();
    return *display;
}
} // namespace velmor::host
