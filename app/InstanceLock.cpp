/*
 * Decides whether this process may run as the user's one copy, by a flock on one file and a Unix
 * socket beside it. claim alternates tryLock and knock until one of them settles the matter or the
 * time is up. listen comes after claim and needs the lock descriptor claim kept: a process let
 * through without the lock opens no socket. From then on the message loop calls answer whenever
 * connections wait.
 */
#include "app/InstanceLock.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn::shell
{

namespace
{
const char* const kLockName = "instance.lock";
const char* const kSocketName = "instance.socket";

// Only a folder of this user's that nobody else may write into holds the lock and the socket.
bool isPrivateFolder (const juce::File& folder)
{
    // lstat looks at the name itself, so a link to a folder fails S_ISDIR. Mode 0755 passes, 0775
    // fails on the group's write bit.
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool socketAddress (const juce::File& folder, sockaddr_un& address)
{
    const auto path = folder.getChildFile (kSocketName).getFullPathName();
    address = {};
    address.sun_family = AF_UNIX;
    // The byte count leaves out the closing zero, so an equal length is refused too: with Linux's
    // 108-byte sun_path the longest path is 107 bytes, and the cleared address supplies the zero.
    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8());
    return true;
}

// The other end belongs to this same user.
bool sameUser (int fd)
{
    ucred peer {};
    socklen_t size = sizeof (peer);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}
} // namespace

juce::File instanceFolder()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    const juce::String runtimePath = runtime != nullptr ? juce::String::fromUTF8 (runtime) : juce::String();
    const auto base = juce::File::isAbsolutePath (runtimePath)
                          ? juce::File (runtimePath)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    base.createDirectory();
    const auto folder = base.getChildFile ("VORN MIRREL");
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

InstanceLock::InstanceLock (juce::File f) : folder (std::move (f)) {}

InstanceLock::~InstanceLock()
{
    if (listenFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (listenFd);
        ::close (listenFd);
        // Gone before the lock is, so it never takes away the socket of the start after this.
        folder.getChildFile (kSocketName).deleteFile();
    }
    if (lockFd >= 0)
        ::close (lockFd);
}

InstanceLock::Lock InstanceLock::tryLock()
{
    const auto path = folder.getChildFile (kLockName).getFullPathName();
    // O_CLOEXEC keeps the lock out of programs started from here: a flock lasts while any copy of
    // its descriptor is open.
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::unusable;
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Read before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        ::close (fd);
        return held ? Lock::held : Lock::unusable;
    }
    lockFd = fd;
    return Lock::taken;
}

InstanceLock::Start InstanceLock::claim (int waitMs)
{
    // A repeated claim must not reach tryLock: a second open of the file would conflict with this
    // process's own flock.
    if (lockFd >= 0 || ! isPrivateFolder (folder))
        return Start::first;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;
    for (;;)
    {
        // A lock file that cannot even be opened stops no one.
        if (tryLock() != Lock::held)
            return Start::first;
        if (knock (500))
            return Start::knocked;
        // Checked after a full try, so a wait of 0 still tries once, and a knock begun at 2990 of
        // 3000 ms may wait for its byte until 3490.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return Start::silent;
        juce::Thread::sleep (50);
    }
}

bool InstanceLock::knock (int waitMs) const
{
    sockaddr_un address;
    if (! socketAddress (folder, address))
        return false;
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool answered = false;
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 && sameUser (fd))
    {
        // connect succeeds as soon as the kernel queues the connection, so only the byte shows
        // that the holder's message loop runs. A holder that closes without writing makes read
        // return 0, which is no answer.
        pollfd wait { fd, POLLIN, 0 };
        char byte = 0;
        answered = ::poll (&wait, 1, waitMs) == 1 && ::read (fd, &byte, 1) == 1;
    }
    ::close (fd);
    return answered;
}

void InstanceLock::listen (std::function<void()> knocked)
{
    onKnock = std::move (knocked);
    sockaddr_un address;
    if (lockFd < 0 || listenFd >= 0 || ! socketAddress (folder, address))
        return;

    // Whatever lies at the socket's place is left from an earlier run: the lock is this one's.
    ::unlink (address.sun_path);
    // Non-blocking, so the accept loop in answer ends when the queue is empty instead of stalling
    // the message thread.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0)
    {
        ::close (fd);
        return;
    }
    listenFd = fd;
    juce::LinuxEventLoop::registerFdCallback (listenFd, [this] (int) { answer(); });
}

void InstanceLock::answer()
{
    bool knocked = false;
    for (;;)
    {
        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        // Nothing is read from a knock: its coming is the whole message.
        if (sameUser (fd))
        {
            const char byte = 1;
            (void) ::write (fd, &byte, 1);
            knocked = true;
        }
        ::close (fd);
    }
    // Three knocks waiting together get a byte each but cause one call.
    if (knocked && onKnock)
        onKnock();
}

} // namespace vorn::shell
