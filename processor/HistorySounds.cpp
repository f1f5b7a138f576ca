#include "processor/HistorySounds.h"

#include <algorithm>
#include <utility>
#include <set>
#include <unordered_map>

namespace vorn::tessiva
{

namespace
{
struct Sound
{
    const Sample* sample = nullptr;
    std::size_t bytes = 0;
};
} // namespace

struct HistorySounds::Hold::Book
{
    struct Entry
    {
        std::uint64_t id;
        juce::String step;
        Sound before, after;
    };

    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
};

namespace
{

Sound soundOf (const Sample* sample)
{
    return { sample, sample != nullptr ? soundBytes (*sample) : 0 };
}

bool onAThread (const Sample* sample, const HistorySounds::OnThreads& onThreads)
{
    return std::find (onThreads.begin(), onThreads.end(), sample) != onThreads.end();
}

} // namespace

HistorySounds::Hold::~Hold()
{
    if (book == nullptr)
        return;

    auto& entries = book->entries;
    entries.erase (std::remove_if (entries.begin(), entries.end(), [this] (const auto& entry) { return entry.id == id; }),
                   entries.end());
}

HistorySounds::HistorySounds() : book (std::make_shared<Hold::Book>()) {}

HistorySounds::Hold HistorySounds::hold (const juce::String& stepName, const Sample* before, const Sample* after)
{
    Hold made;
    made.book = book;
    made.id = book->nextId++;
    book->entries.push_back ({ made.id, stepName, soundOf (before), soundOf (after) });
    return made;
}

int HistorySounds::stepsToDrop (const juce::StringArray& undoNewestFirst, const OnThreads& onThreads,
                                const Sample* before, const Sample* after) const
{
    const int steps = undoNewestFirst.size();

    const auto placeOf = places (undoNewestFirst);
    // What cannot be dropped counts as newer than every undo step.
    std::vector<std::pair<int, Sound>> held;
    const auto add = [&] (int place, const Sound& sound) {
        if (sound.sample != nullptr && ! onAThread (sound.sample, onThreads))
            held.emplace_back (place, sound);
    };
    add (steps, soundOf (before));
    add (steps, soundOf (after));
    for (size_t i = 0; i < book->entries.size(); ++i)
    {
        add (placeOf[i], book->entries[i].before);
        add (placeOf[i], book->entries[i].after);
    }
    // Newest first.
    std::stable_sort (held.begin(), held.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

    // Step by step back in time, until a step's sounds would pass the budget: it and every
    // older step go.
    std::set<const Sample*> counted;
    std::size_t bytes = 0;
    for (size_t i = 0; i < held.size();)
    {
        const int place = held[i].first;
        for (; i < held.size() && held[i].first == place; ++i)
            if (counted.insert (held[i].second.sample).second)
                bytes += held[i].second.bytes;

        if (bytes > budget)
            return std::min (steps, place + 1);
    }
    return 0;
}

bool HistorySounds::holdsStepsOutside (const juce::StringArray& undoNewestFirst) const
{
    const auto placeOf = places (undoNewestFirst);
    for (size_t i = 0; i < book->entries.size(); ++i)
    {
        const auto& entry = book->entries[i];
        if (placeOf[i] == undoNewestFirst.size() && (entry.before.sample != nullptr || entry.after.sample != nullptr))
            return true;
    }
    return false;
}

std::vector<int> HistorySounds::places (const juce::StringArray& undoNewestFirst) const
{
    // Each step's place counted from the oldest. Swaps were made in the order of their steps,
    // so each takes the first place of its name after the last one taken: two steps may share
    // a name (the same label within one millisecond). A swap whose step is not there gets the
    // place after the newest.
    const int steps = undoNewestFirst.size();
    std::unordered_map<juce::String, std::vector<int>> byName;
    for (int i = steps; --i >= 0;)
        byName[undoNewestFirst[i]].push_back (steps - 1 - i);

    std::vector<int> placeOf;
    placeOf.reserve (book->entries.size());
    int taken = -1;
    for (const auto& entry : book->entries)
    {
        int place = steps;
        if (const auto found = byName.find (entry.step); found != byName.end())
        {
            const auto& ofName = found->second;
            if (const auto next = std::upper_bound (ofName.begin(), ofName.end(), taken); next != ofName.end())
                place = taken = *next;
        }
        placeOf.push_back (place);
    }
    return placeOf;
}

std::size_t HistorySounds::heldBytes (const OnThreads& onThreads) const
{
    std::set<const Sample*> counted;
    std::size_t bytes = 0;
    for (const auto& entry : book->entries)
        for (const auto& sound : { entry.before, entry.after })
            if (sound.sample != nullptr && ! onAThread (sound.sample, onThreads) && counted.insert (sound.sample).second)
                bytes += sound.bytes;
    return bytes;
}

} // namespace vorn::tessiva
