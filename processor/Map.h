#pragma once

#include "engine/Sample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vorn::tessiva
{

// The sound map: one folder of the user's sounds, scanned in the background, each sound placed
// by its brightness and punch on a square, with a small cache of sounds loaded for listening.
// Everything here is called on the message thread; the scan and the loads run on the map's own
// pool and never touch the audio thread.
class Map
{
public:
    struct Stone
    {
        juce::String path;
        float brightness = 0.0f;
        float punch = 0.0f;
        float seconds = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };

    Map();
    ~Map();

    // Makes folder the map's folder and starts its scan. The flag is not used.
    void setFolder (const juce::File& folder, bool);
    // The same for a path as written in a setting: a path that is not absolute, or does not
    // name an existing directory, leaves the map empty but is still remembered as given.
    void setFolder (const juce::String& path, bool);

    // The indices of the n stones nearest to (x, y), nearest first, ties in index order.
    std::vector<int> nearestN (float x, float y, int n) const;

    // Queues loading of the listed stones neither cached nor pending, nearest (first) always and
    // the rest as far as the byte budget reaches, then trims the cache.
    void preload (const std::vector<int>& indices);

    // Places stones by rank: brightness along x, punch along y, evenly over 0..1.
    static void spread (std::vector<Stone>& list);

    static constexpr int kMostSounds = 3000;
    static constexpr int kPublishEvery = 40;
    static constexpr int kCacheSize = 48;
    // The most bytes of sound the cache keeps (one sound above it when that sound alone is larger).
    static constexpr std::size_t kCacheBytes = (std::size_t) 256 * 1024 * 1024;

    juce::String folder;

private:
    class ListenJob;
    class LoadJob;

    // Held by pointer so the destructor can end the pool's threads before any member they
    // use goes.
    std::unique_ptr<juce::ThreadPool> pool;
    juce::AudioFormatManager listenFormats;
    juce::AudioFormatManager loadFormats;
    juce::CriticalSection loadLock;

public:
    // Guards stones, cache and pending; held only to copy, look up, insert or swap.
    juce::CriticalSection dataLock;
    std::vector<Stone> stones;
    std::map<int, std::shared_ptr<const Sample>> cache;
    std::set<int> pending;

    // The cache's byte budget; a test may set a smaller one.
    std::atomic<std::size_t> cacheBudget { kCacheBytes };

    std::atomic<int> analysed { 0 };
    std::atomic<int> found { 0 };
    std::atomic<int> leftOut { 0 };   // sound files whose names are not UTF-8, so cannot be opened by name
    std::atomic<bool> idle { true };

private:
    std::atomic<int> generation { 0 };
    // The last preload's indices, nearest first, and the largest sound this folder has loaded
    // so far; guarded by dataLock.
    std::vector<int> wanted;
    std::size_t largestSound = 0;

    // Drops sounds until the cache keeps its size and its bytes; the caller holds dataLock.
    void trimCache();

    bool isStillFor (int jobGeneration) const noexcept { return generation.load() == jobGeneration; }
    bool holdsStones() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Map)
};

// "Map Folder.txt" in the product folder: the map folder's full path as plain UTF-8 text.
juce::File settingsFile();

} // namespace vorn::tessiva
