#pragma once

// The parameter state with the one rule the undo history needs from it: a change made off the
// message thread (a MIDI link on the audio thread, a host's automation) is motion that no gesture
// of the person began. It sounds at once, but reaches the tree without an undo action, so long
// runs of it never grow a step or push older steps out; the person's own changes are still
// recorded when the state writes its tree.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::tessiva
{

class ParameterState : public juce::AudioProcessorValueTreeState,
                       private juce::AudioProcessorParameter::Listener
{
public:
    ParameterState (juce::AudioProcessor& processor, juce::UndoManager* undoManager, const juce::Identifier& type,
                    ParameterLayout layout);
    ~ParameterState() override;

    // The framework's copy, after the motion since the last write went into the tree unrecorded.
    juce::ValueTree copyState();

    // Motion of one parameter (by the processor's parameter index) counted, message thread: a
    // step is named only after the changes it holds.
    void countMotion (int index);
    std::uint32_t motionCount (int index) const;

private:
    // The framework's timer that writes changed values into the tree: here too motion goes first.
    void timerCallback() override;
    void parameterValueChanged (int index, float) override;
    void parameterGestureChanged (int, bool) override {}
    void settleMotion();

    std::vector<juce::RangedAudioParameter*> watched;   // by the processor's parameter index
    std::unique_ptr<std::atomic<bool>[]> movedElsewhere;
    std::vector<std::uint32_t> motionCounts;
    std::atomic<bool> changedSinceTimer { true };   // the timer copies nothing while nothing moved
};

} // namespace vorn::tessiva
