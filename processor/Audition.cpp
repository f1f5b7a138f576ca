// Previewing MAP sounds through the engine's audition voice.
#include "processor/VornTessivaProcessor.h"

using namespace vorn::tessiva;

std::shared_ptr<const Sample> VornTessivaProcessor::cachedMapSound (int mapIndex)
{
    const juce::ScopedLock lock (map.dataLock);
    const auto found = map.cache.find (mapIndex);
    return found != map.cache.end() ? found->second : nullptr;
}

void VornTessivaProcessor::handToAudition (std::shared_ptr<const Sample> sound)
{
    // Kept alive here too, so the audio side never holds the last reference.
    keepSoundAlive (sound);

    const juce::SpinLock::ScopedLockType lock (engine.slotLock);
    engine.audition = std::move (sound);
    engine.auditionChanged = true;
}

void VornTessivaProcessor::audition (int mapIndex)
{
    if (mapIndex >= 0 && mapIndex == auditionIndex)
        return;
    auditionIndex = mapIndex;

    if (mapIndex < 0)
    {
        handToAudition (nullptr);
        auditionWaiting = -1;
        return;
    }

    if (auto sound = cachedMapSound (mapIndex))
    {
        handToAudition (std::move (sound));
        auditionWaiting = -1;
        return;
    }

    map.preload ({ mapIndex });
    auditionWaiting = mapIndex;
}

void VornTessivaProcessor::completeAudition()
{
    if (auditionWaiting < 0)
        return;
    if (auto sound = cachedMapSound (auditionWaiting))
    {
        handToAudition (std::move (sound));
        auditionWaiting = -1;
    }
}

void VornTessivaProcessor::stopAudition()
{
    auditionIndex = -1;
    auditionWaiting = -1; // a sound asked for before the view went must not start on its return
    handToAudition (nullptr);
}
