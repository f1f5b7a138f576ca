// The application: one copy per user, the shell's settings read through the gate, the window,
// and one way out for every normal end (the close button, Ctrl+C, SIGTERM, SIGHUP, the app's own
// quit), which stores the processor's state once, before the processor goes.
#include "app/InstanceLock.h"
#include "app/QuitSignals.h"
#include "app/ShellSettings.h"
#include "app/ShellWindow.h"
#include "processor/VornTessivaProcessor.h"

#include <iostream>

namespace vorn::shell
{

class ShellApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VORN MIRREL"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    // The framework's own instance messaging does not work here; InstanceLock stands in.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        instance = std::make_unique<InstanceLock> (instanceFolder());
        if (const auto start = instance->claim (3000); start != InstanceLock::Start::first)
        {
            // Nothing of this start is opened or written: the first copy keeps everything.
            if (start == InstanceLock::Start::silent)
                std::cerr << "VORN MIRREL is already running, but did not answer\n";
            setApplicationReturnValue (start == InstanceLock::Start::knocked ? 0 : 1);
            instance.reset();
            quit();
            return;
        }

        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        auto opened = openShellSettings();
        settings = std::move (opened.file);
        window = std::make_unique<ShellWindow> (*settings);
        if (auto* processor = dynamic_cast<VornTessivaProcessor*> (window->getAudioProcessor()))
            processor->holdNotice (opened.notice);
        window->setVisible (true);
        window->printWindowLine();

        instance->listen ([this] {
            if (window != nullptr)
                window->bringForward();
        });
    }

    void systemRequestedQuit() override
    {
        // An open dialog is closed first, then the quit is asked again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }
        quit();
    }

    void shutdown() override
    {
        if (window != nullptr)
        {
            // The state and the window's place are on disk before anything closes.
            window->pluginHolder->savePluginState();
            window->keepPlace (*settings);
            settings->saveIfNeeded();

            // The framework's window writes its own idea of its place as it goes.
            const auto x = settings->getValue ("windowX"), y = settings->getValue ("windowY");
            window = nullptr;
            settings->setValue ("windowX", x);
            settings->setValue ("windowY", y);
        }
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings = nullptr;
        quitSignals = nullptr;
        instance = nullptr;
    }

private:
    std::unique_ptr<InstanceLock> instance;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<ShellWindow> window;
};

} // namespace vorn::shell

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vorn::shell::ShellApp();
}
