#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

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

    static std::string home = "/tmp/vorn-fuzz-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    std::atexit ([] { juce::File (home).deleteRecursively(); });
    // Never shut down: the fuzzer exits from inside its loop, while the targets' objects live.
    new juce::ScopedJuceInitialiser_GUI();
}

} // namespace vorn::fuzz
