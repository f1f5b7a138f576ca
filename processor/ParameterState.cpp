/*
 * Keeps parameter motion from other threads out of the undo history. The listener callback only
 * raises atomic flags; the timer or a caller of copyState then settles the flagged parameters
 * before the framework copies its state. copyState hides the framework's function instead of
 * overriding it, so a call through the base type skips the settling.
 */
#include "processor/ParameterState.h"

#include "pad/Unrecorded.h"

namespace vorn::tessiva
{

ParameterState::ParameterState (juce::AudioProcessor& processor, juce::UndoManager* undoManager,
                                const juce::Identifier& type, ParameterLayout layout)
    : juce::AudioProcessorValueTreeState (processor, undoManager, type, std::move (layout))
{
    const auto& all = processor.getParameters();
    watched.resize ((size_t) all.size(), nullptr);
    movedElsewhere = std::make_unique<std::atomic<bool>[]> ((size_t) all.size());
    motionCounts.resize ((size_t) all.size(), 0);
    for (auto* p : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            // A parameter that is not ranged leaves a null slot, so positions still match the
            // processor's indices.
            watched[(size_t) p->getParameterIndex()] = ranged;
            ranged->addListener (this);
        }
}

ParameterState::~ParameterState()
{
    for (auto* p : watched)
        if (p != nullptr)
            p->removeListener (this);
}

juce::ValueTree ParameterState::copyState()
{
    // Has to come first: the framework's copy would otherwise record this motion as undoable.
    settleMotion();
    return juce::AudioProcessorValueTreeState::copyState();
}

void ParameterState::countMotion (int index)
{
    if (juce::isPositiveAndBelow (index, (int) motionCounts.size()))
        ++motionCounts[(size_t) index];
}

std::uint32_t ParameterState::motionCount (int index) const
{
    return juce::isPositiveAndBelow (index, (int) motionCounts.size()) ? motionCounts[(size_t) index] : 0;
}

void ParameterState::timerCallback()
{
    // The flag is cleared before the copy, so a change arriving meanwhile raises it again for the
    // next tick.
    if (changedSinceTimer.exchange (false))
        copyState();
}

void ParameterState::parameterValueChanged (int index, float)
{
    // Any thread; on the audio thread only flags are set.
    if (! juce::MessageManager::existsAndIsCurrentThread() && juce::isPositiveAndBelow (index, (int) watched.size()))
        movedElsewhere[(size_t) index].store (true, std::memory_order_release);
    // A change on the message thread raises this flag alone, so the framework records it as usual.
    changedSinceTimer.store (true, std::memory_order_release);
}

void ParameterState::settleMotion()
{
    for (size_t i = 0; i < watched.size(); ++i)
        if (watched[i] != nullptr && movedElsewhere[i].exchange (false, std::memory_order_acq_rel))
        {
            vorn::pad::settleUnrecorded (*this, *watched[i]);
            countMotion ((int) i);
        }
}

} // namespace vorn::tessiva
