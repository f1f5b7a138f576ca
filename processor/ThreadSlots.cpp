// The five thread slots: putting sounds in, undoable swaps, loading files, and releasing sounds
// only on the message thread.
#include "processor/VornTessivaProcessor.h"

#include "engine/SampleLoader.h"
#include "engine/UpperCase.h"
#include "processor/StepNames.h"

#include <algorithm>

using namespace vorn::tessiva;

namespace
{

constexpr int clampSlot (int slot) { return slot < 0 ? 0 : (slot > 4 ? 4 : slot); }

struct ThreadSwap : juce::UndoableAction
{
    using Put = std::function<void (std::shared_ptr<const Sample>)>;

    ThreadSwap (Put putInSlot, std::shared_ptr<const Sample> beforeSound, std::shared_ptr<const Sample> afterSound,
                juce::String& slotFile, HistorySounds::Hold heldSounds)
        : put (std::move (putInSlot)), before (std::move (beforeSound)), after (std::move (afterSound)),
          remembered (slotFile), rememberedBefore (slotFile), held (std::move (heldSounds)) {}

    // A missing file the thread remembered goes with the swap and comes back with its undo, so
    // neither the thread nor the next saved state loses it.
    bool perform() override { put (after); remembered.clear(); return true; }
    bool undo() override { put (before); remembered = rememberedBefore; return true; }
    int getSizeInUnits() override { return 1; }

    Put put;
    std::shared_ptr<const Sample> before, after;
    juce::String& remembered;
    const juce::String rememberedBefore;
    HistorySounds::Hold held;
};

// Takes the place of the steps the undo manager keeps aside when a new step follows undone
// ones: out of reach of undo and redo, they would keep their sounds alive.
struct NoChange : juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
    int getSizeInUnits() override { return 1; }
};

} // namespace

std::shared_ptr<const Sample> VornTessivaProcessor::slotSound (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (engine.slotLock);
    return engine.slots[(size_t) clampSlot (slot)];
}

void VornTessivaProcessor::keepSoundAlive (const std::shared_ptr<const Sample>& sound)
{
    if (sound != nullptr && std::find (keepAlive.begin(), keepAlive.end(), sound) == keepAlive.end())
        keepAlive.push_back (sound);
}

void VornTessivaProcessor::putThread (int slot, std::shared_ptr<const Sample> sound)
{
    keepSoundAlive (sound);

    {
        const juce::SpinLock::ScopedLockType lock (engine.slotLock);
        engine.slots[(size_t) clampSlot (slot)] = std::move (sound);
    }
    tidyThreads();
}

void VornTessivaProcessor::swapThread (int slot, std::shared_ptr<const Sample> sound, const juce::String& label)
{
    const int s = clampSlot (slot);
    const auto stepName = ui::HistoryPanel::name (label);
    beginStep (stepName);

    // A step performed and undone goes aside in their place as this swap is taken, so the
    // sounds of steps undone before it are released with them.
    if (historySounds.holdsStepsOutside (undoManager.getUndoDescriptions()))
    {
        undoManager.perform (new NoChange());
        undoManager.undo();
        beginStep (stepName);
    }

    auto before = slotSound (s);
    const int drop = stepsToDropFor (s, before.get(), sound.get());
    auto held = historySounds.hold (stepName, before.get(), sound.get());
    // The undo manager drops its oldest steps only as it takes a new one, down to the count it
    // must keep: for this one step, that count leaves out the steps whose sounds are too many.
    if (drop > 0)
        undoManager.setMaxNumberOfStoredUnits (1, undoManager.getUndoDescriptions().size() + 1 - drop);
    undoManager.perform (new ThreadSwap ([this, s] (std::shared_ptr<const Sample> next) { putThread (s, std::move (next)); },
                                         std::move (before), std::move (sound), slotFiles[(size_t) s], std::move (held)));
    if (drop > 0)
        undoManager.setMaxNumberOfStoredUnits (kUndoUnits, kUndoSteps);
}

int VornTessivaProcessor::stepsToDropFor (int slot, const Sample* before, const Sample* after) const
{
    HistorySounds::OnThreads onThreads {};
    for (int other = 0; other < Engine::kNumSlots; ++other)
        onThreads[(size_t) other] = other == slot ? after : slotSound (other).get();
    return historySounds.stepsToDrop (undoManager.getUndoDescriptions(), onThreads, before, after);
}

bool VornTessivaProcessor::loadThread (const juce::File& file, int slot)
{
    auto sound = loadSampleFile (file, formats());
    if (sound == nullptr)
        return false;
    const auto label = "THREAD " + juce::String (clampSlot (slot) + 1) + "  " + upperCase (sound->name);
    swapThread (slot, std::move (sound), label);
    return true;
}

int VornTessivaProcessor::firstEmptyThread() const
{
    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
        if (slotSound (slot) == nullptr)
            return slot;
    return -1;
}

void VornTessivaProcessor::tidyThreads()
{
    std::array<std::shared_ptr<const Sample>, Engine::kNumSlots> inSlots;
    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
        inSlots[(size_t) slot] = slotSound (slot);

    // Sounds the audio thread has let go of are released here, never on the audio thread.
    engine.releasePendingSounds();

    keepAlive.erase (std::remove_if (keepAlive.begin(), keepAlive.end(),
                                     [&inSlots] (const std::shared_ptr<const Sample>& sound) {
                                         const bool inASlot = std::find (inSlots.begin(), inSlots.end(), sound) != inSlots.end();
                                         return ! inASlot && sound.use_count() == 1;
                                     }),
                     keepAlive.end());
}

juce::AudioFormatManager& VornTessivaProcessor::formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}
