/*
 * Sets up the process for a fuzz target and renders test blocks through a processor. start must
 * come before preparedProcessor, so that the temporary HOME and JUCE are in place when the
 * processor is built.
 */
#include "FuzzSupport.h"

#include "processor/VornTessivaProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace vorn::fuzz
{

void start()
{
    static bool started = false;
    if (started)
        return;
    started = true;

    // Static because mkdtemp writes the real name over the X's in place, and the exit handler
    // below reads it after start has returned.
    static std::string home = "/tmp/vorn-fuzz-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    std::atexit ([] { juce::File (home).deleteRecursively(); });
    // Never shut down: the fuzzer exits from inside its loop, while the targets' objects live.
    new juce::ScopedJuceInitialiser_GUI();
}

VornTessivaProcessor& preparedProcessor()
{
    static auto* made = [] {
        auto* p = new VornTessivaProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *made;
}

void renderNumbers (VornTessivaProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    processor.processBlock (buffer, midi);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                __builtin_trap();
}

} // namespace vorn::fuzz
