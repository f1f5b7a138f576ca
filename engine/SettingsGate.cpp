#include "engine/SettingsGate.h"

#include "engine/SafeFiles.h"

#include <cstdio>

namespace vorn::files
{

namespace
{
// Settings hold elements and attributes only. Text beside an element makes the framework's
// property file crash as it reads the element back into a value (its one-line writer then
// breaks a long line with a newline text it does not have).
bool holdsText (const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;
    return false;
}

bool passes (const juce::File& file, int maxDepth, juce::int64 maxBytes)
{
    // The framework's property files keep their keys under one PROPERTIES root; any other XML
    // would be read as empty and then written over.
    const auto xml = readXml (file, maxDepth, maxBytes);
    return xml != nullptr && xml->hasTagName ("PROPERTIES") && ! holdsText (*xml);
}

// Whether anything, even a dangling link, holds the name.
bool taken (const juce::File& place)
{
    return place.exists() || place.isSymbolicLink();
}

juce::File damagedPlace (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileName();
    auto place = folder.getChildFile (name + ".damaged");
    for (int n = 2; taken (place) && n < 1000; ++n)
        place = folder.getChildFile (name + " " + juce::String (n) + ".damaged");
    return taken (place) ? juce::File() : place;
}
} // namespace

SettingsCheck admitSettings (const juce::File& file, int maxDepth, juce::int64 maxBytes)
{
    SettingsCheck check;
    if (! taken (file) || passes (file, maxDepth, maxBytes))
        return check;

    check.refused = true;
    // A plain rename: it moves FIFOs, devices and links themselves, never what they lead to.
    const auto place = damagedPlace (file);
    if (place != juce::File()
        && std::rename (file.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0)
        check.keptAs = place;
    return check;
}

juce::String settingsNotice (const juce::File& file, const SettingsCheck& check)
{
    if (! check.refused)
        return {};
    const auto name = file.getFileName().toUpperCase();
    if (check.keptAs == juce::File())
        return "SETTINGS  |  " + name + " COULD NOT BE READ OR MOVED ASIDE  |  STARTED FRESH, NOTHING IS KEPT";
    return "SETTINGS  |  " + name + " COULD NOT BE READ  |  KEPT AS " + check.keptAs.getFileName().toUpperCase()
           + ", STARTED FRESH";
}

} // namespace vorn::files
