#pragma once

#include "engine/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// The plug-in's audio processor: the one object the standalone shell or a host creates, feeds,
// saves and restores. It owns the parameter state with its undo history and everything that
// makes the sound.
class VornTessivaProcessor : public juce::AudioProcessor,
                             private juce::Timer
{
public:
    VornTessivaProcessor();
    ~VornTessivaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // Sets every parameter whose value differs, as one undo step under a complete step name.
    void setValues (const vorn::tessiva::ParamValues& values, const juce::String& stepName);
    // ESCARCHA on or off, as one undo step.
    void toggleFreeze();

    // Notices for the status line; a notice while no handler is installed is dropped.
    std::function<void (const juce::String&)> onStatus;

    juce::UndoManager undoManager { 30000, 50 };
    juce::AudioProcessorValueTreeState apvts;
    std::array<juce::RangedAudioParameter*, vorn::tessiva::kNumParams> params {};
    std::array<std::atomic<float>*, vorn::tessiva::kNumParams> raw {};

    // Audio: the block's working copy of the values, the engine's input.
    vorn::tessiva::ParamValues blockValues {};
    // Audio: the values as processed at the end of the last block, for the user interface.
    std::array<std::atomic<float>, vorn::tessiva::kNumParams> shown {};
    std::array<std::atomic<float>, 3> lfoValues {};
    // Audio: the millisecond counter at the end of the last block; audio counts as running
    // while this is less than 400 ms old.
    std::atomic<std::uint32_t> lastAudioMs { 0 };
    // Audio only: the processor's own song position in quarter notes.
    double beatClock = 0.0;
    std::atomic<bool> inputHeard { false };

    juce::String presetName { "INIT" };
    int factory = 0;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTessivaProcessor)
};
