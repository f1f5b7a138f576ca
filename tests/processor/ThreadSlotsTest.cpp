/*
 * Covers the five thread slots: which one is empty, how loading and swapping sounds become named
 * undo steps, and when a replaced sound is let go. A replaced sound can be held by its thread, by
 * the undo history and by a keep-alive list, and it is released when tidyThreads runs after the
 * others have dropped it. The later tests load one file many times, tidy after each load, and
 * check that the history stays within a byte budget while undo still brings back a sound each
 * time.
 */
#include "engine/SampleLoader.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include "support/HeapBytes.h"
#include "support/SparseWav.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn::tessiva;
using vorn::tessiva::ui::HistoryPanel;

namespace
{

struct ThreadSlotsTest : ::testing::Test
{
    VornTessivaProcessor processor;
    // Under the test process's own temporary HOME.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("threads");

    ThreadSlotsTest() { folder.createDirectory(); }

    std::shared_ptr<const Sample> slot (int s) const
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        return processor.engine.slots[(size_t) s];
    }

    juce::File writeSound (const juce::String& name, int frames = 4800)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> buffer (1, frames);
        for (int i = 0; i < frames; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        // Both branches are cast to the base type because the two formats share no common type of
        // their own that the choice could yield.
        juce::AudioFormat& format = file.hasFileExtension ("aif") ? (juce::AudioFormat&) aiff : (juce::AudioFormat&) wav;
        // The writer owns the stream and is destroyed as the method returns. That completes the
        // file, so callers may load it at once.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }
};

} // namespace

TEST_F (ThreadSlotsTest, TheFirstThreadHoldsTheFactorySound)
{
    ASSERT_NE (slot (0), nullptr);
    EXPECT_EQ (slot (0)->name, "TIRSA (FACTORY THREAD)");
    EXPECT_TRUE (slot (0)->path.isEmpty());
    EXPECT_EQ (processor.firstEmptyThread(), 1);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // Slots 1 to 4 are filled besides the factory sound in slot 0. With none left, the answer is
    // -1 and not a slot number, so callers have to check it.
    for (int s = 1; s < 5; ++s)
        processor.putThread (s, vorn::test::makeSine (440.0, 4800));
    EXPECT_EQ (processor.firstEmptyThread(), -1);
}

TEST_F (ThreadSlotsTest, SwapsAreNamedStepsThatUndoAndRedo)
{
    const auto before = slot (2);
    const auto sound = vorn::test::makeSine (220.0, 4800);
    processor.swapThread (2, sound, "THREAD 3  SINE");
    EXPECT_EQ (slot (2), sound);
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "THREAD 3  SINE");

    processor.undoManager.undo();
    // Compares with the pointer held before the swap: undo puts the same object back, and redo
    // does so for the new one.
    EXPECT_EQ (slot (2), before);
    processor.undoManager.redo();
    EXPECT_EQ (slot (2), sound);
}

TEST_F (ThreadSlotsTest, SlotNumbersOutsideTheFiveAreClamped)
{
    const auto low = vorn::test::makeSine (220.0, 4800);
    const auto high = vorn::test::makeSine (330.0, 4800);
    // -3 ends up in slot 0 and 9 in slot 4, so a number out of range still changes a thread
    // instead of being refused.
    processor.swapThread (-3, low, "LOW");
    processor.swapThread (9, high, "HIGH");
    EXPECT_EQ (slot (0), low);
    EXPECT_EQ (slot (4), high);
}

TEST_F (ThreadSlotsTest, LoadingAFileLabelsTheStepWithItsUpperCaseName)
{
    struct Case { int slot; const char* file; const char* label; };
    // The label drops the extension and counts threads from 1, so slot 4 becomes THREAD 5. The
    // accented name checks that upper case reaches beyond plain ASCII.
    const Case cases[] { { 4, "drone.aif", "THREAD 5  DRONE" }, { 1, "Rain on tin.wav", "THREAD 2  RAIN ON TIN" },
                         { 2, "café.wav", "THREAD 3  CAFÉ" } };
    for (const auto& c : cases)
    {
        const auto file = writeSound (juce::String::fromUTF8 (c.file));
        ASSERT_TRUE (processor.loadThread (file, c.slot)) << c.file;
        EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), juce::String::fromUTF8 (c.label));
        EXPECT_EQ (slot (c.slot)->path, file.getFullPathName());
    }
}

TEST_F (ThreadSlotsTest, AFileThatCannotBeReadChangesNothing)
{
    const auto junk = folder.getChildFile ("junk.wav");
    junk.replaceWithText ("not a sound");
    const auto before = slot (3);
    EXPECT_FALSE (processor.loadThread (junk, 3));
    EXPECT_FALSE (processor.loadThread (folder.getChildFile ("missing.wav"), 3));
    const auto fifo = folder.getChildFile ("pipe.wav"); // opening it would wait for a writer
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (processor.loadThread (fifo, 3));
    // A device that delivers zeros without end: a loader that read until the end of the file would
    // never return.
    EXPECT_FALSE (processor.loadThread (juce::File ("/dev/zero"), 3));
    EXPECT_EQ (slot (3), before);
    // Five failed conditions would be easy to hide behind an unchanged slot, so the history is
    // checked too: a failed load may not leave an empty step.
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (ThreadSlotsTest, ASwapTakesTheRememberedMissingPathAwayAndItsUndoBringsItBack)
{
    // Stands for a thread whose file could not be found: the slot is empty, but its path is
    // remembered. The swap has to carry both the sound and this path, or undo would lose the path.
    processor.slotFiles[1] = "/gone/sound.wav";
    const auto sine = vorn::test::makeSine (220.0, 4800);
    processor.swapThread (1, sine, "THREAD 2  SINE");
    EXPECT_TRUE (processor.slotFiles[1].isEmpty());
    processor.undoManager.undo();
    EXPECT_EQ (processor.slotFiles[1], "/gone/sound.wav");
    EXPECT_EQ (slot (1), nullptr);
    processor.undoManager.redo();
    EXPECT_TRUE (processor.slotFiles[1].isEmpty());
    EXPECT_EQ (slot (1), sine);
}

TEST_F (ThreadSlotsTest, ReplacedSoundsAreReleasedOnlyByTheTidyOnceNothingHoldsThem)
{
    // Watches the sound without holding it, so expired() tells when the last real holder has let
    // go.
    std::weak_ptr<const Sample> watched;
    {
        auto sound = vorn::test::makeSine (220.0, 4800);
        watched = sound;
        // The same sound is put on the thread again and again, by swap and by redo. The keep-alive
        // list must still hold it once; the inner block then ends and drops the test's own
        // pointer.
        for (int round = 0; round < 3; ++round)
        {
            processor.swapThread (1, sound, "THREAD 2  SINE");
            processor.undoManager.undo();
            processor.undoManager.redo();
        }
    }
    EXPECT_EQ (std::count (processor.keepAlive.begin(), processor.keepAlive.end(), watched.lock()), 1);

    // Takes the thread out of the holders first, then the history below, so each check has one
    // fewer holder to account for.
    processor.putThread (1, nullptr);
    processor.tidyThreads();
    EXPECT_FALSE (watched.expired()); // the undo history still holds it

    processor.undoManager.clearUndoHistory();
    EXPECT_FALSE (watched.expired()); // until the next tidy, the keep-alive list does
    processor.tidyThreads();
    EXPECT_TRUE (watched.expired());
}

namespace
{

struct HistoryBudgetTest : ThreadSlotsTest
{
    // The sounds now on the threads, as plain pointers to compare with. Their bytes are not
    // charged to the history, which counts what it holds besides them.
    HistorySounds::OnThreads onThreads() const
    {
        HistorySounds::OnThreads sounds {};
        for (int s = 0; s < 5; ++s)
            sounds[(size_t) s] = slot (s).get();
        return sounds;
    }

    // Loads the file onto thread 1 again and again, as a user trying sounds does; answers the
    // most bytes the history held besides the threads after any load.
    std::size_t loadOver (const juce::File& file, int times)
    {
        std::size_t most = 0;
        for (int i = 0; i < times; ++i)
        {
            EXPECT_TRUE (processor.loadThread (file, 0));
            // Tidies before measuring, so that each reading is taken after the keep-alive list was
            // gone through. The highest reading is kept, since a budget met just at the end could
            // have been exceeded on the way.
            processor.tidyThreads();
            most = std::max (most, processor.historySounds.heldBytes (onThreads()));
        }
        return most;
    }
};

} // namespace

TEST_F (HistoryBudgetTest, ReplacedSoundsStayWithinTheirBudgetAndUndoNeverEmptiesTheThread)
{
    if (! vorn::test::heapBytesCounted())
        GTEST_SKIP() << "this build's allocator cannot be watched";

    const int frames = 24000;
    const auto file = writeSound ("loop.wav", frames);
    // One mono sound is 24000 * 4 = 96000 bytes of samples plus the Sample itself.
    const std::size_t oneSound = sizeof (Sample) + frames * sizeof (float);
    // Room for five sounds and a half: five fit, a sixth does not, and the half keeps the result
    // off an exact boundary.
    processor.historySounds.budget = 5 * oneSound + oneSound / 2;

    // The factory sound, larger than this budget, leaves the thread before the history starts.
    processor.putThread (0, loadSampleFile (file, VornTessivaProcessor::formats()));
    // Starts after the first sound is in place, so the factory sound's memory plays no part in the
    // reading.
    const vorn::test::ScopedHeapPeak heap;
    EXPECT_LE (loadOver (file, 60), processor.historySounds.budget);
    // The thread's own sound besides; the steps' names and the like are small.
    EXPECT_LE (heap.heldAboveStart(), processor.historySounds.budget + oneSound + 256 * 1024);

    // The history ends where the budget did: each undo brings back a loaded sound, none empties
    // the thread, and redo walks forward to the last load again.
    int undone = 0;
    while (processor.undoManager.canUndo())
    {
        ASSERT_TRUE (processor.undoManager.undo());
        ASSERT_NE (slot (0), nullptr);
        EXPECT_EQ (slot (0)->path, file.getFullPathName());
        ++undone;
    }
    // The thread's current sound is not charged, so each of the five sounds in the budget pays for
    // one step back.
    EXPECT_EQ (undone, 5);

    while (processor.undoManager.canRedo())
        ASSERT_TRUE (processor.undoManager.redo());
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), undone);
}

TEST_F (HistoryBudgetTest, StepsUndoneBeforeANewLoadStillCount)
{
    const int frames = 24000;
    const auto file = writeSound ("loop.wav", frames);
    const std::size_t oneSound = sizeof (Sample) + frames * sizeof (float);
    processor.historySounds.budget = 5 * oneSound + oneSound / 2;
    processor.putThread (0, loadSampleFile (file, VornTessivaProcessor::formats()));

    // The undone steps the undo manager keeps aside after a new step hold their sounds too, so
    // they count, and the steps that can still be undone are fewer for them.
    for (const int undos : { 3, 5, 1 })
    {
        SCOPED_TRACE (undos);
        EXPECT_LE (loadOver (file, 8), processor.historySounds.budget);
        for (int i = 0; i < undos && processor.undoManager.canUndo(); ++i)
            ASSERT_TRUE (processor.undoManager.undo());
        ASSERT_NE (slot (0), nullptr);
    }
    EXPECT_LE (loadOver (file, 8), processor.historySounds.budget);

    // Walks back as far as the history goes. However many steps were given up for the budget, the
    // oldest one left must still have a sound to restore.
    while (processor.undoManager.canUndo())
    {
        ASSERT_TRUE (processor.undoManager.undo());
        ASSERT_NE (slot (0), nullptr);
    }
}

TEST_F (HistoryBudgetTest, SixtyLoadsOfATwoMinuteSoundStayWithinTheRealBudget)
{
    if (! vorn::test::heapBytesCounted())
        GTEST_SKIP() << "this build's allocator cannot be watched";

    const auto file = folder.getChildFile ("two minutes.wav");
    ASSERT_TRUE (vorn::test::writeSparseWav (file, 120.0, 330.0));
    // 120 seconds at 48 kHz in two float channels are 46080000 bytes. Sixty of them would need
    // about 2.8 GB if the history kept each one.
    const std::size_t oneSound = sizeof (Sample) + 120 * 48000 * 2 * sizeof (float);

    const vorn::test::ScopedHeapPeak heap;
    EXPECT_LE (loadOver (file, 60), HistorySounds::kBudgetBytes);
    // Measures real heap use beside the history's own count, so bytes held somewhere the count
    // does not look would be seen too.
    EXPECT_LE (heap.heldAboveStart(), HistorySounds::kBudgetBytes + oneSound + 1024 * 1024);
}
