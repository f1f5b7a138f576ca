// Writes a known state into the standalone shell's settings file, or checks that the state the
// shell saved there still holds it: a moved parameter, a shore, a thread's file and the MIDI
// listen channel. Or, for a session played in the window: writes a link into "MIDI Map.xml", and
// checks that the state the shell saved holds the preset stepped to, SPRAY moved away from that
// preset's value and the link.
//   vorn_state_tool write <settings file> <sound file>
//   vorn_state_tool check <settings file> <sound file>
//   vorn_state_tool link <cc> <target>
//   vorn_state_tool session <settings file> <factory preset> <cc> <target>
#include "engine/FactoryPresets.h"
#include "engine/ProductFolder.h"
#include "processor/VornTessivaProcessor.h"

#include <iostream>
#include <optional>

using namespace vorn::tessiva;

namespace
{

// `write` stores these values and `check` compares against them, so a settings file written before
// one of them changes will fail the check.
constexpr float kSpray = 0.77f;
constexpr float kShoreTone = 450.0f;
constexpr int kListenChannel = 7;
const juce::String kShoreName { "KEPT SHORE" };

std::unique_ptr<juce::PropertiesFile> open (const juce::String& path)
{
    // The options stay at their defaults because the file is given outright and no location has to
    // be worked out from them.
    juce::PropertiesFile::Options options;
    return std::make_unique<juce::PropertiesFile> (juce::File (path), options);
}

// Builds a processor, changes one thing of each kind and saves its state as the shell would.
// Returns 0 once the file is written and 1 if the sound cannot be loaded or the save fails.
int write (const juce::String& settingsPath, const juce::File& sound)
{
    VornTessivaProcessor processor;
    auto* spray = processor.params[row::spray];
    // The parameter takes a normalised value, so 0.77 in the row's own units is converted first.
    spray->setValueNotifyingHost (spray->convertTo0to1 (kSpray));

    VornTessivaProcessor::Shores shores;
    VornTessivaProcessor::Shore shore { kShoreName, {} };
    // A new shore holds zeros, which need not suit every row, so all rows take their defaults
    // before TONE is set apart.
    for (int i = 0; i < kNumParams; ++i)
        shore.values[(size_t) i] = getParamSpec (i).def;
    shore.values[row::tone] = kShoreTone;
    // Index 0 is A, so index 3 is shore D, the name `check` reports.
    shores[3] = shore;
    processor.putShores (shores);

    processor.midiChannel = kListenChannel;

    // Slots count from 0, so slot 2 is the one `check` calls thread 3.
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

// Restores the saved state into a fresh processor and tests every item before returning, so one
// run lists all that was lost. Returns 0 only when nothing failed.
int check (const juce::String& settingsPath, const juce::File& sound)
{
    auto settings = open (settingsPath);
    juce::MemoryBlock block;
    // Text that does not decode and a block without bytes both end here, before a processor is
    // built.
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
    // The value has been through the normalised range and back, so it is compared within a small
    // tolerance rather than exactly.
    expect (std::abs (processor.raw[row::spray]->load() - kSpray) < 1e-4f, "SPRAY");
    const auto& shore = processor.shores[3];
    expect (shore.has_value() && shore->name == kShoreName, "shore D");
    expect (shore.has_value() && std::abs (shore->values[row::tone] - kShoreTone) < 0.01f, "shore D's TONE");

    expect (processor.midiChannel.load() == kListenChannel, "the MIDI listen channel");

    std::shared_ptr<const Sample> thread;
    {
        // Holds the slot lock only long enough to copy the shared pointer; the copy keeps the
        // sound alive for the comparison after the lock is released.
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        thread = processor.engine.slots[2];
    }
    expect (thread != nullptr && thread->path == sound.getFullPathName(), "thread 3's file");
    return failures == 0 ? 0 : 1;
}

std::optional<juce::MemoryBlock> savedState (const juce::String& settingsPath)
{
    auto settings = open (settingsPath);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (settings->getValue ("filterState")) || block.getSize() == 0)
        return {};
    return block;
}

// Links on channel 1, the channel `session` looks for. The processor's constructor has already
// read the map file, so the link is added to a map that starts from that file's contents.
int link (int cc, int target)
{
    VornTessivaProcessor processor;
    processor.midiMap->linkUser (vorn::MidiMap::cc, 1, cc, target);
    return processor.midiMap->saveDefault() ? 0 : 1;
}

int session (const juce::String& settingsPath, int factory, int cc, int target)
{
    const auto block = savedState (settingsPath);
    if (! block)
    {
        std::cerr << "no saved state\n";
        return 1;
    }
    // The map file must not stand in for the state: only the state's links count here.
    const auto mapFile = vorn::tessiva::productFolder().getChildFile ("MIDI Map.xml");
    // Has to go before the processor is built, because the constructor reads this file.
    mapFile.deleteFile();

    VornTessivaProcessor processor;
    processor.setStateInformation (block->getData(), (int) block->getSize());

    int failures = 0;
    const auto expect = [&failures] (bool holds, const juce::String& what) {
        if (! holds)
        {
            std::cerr << "not kept: " << what << "\n";
            ++failures;
        }
    };
    const auto& preset = getFactoryPresets()[(size_t) factory];
    expect (processor.factory == factory && processor.presetName == preset.name,
            "the preset " + preset.name + " (the state holds " + processor.presetName + ")");
    const float spray = processor.raw[row::spray]->load();
    // Passes when the value differs from the preset's by more than 0.001; the session only has to
    // have moved SPRAY, not to a particular place.
    expect (std::abs (spray - preset.values[row::spray]) > 1e-3f,
            "SPRAY moved away from " + juce::String (preset.values[row::spray]) + " (the state holds " + juce::String (spray) + ")");
    bool linked = false;
    // One link must match in source, channel, number and target together; partial matches spread
    // over several links do not count.
    for (const auto& l : processor.midiMap->getLinks())
        linked = linked || (l.source == vorn::MidiMap::cc && l.channel == 1 && l.number == cc && l.target == target);
    expect (linked, "the link from CC " + juce::String (cc));
    // Restoring a state can write the map file again, so it is removed once more to keep this link
    // out of later runs.
    mapFile.deleteFile();
    return failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    // Stays alive for the whole of main, so the message manager exists before any processor is
    // built and outlasts it.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode (argc > 1 ? argv[1] : "");
    // `link` takes as many arguments as `write` and `check`, so it is tested before the shared
    // path below, which would read its first number as a settings path. Exit code 2 means wrong
    // usage, 1 a failed run.
    if (mode == "link" && argc == 4)
        return link (std::atoi (argv[2]), std::atoi (argv[3]));
    if (mode == "session" && argc == 6)
        return session (argv[2], std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]));
    if (argc != 4)
    {
        std::cerr << "usage: vorn_state_tool write|check <settings file> <sound file> | link <cc> <target>"
                     " | session <settings file> <factory preset> <cc> <target>\n";
        return 2;
    }

    const juce::String settings (argv[2]);
    // A relative sound path is resolved against the working directory and an absolute one is kept,
    // so `check` compares full paths. Run it from the same directory as `write` if the path is
    // relative.
    const juce::File sound (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    if (mode == "write") return write (settings, sound);
    if (mode == "check") return check (settings, sound);
    return 2;
}
