// The application entry: JUCE's standalone plug-in host, which opens the audio and MIDI devices,
// keeps the shell settings and wraps the processor made by createPluginFilter().
#include <juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp>

#include "processor/VornTessivaProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornTessivaProcessor();
}
