// Writes a known state into the standalone shell's settings file, or checks that the state the
// shell saved there still holds it: a moved parameter, a shore, a thread's file and the MIDI
// listen channel.
//   vorn_state_tool write <settings file> <sound file>
//   vorn_state_tool check <settings file> <sound file>
#include "processor/VornTessivaProcessor.h"

#include <iostream>

using namespace vorn::tessiva;

namespace
{

constexpr float kSpray = 0.77f;
constexpr float kShoreTone = 450.0f;
constexpr int kListenChannel = 7;
const juce::String kShoreName { "KEPT SHORE" };

std::unique_ptr<juce::PropertiesFile> open (const juce::String& path)
{
    juce::PropertiesFile::Options options;
    return std::make_unique<juce::PropertiesFile> (juce::File (path), options);
}

int write (const juce::String& settingsPath, const juce::File& sound)
{
    VornTessivaProcessor processor;
    auto* spray = processor.params[row::spray];
    spray->setValueNotifyingHost (spray->convertTo0to1 (kSpray));

    VornTessivaProcessor::Shores shores;
    VornTessivaProcessor::Shore shore { kShoreName, {} };
    for (int i = 0; i < kNumParams; ++i)
        shore.values[(size_t) i] = getParamSpec (i).def;
    shore.values[row::tone] = kShoreTone;
    shores[3] = shore;
    processor.putShores (shores);

    processor.midiChannel = kListenChannel;

    if (! processor.loadThread (sound, 2))
    {
        std::cerr << "could not load " << sound.getFullPathName() << "\n";
        return 1;
    }

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto settings = open (settingsPath);
    settings->setValue ("filterState", block.toBase64Encoding());
    return settings->saveIfNeeded() ? 0 : 1;
}

int check (const juce::String& settingsPath, const juce::File& sound)
{
    auto settings = open (settingsPath);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (settings->getValue ("filterState")) || block.getSize() == 0)
    {
        std::cerr << "no saved state\n";
        return 1;
    }

    VornTessivaProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    int failures = 0;
    const auto expect = [&failures] (bool holds, const char* what) {
        if (! holds)
        {
            std::cerr << "not kept: " << what << "\n";
            ++failures;
        }
    };
    expect (std::abs (processor.raw[row::spray]->load() - kSpray) < 1e-4f, "SPRAY");
    const auto& shore = processor.shores[3];
    expect (shore.has_value() && shore->name == kShoreName, "shore D");
    expect (shore.has_value() && std::abs (shore->values[row::tone] - kShoreTone) < 0.01f, "shore D's TONE");

    expect (processor.midiChannel.load() == kListenChannel, "the MIDI listen channel");

    std::shared_ptr<const Sample> thread;
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        thread = processor.engine.slots[2];
    }
    expect (thread != nullptr && thread->path == sound.getFullPathName(), "thread 3's file");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: vorn_state_tool write|check <settings file> <sound file>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode (argv[1]);
    const juce::String settings (argv[2]);
    const juce::File sound (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    if (mode == "write") return write (settings, sound);
    if (mode == "check") return check (settings, sound);
    return 2;
}
