/*
 * Checks how the processor scans a remembered folder of sounds and plays one of them on request.
 * The fixture writes a few tones and names their folder in the settings file first, because a
 * processor reads that file as it is constructed. Tests then pump the message loop until the map
 * is idle. A call to audition only notes the wanted index; completeAudition, called repeatedly,
 * passes the sound to the engine once it has loaded, and stopAudition withdraws the request. Map
 * data is read under dataLock, the engine's slot under slotLock.
 */
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn::tessiva;

namespace
{

juce::File homeFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

void writeTone (const juce::File& file, double frequency)
{
    juce::AudioBuffer<float> buffer (1, 24000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0));
    // A FileOutputStream continues at the end of an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream. Its destruction at the end of the function completes the WAV
    // header, so the file is ready for a scan on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Runs the message loop in slices of 10 ms so that posted work can arrive. The condition is
// evaluated once more at the end, even after it has held, so one with side effects must bear
// repeated calls.
bool waitFor (const std::function<bool()>& done, int milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

// A map folder of a few tones, named in the map's setting file before the processor starts.
struct AuditionTest : ::testing::Test
{
    juce::File folder = homeFolder ("sounds");

    AuditionTest()
    {
        folder.createDirectory();
        for (int i = 0; i < 4; ++i)
            writeTone (folder.getChildFile ("tone " + juce::String (i) + ".wav"), 200.0 * (i + 1));
        settingsFile().getParentDirectory().createDirectory();
        // The blanks and the line break around the path are deliberate: the first test expects
        // them trimmed.
        settingsFile().replaceWithText ("  " + folder.getFullPathName() + " \n");
    }

    std::shared_ptr<const Sample> pendingAudition (VornTessivaProcessor& p)
    {
        const juce::SpinLock::ScopedLockType lock (p.engine.slotLock);
        return p.engine.audition;
    }
};

} // namespace

TEST_F (AuditionTest, TheRememberedFolderIsScannedAtStart)
{
    VornTessivaProcessor processor;
    EXPECT_EQ (processor.map.folder, folder.getFullPathName()); // trimmed
    // A map that has nothing to scan is idle too, so the count is asked for as well.
    ASSERT_TRUE (waitFor ([&] { return processor.map.idle.load() && processor.map.found.load() == 4; }));
    const juce::ScopedLock lock (processor.map.dataLock);
    EXPECT_EQ ((int) processor.map.stones.size(), 4);
}

TEST_F (AuditionTest, FolderSettingsThatNameNoFolderLeaveTheMapEmpty)
{
    const auto fifo = homeFolder ("pipe");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The first entry matches the fixture's folder by name but is a relative path, which is not
    // accepted.
    const juce::String settings[] { "sounds", "/no/such/folder", fifo.getFullPathName(), "" };
    for (const auto& setting : settings)
    {
        settingsFile().replaceWithText (setting);
        VornTessivaProcessor processor;
        // The setting's text is kept even though nothing is scanned from it.
        EXPECT_EQ (processor.map.folder, setting);
        EXPECT_TRUE (processor.map.idle.load());
        EXPECT_EQ (processor.map.found.load(), 0);
    }

    // The setting file itself turned into a FIFO is never opened.
    settingsFile().deleteFile();
    // Opening a FIFO that has no writer would block, and the constructor below would never return.
    ASSERT_EQ (mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    VornTessivaProcessor processor;
    EXPECT_TRUE (processor.map.folder.isEmpty());
}

TEST_F (AuditionTest, AnAuditionWaitsForItsSoundAndIsHandedOverOnceLoaded)
{
    VornTessivaProcessor processor;
    ASSERT_TRUE (waitFor ([&] { return processor.map.idle.load(); }));

    processor.audition (2);
    EXPECT_EQ (processor.auditionIndex, 2);
    EXPECT_EQ (processor.auditionWaiting, 2);
    // The request returns before the sound has loaded, so the engine's slot is still empty.
    EXPECT_EQ (pendingAudition (processor), nullptr);

    ASSERT_TRUE (waitFor ([&] { processor.completeAudition(); return processor.auditionWaiting < 0; }));
    const auto sound = pendingAudition (processor);
    ASSERT_NE (sound, nullptr);
    EXPECT_TRUE (sound->name.startsWith ("tone"));

    processor.audition (2); // the same index again does nothing
    EXPECT_EQ (pendingAudition (processor), sound);

    processor.audition (-1);
    EXPECT_EQ (pendingAudition (processor), nullptr);
    EXPECT_TRUE (processor.engine.auditionChanged);
    EXPECT_EQ (processor.auditionIndex, -1);
}

TEST_F (AuditionTest, AuditionedSoundsAreReleasedOnlyOnTheMessageThread)
{
    VornTessivaProcessor processor;
    ASSERT_TRUE (waitFor ([&] { return processor.map.idle.load(); }));
    processor.audition (1);
    ASSERT_TRUE (waitFor ([&] { processor.completeAudition(); return processor.auditionWaiting < 0; }));

    // Only a weak reference is kept; a shared one held by the test would keep the sound alive and
    // spoil the last check.
    const std::weak_ptr<const Sample> watched = pendingAudition (processor);
    processor.stopAudition();
    {
        const juce::ScopedLock lock (processor.map.dataLock);
        processor.map.cache.clear(); // the map lets go of it too
    }
    EXPECT_FALSE (watched.expired()); // the keep-alive list still holds it
    // With the slot and the cache empty, the keep-alive list has the last reference, so the sound
    // is freed inside this call, on the thread that makes it.
    processor.tidyThreads();
    EXPECT_TRUE (watched.expired());
}

TEST_F (AuditionTest, DestroyingTheProcessorDuringAScanIsSafe)
{
    // The fault this guards against, a scan job outliving what it uses, shows as a crash or as a
    // race under ThreadSanitizer; what a caller sees afterwards is a processor that scans the
    // same folder and plays a sound from it.
    for (int i = 4; i < 200; ++i)
        writeTone (folder.getChildFile ("more " + juce::String (i) + ".wav"), 100.0 + i);
    for (int round = 0; round < 3; ++round)
    {
        VornTessivaProcessor processor;
        // Waits of 0, 5 and 10 ms let the destructor meet the scan at different stages.
        juce::Thread::sleep (5 * round);
    }

    VornTessivaProcessor processor;
    // Four tones from the fixture and 196 written above.
    ASSERT_TRUE (waitFor ([&] { return processor.map.idle.load() && processor.map.found.load() == 200; }));
    processor.audition (0);
    ASSERT_TRUE (waitFor ([&] { processor.completeAudition(); return processor.auditionWaiting < 0; }));
    // One block is enough for the engine to take up the sound and report it in its snapshot.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    const juce::SpinLock::ScopedLockType lock (processor.engine.snapshotLock);
    EXPECT_TRUE (processor.engine.snapshot.auditioning);
}

TEST_F (AuditionTest, ASoundAskedForBeforeTheMapWasHiddenDoesNotStartOnItsReturn)
{
    VornTessivaProcessor processor;
    ASSERT_TRUE (waitFor ([&] { return processor.map.idle.load(); }));

    processor.audition (1);
    ASSERT_EQ (processor.auditionWaiting, 1);
    processor.stopAudition(); // the map view hidden while the sound still loads
    EXPECT_EQ (processor.auditionIndex, -1);
    EXPECT_EQ (processor.auditionWaiting, -1);

    // Waits until the unwanted sound has really loaded. Without this, completeAudition could find
    // nothing to hand over and the test would pass without proving anything.
    ASSERT_TRUE (waitFor ([&] {
        const juce::ScopedLock lock (processor.map.dataLock);
        return processor.map.cache.count (1) > 0;
    }));
    processor.completeAudition(); // the view's first tick once shown again
    EXPECT_EQ (pendingAudition (processor), nullptr);
}
