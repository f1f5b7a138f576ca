#include "app/DeviceWatch.h"

#include <dlfcn.h>

#include <utility>

namespace vorn::app
{

namespace
{
// While no JACK server runs, each try prints the client library's complaints; the first start
// has said it once, the tries stay quiet (as the framework's JACK device itself is once open).
void quietJack()
{
    using Printer = void (*) (const char*);
    if (void* jack = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD))
    {
        for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* set = reinterpret_cast<void (*) (Printer)> (dlsym (jack, name)))
                set ([] (const char*) {});
        dlclose (jack);
    }
}

// The setup the settings chose, read as the device manager reads it at start; the current one
// when nothing was chosen.
juce::AudioDeviceManager::AudioDeviceSetup chosenSetup (juce::AudioDeviceManager& devices,
                                                        const juce::XmlElement* chosen, juce::String& type)
{
    auto setup = devices.getAudioDeviceSetup();
    type = devices.getCurrentAudioDeviceType();
    if (chosen == nullptr)
        return setup;

    type = chosen->getStringAttribute ("deviceType", type);
    if (chosen->getStringAttribute ("audioDeviceName").isNotEmpty())
        setup.inputDeviceName = setup.outputDeviceName = chosen->getStringAttribute ("audioDeviceName");
    else
    {
        setup.inputDeviceName = chosen->getStringAttribute ("audioInputDeviceName");
        setup.outputDeviceName = chosen->getStringAttribute ("audioOutputDeviceName");
    }
    setup.bufferSize = chosen->getIntAttribute ("audioDeviceBufferSize", setup.bufferSize);
    setup.sampleRate = chosen->getDoubleAttribute ("audioDeviceRate", setup.sampleRate);
    if (chosen->hasAttribute ("audioDeviceInChans"))
    {
        setup.inputChannels.parseString (chosen->getStringAttribute ("audioDeviceInChans"), 2);
        setup.useDefaultInputChannels = false;
    }
    if (chosen->hasAttribute ("audioDeviceOutChans"))
    {
        setup.outputChannels.parseString (chosen->getStringAttribute ("audioDeviceOutChans"), 2);
        setup.useDefaultOutputChannels = false;
    }
    return setup;
}
} // namespace

DeviceWatch::DeviceWatch (std::function<juce::AudioDeviceManager*()> source, int intervalMs)
    : devices (std::move (source))
{
    startTimer (intervalMs);
}

DeviceWatch::~DeviceWatch()
{
    stopTimer();
}

void DeviceWatch::forTheApplication (std::function<juce::AudioDeviceManager*()> devices)
{
    struct Kept : DeviceWatch, juce::DeletedAtShutdown
    {
        using DeviceWatch::DeviceWatch;
    };
    // The shell makes its processor again on a reset to the default state: one watch is enough.
    static bool started = false;
    if (! std::exchange (started, true))
        new Kept (std::move (devices));
}

bool DeviceWatch::running (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

bool DeviceWatch::check()
{
    auto* manager = devices != nullptr ? devices() : nullptr;
    if (manager == nullptr)
        return false;
    if (running (*manager))
        return true;

    const auto chosen = manager->createStateXml();
    juce::String typeName;
    auto setup = chosenSetup (*manager, chosen.get(), typeName);
    // The user's own choice of no device stays.
    if (chosen != nullptr && setup.inputDeviceName.isEmpty() && setup.outputDeviceName.isEmpty())
        return false;

    quietJack();
    // Nothing chosen yet: as the manager does at start, the first type that has a device now (a
    // JACK server started after the application, where ALSA offers none).
    if (chosen == nullptr)
        for (auto* candidate : manager->getAvailableDeviceTypes())
        {
            candidate->scanForDevices();
            if (! candidate->getDeviceNames (false).isEmpty())
            {
                typeName = candidate->getTypeName();
                break;
            }
        }
    // A device that went away is let go first, so the manager opens it anew; with none open a
    // change of type does not wait for the old one to settle.
    manager->closeAudioDevice();
    if (typeName.isNotEmpty() && typeName != manager->getCurrentAudioDeviceType())
        manager->setCurrentAudioDeviceType (typeName, false);
    auto* type = manager->getCurrentDeviceTypeObject();
    if (type == nullptr)
        return false;
    // The device list is as old as the last scan: a server started since is not in it yet.
    type->scanForDevices();
    if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
    {
        manager->setAudioDeviceSetup (setup, false);
        if (running (*manager))
            return true;
    }
    // A chosen device that is not there: the type's own, as the manager does at start.
    setup.outputDeviceName = type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)];
    setup.inputDeviceName = type->getDeviceNames (true)[type->getDefaultDeviceIndex (true)];
    if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
        manager->setAudioDeviceSetup (setup, false);
    return running (*manager);
}

} // namespace vorn::app
