#pragma once

// Ctrl+C, a session's SIGTERM and a closed terminal's SIGHUP turned into one call on the message
// thread, so each ends the app the way its own quit does: the state stored, then everything
// closed in order. The handler only writes a byte into a pipe that the message loop watches.

#include <functional>

namespace vorn::shell
{

class QuitSignals
{
public:
    // Installs the handlers; `onQuit` runs on the message thread after each signal (signals
    // that come together give one call).
    explicit QuitSignals (std::function<void()> onQuit);
    // Gives the signals back their default handling.
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void drain();
    std::function<void()> onQuit;
    int readEnd = -1;
    int writeEnd = -1;
};

} // namespace vorn::shell
