// The application entry: JUCE's standalone plug-in host, which opens the audio and MIDI devices,
// keeps the shell settings and wraps the processor made by createPluginFilter().
// Our headers come first: the plug-in client defines Component as a macro, which would turn
// every juce::Component in them into juce::juce::Component.
#include "app/DeviceWatch.h"
#include "editor/VornTessivaEditor.h"
#include "processor/VornTessivaProcessor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The MIDI links menu's PORTS item opens the holder's audio and MIDI settings.
    VornTessivaEditor::standalonePorts() = []
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            holder->showAudioSettingsDialog();
    };
    // Opens the audio device again while none runs.
    vorn::app::DeviceWatch::forTheApplication ([] {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        return holder != nullptr ? &holder->deviceManager : nullptr;
    });
    return new VornTessivaProcessor();
}
