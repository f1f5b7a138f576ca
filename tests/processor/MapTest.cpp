/*
 * Tests Map, which lists the sounds of a folder, measures each one, places them in a unit square
 * as stones, answers which lie nearest a point and keeps asked-for sounds decoded in a cache. Work
 * started by setFolder and preload finishes later, so a test calls one of them, waits until the
 * map is idle or nothing is pending, and only then compares. Progress is read from atomic
 * counters, while stones, cache and pending are shared with the map's own work and are read under
 * dataLock. The sounds are generated for each test, so the expected figures can be derived by
 * hand.
 */
#include "processor/Map.h"

#include "engine/SampleLoader.h"

#include "support/HeapBytes.h"
#include "support/MessageLoop.h"
#include "support/SparseWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using vorn::tessiva::Map;

constexpr double kRate = 44100.0;

std::vector<float> silence (int frames)
{
    return std::vector<float> ((size_t) frames, 0.0f);
}

std::vector<float> sine (double hz, double seconds, float amplitude = 0.5f, double rate = kRate)
{
    std::vector<float> samples ((size_t) (seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return samples;
}

// The fixed seed gives the same samples on every run, so the tolerances used with this signal
// either hold or fail every time. The samples are spread evenly over plus and minus the amplitude.
std::vector<float> noise (double seconds, float amplitude = 0.5f)
{
    juce::Random random (1234);
    std::vector<float> samples ((size_t) (seconds * kRate));
    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

// One full-scale sample in silence has an energy of 1, so its rms is 1 / sqrt (frames), which
// makes the expected figures exact.
std::vector<float> click (int at, int frames)
{
    auto samples = silence (frames);
    samples[(size_t) at] = 1.0f;
    return samples;
}

// 32 bits are written as float, so the file holds exactly the samples given.
void writeWav (const juce::File& file, const std::vector<float>& samples, double rate = kRate, int bits = 32)
{
    // JUCE's FileOutputStream continues at the end of an existing file, so an old one has to go
    // before a new header is written.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created. Letting go any earlier would leak the
    // stream when creation fails; not letting go would delete it twice.
    stream.release();

    const float* channels[] = { samples.data(), nullptr };
    // The header gets its final sizes when the writer is destroyed at the end of this function, so
    // the file is complete only once writeWav has returned. patchWord depends on that.
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

// Places a little-endian 32-bit word into a written file, at an offset from a chunk's name.
void patchWord (const juce::File& file, const char* chunk, int offsetFromChunk, juce::uint32 value)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    int at = -1;
    // The search starts behind the 12 bytes of the RIFF header (name, size, "WAVE") and stops at
    // the first match, so sample bytes that happen to spell a chunk's name later on do not matter.
    for (int i = 12; i + 4 <= size && at < 0; ++i)
        if (std::memcmp (data + i, chunk, 4) == 0)
            at = i;

    ASSERT_GE (at, 0);
    ASSERT_LE (at + offsetFromChunk + 4, size);
    auto* word = static_cast<juce::uint8*> (bytes.getData()) + at + offsetFromChunk;
    // Written byte by byte, lowest first, so the result does not depend on the machine's byte
    // order: 0x7ffffff0 becomes f0 ff ff 7f.
    for (int b = 0; b < 4; ++b)
        word[b] = (juce::uint8) ((value >> (8 * b)) & 0xff);

    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Answers false when the time runs out, so a stuck job ends as a failed expectation rather than a
// hanging test. Callers that ignore the answer go on either way.
bool waitUntil (const std::function<bool()>& done, int timeoutMs = 30000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! done())
    {
        // The difference is unsigned, so it stays right when the millisecond counter wraps round
        // to zero during the wait.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        // Messages are run while waiting, because a plain sleep on this thread would hold back
        // anything posted to it.
        vorn::test::pumpMessages (1);
    }
    return true;
}

bool waitForIdle (const Map& map)
{
    return waitUntil ([&map] { return map.idle.load(); });
}

// Returns a copy, so that a test can look through the stones after the lock is released, even
// while a scan goes on.
std::vector<Map::Stone> stonesOf (Map& map)
{
    const juce::ScopedLock lock (map.dataLock);
    return map.stones;
}

size_t cacheSize (Map& map)
{
    const juce::ScopedLock lock (map.dataLock);
    return map.cache.size();
}

std::set<int> cachedIndices (Map& map)
{
    const juce::ScopedLock lock (map.dataLock);
    std::set<int> indices;
    for (const auto& entry : map.cache)
        indices.insert (entry.first);
    return indices;
}

// Says only that the loads have ended, not that they worked: a load that fails leaves pending as
// well, without entering the cache.
bool nothingPending (Map& map)
{
    const juce::ScopedLock lock (map.dataLock);
    return map.pending.empty();
}

// Opening a pipe for reading blocks until somebody writes to it, so code that opens one like an
// ordinary file hangs. The tests use this to show that pipes are passed over.
void makeFifo (const juce::File& file)
{
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
}

// A folder of generated sounds under the test's HOME, gone again after the test.
class MapTest : public ::testing::Test
{
protected:
    juce::File root;

    void SetUp() override
    {
        // A name not yet in use keeps this run apart from folders that an interrupted run left
        // behind.
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getChildFile ("map-sounds")
                   .getNonexistentChildFile ("run", "", false);
        ASSERT_TRUE (root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    // Makes sounds with identical content. The padded numbers make path order equal to number
    // order, so stone i comes from file i. The default of 64 frames is the shortest length the
    // scan still keeps.
    juce::File folderWith (const juce::String& name, int count, int frames = 64, int bits = 16)
    {
        auto folder = root.getChildFile (name);
        folder.createDirectory();
        const auto tone = sine (440.0, (double) frames / kRate);
        for (int i = 0; i < count; ++i)
            writeWav (folder.getChildFile (juce::String::formatted ("sound %04d.wav", i)), tone, kRate, bits);
        return folder;
    }

    std::vector<Map::Stone> scan (Map& map, const juce::File& folder)
    {
        map.setFolder (folder, false);
        EXPECT_TRUE (waitForIdle (map));
        return stonesOf (map);
    }
};

//==============================================================================
TEST_F (MapTest, ScanCountsEveryListedFileAndKeepsOnlyUsableSounds)
{
    auto folder = root.getChildFile ("mixed");
    auto inner = folder.getChildFile ("inner");
    ASSERT_TRUE (inner.createDirectory());

    writeWav (folder.getChildFile ("b tone.wav"), sine (300.0, 0.5));
    writeWav (folder.getChildFile ("A LOUD.WAV"), noise (0.5));
    writeWav (inner.getChildFile ("c deep.wav"), sine (100.0, 0.5));
    writeWav (folder.getChildFile ("exactly 64.wav"), sine (1000.0, 64.0 / kRate));
    writeWav (folder.getChildFile ("silent.wav"), silence (22050));
    writeWav (folder.getChildFile ("too short.wav"), sine (1000.0, 63.0 / kRate));
    folder.getChildFile ("words.wav").replaceWithText ("not a sound at all");
    makeFifo (folder.getChildFile ("pipe.wav"));
    // Not listed: no dot before the extension, other extensions, a folder with a sound's name.
    writeWav (folder.getChildFile ("nodotwav"), sine (300.0, 0.1));
    folder.getChildFile ("notes.txt").replaceWithText ("x");
    ASSERT_TRUE (folder.getChildFile ("folder.wav").createDirectory());
    // A link back up the tree must not be walked round and round.
    ASSERT_TRUE (folder.createSymbolicLink (inner.getChildFile ("back"), false));

    Map map;
    const auto stones = scan (map, folder);

    // Eight are listed and counted, but only four become stones. The silent file, the 63-frame
    // one, the text named .wav and the pipe are dropped during analysis, so both counters exceed
    // the number of stones.
    EXPECT_EQ (map.found.load(), 8);
    EXPECT_EQ (map.analysed.load(), 8);

    // Sorted by path ignoring case, so "A LOUD" comes before "b tone".
    std::vector<juce::String> names;
    for (const auto& stone : stones)
        names.push_back (stone.path.fromFirstOccurrenceOf (folder.getFullPathName() + "/", false, false));

    const std::vector<juce::String> expected { "A LOUD.WAV", "b tone.wav", "exactly 64.wav", "inner/c deep.wav" };
    EXPECT_EQ (names, expected);
}

TEST_F (MapTest, SoundsWhoseNamesAreNotUtf8AreCountedAsLeftOut)
{
    auto folder = root.getChildFile ("odd names");
    ASSERT_TRUE (folder.createDirectory());
    writeWav (folder.getChildFile ("plain.wav"), sine (300.0, 0.2));
    const auto made = folder.getChildFile ("made.wav");
    writeWav (made, sine (500.0, 0.2));
    juce::MemoryBlock sound;
    ASSERT_TRUE (made.loadFileAsData (sound));
    ASSERT_TRUE (made.deleteFile());

    // Named by raw bytes, as another system or an old archive leaves them: a Latin-1 letter, a
    // lone continuation byte, a cut-off sequence, an overlong form, and a folder of such a name.
    const std::string base (folder.getFullPathName().toRawUTF8());
    // A hex escape swallows every hex digit that follows it, so the character after each one must
    // not be 0-9 or a-f; the dot, the space and the "n" used here are fine.
    const std::vector<std::string> names { "caf\xe9.wav", "\x80 tone.wav", "pad \xe2\x82.wav", "\xc0\xaf.wav",
                                           "d\xfcnn/inside.wav" };
    ASSERT_EQ (::mkdir ((base + "/d\xfcnn").c_str(), 0755), 0);
    for (const auto& name : names)
    {
        // Plain system calls take the name as bytes, whereas a JUCE path is Unicode text and could
        // not carry these names unchanged. O_EXCL makes the call fail if two of the names ever met
        // in one file.
        const int fd = ::open ((base + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE (fd, 0) << name;
        ASSERT_EQ (::write (fd, sound.getData(), sound.getSize()), (ssize_t) sound.getSize());
        ::close (fd);
    }
    // Not a sound, whatever its name: not counted.
    const int fd = ::open ((base + "/notes \xff.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);

    // Each is either a stone that loads or counted as left out: none is silently missing.
    Map map;
    const auto stones = scan (map, folder);
    EXPECT_EQ (map.found.load(), (int) stones.size()) << "every listed one is a sound";
    // One plain sound and five odd ones make six. Together with the two lower bounds below, only
    // five stones and one left out can satisfy this.
    EXPECT_EQ ((int) stones.size() + map.leftOut.load(), 1 + (int) names.size());
    EXPECT_GE (stones.size(), 5u) << "the framework opens these by their bytes";
    EXPECT_GE (map.leftOut.load(), 1) << "an overlong slash cannot be named by its path text";
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Loading through the stored path proves that the text kept in a stone still leads back to the
    // file on disk.
    for (const auto& stone : stones)
        EXPECT_NE (vorn::tessiva::loadSampleFile (juce::File (stone.path), formats), nullptr);
    map.setFolder (root.getChildFile ("nothing here"), false);
    EXPECT_EQ (map.leftOut.load(), 0) << "another folder starts its count afresh";
}

TEST_F (MapTest, PublishesInStepsOfFortyWhileListening)
{
    // A quarter of a second per sound keeps the scan going long enough to be watched. The count
    // must stay a multiple of 40, or the last publish would break the remainder check in the loop.
    auto folder = folderWith ("many", 200, 11025);

    Map map;
    map.setFolder (folder, false);

    bool sawPart = false;
    while (! map.idle.load())
    {
        // The stones have to be read before the counter. analysed only grows during the scan, so a
        // count taken first can never exceed it; in the other order, a publish between the two
        // reads could.
        const auto count = stonesOf (map).size();
        const auto analysedSoFar = map.analysed.load();

        EXPECT_EQ (count % Map::kPublishEvery, 0u);
        EXPECT_LE ((int) count, analysedSoFar);
        sawPart = sawPart || (count > 0 && count < 200);
        vorn::test::pumpMessages (1);
    }

    EXPECT_TRUE (sawPart);
    EXPECT_EQ (stonesOf (map).size(), 200u);
    EXPECT_EQ (map.analysed.load(), 200);
}

TEST_F (MapTest, ListsAtMostThreeThousandSounds)
{
    // Sixty files more than the limit, all alike and as short as the scan accepts, so the test is
    // about the listing and not about decoding.
    auto folder = folderWith ("crowd", Map::kMostSounds + 60);

    Map map;
    const auto stones = scan (map, folder);

    EXPECT_EQ (map.found.load(), Map::kMostSounds);
    EXPECT_EQ (map.analysed.load(), Map::kMostSounds);
    ASSERT_EQ ((int) stones.size(), Map::kMostSounds);
    for (const auto& stone : stones)
    {
        EXPECT_GE (stone.x, 0.0f);
        EXPECT_LE (stone.x, 1.0f);
        EXPECT_GE (stone.y, 0.0f);
        EXPECT_LE (stone.y, 1.0f);
    }
}

//==============================================================================
// brightness = sqrt (first-difference energy / energy) of the first two seconds;
// punch = (attack / peak * 0.5 + 0.5) * peak / rms, the attack being the first 30 ms.
TEST_F (MapTest, FiguresFollowTheFormulaForKnownSignals)
{
    // The difference between neighbouring samples of a sine is again a sine, scaled by 2 * sin (pi
    // * f / rate). For 1000 Hz at 44100 that is about 0.142, whatever the amplitude.
    const double sineBrightness = 2.0 * std::sin (juce::MathConstants<double>::pi * 1000.0 / kRate);
    // The attack is 0.03 * 44100 = 1323 frames, so frame 1322 is its last and frame 1323 already
    // lies outside.
    const int lastAttackFrame = (int) (0.03 * kRate) - 1;

    struct Case
    {
        const char* name;
        std::vector<float> samples;
        double brightness, punch, seconds, tolerance;
    };

    // A click inside the file is a rise and a fall, so its differences carry twice its energy and
    // brightness is sqrt 2; on the first frame only the fall counts, giving 1. Punch is peak / rms
    // = sqrt (44100) = 210 while the click lies in the attack. One frame later the attack is
    // silent, the factor drops to 0.5 and punch halves to 105.
    const Case cases[] {
        { "sine", sine (1000.0, 1.0), sineBrightness, std::sqrt (2.0), 1.0, 0.005 },
        // Independent samples: the differences carry twice the energy; uniform noise has peak / rms = sqrt 3.
        { "noise", noise (1.0), std::sqrt (2.0), std::sqrt (3.0), 1.0, 0.02 },
        { "click first", click (0, 44100), 1.0, std::sqrt (44100.0), 1.0, 1.0e-4 },
        { "click ending the attack", click (lastAttackFrame, 44100), std::sqrt (2.0), std::sqrt (44100.0), 1.0, 1.0e-4 },
        { "click after the attack", click (lastAttackFrame + 1, 44100), std::sqrt (2.0), 0.5 * std::sqrt (44100.0), 1.0, 1.0e-4 },
        // Only the first two seconds are heard, but the whole file is timed.
        { "click in a long file", click (0, 3 * 44100), 1.0, std::sqrt (2.0 * 44100.0), 3.0, 1.0e-4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto folder = root.getChildFile (c.name);
        ASSERT_TRUE (folder.createDirectory());
        writeWav (folder.getChildFile ("sound.wav"), c.samples);

        Map map;
        const auto stones = scan (map, folder);
        ASSERT_EQ (stones.size(), 1u);
        EXPECT_NEAR (stones[0].brightness, c.brightness, c.brightness * c.tolerance);
        EXPECT_NEAR (stones[0].punch, c.punch, c.punch * c.tolerance);
        EXPECT_NEAR (stones[0].seconds, c.seconds, 1.0e-4);
        // A stone with no others to be ranked against is put in the middle of the square.
        EXPECT_FLOAT_EQ (stones[0].x, 0.5f);
        EXPECT_FLOAT_EQ (stones[0].y, 0.5f);
    }
}

TEST_F (MapTest, DarkerSoundLiesLeftAndSofterSoundLiesLow)
{
    auto folder = root.getChildFile ("pair");
    ASSERT_TRUE (folder.createDirectory());
    // The dark sound is a steady hum (punch sqrt 2), the bright one a click (punch far higher).
    writeWav (folder.getChildFile ("1 click.wav"), click (0, 44100));
    writeWav (folder.getChildFile ("2 hum.wav"), sine (100.0, 1.0));

    Map map;
    // The digits in the file names fix the order, so stones[0] is the click and stones[1] the hum.
    const auto stones = scan (map, folder);
    ASSERT_EQ (stones.size(), 2u);
    EXPECT_FLOAT_EQ (stones[0].x, 1.0f);
    EXPECT_FLOAT_EQ (stones[0].y, 1.0f);
    EXPECT_FLOAT_EQ (stones[1].x, 0.0f);
    EXPECT_FLOAT_EQ (stones[1].y, 0.0f);
}

//==============================================================================
TEST (MapLayout, PlacesByRankEvenlyInsideTheSquare)
{
    // Each axis is ranked separately and the rank divided by the count less one. In the outlier
    // case the punches 2, 1, 3 have ranks 1, 0, 2 and so y becomes 0.5, 0 and 1, while the
    // brightness of 100 lands on x = 1 just as 0.3 would.
    struct Case
    {
        const char* name;
        std::vector<std::pair<float, float>> figures;   // brightness, punch
        std::vector<std::pair<float, float>> places;    // x, y
    };

    const Case cases[] {
        { "none", {}, {} },
        { "one", { { 3.0f, 7.0f } }, { { 0.5f, 0.5f } } },
        { "two", { { 0.9f, 1.0f }, { 0.1f, 40.0f } }, { { 1.0f, 0.0f }, { 0.0f, 1.0f } } },
        // Ranks, not values: a far outlier does not squeeze the others together.
        { "outlier", { { 0.1f, 2.0f }, { 0.2f, 1.0f }, { 100.0f, 3.0f } },
          { { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Map::Stone> list;
        for (const auto& [brightness, punch] : c.figures)
            list.push_back ({ "", brightness, punch, 1.0f, -1.0f, -1.0f });

        // The places start at -1, outside the square, so a stone that spread left untouched would
        // show up below.
        Map::spread (list);
        ASSERT_EQ (list.size(), c.places.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_FLOAT_EQ (list[i].x, c.places[i].first);
            EXPECT_FLOAT_EQ (list[i].y, c.places[i].second);
        }
    }
}

TEST (MapLayout, EqualFiguresTakeNeighbouringRanks)
{
    std::vector<Map::Stone> list (5);
    for (auto& stone : list)
        stone.brightness = stone.punch = 1.0f;

    Map::spread (list);

    // Sets drop repeated values, so five entries prove that no two stones share a place on either
    // axis. Which equal stone gets which rank is left open.
    std::set<float> xs, ys;
    for (const auto& stone : list)
    {
        xs.insert (stone.x);
        ys.insert (stone.y);
    }
    EXPECT_EQ (xs, (std::set<float> { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }));
    EXPECT_EQ (ys, xs);
}

//==============================================================================
class MapNearby : public ::testing::Test
{
protected:
    Map map;

    void SetUp() override
    {
        // The stones are put in directly and no folder is set, so no scan runs that could replace
        // them.
        const juce::ScopedLock lock (map.dataLock);
        // Places chosen exact in binary, so that equal distances really are equal.
        for (const auto& [x, y] : std::vector<std::pair<float, float>> { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.75f, 0.5f },
                                                                          { 0.25f, 0.5f }, { 0.5f, 1.0f } })
            map.stones.push_back ({ "", 0.0f, 0.0f, 1.0f, x, y });
    }
};

TEST_F (MapNearby, AnswersNearestFirstWithTiesInIndexOrder)
{
    struct Case
    {
        float x, y;
        int n;
        std::vector<int> nearest;
    };

    // From the centre, stones 2 and 3 are 0.25 away, stone 4 is 0.5 and stones 0 and 1 about 0.71,
    // which gives 2, 3, 4, 0, 1. From (0.9, 0.9), stone 4 at 0.412 just beats stone 2 at 0.427.
    // Asking for more than there are returns them all; zero or a negative count returns none.
    const Case cases[] {
        { 0.5f, 0.5f, 1, { 2 } },                 // 2 and 3 tie, as do 0 and 1; the lower index wins
        { 0.5f, 0.5f, 3, { 2, 3, 4 } },
        { 0.5f, 0.5f, 99, { 2, 3, 4, 0, 1 } },
        { 0.9f, 0.9f, 2, { 1, 4 } },
        { 0.0f, 0.1f, 1, { 0 } },
        { 0.5f, 0.5f, 0, {} },
        { 0.5f, 0.5f, -3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y << " n " << c.n);
        EXPECT_EQ (map.nearestN (c.x, c.y, c.n), c.nearest);
    }
}

TEST (MapNearbyEmpty, AnswersNothingWithoutStones)
{
    Map map;
    EXPECT_TRUE (map.nearestN (0.5f, 0.5f, 4).empty());
}

//==============================================================================
class MapPreload : public MapTest
{
protected:
    std::unique_ptr<Map> map;
    juce::File folder;
    std::vector<Map::Stone> stones;

    void SetUp() override
    {
        // The base has to go first, because it creates the root folder that folderWith writes
        // into.
        MapTest::SetUp();
        folder = folderWith ("sixty", 60);
        map = std::make_unique<Map>();
        stones = scan (*map, folder);
        ASSERT_EQ (stones.size(), 60u);
    }

    static std::vector<int> range (int from, int to)
    {
        std::vector<int> indices;
        for (int i = from; i < to; ++i)
            indices.push_back (i);
        return indices;
    }

    bool settled() { return waitUntil ([this] { return nothingPending (*map); }); }
};

TEST_F (MapPreload, LoadsTheAskedSoundsIntoTheCache)
{
    map->preload ({ 3, 7 });
    ASSERT_TRUE (settled());

    const juce::ScopedLock lock (map->dataLock);
    // Checked before the lookups below, since indexing the cache with a missing key would itself
    // insert an empty entry and change the count.
    ASSERT_EQ (map->cache.size(), 2u);
    for (const int index : { 3, 7 })
    {
        ASSERT_NE (map->cache[index], nullptr);
        EXPECT_EQ (map->cache[index]->path, stones[(size_t) index].path);
        EXPECT_EQ (map->cache[index]->buffer.getNumSamples(), 64);
    }
}

TEST_F (MapPreload, IgnoresIndicesOutsideTheStones)
{
    // The stones run from 0 to 59, so -1 and 60 are the first indices outside on either side.
    map->preload ({ -1, 60, 1000 });
    EXPECT_TRUE (nothingPending (*map));
    // Gives a load that was started by mistake time to reach the cache before it is counted.
    vorn::test::pumpMessages (50);
    EXPECT_EQ (cacheSize (*map), 0u);
}

TEST_F (MapPreload, TrimsTheCacheInIndexOrderButKeepsWhatWasAsked)
{
    // Asking for more than the cache keeps leaves it above its size until a later call.
    map->preload (range (0, 60));
    ASSERT_TRUE (settled());
    EXPECT_EQ (cacheSize (*map), 60u);

    // Every cached sound is also asked for, so nothing may be trimmed although the cache is over
    // its size.
    map->preload (range (0, 60));
    EXPECT_EQ (cacheSize (*map), 60u);

    // All three are cached already, so nothing is loaded and the trimming is finished when the
    // call returns. It drops the lowest indices until 48 sounds are left: 0 to 12 go, except 5,
    // which was asked for. That leaves 5 and 13 to 59, or 1 + 47.
    map->preload ({ 50, 5, 59 });
    std::set<int> expected { 5 };
    for (int i = 0; i < 60; ++i)
        if (i >= 13)
            expected.insert (i);
    EXPECT_EQ (cachedIndices (*map), expected);
}

TEST_F (MapPreload, AFailedLoadIsNeitherPendingNorCached)
{
    ASSERT_TRUE (juce::File (stones[4].path).deleteFile());
    // A pipe in a sound's place must not hold up the load thread.
    const juce::File piped (stones[5].path);
    ASSERT_TRUE (piped.deleteFile());
    makeFifo (piped);

    // Sound 6 is the control: its load has to succeed although the two asked for with it fail.
    map->preload ({ 4, 5, 6 });
    ASSERT_TRUE (settled());
    EXPECT_EQ (cachedIndices (*map), (std::set<int> { 6 }));
}

TEST_F (MapPreload, LoadsForAnOldFolderNeverReachTheCache)
{
    auto other = folderWith ("three", 3);
    map->preload (range (0, 60));
    // Follows straight after the preload, so many of the sixty loads are still waiting or running
    // when the folder changes.
    map->setFolder (other, false);
    ASSERT_TRUE (waitForIdle (*map));
    ASSERT_TRUE (settled());
    vorn::test::pumpMessages (100);

    // Nothing was asked for in the new folder, so any entry here would be a late sound of the old
    // one under an index that now means another stone.
    EXPECT_EQ (cacheSize (*map), 0u);
    EXPECT_EQ (stonesOf (*map).size(), 3u);
}

TEST_F (MapPreload, SameFolderWithStonesChangesNothing)
{
    map->preload ({ 1 });
    ASSERT_TRUE (settled());

    map->setFolder (folder, false);
    // Read without waiting: a new scan would have cleared the stones, and with them the cache
    // entry checked next.
    EXPECT_TRUE (map->idle.load());
    EXPECT_EQ (cachedIndices (*map), (std::set<int> { 1 }));
    EXPECT_EQ (stonesOf (*map).size(), 60u);
}

//==============================================================================
TEST_F (MapTest, AFolderChangeCancelsTheRunningScan)
{
    auto big = folderWith ("big", 600, 4410);
    auto small = folderWith ("small", 3);

    Map map;
    map.setFolder (big, false);
    // Waits for the first analysed sound, so the change comes while files are being measured and
    // not while the folder is still being listed.
    waitUntil ([&map] { return map.analysed.load() > 0; });
    map.setFolder (small, false);

    // The new folder is in place as soon as setFolder returns, before any of its sounds are found.
    EXPECT_EQ (map.folder, small.getFullPathName());
    ASSERT_TRUE (waitForIdle (map));
    vorn::test::pumpMessages (100);

    const auto stones = stonesOf (map);
    EXPECT_EQ (map.found.load(), 3);
    EXPECT_EQ (map.analysed.load(), 3);
    ASSERT_EQ (stones.size(), 3u);
    for (const auto& stone : stones)
        EXPECT_TRUE (juce::File (stone.path).isAChildOf (small));
}

TEST_F (MapTest, ManyQuickFolderChangesEndWithTheLastFolder)
{
    auto first = folderWith ("first", 100);
    auto second = folderWith ("second", 7);

    Map map;
    // The last turn has i = 49, which is odd, so the second folder with its seven sounds must win.
    for (int i = 0; i < 50; ++i)
        map.setFolder (i % 2 == 0 ? first : second, false);

    ASSERT_TRUE (waitForIdle (map));
    vorn::test::pumpMessages (100);
    EXPECT_EQ (stonesOf (map).size(), 7u);
    EXPECT_EQ (map.analysed.load(), 7);
}

TEST_F (MapTest, FolderNamesDifferingOnlyInCaseAreDifferentFolders)
{
    // Needs a file system that tells upper and lower case apart; elsewhere both names would be one
    // folder and the counts would not fit.
    auto upper = folderWith ("Sounds", 2);
    auto lower = folderWith ("sounds", 5);

    Map map;
    ASSERT_EQ (scan (map, upper).size(), 2u);
    EXPECT_EQ (scan (map, lower).size(), 5u);
    EXPECT_EQ (map.folder, lower.getFullPathName());
}

TEST_F (MapTest, SameFolderWithoutStonesIsScannedAgain)
{
    auto folder = root.getChildFile ("later");
    ASSERT_TRUE (folder.createDirectory());

    Map map;
    EXPECT_TRUE (scan (map, folder).empty());

    writeWav (folder.getChildFile ("arrived.wav"), sine (500.0, 0.1));
    // The shortcut for an unchanged folder applies only when there are stones, so a folder that
    // was empty can be set again to pick up new files.
    EXPECT_EQ (scan (map, folder).size(), 1u);
}

TEST_F (MapTest, DestroyingTheMapStopsItsJobsFirst)
{
    // A destructor that ends before its jobs shows as a crash, or as a race under ThreadSanitizer;
    // what a caller can see is that a map made afterwards scans the same folder whole.
    auto folder = folderWith ("busy", 300, 4410);

    struct Case
    {
        const char* name;
        std::function<bool (Map&)> until;
    };

    // Each condition picks how far the scan has come when the map is destroyed: possibly still
    // listing, with the listing finished, or with more than one batch of sounds measured.
    const Case cases[] {
        { "at once", [] (Map&) { return true; } },
        { "listing done", [] (Map& m) { return m.found.load() > 0; } },
        { "after a publish", [] (Map& m) { return m.analysed.load() > Map::kPublishEvery; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto map = std::make_unique<Map>();
        map->setFolder (folder, false);
        waitUntil ([&] { return c.until (*map); });
        // Adds load jobs beside the running scan wherever stones are already published; indices
        // without a stone are ignored.
        map->preload ({ 0, 1, 2, 3 });
        map.reset();
    }

    auto map = std::make_unique<Map>();
    EXPECT_EQ (scan (*map, folder).size(), 300u);
    std::vector<int> everyStone (300);
    for (int i = 0; i < 300; ++i)
        everyStone[(size_t) i] = i;
    map->preload (everyStone);
    // Destroys the map directly after 300 loads were asked for, so this time it is waiting loads,
    // not a scan, that have to be ended.
    map.reset();
}

//==============================================================================
TEST_F (MapTest, AFolderThatCannotBeScannedLeavesTheMapEmptyButIsRemembered)
{
    auto good = folderWith ("good", 2);
    auto fifo = root.getChildFile ("pipe");
    makeFifo (fifo);
    auto plain = root.getChildFile ("plain.txt");
    plain.replaceWithText ("x");

    struct Case
    {
        const char* name;
        juce::String path;
    };

    const Case cases[] {
        { "relative", "Sounds/Drums" },
        { "missing", root.getChildFile ("gone").getFullPathName() },
        { "fifo", fifo.getFullPathName() },
        { "plain file", plain.getFullPathName() },
        { "empty", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Map map;
        // A good scan comes first, so that the bad path has old stones and counters to clear; on a
        // fresh map the checks below would hold by themselves.
        ASSERT_EQ (scan (map, good).size(), 2u);

        map.setFolder (c.path, false);
        // Nothing is waited for here: the text is kept exactly as given, even when relative or
        // empty, and the map is already idle when setFolder returns.
        EXPECT_EQ (map.folder, c.path);
        EXPECT_TRUE (map.idle.load());
        EXPECT_TRUE (stonesOf (map).empty());
        EXPECT_EQ (map.found.load(), 0);
        EXPECT_EQ (map.analysed.load(), 0);
    }
}

TEST_F (MapTest, AbsolutePathTextScansLikeTheFolder)
{
    auto folder = folderWith ("by text", 4);

    Map map;
    map.setFolder (folder.getFullPathName(), false);
    ASSERT_TRUE (waitForIdle (map));
    EXPECT_EQ (stonesOf (map).size(), 4u);
}

TEST_F (MapTest, HostileHeadersAreSkippedWithoutHugeAllocations)
{
    auto folder = root.getChildFile ("hostile");
    ASSERT_TRUE (folder.createDirectory());

    const auto tone = sine (700.0, 0.25);
    struct Case
    {
        const char* name;
        const char* chunk;
        int offset;
        juce::uint32 value;
    };

    // In the fmt chunk the rate sits 12 bytes after the name; in the data chunk the size 4.
    const Case cases[] {
        { "rate 3 MHz", "fmt ", 12, 3000000u },
        { "rate 2 GHz", "fmt ", 12, 2000000000u },
        { "rate 4 GHz", "fmt ", 12, 4000000000u },
        { "rate 0", "fmt ", 12, 0u },
    };

    for (const auto& c : cases)
    {
        auto file = folder.getChildFile (juce::String (c.name) + ".wav");
        writeWav (file, tone);
        patchWord (file, c.chunk, c.offset, c.value);
    }

    // A data size claiming gigabytes: the file is heard, timed by what it really holds.
    auto forged = folder.getChildFile ("z forged length.wav");
    writeWav (forged, tone);
    patchWord (forged, "data", 4, 0x7ffffff0u);

    // Infinities at even places and NaNs at odd ones leave no finite sample. writeWav stores
    // 32-bit floats by default, so these values reach the file unchanged.
    std::vector<float> poisoned (4410, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < poisoned.size(); i += 2)
        poisoned[i] = std::numeric_limits<float>::infinity();
    writeWav (folder.getChildFile ("non-finite.wav"), poisoned);

    Map map;
    const auto stones = scan (map, folder);

    // Four altered rates, the forged length and the non-finite sound make six listed files, of
    // which only the forged length may become a stone.
    EXPECT_EQ (map.found.load(), 6);
    EXPECT_EQ (map.analysed.load(), 6);
    ASSERT_EQ (stones.size(), 1u);
    EXPECT_EQ (stones[0].path, forged.getFullPathName());
    // The tone holds 11025 frames, so 0.25 s shows that the length comes from the data present and
    // not from the claimed size.
    EXPECT_NEAR (stones[0].seconds, 0.25, 0.01);
    EXPECT_TRUE (std::isfinite (stones[0].brightness));
}

//==============================================================================
std::size_t cachedBytes (Map& map)
{
    const juce::ScopedLock lock (map.dataLock);
    std::size_t bytes = 0;
    for (const auto& entry : map.cache)
        bytes += vorn::tessiva::soundBytes (*entry.second);
    return bytes;
}

class MapBudget : public MapTest
{
protected:
    juce::File longSounds (int count, double seconds)
    {
        auto folder = root.getChildFile ("long");
        folder.createDirectory();
        // Eight pitches from 200 to 1250 Hz, with the level raised by 0.08 after every eight
        // sounds. Forty sounds thus use five levels, 0.3 to 0.62, and no two are alike.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE (vorn::test::writeSparseWav (folder.getChildFile (juce::String::formatted ("sound %02d.wav", i)),
                                                     seconds, 200.0 + 150.0 * (i % 8), 0.3f + 0.08f * (float) (i / 8)));
        return folder;
    }

    // Hovers the stones left to right as a drag across the map view does (every `step`th one),
    // the sound under the pointer and its neighbours, and answers the most bytes the cache held
    // after any step.
    static std::size_t sweep (Map& map, std::vector<Map::Stone> stones, int step = 1)
    {
        // Only this copy is sorted. The indices from nearestN refer to the map's own order, so
        // they must go to preload as they are and must not be used on this list.
        std::sort (stones.begin(), stones.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });
        std::size_t most = 0;
        for (size_t i = 0; i < stones.size(); i += (size_t) step)
        {
            const auto& stone = stones[i];
            const auto near = map.nearestN (stone.x, stone.y, 8);
            map.preload (near);
            // Waiting at each stop lets the loads finish, so the bytes measured next include all
            // that this step added to the cache.
            EXPECT_TRUE (waitUntil ([&map] { return nothingPending (map); }));
            most = std::max (most, cachedBytes (map));
            // The sound under the pointer is always kept for the audition.
            EXPECT_EQ (cachedIndices (map).count (near.front()), 1u);
        }
        return most;
    }
};

TEST_F (MapBudget, ASweepHoldsNoMoreSoundThanTheBudget)
{
    const int count = 40;
    Map map;
    const auto stones = scan (map, longSounds (count, 1.0));
    ASSERT_EQ ((int) stones.size(), count);

    const std::size_t oneSound = sizeof (vorn::tessiva::Sample) + 48000 * 2 * sizeof (float);
    // Room for five and a half sounds, while every stop of the sweep asks for eight, so the budget
    // has to turn some of them away.
    map.cacheBudget = 5 * oneSound + oneSound / 2;
    EXPECT_LE (sweep (map, stones), map.cacheBudget.load());

    // A sound larger than the whole budget is still kept while it is the one asked for.
    map.cacheBudget = oneSound / 2;
    map.preload (map.nearestN (stones[7].x, stones[7].y, 8));
    ASSERT_TRUE (waitUntil ([&map] { return nothingPending (map); }));
    // The neighbours asked for along with stone 7 are dropped, since the first sound alone already
    // exceeds the budget.
    EXPECT_EQ (cachedIndices (map), (std::set<int> { 7 }));
}

TEST_F (MapBudget, FortyTwoMinuteSoundsStayWithinTheRealBudget)
{
    if (! vorn::test::heapBytesCounted())
        GTEST_SKIP() << "this build's allocator cannot be watched";

    const int count = 40;
    Map map;
    const auto stones = scan (map, longSounds (count, 120.0));
    ASSERT_EQ ((int) stones.size(), count);

    // Every fourth stone, so the decoding stays within a few seconds; the neighbourhoods of
    // eight still ask for far more than the budget.
    const vorn::test::ScopedHeapPeak heap;
    // Steps of four make ten stops among the forty stones. The heap watch began after the scan, so
    // memory that the scan used for a time is not counted.
    EXPECT_LE (sweep (map, stones, 4), Map::kCacheBytes);
    // All the process holds besides: at most the sound loading last, decoded and being joined.
    const std::size_t oneSound = 120 * 48000 * 2 * sizeof (float);
    // Each sound comes to 120 * 48000 * 2 * 4 bytes, about 46 MB, so a second one kept outside the
    // cache would already break this limit.
    EXPECT_LE (heap.heldAboveStart(), Map::kCacheBytes + oneSound);
}

TEST (MapSettings, FileLivesInTheProductFolder)
{
    // getChildFile follows the slashes downwards, so this names one text file two folders below
    // the user's music folder.
    const auto expected = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                              .getChildFile ("Brisvane/VORN TESSIVA/Map Folder.txt");
    EXPECT_EQ (vorn::tessiva::settingsFile(), expected);
}

} // namespace
