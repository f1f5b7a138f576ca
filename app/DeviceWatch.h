#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace vorn::app
{

// Keeps the standalone application's audio device going. Every so often, on the message thread,
// it looks whether a device runs; when none does (none could be opened at start, or a running one
// went away, as when the JACK server is killed), it opens the device the settings chose again, so
// the sound comes back by itself once the device can be opened. A choice of no device at all is
// left alone.
class DeviceWatch : private juce::Timer
{
public:
    // `devices` gives the application's device manager, or null while there is none.
    explicit DeviceWatch (std::function<juce::AudioDeviceManager*()> devices, int intervalMs = 1500);
    ~DeviceWatch() override;

    // One look, and one try to open the device when none runs; true when a device runs after it.
    bool check();

    // Whether a device of this manager is open and playing.
    static bool running (juce::AudioDeviceManager&);

    // One watch for the life of the application (later calls add none), deleted with the
    // framework's other singletons before the message loop goes.
    static void forTheApplication (std::function<juce::AudioDeviceManager*()> devices);

private:
    void timerCallback() override { check(); }

    std::function<juce::AudioDeviceManager*()> devices;
};

} // namespace vorn::app
