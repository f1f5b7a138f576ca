#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace vorn::fuzz
{

void start()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    if (juce != nullptr)
        return;

    static std::string home = "/tmp/vorn-fuzz-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    std::atexit ([] { juce::File (home).deleteRecursively(); });
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

} // namespace vorn::fuzz
