/*
 * Runs the same five MIDI messages through filterMidi under several channel and program settings,
 * then compares the surviving messages with the expected list. Messages are recognised by sample
 * position alone, so a kept event must also keep its time.
 */
#include "processor/MidiFilter.h"

#include <gtest/gtest.h>

using vorn::tessiva::filterMidi;

TEST (MidiFilter, PassesTheListenChannelSystemMessagesAndProgramsWhenOn)
{
    const auto noteOnChannel5 = juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100);
    const auto noteOnChannel3 = juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100);
    const auto programChannel3 = juce::MidiMessage::programChange (3, 7);
    const auto programChannel5 = juce::MidiMessage::programChange (5, 7);
    const auto clock = juce::MidiMessage::midiClock();

    struct Case { int channel; bool programs; std::vector<int> kept; };
    const Case cases[] {
        { 3, true, { 1, 2, 4 } },     // channel 3: its note and program change, and the clock
        { 0, false, { 0, 1, 4 } },    // omni, programs off: only program changes go
        { 0, true, { 0, 1, 2, 3, 4 } },
        { 3, false, { 1, 4 } },
        { 16, true, { 4 } },
    };
    // The numbers in each kept list are indices into this array, so reordering it means rewriting
    // the lists.
    const juce::MidiMessage all[] { noteOnChannel5, noteOnChannel3, programChannel3, programChannel5, clock };

    for (const auto& c : cases)
    {
        juce::MidiBuffer midi, scratch;
        scratch.ensureSize (8192);
        // Event i sits at sample i * 10, so dividing by 10 later recovers its index: position 30
        // is entry 3, the channel 5 program change.
        for (int i = 0; i < 5; ++i)
            midi.addEvent (all[i], i * 10);

        filterMidi (midi, scratch, c.channel, c.programs);

        std::vector<int> kept;
        for (const auto event : midi)
            kept.push_back (event.samplePosition / 10);
        EXPECT_EQ (kept, c.kept) << "channel " << c.channel << ", programs " << c.programs;
    }
}
