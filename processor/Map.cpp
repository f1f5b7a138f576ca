#include "processor/Map.h"

#include "engine/ProductFolder.h"
#include "engine/SafeFiles.h"
#include "engine/SampleLoader.h"
#include "processor/MapAnalysis.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace vorn::tessiva
{
namespace
{

constexpr const char* kSoundExtensions = "wav;aif;aiff;flac;ogg;mp3;m4a;caf";
// setFolder may hold up the message thread this long while a running job notices it must end.
constexpr int kJobExitWaitMs = 4000;

bool samePath (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

bool byPathIgnoringCase (const juce::File& a, const juce::File& b)
{
    const auto& left = a.getFullPathName();
    const auto& right = b.getFullPathName();
    if (const int order = left.compareIgnoreCase (right); order != 0)
        return order < 0;

    return left.compare (right) < 0;
}

// Whether the path text of a file names it again: the framework keeps the bytes of a name that
// is not UTF-8, but reads some of them as characters when it takes the path apart (an overlong
// slash becomes a folder), and such a path opens something else or nothing.
bool opensByName (const std::string& path)
{
    const juce::File file (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
    return file.getFullPathName().toStdString() == path;
}

float rankPlace (int rank, int count) noexcept
{
    return count == 1 ? 0.5f : (float) rank / (float) (count - 1);
}

} // namespace

//==============================================================================
class Map::ListenJob : public juce::ThreadPoolJob
{
public:
    ListenJob (Map& owner, const juce::File& folderToScan, int madeFor)
        : juce::ThreadPoolJob ("listen"), map (owner), folder (folderToScan), generation (madeFor)
    {
    }

    JobStatus runJob() override
    {
        try
        {
            scan();
        }
        catch (...)
        {
            // A failure mid-scan (out of memory): the map keeps what it last showed and stops listening.
            settle();
        }

        return jobHasFinished;
    }

private:
    Map& map;
    const juce::File folder;
    const int generation;
    std::vector<Stone> heard;

    bool mustStop() const
    {
        return shouldExit() || ! map.isStillFor (generation);
    }

    void scan()
    {
        std::vector<juce::File> files;
        int leftOut = 0;
        if (! listSounds (files, leftOut))
            return;

        std::sort (files.begin(), files.end(), byPathIgnoringCase);
        if (! countFound ((int) files.size(), leftOut))
            return;

        for (const auto& file : files)
        {
            if (mustStop())
                return;

            if (const auto figures = listenToSound (file, map.listenFormats))
                heard.push_back ({ file.getFullPathName(), figures->brightness, figures->punch, figures->seconds });

            const int count = countAnalysed();
            if (count < 0)
                return;

            if (count % kPublishEvery == 0)
            {
                auto copy = heard;
                publish (std::move (copy), false);
            }
        }

        publish (std::move (heard), true);
    }

    // The folder walked by the bytes of its names, subfolders too and every folder once however
    // links lead back. A sound whose name is not UTF-8 is listed when its path text still names
    // it, and counted as left out when it does not, instead of vanishing.
    bool listSounds (std::vector<juce::File>& files, int& leftOut) const
    {
        std::set<std::pair<dev_t, ino_t>> walked;
        struct stat info {};
        const std::string top (folder.getFullPathName().toRawUTF8());
        if (::stat (top.c_str(), &info) != 0)
            return ! mustStop();
        walked.insert ({ info.st_dev, info.st_ino });
        return walk (top, true, walked, files, leftOut);
    }

    bool walk (const std::string& path, bool named, std::set<std::pair<dev_t, ino_t>>& walked,
               std::vector<juce::File>& files, int& leftOut) const
    {
        std::unique_ptr<DIR, int (*) (DIR*)> dir (::opendir (path.c_str()), &::closedir);
        if (dir == nullptr)
            return ! mustStop();

        std::vector<std::string> folders;
        while (const auto* entry = ::readdir (dir.get()))
        {
            if (mustStop())
                return false;
            if ((int) files.size() >= kMostSounds)
                return true;

            const std::string name (entry->d_name);
            if (name == "." || name == "..")
                continue;
            const auto full = path + "/" + name;
            const bool fits = named && opensByName (full);

            struct stat info {};
            if (::stat (full.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
            {
                if (walked.insert ({ info.st_dev, info.st_ino }).second)
                    folders.push_back (name);
                continue;
            }
            // The extension is read from the bytes: a name that is not UTF-8 may lose it in the text.
            static const auto extensions = juce::StringArray::fromTokens (kSoundExtensions, ";", "");
            const auto dot = name.rfind ('.');
            if (dot == std::string::npos || ! extensions.contains (juce::String::fromUTF8 (name.c_str() + dot + 1), true))
                continue;
            if (fits)
                files.push_back (juce::File (juce::String::fromUTF8 (full.c_str(), (int) full.size())));
            else
                ++leftOut;
        }
        dir.reset();

        for (const auto& name : folders)
            if (! walk (path + "/" + name, named && opensByName (path + "/" + name), walked, files, leftOut))
                return false;
        return ! mustStop();
    }

    // The counters are only touched under the lock with the generation checked, so a job that
    // outlived setFolder's wait cannot count into the new folder's progress.
    bool countFound (int count, int leftOut)
    {
        const juce::ScopedLock lock (map.dataLock);
        if (! map.isStillFor (generation))
            return false;

        map.found = count;
        map.leftOut = leftOut;
        return true;
    }

    int countAnalysed()
    {
        const juce::ScopedLock lock (map.dataLock);
        if (! map.isStillFor (generation))
            return -1;

        return ++map.analysed;
    }

    void publish (std::vector<Stone> list, bool last)
    {
        spread (list);

        const juce::ScopedLock lock (map.dataLock);
        if (! map.isStillFor (generation))
            return;

        map.stones.swap (list);
        map.cache.clear();
        map.pending.clear();
        map.wanted.clear();
        // Set under the lock: a newer setFolder takes it before it marks its own scan running.
        if (last)
            map.idle = true;
    }

    void settle()
    {
        const juce::ScopedLock lock (map.dataLock);
        if (map.isStillFor (generation))
            map.idle = true;
    }
};

//==============================================================================
class Map::LoadJob : public juce::ThreadPoolJob
{
public:
    LoadJob (Map& owner, int stoneIndex, const juce::File& soundFile, int madeFor)
        : juce::ThreadPoolJob ("load"), map (owner), index (stoneIndex), file (soundFile), generation (madeFor)
    {
    }

    JobStatus runJob() override
    {
        if (shouldExit() || ! map.isStillFor (generation))
            return jobHasFinished;

        std::shared_ptr<const Sample> sample;
        try
        {
            sample = load();
        }
        catch (...)
        {
        }

        handOver (std::move (sample));
        return jobHasFinished;
    }

private:
    Map& map;
    const int index;
    const juce::File file;
    const int generation;

    std::shared_ptr<const Sample> load() const
    {
        if (! vorn::files::isRegularFile (file))
            return {};

        const juce::ScopedLock lock (map.loadLock);
        return loadSampleFile (file, map.loadFormats);
    }

    void handOver (std::shared_ptr<const Sample> sample) noexcept
    {
        const juce::ScopedLock lock (map.dataLock);
        // An older folder's pending set is gone already; its index may now name a newer request.
        if (! map.isStillFor (generation))
            return;

        map.pending.erase (index);
        if (sample == nullptr)
            return;

        try
        {
            map.largestSound = std::max (map.largestSound, soundBytes (*sample));
            map.cache[index] = std::move (sample);
            map.trimCache();
        }
        catch (...)
        {
            // No room for one more sound: it simply is not cached, and a later preload asks again.
        }
    }
};

//==============================================================================
Map::Map()
    : pool (std::make_unique<juce::ThreadPool> (2))
{
    listenFormats.registerBasicFormats();
    loadFormats.registerBasicFormats();
}

Map::~Map()
{
    ++generation;
    // Without a time limit: a load cannot be interrupted while it decodes, and every job uses
    // the members below.
    pool->removeAllJobs (true, -1);
    pool.reset();
}

void Map::setFolder (const juce::File& newFolder, bool flag)
{
    setFolder (newFolder.getFullPathName(), flag);
}

void Map::setFolder (const juce::String& path, bool)
{
    const bool absolute = juce::File::isAbsolutePath (path);
    const auto given = absolute ? juce::File (path).getFullPathName() : path;

    if (samePath (given, folder) && holdsStones())
        return;

    const int madeFor = ++generation;
    pool->removeAllJobs (true, kJobExitWaitMs);
    folder = given;

    {
        const juce::ScopedLock lock (dataLock);
        stones.clear();
        cache.clear();
        pending.clear();
        wanted.clear();
        largestSound = 0;
    }

    analysed = 0;
    found = 0;
    leftOut = 0;

    if (! absolute || ! juce::File (given).isDirectory())
    {
        idle = true;
        return;
    }

    idle = false;
    pool->addJob (new ListenJob (*this, juce::File (given), madeFor), true);
}

bool Map::holdsStones() const
{
    const juce::ScopedLock lock (dataLock);
    return ! stones.empty();
}

std::vector<int> Map::nearestN (float x, float y, int n) const
{
    if (n < 1)
        return {};

    std::vector<std::pair<float, int>> byDistance;
    {
        const juce::ScopedLock lock (dataLock);
        byDistance.reserve (stones.size());
        for (size_t i = 0; i < stones.size(); ++i)
        {
            const float dx = stones[i].x - x;
            const float dy = stones[i].y - y;
            byDistance.emplace_back (dx * dx + dy * dy, (int) i);
        }
    }

    const auto k = std::min ((size_t) n, byDistance.size());
    std::partial_sort (byDistance.begin(), byDistance.begin() + (std::ptrdiff_t) k, byDistance.end());

    std::vector<int> nearest;
    nearest.reserve (k);
    for (size_t i = 0; i < k; ++i)
        nearest.push_back (byDistance[i].second);

    return nearest;
}

void Map::preload (const std::vector<int>& indices)
{
    const int madeFor = generation.load();
    const juce::ScopedLock lock (dataLock);
    wanted = indices;

    // What the asked sounds will hold: those cached, and those on their way taken as large as
    // the largest sound loaded so far.
    std::size_t wantedBytes = 0;
    for (const int index : std::set<int> (indices.begin(), indices.end()))
    {
        if (const auto found = cache.find (index); found != cache.end())
            wantedBytes += soundBytes (*found->second);
        else if (pending.count (index) != 0)
            wantedBytes += largestSound;
    }

    for (const int index : indices)
    {
        if (index < 0 || index >= (int) stones.size())
            continue;

        if (cache.count (index) != 0 || pending.count (index) != 0)
            continue;

        // The neighbours of the nearest sound only load while the budget has room for them.
        if (index != indices.front() && wantedBytes + largestSound > cacheBudget.load())
            continue;

        wantedBytes += largestSound;
        pending.insert (index);
        pool->addJob (new LoadJob (*this, index, juce::File (stones[(size_t) index].path), madeFor), true);
    }

    trimCache();
}

void Map::trimCache()
{
    std::size_t bytes = 0;
    for (const auto& entry : cache)
        bytes += soundBytes (*entry.second);

    const auto budget = cacheBudget.load();
    const auto tooMuch = [&] { return (int) cache.size() > kCacheSize || bytes > budget; };
    if (! tooMuch())
        return;

    // Sounds not asked for go first, in index order; asked ones stay above the count for now.
    const std::set<int> asked (wanted.begin(), wanted.end());
    for (auto entry = cache.begin(); entry != cache.end() && tooMuch();)
    {
        if (asked.count (entry->first) != 0)
        {
            ++entry;
            continue;
        }
        bytes -= soundBytes (*entry->second);
        entry = cache.erase (entry);
    }

    // Past the byte budget the asked ones go too, the farthest first, all but the nearest.
    for (auto index = wanted.rbegin(); index != wanted.rend() && bytes > budget; ++index)
    {
        if (*index == wanted.front())
            continue;
        if (const auto found = cache.find (*index); found != cache.end())
        {
            bytes -= soundBytes (*found->second);
            cache.erase (found);
        }
    }
}

void Map::spread (std::vector<Stone>& list)
{
    const int count = (int) list.size();
    if (count == 0)
        return;

    std::vector<int> order ((size_t) count);
    std::iota (order.begin(), order.end(), 0);

    std::stable_sort (order.begin(), order.end(), [&list] (int a, int b)
    {
        return list[(size_t) a].brightness < list[(size_t) b].brightness;
    });
    for (int rank = 0; rank < count; ++rank)
        list[(size_t) order[(size_t) rank]].x = rankPlace (rank, count);

    std::stable_sort (order.begin(), order.end(), [&list] (int a, int b)
    {
        return list[(size_t) a].punch < list[(size_t) b].punch;
    });
    for (int rank = 0; rank < count; ++rank)
        list[(size_t) order[(size_t) rank]].y = rankPlace (rank, count);
}

juce::File settingsFile()
{
    return productFolder().getChildFile ("Map Folder.txt");
}

} // namespace vorn::tessiva
