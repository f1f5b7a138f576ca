#include "processor/TakeFile.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vorn::tessiva
{

namespace
{

// Passes everything to a stream it does not own and remembers whether any of it failed: the WAV
// writer deletes its stream and finishes the header without telling how that went.
struct Watched : juce::OutputStream
{
    Watched (juce::OutputStream& target, bool& failedFlag) : to (target), failed (failedFlag) {}

    void flush() override { to.flush(); }
    bool setPosition (juce::int64 position) override { return check (to.setPosition (position)); }
    juce::int64 getPosition() override { return to.getPosition(); }
    bool write (const void* data, size_t bytes) override { return check (to.write (data, bytes)); }

    bool check (bool ok)
    {
        failed = failed || ! ok;
        return ok;
    }

    juce::OutputStream& to;
    bool& failed;
};

bool writeWav (const juce::File& target, const juce::AudioBuffer<float>& take, double rate)
{
    juce::FileOutputStream out (target, 32768);
    if (out.failedToOpen())
        return false;

    bool failed = false;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new Watched (out, failed), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        if (! writer->writeFromAudioSampleBuffer (take, 0, take.getNumSamples()))
            failed = true;
    } // the header's sizes are written here

    out.flush();
    return ! failed && out.getStatus().wasOk();
}

} // namespace

bool writeTakeFile (const juce::File& file, const juce::AudioBuffer<float>& take, double rate)
{
   #if JUCE_LINUX
    // An unnamed file in the Takes folder: whatever happens before it is linked, even a kill,
    // the folder never shows it.
    const int fd = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
        const auto unnamed = "/proc/self/fd/" + juce::String (fd);
        const bool done = writeWav (juce::File (unnamed), take, rate)
                          && ::fdatasync (fd) == 0
                          && ::linkat (AT_FDCWD, unnamed.toRawUTF8(), AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_SYMLINK_FOLLOW) == 0;
        ::close (fd);
        return done;
    }
   #endif

    // A hidden file beside the take, moved in whole; the temporary file goes when this returns.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    return writeWav (temporary.getFile(), take, rate) && temporary.overwriteTargetFileWithTemporary();
}

} // namespace vorn::tessiva
