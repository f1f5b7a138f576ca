// The MIDI map's tree form (the saved state's MIDI_MAP child) and the "MIDI Map.xml" file.
#include "midimap/MidiMap.h"

#include "engine/OutsideNumbers.h"
#include "engine/ProductFolder.h"
#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"

#include <cmath>
#include <optional>

namespace vorn
{

namespace
{
// MIDI_MAP > NOTES > LINK: a file that nests deeper is not one of ours.
constexpr int kFileDepth = 3;

const juce::Identifier kRoot { "MIDI_MAP" };
const juce::Identifier kLink { "LINK" };
const juce::Identifier kNotes { "NOTES" };
const juce::Identifier kNrpns { "NRPNS" };
const juce::Identifier kControllerMap { "CONTROLLER_MAP" };

// Each keyword returned here is one that parseMode turns back into the same mode, so the two
// functions must change together. Absolute has no keyword: linkTree leaves the property out for
// it.
const char* modeKeyword (MidiMap::Mode mode)
{
    switch (mode)
    {
        case MidiMap::relativeTwos:    return "relative-twos";
        case MidiMap::relativeOffset:  return "relative-offset";
        case MidiMap::relativeSignbit: return "relative-signbit";
        case MidiMap::fourteenBit:     return "14bit";
        default:                       return "";
    }
}

// A number property, or `fallback` when it is absent; nothing when it is not a number written
// out whole or not finite, so that a hostile file never reaches a cast or a table index with it.
std::optional<double> number (const juce::ValueTree& node, const char* name, double fallback)
{
    // A ValueTree hands back a void value for a missing property, which is how absence is told
    // from a value that cannot be read.
    const auto& value = node.getProperty (name);
    if (value.isVoid())
        return fallback;
    const auto x = files::readNumber (value);
    if (! x || ! std::isfinite (*x))
        return {};
    return x;
}

// A whole-number property (a channel, a control number, an action), or `fallback` when it is
// absent; nothing when it is not a whole number a 32-bit integer holds.
std::optional<int> wholeNumber (const juce::ValueTree& node, const char* name, int fallback)
{
    const auto& value = node.getProperty (name);
    if (value.isVoid())
        return fallback;
    return files::readWholeNumber (value);
}

} // namespace

// Besides the keywords that modeKeyword writes, this takes shorter aliases, in any letter case and
// with spaces around them. Unknown text becomes absolute, so a misspelt mode does not cost the
// link.
MidiMap::Mode MidiMap::parseMode (const juce::String& keyword)
{
    const auto k = keyword.trim().toLowerCase();
    if (k == "relative" || k == "relative-twos" || k == "twos")             return relativeTwos;
    if (k == "relative-offset" || k == "offset" || k == "binoffset")        return relativeOffset;
    if (k == "relative-signbit" || k == "signbit" || k == "signed")         return relativeSignbit;
    if (k == "14bit" || k == "14-bit" || k == "fine")                        return fourteenBit;
    return absolute;
}

// Writes channel and cc every time, but the response properties only where they differ from what
// readLink assumes when they are absent. The defaults on both sides must therefore stay equal.
juce::ValueTree MidiMap::linkTree (const Link& link) const
{
    juce::ValueTree node (kLink);
    node.setProperty ("channel", link.channel, nullptr);
    node.setProperty ("cc", link.number, nullptr);

    // An action is stored as its offset from kFirstAction, which readLink adds back. A parameter
    // is stored by its ID rather than its index, so a reordered target table does not redirect
    // saved links.
    if (link.target >= kFirstAction)
        node.setProperty ("action", link.target - kFirstAction, nullptr);
    else if (auto* parameter = parameterOf (link.target))
        node.setProperty ("param", parameter->paramID, nullptr);

    // A note link carries no response: readLink stores none for that source, so these properties
    // would be lost on the way back.
    if (link.source != note)
    {
        if (link.mode != absolute)
            node.setProperty ("mode", modeKeyword (link.mode), nullptr);
        if (link.min > 0.0f)
            node.setProperty ("min", link.min, nullptr);
        if (link.max < 1.0f)
            node.setProperty ("max", link.max, nullptr);
        if (link.invert)
            node.setProperty ("invert", true, nullptr);
        if (link.pickup)
            node.setProperty ("pickup", true, nullptr);
    }

    // Children of the controller map are read with cc as their fallback source, so a note or NRPN
    // link there must name its own. In the user layer the enclosing group already tells the
    // source.
    if (link.fromMap && link.source != cc)
        node.setProperty ("source", link.source == note ? "note" : "nrpn", nullptr);
    return node;
}

juce::ValueTree MidiMap::toTree() const
{
    juce::ValueTree root (kRoot);
    root.setProperty ("version", 2, nullptr);
    juce::ValueTree notes (kNotes), nrpns (kNrpns), controllerMap (kControllerMap);

    for (const auto& link : getLinks())
    {
        auto node = linkTree (link);
        if (link.fromMap)
            controllerMap.appendChild (node, nullptr);
        else if (link.source == note)
            notes.appendChild (node, nullptr);
        else if (link.source == nrpn)
            nrpns.appendChild (node, nullptr);
        else
            root.appendChild (node, nullptr);
    }

    if (notes.getNumChildren() > 0)
        root.appendChild (notes, nullptr);
    if (nrpns.getNumChildren() > 0)
        root.appendChild (nrpns, nullptr);
    // The name decides whether the controller map is written, not its number of links.
    if (mapName.isNotEmpty())
    {
        controllerMap.setProperty ("name", mapName, nullptr);
        root.appendChild (controllerMap, nullptr);
    }
    return root;
}

// Adds one link to the layer, or returns false and leaves the layer as it was. Numbers out of
// range are clamped, while unreadable numbers and unknown targets refuse the link. replacedOne may
// be null; it is only ever set to true, so the caller must start it at false.
bool MidiMap::readLink (const juce::ValueTree& node, Layer& layer, Source fallback, bool* replacedOne)
{
    if (! node.hasType (kLink))
        return false;

    // An explicit "note" or "nrpn" wins over the group the link sits in. Other text, even "cc",
    // leaves the fallback in force.
    const auto sourceText = node.getProperty ("source").toString();
    const Source source = sourceText == "nrpn" ? nrpn : sourceText == "note" ? note : fallback;

    const auto channelValue = wholeNumber (node, "channel", 1);
    const auto numberValue = wholeNumber (node, "cc", 0);
    const auto minValue = number (node, "min", 0.0);
    const auto maxValue = number (node, "max", 1.0);
    if (! channelValue || ! numberValue || ! minValue || ! maxValue)
        return false;

    // Channel 20 becomes 16 and controller 200 becomes 127. Two different links in a file can thus
    // land on the same control, and the later one replaces the earlier.
    const int channel = juce::jlimit (1, 16, *channelValue);
    const int controlNumber = juce::jlimit (0, source == nrpn ? 16383 : 127, *numberValue);

    int target = -1;
    // When both properties are present, the action wins and the parameter ID is not looked at.
    if (node.hasProperty ("action"))
    {
        const auto action = wholeNumber (node, "action", -1);
        if (! action || *action < 0 || *action >= kNumActions)
            return false;
        target = kFirstAction + *action;
    }
    else
    {
        const auto id = node.getProperty ("param").toString();
        for (int t = 0; t < kNumTargets && target < 0; ++t)
            if (auto* parameter = parameterOf (t); parameter != nullptr && parameter->paramID == id)
                target = t;
        if (target < 0)
            return false;
    }

    Response r;
    r.mode = parseMode (node.getProperty ("mode", "absolute").toString());
    r.invert = (bool) node.getProperty ("invert", false);
    r.pickup = (bool) node.getProperty ("pickup", false);
    r.minStep = Response::stepOf ((float) *minValue);
    r.maxStep = Response::stepOf ((float) *maxValue);
    // Targets are stored one higher so that 0 can mean "no link": target 0 is kept as 1. The index
    // gives each channel 128 entries, so channel 2 with controller 7 lands at 135.
    const auto t1 = (std::int32_t) (target + 1);
    const int index = (channel - 1) * 128 + controlNumber;

    if (source == cc)
    {
        // The response goes in before the target, so a reader that loads the new target and then
        // the response does not get the old response.
        layer.response[(size_t) index].store (r.pack());
        if (layer.cc[(size_t) index].exchange (t1) != 0 && replacedOne != nullptr)
            *replacedOne = true;
        return true;
    }
    if (source == note)
    {
        if (layer.note[(size_t) index].exchange (t1) != 0 && replacedOne != nullptr)
            *replacedOne = true;
        return true;
    }

    // The channel sits above the 14 bits of the control number, so no two pairs share a key:
    // channel 1 with number 0 gives 16385. A key is never 0, which marks a free slot.
    const auto key = (std::int32_t) ((channel * 16384 + controlNumber) + 1);
    NrpnSlot* chosen = nullptr;
    for (auto& slot : layer.nrpn)
        if (slot.control.load() == key)
        {
            chosen = &slot;
            if (replacedOne != nullptr)
                *replacedOne = true;
            break;
        }
    // A free slot is taken only after the whole table was searched for the key. Taking the first
    // free one straight away could leave the same control in two slots.
    if (chosen == nullptr)
        for (auto& slot : layer.nrpn)
            if (slot.control.load() == 0)
            {
                chosen = &slot;
                break;
            }
    if (chosen == nullptr)
        return false;

    // Clearing the control first means the slot matches no key while its target and response
    // change. Storing the key last makes the finished link visible.
    chosen->control.store (0);
    chosen->target.store (t1);
    chosen->response.store (r.pack());
    chosen->control.store (key);
    return true;
}

// Replaces both layers with the tree's links and returns how many were lost. An invalid tree or
// one of another type also returns 0 but leaves the current map alone, so 0 does not prove that
// anything was loaded.
int MidiMap::fromTree (const juce::ValueTree& tree, bool save)
{
    if (! tree.isValid() || ! tree.hasType (kRoot))
        return 0;

    userLayer.clear();
    mapLayer.clear();
    mapName = {};
    int dropped = 0;
    // Both layers start empty, so a link that lands on a control already read replaces one of
    // this tree's links: that one is lost too.
    auto read = [&] (const juce::ValueTree& node, Layer& layer, Source fallback) {
        // One node adds at most one to the count, because readLink reports a replacement only when
        // it succeeds. Two links for channel 1, controller 7 give one dropped link: the second is
        // kept.
        bool replaced = false;
        if (node.hasType (kLink) && ! readLink (node, layer, fallback, &replaced))
            ++dropped;
        if (replaced)
            ++dropped;
    };

    for (const auto& child : tree)
    {
        if (child.hasType (kLink))
            read (child, userLayer, cc);
        else if (child.hasType (kNotes))
            for (const auto& node : child)
                read (node, userLayer, note);
        else if (child.hasType (kNrpns))
            for (const auto& node : child)
                read (node, userLayer, nrpn);
        else if (child.hasType (kControllerMap))
        {
            mapName = child.getProperty ("name").toString();
            for (const auto& node : child)
                read (node, mapLayer, cc);
        }
    }

    // A controller map without links counts as not loaded; one with links but no name is given
    // one, or its links would never be saved.
    if (mapLayer.empty())
        mapName = {};
    else if (mapName.isEmpty())
        mapName = "CONTROLLER MAP";

    // readLink fills NRPN slots without counting them, so the count has to follow once both layers
    // are complete.
    countNrpnLinks();
    generation.fetch_add (1);
    // The links menu's undo would bring back a map from before this one.
    undoTree = {};

    if (save)
        saveDefault();
    return dropped;
}

juce::File MidiMap::defaultFile() const
{
    return tessiva::productFolder().getChildFile ("MIDI Map.xml");
}

// Remembers in fileHoldsLinks whether this write succeeded, so a failed save also clears an
// earlier success.
bool MidiMap::saveDefault() const
{
    const auto xml = toTree().createXml();
    fileHoldsLinks = xml != nullptr && files::replaceWithText (defaultFile(), xml->toString());
    return fileHoldsLinks;
}

juce::String MidiMap::notWritten() const
{
    return "COULD NOT WRITE " + tessiva::upperCase (defaultFile().getFileName());
}

// Returns a message to show, or empty text when every link was read. A missing file is no error
// either and leaves the map as it is.
juce::String MidiMap::readDefault()
{
    const auto file = defaultFile();
    if (! file.exists())
        return {};

    const auto xml = files::readXml (file, kFileDepth, files::kMaxTextFile);
    // The tag is checked here because fromTree returns 0 for a foreign tree, which would look like
    // a complete load.
    if (xml == nullptr || ! xml->hasTagName (kRoot.toString()))
        return "MIDI  |  THE MIDI MAP FILE COULD NOT BE READ  |  STARTED WITHOUT LINKS";

    // Loading does not save, so links that were dropped stay in the file until the map is next
    // written.
    const int dropped = fromTree (juce::ValueTree::fromXml (*xml), false);
    fileHoldsLinks = true;
    if (dropped == 0)
        return {};
    return "MIDI  |  THE MIDI MAP FILE  |  " + juce::String (dropped) + (dropped == 1 ? " LINK" : " LINKS")
           + " COULD NOT BE READ";
}

} // namespace vorn
