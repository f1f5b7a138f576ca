/*
 * Puts sound files into a scratch folder, loads them through loadSampleFile and checks the frames,
 * rate, channels and peak bins that come back, or that a null pointer does. Ordinary files come
 * from the fixture's write, which uses JUCE's own writers. For damaged or lying files, free
 * functions build or patch WAV, FLAC, Ogg and MP3 bytes in memory, and writeBytes stores the
 * result. The patching functions give back an empty block when the input isn't laid out as they
 * expect, so a caller can tell by its size. Two tests also measure the heap used while loading,
 * and skip themselves where it can't be counted.
 */
#include "engine/SampleLoader.h"

#include "support/HeapBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace vorn::tessiva
{
namespace
{

// The value written at frame i of channel c: a ramp whose height tells the channels apart.
float rampValue (int channel, int i)
{
    // The ramp starts again every 100 frames. Frame 37 of channel 1 is 0.2 * 0.37 = 0.074, and
    // channel 0 has half of that, so swapped channels would show.
    return 0.1f * (float) (channel + 1) * (float) (i % 100) / 100.0f;
}

class SampleLoaderTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests can rely on the
    // folder. The formats have to be registered before write or load, which both look them up.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("loader");
        ASSERT_TRUE (folder.createDirectory());
        formats.registerBasicFormats();
    }

    // Each test starts with an empty folder, so names such as real.flac can be used again and
    // mkfifo finds its path free.
    void TearDown() override { folder.deleteRecursively(); }

    using Fill = std::function<float (int channel, int frame)>;

    // Picks the format by the extension of fileName and gives back an empty File if there is no
    // format, stream or writer for it. The fill is called for the whole of channel 0 first, then
    // channel 1, which decides the order in which a random fill hands out its numbers.
    juce::File write (const juce::String& fileName, int channels, int frames, double rate, int bits,
                      const Fill& fill = rampValue)
    {
        const auto file = folder.getChildFile (fileName);
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return {};

        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, fill (c, i));

        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return {};

        // The writer takes over the stream only if it can be made. Until then the stream still
        // belongs to its unique_ptr, which frees it on the early return.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            return {};

        // The writer now deletes the stream, so the unique_ptr must let go or it would be deleted
        // twice.
        stream.release();
        // The file is complete only once the writer is destroyed at the end of this function, when
        // the header gets its final sizes and the stream is flushed. Callers may read it after
        // that.
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return file;
    }

    // Replaces a file of the same name, so a loop can store one variant after another under a
    // single name.
    juce::File writeBytes (const juce::String& fileName, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (fileName);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A null pointer means that the file was refused.
    std::shared_ptr<const Sample> load (const juce::File& file) { return loadSampleFile (file, formats); }

    juce::File folder;
    juce::AudioFormatManager formats;
};

// Peaks are scaled so that the loudest bin is 1, whatever the level of the sound. The search
// starts from zero, so a silent sample gives 0.
float loudestPeak (const Sample& sample)
{
    float loudest = 0.0f;
    for (float peak : sample.peaks)
        loudest = std::max (loudest, peak);
    return loudest;
}

TEST_F (SampleLoaderTest, LoadsEachShapeWithItsFirstTwoChannels)
{
    struct Case
    {
        const char* fileName;
        int channels;
        int frames;
        double rate;
        int bits;
        // The smaller of the file's channel count and two: six.wav goes in with six and comes out
        // with two.
        int expectedChannels;
    };

    const Case cases[] {
        { "shortest.wav", 1, 64, 48000.0, 16, 1 },
        { "mono.wav", 1, 44100, 44100.0, 16, 1 },
        { "stereo.wav", 2, 30000, 96000.0, 24, 2 },
        { "six.wav", 6, 20000, 48000.0, 16, 2 },
        { "stereo.aiff", 2, 20000, 44100.0, 16, 2 },
        { "stereo.flac", 2, 20000, 48000.0, 24, 2 },
        { "mono.ogg", 1, 48000, 48000.0, 16, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = write (c.fileName, c.channels, c.frames, c.rate, c.bits);
        ASSERT_TRUE (file.existsAsFile());

        const auto sample = load (file);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->buffer.getNumChannels(), c.expectedChannels);
        EXPECT_EQ (sample->sampleRate, c.rate);
        EXPECT_EQ (sample->name, file.getFileNameWithoutExtension());
        EXPECT_EQ (sample->path, file.getFullPathName());
        // The mono ramp never gets above 0.099, so a 1 here shows that the peaks were scaled.
        EXPECT_FLOAT_EQ (loudestPeak (*sample), 1.0f);

        // Lossy codecs may pad or shift; the lossless ones give back every frame as written.
        if (file.hasFileExtension ("ogg"))
            continue;

        EXPECT_EQ (sample->buffer.getNumSamples(), c.frames);
        // The frames checked lie at both ends and in between. For the file of 64 frames they are
        // 0, 37, 62 and 63, so the min keeps the third one inside the buffer. The tolerance is
        // about three steps of a 16-bit sample.
        for (int ch = 0; ch < c.expectedChannels; ++ch)
            for (int i : { 0, 37, std::min (99, c.frames - 2), c.frames - 1 })
                EXPECT_NEAR (sample->buffer.getSample (ch, i), rampValue (ch, i), 1.0e-4) << "channel " << ch;
    }
}

TEST_F (SampleLoaderTest, RejectsFilesShorterThanSixtyFourFrames)
{
    // One frame under the least that loads; shortest.wav above has exactly 64 and is accepted.
    EXPECT_EQ (load (write ("short.wav", 2, 63, 48000.0, 16)), nullptr);
}

TEST_F (SampleLoaderTest, LoadsOnlyTheFirstTwoMinutesOfALongFile)
{
    const int threeMinutes = 44100 * 180;
    // Quiet everywhere but the very last loaded frame, so the last peak bin must find it.
    const int lastLoaded = 44100 * 120 - 1;
    // Frames past the limit are louder still. If one of them were counted, 0.9 would become the
    // loudest level and the quiet bins would show 0.22 instead of 0.2 / 0.8 = 0.25.
    const auto file = write ("long.wav", 1, threeMinutes, 44100.0, 16,
                             [=] (int, int i) { return i == lastLoaded ? 0.8f : (i > lastLoaded ? 0.9f : 0.2f); });

    const auto sample = load (file);
    ASSERT_NE (sample, nullptr);
    // 120 seconds of 44100 frames, out of the 7938000 that the file holds.
    EXPECT_EQ (sample->buffer.getNumSamples(), 5292000);
    EXPECT_NEAR (sample->peaks.back(), 1.0f, 1.0e-6);
    EXPECT_NEAR (sample->peaks.front(), 0.25f, 1.0e-3);
    EXPECT_NEAR (sample->peaks[300], 0.25f, 1.0e-3);
}

TEST_F (SampleLoaderTest, PeaksShowTheLoudestPartOfEachBin)
{
    // 64 frames: every bin covers one frame, eight bins to a frame.
    const auto tiny = load (write ("tiny.wav", 1, 64, 48000.0, 24,
                                   [] (int, int i) { return (float) (i + 1) / 128.0f; }));
    ASSERT_NE (tiny, nullptr);
    // Bin j shows frame j / 8, whose level (j / 8 + 1) / 128 is divided by the loudest, 64 / 128.
    // Bin 255 falls on frame 31 and so shows 32 / 64 = 0.5.
    for (int j : { 0, 7, 8, 255, 511 })
        EXPECT_NEAR (tiny->peaks[(size_t) j], (float) (j / 8 + 1) / 64.0f, 1.0e-4) << "bin " << j;

    // A burst in one bin on the right channel only; the bin takes the louder channel.
    const int framesPerBin = 100;
    // The burst is the single frame 20050. It is negative, so a bin that took the largest value
    // instead of the largest magnitude would miss it.
    const auto burst = load (write ("burst.wav", 2, 512 * framesPerBin, 48000.0, 24, [=] (int c, int i) {
        return c == 1 && i / framesPerBin == 200 && i % framesPerBin == 50 ? -0.8f : 0.2f;
    }));
    ASSERT_NE (burst, nullptr);
    EXPECT_NEAR (burst->peaks[200], 1.0f, 1.0e-6);
    // The neighbours must stay at 0.2 / 0.8 = 0.25, or the edges between bins would be off.
    EXPECT_NEAR (burst->peaks[199], 0.25f, 1.0e-4);
    EXPECT_NEAR (burst->peaks[201], 0.25f, 1.0e-4);
}

TEST_F (SampleLoaderTest, SilentFileHasSilentPeaks)
{
    const auto sample = load (write ("silent.wav", 2, 48000, 48000.0, 16, [] (int, int) { return 0.0f; }));
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->buffer.getMagnitude (0, sample->buffer.getNumSamples()), 0.0f);
    // Scaling by a loudest level of zero would give NaN, which isn't equal to 0 and would fail
    // here.
    for (float peak : sample->peaks)
        EXPECT_EQ (peak, 0.0f);
}

TEST_F (SampleLoaderTest, NonFiniteSamplesLoadAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // At 32 bits the WAV writer stores floats, so NaN and infinity reach the file unchanged.
    // Integer samples couldn't hold them.
    const auto file = write ("broken.wav", 2, 4800, 48000.0, 32, [=] (int c, int i) {
        if (i == 100) return c == 0 ? nan : inf;
        if (i == 2000) return -inf;
        return 0.5f;
    });

    const auto sample = load (file);
    ASSERT_NE (sample, nullptr);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* data = sample->buffer.getReadPointer (ch);
        for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (data[i])) << "channel " << ch << " frame " << i;

        // Only the broken frames turn to zero. Their neighbour at 101 comes back as exactly 0.5,
        // because floats are stored without rounding.
        EXPECT_EQ (data[100], 0.0f);
        EXPECT_EQ (data[2000], 0.0f);
        EXPECT_EQ (data[101], 0.5f);
    }
    EXPECT_FLOAT_EQ (loudestPeak (*sample), 1.0f);
}

TEST_F (SampleLoaderTest, TruncatedFileLoadsWhatItHolds)
{
    const auto full = write ("full.wav", 1, 48000, 48000.0, 16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (full.loadFileAsData (bytes));
    // The sound takes 48000 frames of two bytes, and what remains is the header.
    const auto headerBytes = bytes.getSize() - 48000 * 2;

    // The header still claims 48000 frames, but the bytes for only 10000 follow it.
    bytes.setSize (headerBytes + 10000 * 2);
    const auto cut = load (writeBytes ("cut.wav", bytes));
    ASSERT_NE (cut, nullptr);
    EXPECT_GE (cut->buffer.getNumSamples(), 10000);
    // The upper bound allows for a length worked out from the file size with the header counted as
    // sound, at two bytes a frame.
    EXPECT_LE (cut->buffer.getNumSamples(), 10000 + (int) headerBytes / 2);
    EXPECT_NEAR (cut->buffer.getSample (0, 9999), rampValue (0, 9999), 1.0e-4);

    // Four frames of sound are under the least of 64, so this file is refused where the longer cut
    // was not.
    bytes.setSize (headerBytes + 4 * 2);
    EXPECT_EQ (load (writeBytes ("stub.wav", bytes)), nullptr);
}

TEST_F (SampleLoaderTest, UnreadableFilesGiveNoSound)
{
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (7);
    juce::MemoryBlock noise (20000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // A sound in a container no reader here accepts, and files that are not sound at all.
    const auto wav = write ("real.wav", 2, 4800, 48000.0, 16);
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Both copies hold the bytes of a good WAV file. Only their extensions differ from one that
    // loads.
    ASSERT_TRUE (wav.copyFileTo (folder.getChildFile ("real.m4a")));
    ASSERT_TRUE (wav.copyFileTo (folder.getChildFile ("real.caf")));

    const juce::File files[] {
        writeBytes ("noise.wav", noise),
        writeBytes ("noise.aiff", noise),
        writeBytes ("noise.flac", noise),
        writeBytes ("noise.ogg", noise),
        writeBytes ("noise.mp3", noise),
        writeBytes ("empty.wav", {}),
        folder.getChildFile ("real.m4a"),
        folder.getChildFile ("real.caf"),
        folder.getChildFile ("missing.wav"),
        folder,
        fifo,                      // opening it would wait for a writer
        juce::File ("/dev/zero"),  // a device that never ends
    };

    for (const auto& file : files)
        EXPECT_EQ (load (file), nullptr) << file.getFileName();
}

// The test before this one relies on these answers: registering a format for m4a or caf would
// change what it may expect of real.m4a and real.caf.
TEST_F (SampleLoaderTest, RegisteredFormatsReadMp3ButNotM4aOrCaf)
{
    EXPECT_NE (formats.findFormatForFileExtension ("mp3"), nullptr);
    EXPECT_EQ (formats.findFormatForFileExtension ("m4a"), nullptr);
    EXPECT_EQ (formats.findFormatForFileExtension ("caf"), nullptr);
}

// A 16-bit PCM WAV written byte by byte, so the header can claim what no writer would.
juce::MemoryBlock craftedWav (bool rf64, std::uint32_t rate, std::uint16_t channels, std::uint64_t claimedBytes,
                              int realFrames)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (std::uint16_t) (channels * 2);

    out.write (rf64 ? "RF64" : "RIFF", 4);
    // All ones, a size no file here has. In an RF64 file it is the mark that the true size stands
    // in the ds64 chunk.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    if (rf64)
    {
        // The chunk's 28 bytes are three 64-bit numbers, for the file size, the sound's size and
        // its frame count, and a 32-bit count of table entries, here zero.
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) (claimedBytes + 100));
        out.writeInt64 ((juce::int64) claimedBytes);
        out.writeInt64 ((juce::int64) (claimedBytes / blockAlign));
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    // Unsigned arithmetic wraps for the largest rate with eight channels. The field then holds the
    // low 32 bits, which is harmless to the test since the rate itself is already absurd.
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    // An RF64 header sends the reader to the 64-bit size above, while a plain RIFF header can
    // claim only what fits into 32 bits.
    out.writeInt (rf64 ? -1 : (int) (std::uint32_t) claimedBytes);
    for (int i = 0; i < realFrames * channels; ++i)
        out.writeShort (8000);

    return out.getMemoryBlock();
}

TEST_F (SampleLoaderTest, AbsurdHeaderClaimsLoadOnlyWhatTheFileHolds)
{
    struct Case
    {
        const char* fileName;
        bool rf64;
        std::uint32_t rate;
        std::uint16_t channels;
        std::uint64_t claimedBytes;
        int realFrames;
        bool loads;
    };

    // 0xfffffff0 bytes of 16-bit stereo would be 1073741820 frames, where huge-length.wav holds
    // 3000. Lengths like that are cut to what is there, but a rate of zero or one far above 768000
    // refuses the file.
    const Case cases[] {
        { "huge-rate.wav", false, 0x7fffffffu, 1, 0xfffffff0u, 2000, false },
        { "highest-rate.wav", false, 768000, 1, 0xfffffff0u, 2000, true },
        { "huge-length.wav", false, 48000, 2, 0xfffffff0u, 3000, true },
        { "huge-rf64.wav", true, 384000, 2, 1ull << 62, 3000, true },
        { "huge-and-empty.wav", false, 0x7fffffffu, 8, 0xfffffff0u, 2, false },
        { "no-rate.wav", false, 0, 1, 20000, 10000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = writeBytes (c.fileName, craftedWav (c.rf64, c.rate, c.channels, c.claimedBytes, c.realFrames));

        std::shared_ptr<const Sample> sample;
        // Taking memory for the claimed length could throw. The sample is declared outside so that
        // it can be checked afterwards.
        EXPECT_NO_THROW (sample = load (file));
        if (! c.loads)
        {
            EXPECT_EQ (sample, nullptr);
            continue;
        }

        ASSERT_NE (sample, nullptr);
        const int frames = sample->buffer.getNumSamples();
        // Leaves room for header bytes counted as sound: the 44 bytes of a RIFF header are 22 mono
        // frames, and the 80 of the RF64 one are 20 stereo frames.
        const int headerFrames = 100;
        EXPECT_GE (frames, c.realFrames);
        EXPECT_LE (frames, c.realFrames + headerFrames);
        EXPECT_NEAR (sample->buffer.getSample (0, c.realFrames - 1), 8000.0f / 32768.0f, 1.0e-6);
    }
}

// A FLAC file whose STREAMINFO claims another rate: the 20 bits that follow the block and
// frame sizes, as a damaged header or a bit flip would leave them.
juce::MemoryBlock withFlacRate (juce::MemoryBlock bytes, std::uint32_t rate)
{
    // The block was passed by value, so the caller's bytes stay as they were. 42 bytes cover the
    // mark, a block header of four and the 34 of STREAMINFO, whose block type is 0.
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    if (bytes.getSize() < 42 || std::memcmp (b, "fLaC", 4) != 0 || (b[4] & 0x7f) != 0)
        return {};
    // The rate is stored highest bits first as 8, 8 and 4 bits: 48000 is 0x0bb80 and becomes 0x0b,
    // 0xb8 and a high half of 0. The low half of byte 20 belongs to the channel count and sample
    // width, so it is kept.
    b[18] = (std::uint8_t) (rate >> 12);
    b[19] = (std::uint8_t) (rate >> 4);
    b[20] = (std::uint8_t) ((b[20] & 0x0f) | ((rate & 0x0f) << 4));
    return bytes;
}

TEST_F (SampleLoaderTest, RatesNothingSamplesAtAreRefused)
{
    juce::Random random (11);
    const auto flac = write ("noise.flac", 2, 8000, 48000.0, 16,
                             [&] (int, int) { return random.nextFloat() - 0.5f; });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (flac.loadFileAsData (bytes));

    struct Case { std::uint32_t rate; bool loads; };
    // 1048575 is the largest number 20 bits can hold. 768001 and 768000 stand on either side of
    // the highest rate that loads.
    const Case cases[] { { 1048575, false }, { 768001, false }, { 768000, true }, { 44100, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto damaged = withFlacRate (bytes, c.rate);
        // An empty block would be refused as well, and the cases that expect a refusal would then
        // pass without testing the rate.
        ASSERT_GT (damaged.getSize(), 0u);
        const auto sample = load (writeBytes ("damaged.flac", damaged));
        if (! c.loads)
        {
            EXPECT_EQ (sample, nullptr);
            continue;
        }
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleRate, (double) c.rate);
        // The claimed rate changes how long the sound lasts but not its frames: even at 44100 they
        // are well within two minutes.
        EXPECT_EQ (sample->buffer.getNumSamples(), 8000);
    }
}

TEST_F (SampleLoaderTest, FloatSamplesAreHeldWithinSixtyFour)
{
    struct Case { float written; float loaded; };
    // Values beyond 64 either way are held at that limit, those inside it come back exactly, and
    // NaN becomes silence.
    const Case cases[] {
        { 1.0e30f, 64.0f }, { -3.0e38f, -64.0f }, { 100.0f, 64.0f }, { -64.5f, -64.0f },
        { 63.5f, 63.5f }, { -0.25f, -0.25f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    const int count = (int) std::size (cases);
    // Frame i carries case i, and 0.5 fills the rest, so the frame right after the cases shows
    // that nothing else was changed.
    const auto file = write ("loud.wav", 1, 4800, 48000.0, 32, [&] (int, int i) {
        return i < count ? cases[i].written : 0.5f;
    });

    const auto sample = load (file);
    ASSERT_NE (sample, nullptr);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ (sample->buffer.getSample (0, i), cases[i].loaded) << "frame " << i;
    EXPECT_EQ (sample->buffer.getSample (0, count), 0.5f);
}

TEST_F (SampleLoaderTest, SampleWidthsTheReaderCannotDecodeAreRefused)
{
    // PCM of silence at each width: a width the reader has no decoder for would leave the
    // sound holding whatever memory held before.
    struct Case { std::uint16_t bits; bool loads; };
    const Case cases[] { { 12, false }, { 20, false }, { 16, true }, { 24, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        // Two channels of 12 bits pack into 3 bytes and two of 20 bits into 5, so the division
        // leaves no remainder at any of the four widths.
        const int channels = 2, frames = 4000, blockAlign = channels * c.bits / 8;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
        // data chunk's header and then the sound.
        out.writeInt (36 + frames * blockAlign);
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) c.bits);
        out.write ("data", 4);
        out.writeInt (frames * blockAlign);
        out.writeRepeatedByte (0, (size_t) (frames * blockAlign));

        const auto sample = load (writeBytes ("width.wav", out.getMemoryBlock()));
        if (! c.loads)
        {
            EXPECT_EQ (sample, nullptr);
            continue;
        }
        ASSERT_NE (sample, nullptr);
        // The file holds only zeros, so a sample that was never filled in would most likely show
        // up as something else.
        EXPECT_EQ (sample->buffer.getMagnitude (0, 0, sample->buffer.getNumSamples()), 0.0f);
    }
}

// A FLAC file whose STREAMINFO claims `frames` frames: the 36 bits after the sample width.
juce::MemoryBlock withFlacLength (juce::MemoryBlock bytes, std::uint64_t frames)
{
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    if (bytes.getSize() < 42 || std::memcmp (b, "fLaC", 4) != 0)
        return {};
    // The top four bits of the length share byte 21 with the end of the sample width, which has to
    // survive. The other 32 bits fill bytes 22 to 25, highest first.
    b[21] = (std::uint8_t) ((b[21] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = (std::uint8_t) (frames >> (24 - 8 * i));
    return bytes;
}

// The checksum every Ogg page carries over its bytes, taken with its own field zeroed.
std::uint32_t oggChecksum (const std::uint8_t* page, size_t size)
{
    // Starts from zero, takes the highest bit first and isn't inverted at the end, unlike the
    // CRC-32 of zip files, so a zlib routine can't stand in for it.
    std::uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // Bytes 22 to 25 are the checksum's own field. Counting them as zero here gives the right
        // result without clearing them in the page first.
        crc ^= (std::uint32_t) ((i >= 22 && i < 26) ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// An Ogg Vorbis file whose identification header claims `rate` and whose last page claims
// `frames` frames, each page's checksum made good again so the reader believes them.
juce::MemoryBlock withOggClaims (juce::MemoryBlock bytes, std::uint32_t rate, std::uint64_t frames)
{
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    const size_t size = bytes.getSize();
    std::vector<size_t> pages;
    // Steps from page to page. A page is a header of 27 bytes, whose last byte is the number of
    // segments, then one length byte per segment, then the data: segments of 255 and 10 make 27 +
    // 2 + 265 = 294 bytes.
    for (size_t at = 0; at + 27 <= size && std::memcmp (b + at, "OggS", 4) == 0;)
    {
        const size_t segments = b[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < size; ++i)
            length += b[at + 27 + i];
        // A page that reaches past the end gives up here, so the code below can read and seal the
        // pages it has listed without checking again.
        if (at + length > size)
            return {};
        pages.push_back (at);
        at += length;
    }
    // With three pages or more, the last one is neither the identification page nor the page after
    // it, so the two claims land on different pages.
    if (pages.size() < 3)
        return {};

    const auto pageLength = [&] (size_t at) {
        size_t length = 27 + b[at + 26];
        for (size_t i = 0; i < b[at + 26]; ++i)
            length += b[at + 27 + i];
        return length;
    };
    // Has to run after the last change to a page, since each byte outside the field counts. The
    // checksum is stored lowest byte first.
    const auto seal = [&] (size_t at) {
        const auto crc = oggChecksum (b + at, pageLength (at));
        for (int i = 0; i < 4; ++i)
            b[at + 22 + (size_t) i] = (std::uint8_t) (crc >> (8 * i));
    };

    // The identification packet: type, "vorbis", version, channels, then the rate.
    const size_t first = pages.front(), body = first + 27 + b[first + 26];
    // The rate starts 12 bytes into the packet: one for the type, six for the name, four for the
    // version and one for the channels.
    for (int i = 0; i < 4; ++i)
        b[body + 12 + (size_t) i] = (std::uint8_t) (rate >> (8 * i));
    seal (first);

    const size_t last = pages.back();
    // Bytes 6 to 13 of a page hold its position in the stream. On the last page the reader takes
    // it for the length of the sound.
    for (int i = 0; i < 8; ++i)
        b[last + 6 + (size_t) i] = (std::uint8_t) (frames >> (8 * i));
    seal (last);
    return bytes;
}

// An MP3 file of silent MPEG-1 layer III frames (44.1 kHz, 128 kbit/s, stereo) whose first
// frame carries a Xing header claiming `claimedFrames` frames of 1152 samples.
juce::MemoryBlock forgedMp3 (int realFrames, std::uint32_t claimedFrames)
{
    // 144 * 128000 / 44100 is 417.96. A frame without a padding byte has the whole part of that.
    constexpr int frameBytes = 417;
    juce::MemoryOutputStream out;
    // One frame more than asked for, because the first carries the Xing header and no sound.
    for (int frame = 0; frame < realFrames + 1; ++frame)
    {
        std::uint8_t bytes[frameBytes] {};
        bytes[0] = 0xff;
        bytes[1] = 0xfb;
        bytes[2] = 0x90;
        bytes[3] = 0x00;
        if (frame == 0)
        {
            // After the header and 32 bytes of side information.
            std::memcpy (bytes + 36, "Xing", 4);
            // The lowest bit of the flags in bytes 40 to 43 says that a frame count follows, which
            // is then read from bytes 44 to 47, highest first.
            bytes[43] = 1;
            for (int i = 0; i < 4; ++i)
                bytes[44 + i] = (std::uint8_t) (claimedFrames >> (24 - 8 * i));
        }
        out.write (bytes, frameBytes);
    }
    return out.getMemoryBlock();
}

TEST_F (SampleLoaderTest, ForgedLengthsCostOnlyWhatTheFileDecodesTo)
{
    if (! vorn::test::heapBytesCounted())
        GTEST_SKIP() << "this build's allocator cannot be watched";

    juce::Random random (29);
    // Noise hardly compresses, so the files keep a good amount of data for their frame counts.
    const auto noise = [&] (int, int) { return random.nextFloat() - 0.5f; };
    // About 80 KB of FLAC; the Ogg needs a few pages, so that its last page's claim stands alone.
    const int flacFrames = 20000, oggFrames = 96000;

    juce::MemoryBlock flac, ogg;
    ASSERT_TRUE (write ("real.flac", 2, flacFrames, 48000.0, 16, noise).loadFileAsData (flac));
    ASSERT_TRUE (write ("real.ogg", 2, oggFrames, 48000.0, 16, noise).loadFileAsData (ogg));

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        double rate;
        int soundFrames;   // frames of the file that hold sound, 0 for a silent file
        int realFrames;
    };

    // More than one decoding chunk: a decoder failing inside the first chunk refuses the file.
    const int mp3Frames = 100;
    // The claims are far beyond the files: the FLAC says 68719476735 frames and holds 20000. The
    // Ogg is allowed 2000 frames fewer than were written, as a lossy codec may not give back the
    // exact length.
    const Case cases[] {
        { "forged.flac", withFlacLength (withFlacRate (flac, 768000), (1ull << 36) - 1), 768000.0, flacFrames, flacFrames },
        { "forged.ogg", withOggClaims (ogg, 768000, 0xffffffffull), 768000.0, oggFrames - 2000, oggFrames - 2000 },
        { "forged.mp3", forgedMp3 (mp3Frames, 0x7fffffffu), 44100.0, 0, mp3Frames * 1152 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        ASSERT_GT (c.bytes.getSize(), 0u);
        const auto file = writeBytes (c.fileName, c.bytes);

        // Made before measuring: the reader of each format is made once and kept.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.rate);
        // The header's claim reaches past two minutes at this rate.
        EXPECT_GT (reader->lengthInSamples, (juce::int64) (c.rate * 120.0));
        // Freed before the measurement starts, so that load opens the file with no other reader on
        // it.
        reader.reset();

        std::shared_ptr<const Sample> sample;
        std::size_t peak = 0;
        {
            // Counts only while this block runs. The peak has to be read before the block ends,
            // and the sample outlives it for the checks below.
            const vorn::test::ScopedHeapPeak heap;
            sample = load (file);
            peak = heap.peakAboveStart();
        }

        ASSERT_NE (sample, nullptr);
        const int frames = sample->buffer.getNumSamples();
        const auto decodedBytes = (std::size_t) sample->buffer.getNumChannels() * (std::size_t) frames * sizeof (float);

        // What the file holds, and at most two chunks of the silence a decoder pads with.
        EXPECT_GE (frames, c.realFrames);
        EXPECT_LE (frames, c.realFrames + 2 * 65536);
        // Looks at the last 1000 frames of sound, so a loader that stopped early and filled up
        // with silence would fail.
        if (c.soundFrames > 0)
            EXPECT_GT (sample->buffer.getMagnitude (0, c.soundFrames - 1000, 1000), 0.1f);

        // The sound and its decoding chunks, not the claimed length (737 MB for the FLAC and the Ogg).
        const auto realBytes = (std::size_t) 2 * (std::size_t) (c.realFrames + 2 * 65536) * sizeof (float);
        const std::size_t decoderState = 4 * 1024 * 1024;
        // The smaller of the two sizes is used, so a sample that came out too long can't raise its
        // own allowance. For the FLAC the bound is at most 3 * 1208576 bytes and the 4 MB for the
        // decoder, about 7.8 MB.
        EXPECT_LE (peak, 3 * std::min (decodedBytes, realBytes) + decoderState) << "decoded " << decodedBytes << " bytes";
    }
}

// A FLAC file with a seek table placed after its STREAMINFO: `points` real points, its block
// header claiming `claimedBytes`.
juce::MemoryBlock withFlacSeekTable (const juce::MemoryBlock& flac, int points, std::uint32_t claimedBytes)
{
    const auto* b = static_cast<const std::uint8_t*> (flac.getData());
    if (flac.getSize() < 42 || std::memcmp (b, "fLaC", 4) != 0 || (b[4] & 0x7f) != 0)
        return {};

    juce::MemoryOutputStream out;
    // The high bit of the type byte marks the last metadata block. The seek table now follows
    // STREAMINFO, so the mark is cleared there and handed on to the table if it was set.
    const bool streamInfoWasLast = (b[4] & 0x80) != 0;
    out.write (b, 4);
    out.writeByte ((char) (b[4] & 0x7f));
    // The three bytes of the block's length and the 34 of its body, which ends at byte 42 where
    // the rest is picked up again below.
    out.write (b + 5, 37);
    const std::uint8_t header[] { (std::uint8_t) (streamInfoWasLast ? 0x83 : 0x03), (std::uint8_t) (claimedBytes >> 16),
                                  (std::uint8_t) (claimedBytes >> 8), (std::uint8_t) claimedBytes };
    out.write (header, 4);
    for (int i = 0; i < points; ++i)
    {
        // A placeholder point: all ones in its first sample number.
        out.writeRepeatedByte ((char) 0xff, 8);
        // Together with the eight bytes before, this makes the 18 bytes of one point: sample
        // number, offset and frame length.
        out.writeRepeatedByte (0, 10);
    }
    out.write (b + 42, flac.getSize() - 42);
    return out.getMemoryBlock();
}

TEST_F (SampleLoaderTest, FlacMetadataReachingPastTheFileIsRefusedBeforeItIsBelieved)
{
    if (! vorn::test::heapBytesCounted())
        GTEST_SKIP() << "this build's allocator cannot be watched";

    juce::Random random (31);
    juce::MemoryBlock flac;
    ASSERT_TRUE (write ("real.flac", 2, 20000, 48000.0, 16, [&] (int, int) { return random.nextFloat() - 0.5f; })
                     .loadFileAsData (flac));

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        bool loads;
    };
    juce::MemoryBlock tagged;
    {
        // An ID3v2 tag of 20 bytes in front, as some taggers leave.
        const std::uint8_t id3[] { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20 };
        tagged.append (id3, sizeof (id3));
        // Adds the 20 zero bytes of the tag's body. The size in the tag doesn't count its own
        // header of 10, so the FLAC data begins at byte 30.
        tagged.ensureSize (30, true);
        const auto forged = withFlacSeekTable (flac, 1, 0xfffff0);
        tagged.append (forged.getData(), forged.getSize());
    }
    // One point takes 18 bytes, so the first file is truthful and loads. The other two hold the
    // same single point but claim almost 16 MB for it, the last one with the tag in front, where
    // fLaC isn't at the start of the file.
    const Case cases[] {
        { "one point.flac", withFlacSeekTable (flac, 1, 18), true },
        { "claimed table.flac", withFlacSeekTable (flac, 1, 0xfffff0), false },
        { "tagged claimed table.flac", tagged, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        ASSERT_GT (c.bytes.getSize(), 0u);
        const auto file = writeBytes (c.fileName, c.bytes);

        std::shared_ptr<const Sample> sample;
        std::size_t peak = 0;
        {
            const vorn::test::ScopedHeapPeak heap;
            sample = load (file);
            peak = heap.peakAboveStart();
        }

        EXPECT_EQ (sample != nullptr, c.loads);
        if (sample != nullptr)
            EXPECT_EQ (sample->buffer.getNumSamples(), 20000);
        // A seek table of 16 MB would take 22 MB before its bytes were found missing.
        EXPECT_LE (peak, (std::size_t) 4 * 1024 * 1024);
    }
}

} // namespace
} // namespace vorn::tessiva
