/*
 * Carries a signal from its handler to the message thread, where drain calls onQuit. The handler
 * has no object to work on, so it finds the pipe through one global descriptor, which belongs to
 * the QuitSignals made last. The constructor has the pipe and its callback ready before the first
 * handler goes in; the destructor takes the handlers out before it closes the pipe.
 */
#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vorn::shell
{

namespace
{
constexpr int kSignals[] { SIGINT, SIGTERM, SIGHUP };

std::atomic<int> pipeWriteEnd { -1 };

// Async-signal-safe: one write into a non-blocking pipe; a full pipe already holds a request.
void onSignal (int)
{
    // The signal may land between a failed call and the check of its errno.
    const int saved = errno;
    const char byte = 1;
    if (const int fd = pipeWriteEnd.load(); fd >= 0)
        (void) ::write (fd, &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quit) : onQuit (std::move (quit))
{
    int ends[2];
    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    pipeWriteEnd = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    // These replace the framework's own SIGINT handler, which would quit without the state.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction (s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    for (const int s : kSignals)
        std::signal (s, SIG_DFL);
    pipeWriteEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::drain()
{
    char bytes[64];
    ssize_t n = 0;
    bool asked = false;
    // Read until empty, or the loop would call again for bytes of the same burst.
    while ((n = ::read (readEnd, bytes, sizeof (bytes))) > 0)
        asked = true;
    if (asked && onQuit)
        onQuit();
}

} // namespace vorn::shell
