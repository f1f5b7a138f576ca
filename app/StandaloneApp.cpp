// The application entry: JUCE's standalone plug-in client, which opens the audio and MIDI devices
// and wraps the processor made by createPluginFilter(), here with our own application (ShellApp).
// Our headers come first: the plug-in client defines Component as a macro, which would turn
// every juce::Component in them into juce::juce::Component.
#include "app/DeviceWatch.h"
#include "editor/VornTessivaEditor.h"
#include "processor/VornTessivaProcessor.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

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
