/*
 * Runs a real processor's pad engine on clocks, a foreground flag and a window list that the test
 * sets by hand. The fixture hands a ScriptedSurroundings to the engine, keeps a plain pointer to
 * it and ticks once, so that later ticks have a reading to measure from. A test then writes axes
 * or parameters, advances the clock and ticks; the engine reacts only in that tick. GestureCounter
 * listens to the parameters alongside and records the gestures a host would see.
 */
#pragma once

// The real processor with its pad engine on scripted surroundings: the tests move the clocks and
// the foreground themselves and call the engine's tick, so nothing waits for time to pass.

#include "engine/ProductFolder.h"
#include "pad/PadEngine.h"
#include "processor/PadSetup.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn::test
{

struct ScriptedSurroundings : vorn::pad::Surroundings
{
    juce::uint32 ms = 5000;
    double preciseMs = 5000.0;
    bool foreground = true;
    int dismissals = 0;
    std::vector<juce::Component*> windows;

    juce::uint32 milliseconds() override { return ms; }
    double preciseMilliseconds() override { return preciseMs; }
    bool isForeground() override { return foreground; }
    void dismissMenus() override { ++dismissals; }
    int windowCount() override { return (int) windows.size(); }
    juce::Component* window (int index) override { return windows[(size_t) index]; }

    // Moves both clocks together. The millisecond clock drops fractions, so steps should be whole
    // and not negative: advancing by 0.5 would move only the precise clock.
    void advance (double milliseconds)
    {
        ms += (juce::uint32) milliseconds;
        preciseMs += milliseconds;
    }
};

// Counts the change gestures hosts see, per parameter ID.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Keeps its own copy of the list, so the destructor unregisters from exactly the parameters
    // registered here. They must outlive the counter; one declared inside a test goes before the
    // fixture's processor does.
    explicit GestureCounter (const std::vector<juce::RangedAudioParameter*>& watched) : parameters (watched)
    {
        for (auto* p : parameters)
            p->addListener (this);
    }
    ~GestureCounter() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    // The host's callback gives only an index, so the parameter is looked up to count by ID. A
    // first gesture creates its entry at 0 before adding to it.
    void parameterGestureChanged (int index, bool starting) override
    {
        for (auto* p : parameters)
            if (p->getParameterIndex() == index)
                ++(starting ? begun : ended)[p->paramID];
    }

    // Checks for the ID first, because at() throws on a missing key. An ID without gestures reads
    // as 0.
    int begins (const juce::String& id) const { return begun.count (id) ? begun.at (id) : 0; }
    int ends (const juce::String& id) const { return ended.count (id) ? ended.at (id) : 0; }
    int totalBegins() const { int n = 0; for (auto& [id, k] : begun) n += k; return n; }
    int totalEnds() const { int n = 0; for (auto& [id, k] : ended) n += k; return n; }

    std::vector<juce::RangedAudioParameter*> parameters;
    std::map<juce::String, int> begun, ended;
};

struct PadFixture : ::testing::Test
{
    VornTessivaProcessor processor;
    // Must stay declared after the processor, since members are built in order of declaration.
    vorn::pad::Engine& pad = *processor.padEngine;
    ScriptedSurroundings* world = nullptr;

    PadFixture()
    {
        auto scripted = std::make_unique<ScriptedSurroundings>();
        // Taken before the move, which leaves the unique_ptr empty. The engine owns the object
        // from then on.
        world = scripted.get();
        pad.useSurroundings (std::move (scripted));
        tick(); // the clock's first reading
    }

    void tick() { pad.timerCallback(); }

    void later (double milliseconds)
    {
        world->advance (milliseconds);
        tick();
    }

    void setAxis (int axis, float value) { pad.axes[(size_t) axis]->setValueNotifyingHost (value); }
    float axis (int axis) const { return pad.axes[(size_t) axis]->getValue(); }

    // A row's normalised value, and setting it.
    float value (int row) const { return processor.params[(size_t) row]->getValue(); }
    void setValue (int row, float normalised) { processor.params[(size_t) row]->setValueNotifyingHost (normalised); }

    // An unknown name fails the test but still returns the first template, so the caller has a
    // valid reference to go on with.
    const vorn::pad::Template& factory (const juce::String& name) const
    {
        for (const auto& t : pad.factoryTemplates)
            if (t.name == name)
                return t;
        ADD_FAILURE() << "no factory template " << name;
        return pad.factoryTemplates.front();
    }

    // Gives an invalid tree when the state has no PAD child.
    juce::ValueTree padTree() const { return processor.apvts.state.getChildWithName ("PAD"); }
};

} // namespace vorn::test
