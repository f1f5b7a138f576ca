// libFuzzer target: any bytes as a saved state. After each load the processor must still render
// a few chunks of numbers; a crash, a hang, a sanitizer report or a sample that is not a number
// is a finding.
#include "processor/VornTessivaProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{

VornTessivaProcessor& processor()
{
    // Both live until the process ends: the framework's own statics go first at exit.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = [] {
        auto* made = new VornTessivaProcessor();
        made->prepareToPlay (48000.0, 256);
        return made;
    }();
    juce::ignoreUnused (juce);
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Whatever the states name, nothing reaches the real user folders.
    static std::string home = "/tmp/vorn-fuzz-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) std::min<size_t> (size, 1u << 30));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort();
    }
    return 0;
}
