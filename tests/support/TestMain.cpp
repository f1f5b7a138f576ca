// Test entry: every test process gets its own temporary HOME (JUCE derives the music and
// application-data folders from it on Linux) and a running JUCE message manager on this thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

int main (int argc, char** argv)
{
    std::string home = "/tmp/vorn-test-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr)
        return 2;
    setenv ("HOME", home.c_str(), 1);
    // The editor's settings follow XDG_CONFIG_HOME when it is set: keep them in HOME too.
    unsetenv ("XDG_CONFIG_HOME");

    // Without DISPLAY, JUCE falls back to ":0", which on a shared machine may be somebody's
    // passing Xvfb; when it goes away mid-test the process dies. Headless means no display.
    if (const char* display = getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":vorn-no-display", 1);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
