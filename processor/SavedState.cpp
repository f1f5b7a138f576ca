// The saved state: the parameter state with its PAD child, the MIDI settings and map, shores B to
// H, the five threads and the map folder, as the framework's binary XML block; and the restore,
// which takes nothing from a block it cannot trust.
#include "processor/VornTessivaProcessor.h"

#include "engine/FactoryThread.h"
#include "engine/OutsideNumbers.h"
#include "engine/SafeFiles.h"
#include "engine/SampleLoader.h"
#include "processor/StateBlock.h"
#include "processor/StateMigration.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

using namespace vorn::tessiva;

namespace
{

const juce::String kVersion { "0.4.8" };

// The rows a shore stores: all but ESCARCHA, MIX LOCK, VAIVÉN's own rows and TEMPO.
bool shoreKeeps (int i)
{
    return i != row::freeze && (i < row::mixLock || i > row::tempo);
}

using vorn::files::readNumber;

// A number from the state held to its range; anything else, "nan" and "inf" among it, gives
// the default.
double heldTo (const std::optional<double>& number, double low, double high, double fallback)
{
    if (! number || ! std::isfinite (*number))
        return fallback;
    return juce::jlimit (low, high, *number);
}

juce::String shoreNumber (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

// The first child of `type`, taken out of the tree (no undo); invalid when there is none.
juce::ValueTree takeOut (juce::ValueTree& tree, const juce::Identifier& type)
{
    auto child = tree.getChildWithName (type);
    if (child.isValid())
        tree.removeChild (child, nullptr);
    return child;
}

juce::ValueTree writeShores (const VornTessivaProcessor::Shores& shores)
{
    juce::ValueTree vaiven ("VAIVEN");
    for (int k = 1; k < (int) shores.size(); ++k)
    {
        const auto& shore = shores[(size_t) k];
        if (! shore)
            continue;

        juce::StringArray items;
        for (int i = 0; i < kNumParams; ++i)
            if (shoreKeeps (i))
                items.add (getParamSpec (i).id + "=" + shoreNumber (shore->values[(size_t) i]));

        juce::ValueTree child ("SHORE");
        child.setProperty ("index", k, nullptr);
        child.setProperty ("name", shore->name, nullptr);
        child.setProperty ("values", items.joinIntoString (" "), nullptr);
        vaiven.appendChild (child, nullptr);
    }
    return vaiven;
}

int rowOf (const juce::String& id)
{
    for (int i = 0; i < kNumParams; ++i)
        if (getParamSpec (i).id == id)
            return i;
    return -1;
}

VornTessivaProcessor::Shores readShores (const juce::ValueTree& vaiven)
{
    VornTessivaProcessor::Shores shores;
    for (const auto& child : vaiven)
    {
        const int index = child.getProperty ("index", 0);
        if (! child.hasType ("SHORE") || index < 1 || index > 7)
            continue;

        VornTessivaProcessor::Shore shore;
        shore.name = child.getProperty ("name").toString();
        for (int i = 0; i < kNumParams; ++i)
            shore.values[(size_t) i] = getParamSpec (i).def;
        shore.values[row::keysOn] = 1.0f;
        shore.values[row::dryOn] = 0.0f;

        for (const auto& item : juce::StringArray::fromTokens (child.getProperty ("values").toString(), " ", ""))
        {
            const int i = rowOf (item.upToFirstOccurrenceOf ("=", false, false));
            if (i < 0)
                continue;
            const auto& spec = getParamSpec (i);
            shore.values[(size_t) i] = (float) heldTo (readNumber (item.fromFirstOccurrenceOf ("=", false, false)),
                                                       spec.min, spec.max, spec.def);
        }
        shores[(size_t) index] = std::move (shore);
    }
    return shores;
}

} // namespace

juce::ValueTree VornTessivaProcessor::makeStateTree()
{
    auto tree = apvts.copyState();
    tree.setProperty ("presetName", presetName, nullptr);
    tree.setProperty ("factory", factory, nullptr);
    tree.setProperty ("version", kVersion, nullptr);
    return tree;
}

void VornTessivaProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = makeStateTree();
    writeMidiState (tree);
    tree.appendChild (writeShores (shores), nullptr);
    writeThreads (tree);
    tree.setProperty ("mapFolder", map.folder, nullptr);

    if (const auto xml = tree.createXml())
        writeStateBlock (*xml, destData);
}

void VornTessivaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    const auto xml = readStateBlock (data, (size_t) sizeInBytes);
    // Only a state of this product restores anything; any other block leaves the session be.
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    const auto midiMapTree = takeOut (tree, "MIDI_MAP");
    const auto midiSettings = takeOut (tree, "MIDI_SETTINGS");
    const auto vaiven = takeOut (tree, "VAIVEN");
    const auto threads = takeOut (tree, "THREADS");
    const auto oneThread = takeOut (tree, "THREAD");

    restoreThreads (threads, oneThread);

    const auto folder = tree.getProperty ("mapFolder").toString();
    tree.removeProperty ("mapFolder", nullptr);
    if (juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory())
        map.setFolder (juce::File (folder), false);

    restoreParameters (tree);
    readMidiState (midiMapTree, midiSettings);
    putShores (readShores (vaiven));
    undoManager.clearUndoHistory();
}

void VornTessivaProcessor::restoreParameters (juce::ValueTree& tree)
{
    struct Limits { double low, high, fallback; };
    std::map<juce::String, Limits> limits;
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        double fallback = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // States from before KEYS and DRY were switches had keys on and no dry signal.
        if (ranged->paramID == getParamSpec (row::keysOn).id) fallback = 1.0;
        if (ranged->paramID == getParamSpec (row::dryOn).id) fallback = 0.0;
        limits[ranged->paramID] = { range.start, range.end, fallback };
    }

    // The framework reads a value from every child naming a parameter, whatever its type and
    // however often it appears: each one is held to its range.
    std::set<juce::String> present;
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        const auto found = limits.find (id);
        if (found == limits.end())
            continue;
        present.insert (id);
        const auto& limit = found->second;
        const auto number = readNumber (child.getProperty ("value").toString());
        const double held = heldTo (number, limit.low, limit.high, limit.fallback);
        if (! number || held != *number)
            child.setProperty ("value", held, nullptr);
    }

    // The framework would keep the value a missing parameter had; a state means its default.
    for (const auto& [id, limit] : limits)
    {
        if (present.count (id) != 0)
            continue;
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", limit.fallback, nullptr);
        tree.appendChild (child, nullptr);
    }

    keepOldDriveLevel (tree);

    presetName = tree.getProperty ("presetName", "INIT").toString();
    factory = juce::jlimit (0, getNumPrograms() - 1, (int) tree.getProperty ("factory", 0));

    apvts.replaceState (tree);

    original.reset();
    showingOriginal = false;
}

void VornTessivaProcessor::writeThreads (juce::ValueTree& root) const
{
    juce::ValueTree threads ("THREADS");
    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
    {
        juce::ValueTree thread ("THREAD");
        thread.setProperty ("slot", slot, nullptr);
        // Only the built-in sound is named as the factory's: a sound without a file of its own
        // would otherwise come back after a restart as a sound it never was.
        if (const auto sound = slotSound (slot))
        {
            if (sound->path.isNotEmpty())
                thread.setProperty ("file", sound->path, nullptr);
            else if (sound->factory)
                thread.setProperty ("factory", true, nullptr);
        }
        else if (slotFiles[(size_t) slot].isNotEmpty())
        {
            thread.setProperty ("file", slotFiles[(size_t) slot], nullptr);
        }
        threads.appendChild (thread, nullptr);
    }
    root.appendChild (threads, nullptr);
}

void VornTessivaProcessor::restoreThreads (const juce::ValueTree& threads, const juce::ValueTree& oneThread)
{
    struct Entry
    {
        bool factorySound = false;
        std::optional<juce::String> file;
    };
    std::array<Entry, Engine::kNumSlots> entries {};

    if (threads.isValid())
    {
        for (const auto& child : threads)
        {
            const int slot = child.getProperty ("slot", -1);
            if (! child.hasType ("THREAD") || ! juce::isPositiveAndBelow (slot, Engine::kNumSlots))
                continue;
            Entry entry;
            if (child.hasProperty ("file"))
                entry.file = child.getProperty ("file").toString();
            else
                entry.factorySound = (bool) child.getProperty ("factory", false);
            entries[(size_t) slot] = entry;
        }
    }
    else
    {
        // A state from before there were five threads held one, or none: then the factory sound.
        const auto file = oneThread.getProperty ("file").toString();
        if (file.isNotEmpty())
            entries[0].file = file;
        else
            entries[0].factorySound = true;
    }

    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
    {
        const auto& entry = entries[(size_t) slot];
        slotFiles[(size_t) slot].clear();

        if (entry.file)
        {
            // Only an absolute path naming a regular file is opened: never a FIFO, a device or a
            // folder. Anything else is remembered, so the next save still names it.
            const auto& path = *entry.file;
            std::shared_ptr<const Sample> sound;
            if (juce::File::isAbsolutePath (path) && vorn::files::isRegularFile (juce::File (path)))
                sound = loadSampleFile (juce::File (path), formats());
            if (sound == nullptr)
                slotFiles[(size_t) slot] = path;
            putThread (slot, std::move (sound));
        }
        else if (entry.factorySound)
        {
            // The factory sound already on the thread stays the very same sound.
            auto current = slotSound (slot);
            if (current == nullptr || ! current->factory)
                current = makeFactoryThread (getSampleRate() > 0.0 ? getSampleRate() : 48000.0);
            putThread (slot, std::move (current));
        }
        else
        {
            putThread (slot, nullptr);
        }
    }
}

void VornTessivaProcessor::writeMidiState (juce::ValueTree& root) const
{
    root.appendChild (midiMap->toTree(), nullptr);

    juce::ValueTree settings ("MIDI_SETTINGS");
    settings.setProperty ("channel", midiChannel.load(), nullptr);
    settings.setProperty ("programChange", programChange.load(), nullptr);
    settings.setProperty ("thru", midiThru.load(), nullptr);
    settings.setProperty ("outChannel", midiOutChannel.load(), nullptr);
    root.appendChild (settings, nullptr);
}

void VornTessivaProcessor::readMidiState (const juce::ValueTree& midiMapTree, const juce::ValueTree& settings)
{
    const auto integer = [&settings] (const char* key, int fallback, int low, int high) {
        const auto number = readNumber (settings.getProperty (key).toString());
        return (int) heldTo (number ? std::optional<double> (std::trunc (*number)) : std::nullopt, low, high, fallback);
    };
    const auto flag = [&settings] (const char* key, bool fallback) {
        return settings.hasProperty (key) ? (bool) settings.getProperty (key) : fallback;
    };

    midiChannel.exchange (integer ("channel", 0, 0, 16));
    programChange.exchange (flag ("programChange", true));
    midiThru.exchange (flag ("thru", false));
    midiOutChannel.exchange (integer ("outChannel", 1, 1, 16));

    // Only a file that holds the links as they are is worth more than the state: a damaged one
    // left the map empty, and keeping that would wipe every link the state holds.
    const bool keepFile = ! stateRestored && midiMap->fileHoldsLinks && midiFileIsNewerThanState();
    stateRestored = true;

    // The state's links become the map and are written to its file at once.
    if (midiMapTree.isValid() && ! keepFile)
    {
        // A refusal not yet told no longer started the session without links.
        if (midiFileNotice.isNotEmpty() && ! midiMap->fileHoldsLinks)
            midiFileNotice = "MIDI  |  THE MIDI MAP FILE COULD NOT BE READ  |  THE SESSION'S OWN LINKS STAND";
        midiMap->fromTree (midiMapTree, false);
        if (! midiMap->saveDefault())
            midiWriteNotice = "MIDI  |  " + midiMap->notWritten();
    }
}

bool VornTessivaProcessor::midiFileIsNewerThanState() const
{
    const auto stateFile = shellStateFile ? shellStateFile() : juce::File();
    const auto mapFile = midiMap->defaultFile();
    if (stateFile == juce::File() || ! vorn::files::isRegularFile (stateFile) || ! vorn::files::isRegularFile (mapFile))
        return false;
    return mapFile.getLastModificationTime() > stateFile.getLastModificationTime();
}
