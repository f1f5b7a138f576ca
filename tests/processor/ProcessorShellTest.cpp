/*
 * Checks a freshly built processor: its starting program, latency, buses, accepted channel layouts
 * and parameter values. Each test builds a processor of its own, so no state passes between them
 * and their order doesn't matter. The program tests call the setters and then look at the undo
 * manager too, because a call that changes nothing must also leave no undo step.
 */
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;

TEST (ProcessorShell, StartsOnInitWithNothingToUndo)
{
    VornTessivaProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "INIT");
    // One below the first index and one past the last: both give an empty name rather than a
    // fault.
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), "");
    EXPECT_EQ (processor.presetName, "INIT");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST (ProcessorShell, AddsNoLatencyOncePrepared)
{
    VornTessivaProcessor processor;
    // A non-zero start, so that the 0 below can only come from prepareToPlay.
    processor.setLatencySamples (64);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorShell, DeclaresMainInputOutputAndADisabledSideChain)
{
    VornTessivaProcessor processor;
    // Asserted rather than expected, because getBus returns null past the last bus and the loop
    // would read through it.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    struct Case { bool input; int index; const char* name; bool enabled; };
    for (const auto& c : { Case { true, 0, "Input", true }, Case { false, 0, "Output", true }, Case { true, 1, "Side In", false } })
    {
        auto* bus = processor.getBus (c.input, c.index);
        EXPECT_EQ (bus->getName(), c.name);
        // The default layout is compared, not the current one, which is disabled for a bus that is
        // off.
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (bus->isEnabled(), c.enabled) << c.name;
    }
}

TEST (ProcessorShell, AcceptsOnlyTheSupportedBusLayouts)
{
    const auto off = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto three = juce::AudioChannelSet::createLCR();

    struct Case { std::vector<juce::AudioChannelSet> inputs; std::vector<juce::AudioChannelSet> outputs; bool accepted; };
    // Main input and output must match unless the input is off, the output can't be off, and the
    // side input may be off, mono, stereo or absent. Three channels are refused on either input.
    const Case cases[] {
        { { stereo, off }, { stereo }, true },
        { { off, off }, { mono }, true },
        { { mono, off }, { stereo }, false },
        { { stereo, off }, { mono }, false },
        { { stereo, mono }, { stereo }, true },
        { { stereo, stereo }, { stereo }, true },
        { { stereo, three }, { stereo }, false },
        { { stereo, off }, { off }, false },
        { {}, { stereo }, true },
        { { mono }, { mono }, true },
        { { three }, { three }, false },
    };

    VornTessivaProcessor processor;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (cases[i].inputs.data(), (int) cases[i].inputs.size());
        layout.outputBuses.addArray (cases[i].outputs.data(), (int) cases[i].outputs.size());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), cases[i].accepted) << "case " << i;
    }
}

TEST (ProcessorShell, ChoosingTheCurrentOrAnUnknownProgramChangesNothing)
{
    VornTessivaProcessor processor;
    // The current program, one below the range, one past its end and one far beyond.
    for (int index : { 0, -1, processor.getNumPrograms(), 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

TEST (ProcessorShell, StartsAtTheTableDefaults)
{
    VornTessivaProcessor processor;
    for (int i = 0; i < kNumParams; ++i)
    {
        EXPECT_FLOAT_EQ (processor.raw[(size_t) i]->load(), getParamSpec (i).def);
        EXPECT_FLOAT_EQ (processor.shown[(size_t) i].load(), getParamSpec (i).def);
    }
}
