#pragma once

// One running copy of the app per user: the first start holds a lock on a file in the user's
// runtime folder and listens on a local socket beside it; a later start finds the lock taken,
// knocks on the socket so the first brings its window forward, and ends. The kernel lets go of
// the lock when its holder ends in any way, so a crash leaves nothing that stops the next start.

#include <juce_core/juce_core.h>

#include <functional>

namespace vorn::shell
{

// The user's runtime folder for the app: "VORN MIRREL" in $XDG_RUNTIME_DIR when that is an
// absolute path, else in ~/.cache. Made, readable and writable by the user alone, when missing.
juce::File instanceFolder();

class InstanceLock
{
public:
    explicit InstanceLock (juce::File folder);
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    enum class Start
    {
        first,     // this process holds the lock: it runs
        knocked,   // another copy runs and answered: this one ends
        silent     // another copy holds the lock but never answered within the time
    };

    // Takes the lock or knocks at its holder, trying again until `waitMs` have passed (the
    // holder may be starting, or ending and about to let go). Without a usable folder this
    // process counts as the first, so the app always starts.
    Start claim (int waitMs);

    // The first start's half: `onKnock` runs on the message thread at each later start.
    void listen (std::function<void()> onKnock);

private:
    enum class Lock { taken, held, unusable };
    Lock tryLock();
    bool knock (int waitMs) const;
    void answer();

    juce::File folder;
    int lockFd = -1;
    int listenFd = -1;
    std::function<void()> onKnock;
};

} // namespace vorn::shell
