#pragma once

// A prepared processor fed with MIDI through processBlock, with links read from MIDI_MAP text.
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace vorn::test
{

using Bytes = std::vector<int>;

struct MidiFixture
{
    VornTessivaProcessor processor;
    vorn::MidiMap& links = *processor.midiMap;
    juce::MidiBuffer midi;

    MidiFixture() { processor.prepareToPlay (48000.0, 64); }

    // Replaces the links with those of a MIDI_MAP document.
    void readLinks (const char* utf8) { readLinks (juce::String::fromUTF8 (utf8)); }
    void readLinks (const juce::String& xml)
    {
        const auto element = juce::parseXML (xml);
        ASSERT_NE (element, nullptr) << xml;
        links.fromTree (juce::ValueTree::fromXml (*element), false);
    }

    // One audio block carrying the given raw events, in order.
    void send (const std::vector<Bytes>& events)
    {
        midi.clear();
        int position = 0;
        for (const auto& event : events)
        {
            std::vector<juce::uint8> data;
            for (int b : event)
                data.push_back ((juce::uint8) b);
            midi.addEvent (data.data(), (int) data.size(), position++);
        }
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    float value (int target) const { return links.parameterOf (target)->getValue(); }
    void setValue (int target, float normalised) { links.parameterOf (target)->setValueNotifyingHost (normalised); }

    // Runs the timer's follow-ups and answers the status lines they reported.
    juce::StringArray tick()
    {
        juce::StringArray lines;
        processor.onStatus = [&lines] (const juce::String& line) { lines.add (line); };
        processor.runFollowUps();
        processor.onStatus = nullptr;
        return lines;
    }
};

} // namespace vorn::test
