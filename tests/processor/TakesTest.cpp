/*
 * Follows a recording from the start command to a sound on its thread. The fixture plays the audio
 * engine: it fills the record buffers, sets count and state, and lets pollRecording collect the
 * take, which is trimmed, faded, written as a WAV file in Takes and put on the armed thread as an
 * undo step. The failure tests block the folder, fill the disk or kill the writing process, then
 * compare the thread and the saved state with copies taken before. The last tests cover a new
 * start that meets a take not yet collected.
 */
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include "../views/ViewFixtures.h"
#include "processor/StateBlock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorn::tessiva;
using vorn::tessiva::ui::HistoryPanel;

namespace
{

// A small file system mounted over a folder while it lives; nothing is mounted where mounting is
// not permitted.
struct SmallDisk
{
    SmallDisk (const juce::File& folder, const char* size) : at (folder)
    {
        // A mount needs an existing folder to sit on.
        at.createDirectory();
        // Without the right to mount this stays false, and the test using it skips itself.
        mounted = ::mount ("tmpfs", at.getFullPathName().toRawUTF8(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk()
    {
        // The detaching form lets go of the mount even if a file in it is still open, so the
        // folder is an ordinary one again for the next test.
        if (mounted)
            ::umount2 (at.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File at;
    bool mounted = false;
};

struct TakesTest : ::testing::Test
{
    VornTessivaProcessor processor;
    juce::StringArray notices;

    TakesTest()
    {
        // Collects each status text, so tests can check the last one or count how many came.
        processor.onStatus = [this] (const juce::String& text) { notices.add (text); };
        processor.prepareToPlay (48000.0, 512);
        // Takes are real files and outlive the processor that wrote them. Clearing them here lets
        // a test count files without finding those of an earlier one.
        takesFolder().deleteRecursively();
    }

    juce::File takesFolder() const { return VornTessivaProcessor::getUserPresetFolder().getParentDirectory().getChildFile ("Takes"); }

    // The slot is copied under the engine's lock, and the shared pointer keeps the sound alive
    // after the lock is gone. Slots count from 0, while the notices and step names count threads
    // from 1.
    std::shared_ptr<const Sample> slot (int s) const
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        return processor.engine.slots[(size_t) s];
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Everything in the Takes folder, hidden files too.
    juce::Array<juce::File> inTakes() const
    {
        return takesFolder().findChildFiles (juce::File::findFilesAndDirectories, false);
    }

    // Thread 2 holds a sound from a file, named so in the saved state.
    std::shared_ptr<const Sample> loadSecondThread()
    {
        const auto file = vorn::test::homeFile ("sounds").getChildFile ("before.wav");
        vorn::test::writeTone (file, 440.0);
        EXPECT_TRUE (processor.loadThread (file, 1));
        return slot (1);
    }

    // A take onto thread 2 that could not be written: nothing of it anywhere.
    void expectNothingKept (const std::shared_ptr<const Sample>& before, const juce::MemoryBlock& stateBefore,
                            const juce::String& stepBefore)
    {
        // Compares pointers: the very same sound must still be there, not a reloaded copy of it.
        EXPECT_EQ (slot (1), before);
        // The whole description is compared, time included, so a new step that happened to carry
        // the same label would normally show up too.
        EXPECT_EQ (processor.undoManager.getUndoDescription(), stepBefore);
        EXPECT_TRUE (state() == stateBefore) << "the saved state names the thread as before";
        EXPECT_EQ (notices.strings.getLast(), "RECORD  |  THREAD 2  |  COULD NOT WRITE THE TAKE  |  THE THREAD STAYS AS IT WAS");
    }

    // Plays the engine's part: a finished take of `count` frames, loud from `first` to `last`,
    // collected by the timer.
    void finishTake (int slot, int count, int first, int last, float level = 0.5f)
    {
        recordTake (slot, true, count, first, last, level);
        processor.pollRecording();
    }

    // The same take, finished but not yet collected.
    void recordTake (int slot, bool fromInput, int count, int first, int last, float level = 0.5f)
    {
        // Must come first, since it arms the slot that the take will go to and leaves a start
        // command behind.
        processor.startRecording (slot, fromInput);
        // Clears the command as the engine does when it takes it. With a start still waiting,
        // pollRecording would leave the finished take alone.
        processor.engine.recordCommand.store (take::none);
        auto& engine = processor.engine;
        std::fill (engine.recordLeft.begin(), engine.recordLeft.begin() + count, 0.0f);
        std::fill (engine.recordRight.begin(), engine.recordRight.begin() + count, 0.0f);
        // Both ends count as loud: 1200 to 2199 is 1000 frames. The zeros around them are the
        // silence that trimming has to remove.
        for (int i = first; i <= last; ++i)
            engine.recordLeft[(size_t) i] = engine.recordRight[(size_t) i] = level;
        // The count goes in before the state, because finished is the signal that buffers and
        // count may be read.
        engine.recordCount.store (count);
        engine.recordState.store (take::finished);
    }
};

} // namespace

TEST_F (TakesTest, StartingArmsTheThreadAndTellsWhatToDo)
{
    // Index 7 lies past the last thread and is brought down to 4, which the notice calls THREAD 5.
    processor.startRecording (7, true);
    EXPECT_EQ (processor.armedSlot, 4);
    EXPECT_EQ (processor.engine.recordCommand.load(), take::startInput);
    // A second start before the engine took the first replaces both the armed slot and the
    // command.
    processor.startRecording (1, false);
    EXPECT_EQ (processor.engine.recordCommand.load(), take::startHeard);
    EXPECT_FALSE (processor.recordFromInput);
    EXPECT_EQ (notices, (juce::StringArray { "RECORD  |  THREAD 5  |  WAITING FOR SOUND ON THE INPUT (PRESS AGAIN TO STOP)",
                                             "RECORD  |  THREAD 2  |  DRAG ACROSS THE MAP: WHAT YOU HEAR IS RECORDED" }));
}

TEST_F (TakesTest, ATakeIsTrimmedFadedWrittenAndPutOnItsThread)
{
    finishTake (2, 5000, 1200, 2199);

    const auto sound = slot (2);
    ASSERT_NE (sound, nullptr);
    ASSERT_EQ (sound->buffer.getNumSamples(), 1000);
    EXPECT_EQ (sound->buffer.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (sound->buffer.getSample (0, 0), 0.0f);
    // The fade is 48000 * 0.005 = 240 frames long. The fade in starts at exactly zero, but the
    // last frame of the fade out is one step above it, 0.5 / 240.
    EXPECT_NEAR (sound->buffer.getSample (1, 999), 0.5f / 240.0f, 1.0e-8f); // 5 ms fades at 48 kHz
    EXPECT_FLOAT_EQ (sound->buffer.getSample (0, 240), 0.5f);
    EXPECT_EQ (processor.armedSlot, -1);
    EXPECT_EQ (processor.engine.recordState.load(), take::idle);
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "THREAD 3  " + sound->name);
    EXPECT_TRUE (sound->name.startsWith ("INPUT 20"));
    // 1000 frames at 48 kHz are about 0.02 seconds, which one decimal shows as 0.0.
    EXPECT_EQ (notices.strings.getLast(), "RECORD  |  THREAD 3  |  0.0 S  |  KEPT IN TAKES, UNDO TAKES IT BACK");

    const juce::File file (sound->path);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), takesFolder());
    juce::WavAudioFormat wav;
    // The stream is released because the reader takes it over; the true makes the format delete it
    // if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 1000);

    processor.undoManager.undo();
    EXPECT_EQ (slot (2), nullptr);
    EXPECT_TRUE (file.existsAsFile()); // undo takes the take off its thread, not off the disk
}

TEST_F (TakesTest, FadesAreFiveMillisecondsOrAQuarterOfTheTake)
{
    // The shorter of the two lengths wins. 48000 * 0.005 gives 240, 44100 * 0.005 gives 220.5 and
    // is cut to 220, and a take of 300 frames uses its quarter, 75.
    struct Case { double rate; int loud; int fade; };
    for (const auto& c : { Case { 48000.0, 1000, 240 }, Case { 44100.0, 1000, 220 }, Case { 48000.0, 300, 75 } })
    {
        processor.prepareToPlay (c.rate, 512);
        finishTake (1, 4000, 100, 100 + c.loud - 1);
        const auto sound = slot (1);
        ASSERT_NE (sound, nullptr);
        ASSERT_EQ (sound->buffer.getNumSamples(), c.loud);
        // Frame 1 is one step into the fade, so its level reveals the fade's length; the next
        // check sees full level right where the fade ends.
        EXPECT_NEAR (sound->buffer.getSample (0, 1), 0.5f / (float) c.fade, 1.0e-8f) << c.rate << " " << c.loud;
        EXPECT_FLOAT_EQ (sound->buffer.getSample (0, c.fade), 0.5f);
    }
}

TEST_F (TakesTest, TheSecondsAreShownWithOneDecimal)
{
    // At 48 kHz, 96100 frames are 2.002 seconds and show as 2.0, while 120000 are exactly 2.5.
    struct Case { int frames; const char* seconds; };
    for (const auto& c : { Case { 96000, "2.0 S" }, Case { 96100, "2.0 S" }, Case { 120000, "2.5 S" } })
    {
        // The count is ten frames longer than the sound, which leaves five silent frames on either
        // side.
        finishTake (1, c.frames + 10, 5, 5 + c.frames - 1);
        EXPECT_TRUE (notices.strings.getLast().contains (c.seconds)) << notices.strings.getLast();
    }
}

TEST_F (TakesTest, TwoTakesInOneSecondGetTwoFiles)
{
    // Both takes are made back to back, normally within the same second. If they shared a file,
    // the second would overwrite the sound that the first thread's path points to.
    finishTake (1, 2000, 0, 999);
    finishTake (2, 2000, 0, 999);
    ASSERT_NE (slot (1), nullptr);
    ASSERT_NE (slot (2), nullptr);
    EXPECT_NE (slot (1)->path, slot (2)->path);
    EXPECT_EQ (takesFolder().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 2);
}

TEST_F (TakesTest, SilenceAndShortTakesKeepNothing)
{
    // Both ends count, so 100 to 355 is 256 frames; ending one frame earlier falls below the
    // limit.
    finishTake (1, 5000, 100, 355); // 256 frames: just long enough
    EXPECT_NE (slot (1), nullptr);

    finishTake (3, 5000, 100, 354); // 255 frames
    EXPECT_EQ (notices.strings.getLast(), "RECORD  |  NOTHING WAS HEARD");
    EXPECT_EQ (slot (3), nullptr);

    const int noticesBefore = notices.size();
    finishTake (3, 64, 0, 63); // the engine never finishes one this short; no message
    EXPECT_EQ (notices.size(), noticesBefore + 1); // only startRecording's
    EXPECT_EQ (slot (3), nullptr);
    // Even a take dropped without a message returns the state to idle, so that it is not looked at
    // again on the next poll.
    EXPECT_EQ (processor.engine.recordState.load(), take::idle);
}

TEST_F (TakesTest, TheArmingStaysUntilTheEngineHasTakenItsCommand)
{
    processor.startRecording (1, true);
    // An idle state alone is ambiguous: the take may be over or may not have begun. The waiting
    // command tells them apart, and disarming here would leave the coming take without its thread.
    processor.pollRecording(); // command still waiting, state idle
    EXPECT_EQ (processor.armedSlot, 1);

    processor.engine.recordCommand.store (take::none);
    processor.engine.recordState.store (take::waiting);
    processor.pollRecording(); // waiting for sound
    EXPECT_EQ (processor.armedSlot, 1);

    processor.engine.recordState.store (take::idle);
    processor.pollRecording(); // ended without a take
    EXPECT_EQ (processor.armedSlot, -1);
}

TEST_F (TakesTest, ATakeWithNoTakesFolderLeavesTheThreadAsItWas)
{
    const auto before = loadSecondThread();
    const auto stateBefore = state();
    const auto stepBefore = processor.undoManager.getUndoDescription();
    takesFolder().getParentDirectory().createDirectory();
    // A plain file in the folder's place stops the folder from being made, even for a user whom
    // permissions would not hold back.
    takesFolder().replaceWithText ("a file where the folder should be");

    finishTake (1, 3000, 0, 1999);
    expectNothingKept (before, stateBefore, stepBefore);
    // The file in the way must survive; clearing it to make room would delete something the
    // processor did not write.
    EXPECT_EQ (takesFolder().loadFileAsString(), "a file where the folder should be");
}

TEST_F (TakesTest, ATakeOntoAFullDiskLeavesNothingInTakesAndTheThreadAsItWas)
{
    const auto before = loadSecondThread();
    const auto stateBefore = state();
    const auto stepBefore = processor.undoManager.getUndoDescription();
    // Mounted after the thread's sound is loaded and the copies are taken, so the take is what
    // meets the small disk.
    const SmallDisk disk (takesFolder(), "size=64k");
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a small file system is not permitted here";

    // 48000 frames of two channels at three bytes are 288000 bytes, against 65536 on the disk.
    // Writing starts and then fails partway, so the test also covers removing what was already
    // written.
    finishTake (1, 60000, 0, 47999); // about 290 kB of WAV
    expectNothingKept (before, stateBefore, stepBefore);
    EXPECT_TRUE (inTakes().isEmpty()) << inTakes()[0].getFullPathName();
}

// The process killed while it writes a take (a crash, a kill -9): nothing it wrote may be found
// in Takes afterwards, and the next take is written whole.
TEST_F (TakesTest, ATakeCutShortByAKillLeavesNothingInTakes)
{
    processor.prepareToPlay (96000.0, 512); // the longest take the buffers hold, about 35 MB of WAV
    const auto before = loadSecondThread();
    const auto stateBefore = state();
    takesFolder().createDirectory();
    const int frames = (int) processor.engine.recordLeft.size();
    recordTake (1, true, frames, 0, frames - 1);
    // Two channels of three bytes make six bytes a frame. The header is left out, as the size just
    // serves as a yardstick below.
    const auto wholeSize = (juce::int64) frames * 6;

    // The child gets its own copy of the processor with the finished take in it. What it does to
    // that copy leaves the parent's take waiting, which the end of the test depends on.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The child does nothing but this write. It leaves through _exit, which skips the
        // destructors and exit handlers that belong to the parent's test run.
        processor.pollRecording();
        ::_exit (0);
    }

    // The child is killed once a file it holds open in Takes is well short of whole.
    const auto takesPrefix = takesFolder().getFullPathName() + "/";
    // Looks at the child's open files instead of listing the folder, so a file that has no visible
    // name there is found as well.
    const juce::String fds = "/proc/" + juce::String (child) + "/fd";
    bool killed = false;
    int status = 0;
    // A result of 0 means the child is still running. The loop also ends if the child finishes by
    // itself, and the check after it then fails the test.
    while (! killed && ::waitpid (child, &status, WNOHANG) == 0)
    {
        if (auto* dir = ::opendir (fds.toRawUTF8()))
        {
            while (auto* entry = ::readdir (dir))
            {
                const auto fd = fds + "/" + juce::String (entry->d_name);
                // readlink writes no ending zero. The array starts zeroed and one byte is held
                // back from the call, so the text is always terminated.
                char target[4096] {};
                struct stat info {};
                // Something must have been written and at least half must be missing: this proves
                // that the kill lands in the middle of the write and not before or after it.
                if (::readlink (fd.toRawUTF8(), target, sizeof (target) - 1) > 0
                    && juce::String::fromUTF8 (target).startsWith (takesPrefix)
                    && ::stat (fd.toRawUTF8(), &info) == 0 && info.st_size > 0 && info.st_size < wholeSize / 2)
                {
                    ::kill (child, SIGKILL);
                    killed = true;
                    break;
                }
            }
            ::closedir (dir);
        }
        ::usleep (100);
    }
    // Sending the signal does not wait for the end. This collects the child and its status, which
    // the WIFSIGNALED check needs; if the loop ended without a kill, the child is already
    // collected.
    if (killed)
        ::waitpid (child, &status, 0);
    ASSERT_TRUE (killed) << "the take was written before it could be cut short";
    ASSERT_TRUE (WIFSIGNALED (status));

    EXPECT_TRUE (inTakes().isEmpty()) << inTakes()[0].getFullPathName();
    EXPECT_EQ (slot (1), before);
    EXPECT_TRUE (state() == stateBefore);

    // The parent's own copy of the take is still finished and armed, so an ordinary poll now
    // writes it as if it were the next take.
    processor.pollRecording();
    ASSERT_EQ (inTakes().size(), 1);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (inTakes()[0].createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_EQ (slot (1)->path, inTakes()[0].getFullPathName());
}

TEST_F (TakesTest, ANewStartWhileATakeWaitsKeepsTheTakeOnItsOwnThread)
{
    // REC IN on thread 2 has finished; a MAP drag for thread 4 starts before the timer looked.
    recordTake (1, true, 3000, 0, 1999);
    // Collects the waiting take first and arms the new slot after that. In the other order the
    // finished take would land on thread 4.
    processor.startRecording (3, false);

    const auto first = slot (1);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->name.startsWith ("INPUT "));
    EXPECT_EQ (first->buffer.getNumSamples(), 2000);
    EXPECT_EQ (slot (3), nullptr);
    EXPECT_EQ (processor.armedSlot, 3);
    EXPECT_EQ (processor.engine.recordCommand.load(), take::startHeard);

    // The engine starts the new take, which the timer leaves to run.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    // A take of what is heard goes straight to recording in this block, with no waiting for input
    // in between.
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.engine.recordState.load(), take::recording);
    processor.pollRecording();
    EXPECT_EQ (processor.armedSlot, 3);
    EXPECT_EQ (processor.engine.recordState.load(), take::recording);
    EXPECT_EQ (slot (1), first);
}

TEST_F (TakesTest, AFinishedTakeIsNotReadWhileAStartWaits)
{
    // The engine will record over the buffers as soon as it takes the start: nothing is
    // collected, the state is not touched and the arming stays for the take to come.
    recordTake (2, true, 3000, 0, 1999);
    // The command is stored directly because startRecording would have collected the waiting take
    // first, and this state would not arise.
    processor.engine.recordCommand.store (take::startInput);
    processor.pollRecording();

    EXPECT_EQ (slot (2), nullptr);
    EXPECT_EQ (processor.engine.recordState.load(), take::finished);
    EXPECT_EQ (processor.engine.recordCommand.load(), take::startInput);
    EXPECT_EQ (processor.armedSlot, 2);
}
