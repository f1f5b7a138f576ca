// One running copy per user: the first start holds the lock, a later one knocks and the first
// hears it; nothing a crashed run left behind stops the next start.
#include "app/InstanceLock.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace vorn::shell
{
namespace
{

// Sets the mode explicitly, because a new folder's mode depends on the umask and an existing one
// keeps what it had. Tests share folder names, so each removes its folder at the end.
juce::File privateFolder (const char* name)
{
    const auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    f.createDirectory();
    ::chmod (f.getFullPathName().toRawUTF8(), 0700);
    return f;
}

// Claims from another thread while this one runs the message loop, as two processes would.
InstanceLock::Start claimBeside (InstanceLock& lock, int waitMs)
{
    // `done` is set after `start` is stored, and the join comes before `start` is read, so the
    // plain variable is never read while the thread may still write it.
    std::atomic<bool> done { false };
    auto start = InstanceLock::Start::first;
    std::thread other ([&] { start = lock.claim (waitMs); done = true; });
    // The holder answers through this thread's message loop, so simply joining would leave the
    // knock unheard. The 200 rounds of 20 make 4000, beyond the 2000 the callers let a claim wait.
    for (int i = 0; i < 200 && ! done; ++i)
        vorn::test::pumpMessages (20);
    other.join();
    return start;
}

TEST (InstanceLock, ALaterStartKnocksAndTheFirstHearsIt)
{
    const auto folder = privateFolder ("run");
    InstanceLock first (folder);
    ASSERT_EQ (first.claim (1000), InstanceLock::Start::first);
    int knocks = 0;
    first.listen ([&knocks] { ++knocks; });

    InstanceLock second (folder);
    EXPECT_EQ (claimBeside (second, 2000), InstanceLock::Start::knocked);
    // Pumps once more so a callback still queued when the claim returned is counted.
    vorn::test::pumpMessages (50);
    EXPECT_EQ (knocks, 1);

    // A third start shows that the holder goes on listening after its first knock.
    InstanceLock third (folder);
    EXPECT_EQ (claimBeside (third, 2000), InstanceLock::Start::knocked);
    vorn::test::pumpMessages (50);
    EXPECT_EQ (knocks, 2);
    folder.deleteRecursively();
}

// The first lock never calls `listen`, and the second claims on this same thread, so nothing can
// answer and the wait has to run out.
TEST (InstanceLock, AHolderThatNeverAnswersIsWaitedForOnlySoLong)
{
    const auto folder = privateFolder ("run");
    InstanceLock first (folder);
    ASSERT_EQ (first.claim (1000), InstanceLock::Start::first);

    InstanceLock second (folder);
    const auto t0 = juce::Time::getMillisecondCounter();
    EXPECT_EQ (second.claim (300), InstanceLock::Start::silent);
    // The limit is ten times the 300 asked for, leaving room for a slow machine. Unsigned
    // subtraction stays right even if the counter wraps between the readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - t0, 3000u);
    folder.deleteRecursively();
}

TEST (InstanceLock, WhatAnEndedRunLeftBehindStopsNoOne)
{
    const auto folder = privateFolder ("run");
    {
        InstanceLock ended (folder);
        ASSERT_EQ (ended.claim (1000), InstanceLock::Start::first);
        ended.listen ([] {});
    }
    // A crash leaves the lock file and a socket file nobody listens on.
    ASSERT_TRUE (folder.getChildFile ("instance.lock").existsAsFile());
    // Puts an ordinary file where the socket belongs, so the next start has to get past a name
    // already taken.
    ASSERT_TRUE (folder.getChildFile ("instance.socket").replaceWithText ("left over"));

    InstanceLock next (folder);
    EXPECT_EQ (next.claim (1000), InstanceLock::Start::first);
    int knocks = 0;
    next.listen ([&knocks] { ++knocks; });
    InstanceLock later (folder);
    EXPECT_EQ (claimBeside (later, 2000), InstanceLock::Start::knocked);
    vorn::test::pumpMessages (50);
    EXPECT_EQ (knocks, 1);
    folder.deleteRecursively();
}

// With mode 0777 both locks report `first` and neither creates a lock file, so here two copies may
// run side by side.
TEST (InstanceLock, AFolderOthersMayWriteIntoHoldsNoLock)
{
    const auto folder = privateFolder ("open");
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    InstanceLock first (folder), second (folder);
    EXPECT_EQ (first.claim (100), InstanceLock::Start::first);
    EXPECT_EQ (second.claim (100), InstanceLock::Start::first) << "the app always starts";
    EXPECT_FALSE (folder.getChildFile ("instance.lock").exists());
    folder.deleteRecursively();
}

// Walks through three settings of the variable: an absolute path is used, while a relative one and
// none at all both lead to the cache folder.
TEST (InstanceLock, TheFolderIsTheRuntimeFoldersElseTheCaches)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto runtime = privateFolder ("xdg-run");
    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (instanceFolder(), runtime.getChildFile ("VORN MIRREL"));
    struct stat info {};
    // Only the call to `instanceFolder` can have made this folder, so its existence and mode show
    // what that function does. The mask drops the file type bits from the mode.
    ASSERT_EQ (::stat (instanceFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    setenv ("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ (instanceFolder(), home.getChildFile (".cache/VORN MIRREL"));
    unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (instanceFolder(), home.getChildFile (".cache/VORN MIRREL"));
}

} // namespace
} // namespace vorn::shell
