// The MIDI map's tables, link edits and descriptions.
#include "midimap/MidiMap.h"

#include <cmath>

namespace vorn
{

// A zero word returns the defaults at once, because its empty top field would otherwise read as a
// maximum of 0 and pin the parameter. Mode values 5 to 7 fit in the three bits but name no mode,
// so they are clamped to 4, fourteenBit.
MidiMap::Response MidiMap::Response::unpack (std::int32_t word) noexcept
{
    const auto bits = (std::uint32_t) word;
    Response r;
    if (bits == 0)
        return r;
    r.mode = (Mode) juce::jmin (4u, bits & 7u);
    r.invert = (bits & 8u) != 0;
    r.pickup = (bits & 16u) != 0;
    r.minStep = (int) ((bits >> 8) & 4095u);
    r.maxStep = (int) ((bits >> 20) & 4095u);
    return r;
}

// The defaults pack to 0xFFF00000, the same word as kLearnedResponse. Each field is clamped before
// it is shifted, so a bad step cannot spill into its neighbour's bits.
std::int32_t MidiMap::Response::pack() const noexcept
{
    const auto bits = (std::uint32_t) juce::jlimit (0, 4, (int) mode)
                    | (invert ? 8u : 0u)
                    | (pickup ? 16u : 0u)
                    | ((std::uint32_t) juce::jlimit (0, 4095, minStep) << 8)
                    | ((std::uint32_t) juce::jlimit (0, 4095, maxStep) << 20);
    return (std::int32_t) bits;
}

// NaN and both infinities give step 0, since they must not reach the integer conversion. As an
// example of a tie, 0.5 scales to 2047.5 and becomes step 2048.
int MidiMap::Response::stepOf (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    // Single precision, nearest with ties to even (the default rounding mode).
    return (int) std::lrintf (juce::jlimit (0.0f, 4095.0f, value * 4095.0f));
}

void MidiMap::Layer::clear() noexcept
{
    for (int i = 0; i < kControls; ++i)
    {
        cc[(size_t) i].store (0);
        note[(size_t) i].store (0);
        response[(size_t) i].store (0);
    }
    for (auto& slot : nrpn)
    {
        // The control word goes first, because readers skip a slot whose control is 0 and so
        // ignore the two words still to be cleared.
        slot.control.store (0);
        slot.target.store (0);
        slot.response.store (0);
    }
}

// Only the control word decides whether a slot is in use. A freed slot may still hold its old
// target and response.
int MidiMap::Layer::nrpnInUse() const noexcept
{
    int count = 0;
    for (const auto& slot : nrpn)
        count += slot.control.load() > 0 ? 1 : 0;
    return count;
}

bool MidiMap::Layer::empty() const noexcept
{
    for (int i = 0; i < kControls; ++i)
        if (cc[(size_t) i].load() > 0 || note[(size_t) i].load() > 0)
            return false;
    return nrpnInUse() == 0;
}

MidiMap::MidiMap (std::vector<juce::RangedAudioParameter*> targetParameters)
    : targets (std::move (targetParameters))
{
    // The answer is stored once here, so the audio thread reads a flag for each event instead of
    // asking the parameter. Null entries stay false.
    for (int t = 0; t < kNumTargets; ++t)
        if (auto* p = parameterOf (t))
            switchLike[(size_t) t] = p->isBoolean() || p->getNumSteps() == 2;

    // Values sent to parameters lie in 0..1, so -1 marks a control that has sent nothing yet.
    lastSent.fill (-1.0f);
    nrpnLast.fill (-1.0f);
}

// Every index is accepted: -1, an action or a row beyond a short target list gives null. Callers
// rely on this to test a target before using it.
juce::RangedAudioParameter* MidiMap::parameterOf (int target) const noexcept
{
    return target >= 0 && target < kNumTargets && target < (int) targets.size() ? targets[(size_t) target] : nullptr;
}

bool MidiMap::isSwitchLike (int target) const noexcept
{
    return parameterOf (target) != nullptr && switchLike[(size_t) target];
}

namespace
{

// Takes the target plus one, as the tables store it. Zero must be refused, because it would match
// every free CC and note word. For an NRPN slot, clearing the control word is enough to free it.
void unlinkTarget (MidiMap::Layer& layer, std::int32_t t1) noexcept
{
    if (t1 <= 0)
        return;
    for (int i = 0; i < MidiMap::kControls; ++i)
    {
        if (layer.cc[(size_t) i].load() == t1)
        {
            layer.cc[(size_t) i].exchange (0);
            layer.response[(size_t) i].exchange (0);
        }
        if (layer.note[(size_t) i].load() == t1)
            layer.note[(size_t) i].exchange (0);
    }
    for (auto& slot : layer.nrpn)
        if (slot.control.load() > 0 && slot.target.load() == t1)
            slot.control.exchange (0);
}

// Channels count from 1 here, so channel 2 with number 300 gives 32768 + 300 + 1 = 33069.
// handleNrpnData builds the same key from incoming data and compares it directly, so both must
// change together.
std::int32_t nrpnKey (int channel, int number) noexcept
{
    return (std::int32_t) (((juce::jlimit (1, 16, channel) << 14) | (number & 16383)) + 1);
}

} // namespace

void MidiMap::linkUser (Source source, int channel, int number, int target) noexcept
{
    if (parameterOf (target) == nullptr && ! isAction (target))
        return;

    const auto t1 = (std::int32_t) (target + 1);
    // Both layers drop the target first, which leaves it with a single link once the new one is
    // written.
    unlinkTarget (userLayer, t1);
    unlinkTarget (mapLayer, t1);

    channel = juce::jlimit (1, 16, channel);
    // Channel 2, number 7 gives 128 + 7 = 135. The clamp and the mask keep the index inside the
    // table.
    const int i = (channel - 1) * 128 + (number & 127);

    if (source == cc)
    {
        // The response goes in before the target, so the audio thread, which loads the target
        // first, cannot pair a new target with an old response.
        userLayer.response[(size_t) i].exchange (kLearnedResponse);
        userLayer.cc[(size_t) i].exchange (t1);
        mapLayer.cc[(size_t) i].exchange (0);
        return;
    }

    if (source == note)
    {
        userLayer.note[(size_t) i].exchange (t1);
        return;
    }

    const auto key = nrpnKey (channel, number);
    NrpnSlot* chosen = nullptr;
    for (auto& slot : userLayer.nrpn)
    {
        // The scan goes on past the first free slot, because a later slot may already hold this
        // key and must be reused rather than doubled.
        const auto control = slot.control.load();
        if (control == key)
        {
            chosen = &slot;
            break;
        }
        if (control <= 0 && chosen == nullptr)
            chosen = &slot;
    }
    if (chosen == nullptr)
        return;

    chosen->control.exchange (0);
    chosen->target.exchange (t1);
    chosen->response.exchange (kLearnedResponse);
    chosen->control.exchange (key);
    // The audio thread looks for NRPN data only while some slot is in use, so a first learned
    // NRPN must be counted at once (a bounded scan of 256 slots).
    countNrpnLinks();
}

// Counts both layers afresh instead of adjusting the number, so replacing or removing links cannot
// make it drift.
void MidiMap::countNrpnLinks() noexcept
{
    nrpnLinks.store (userLayer.nrpnInUse() + mapLayer.nrpnInUse());
}

bool MidiMap::forget (int target)
{
    // The snapshot must be taken before the links go, or undo would bring back the map without
    // them.
    undoTree = toTree();
    const auto t1 = (std::int32_t) (target + 1);
    unlinkTarget (userLayer, t1);
    unlinkTarget (mapLayer, t1);
    countNrpnLinks();
    return saveDefault();
}

std::vector<MidiMap::Link> MidiMap::getLinks() const
{
    std::vector<Link> links;

    // Used for CC and NRPN links only. Note links keep the record's defaults, because the response
    // table belongs to the CC at the same index.
    auto withResponse = [] (Link link, std::int32_t word) {
        const auto r = Response::unpack (word);
        link.mode = r.mode;
        link.min = r.min();
        link.max = r.max();
        link.invert = r.invert;
        link.pickup = r.pickup;
        return link;
    };

    for (const auto* layer : { &userLayer, &mapLayer })
    {
        const bool fromMap = layer == &mapLayer;
        // A slot holds its target plus one; the slot index is channel and number.
        const auto linkAt = [fromMap] (int i, int t1, Source source)
        {
            Link link;
            link.channel = i / 128 + 1;
            link.number = i % 128;
            link.target = t1 - 1;
            link.source = source;
            link.fromMap = fromMap;
            return link;
        };
        for (int i = 0; i < kControls; ++i)
            if (const auto t1 = layer->cc[(size_t) i].load(); t1 > 0)
                links.push_back (withResponse (linkAt (i, t1, cc), layer->response[(size_t) i].load()));
        for (int i = 0; i < kControls; ++i)
            if (const auto t1 = layer->note[(size_t) i].load(); t1 > 0)
                links.push_back (linkAt (i, t1, note));
        for (const auto& slot : layer->nrpn)
        {
            const auto control = slot.control.load();
            if (control <= 0)
                continue;
            // Undoes nrpnKey: 33069 - 1 = 33068, whose upper bits give channel 2 and whose low 14
            // bits give number 300.
            const int k = control - 1;
            Link link;
            link.channel = k >> 14;
            link.number = k & 16383;
            link.target = slot.target.load() - 1;
            link.source = nrpn;
            link.fromMap = fromMap;
            links.push_back (withResponse (link, slot.response.load()));
        }
    }
    return links;
}

juce::String MidiMap::describeControl (const Link& link)
{
    const auto suffix = "  ch " + juce::String (link.channel);

    if (link.source == note)
    {
        static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        juce::String name;
        // Note 60 reads C3, note 0 C-2 and note 127 G8. A number outside 0..127 leaves the name
        // empty instead of indexing past the table.
        if (link.number >= 0 && link.number <= 127)
            name = juce::String (names[link.number % 12]) + juce::String (link.number / 12 - 2);
        return "NOTE " + name + suffix;
    }

    if (link.source == nrpn)
        return "NRPN " + juce::String (link.number) + suffix;

    auto text = "CC " + juce::String (link.number) + suffix;
    if (link.mode == relativeTwos || link.mode == relativeOffset || link.mode == relativeSignbit)
        text << "  ENDLESS";
    else if (link.mode == fourteenBit)
        text << "  14-BIT";
    return text;
}

void MidiMap::startLearning (int target)
{
    // The baselines are set before learnTarget is published, since the audio thread may count a
    // key or finish the learn as soon as it sees the target.
    learnStartMs = clock();
    blocksAtLearn = midiBlocks.load();
    keysAtLearn = learnKeys.load();
    timeHintShown = false;
    keyHintShown = false;
    learnTarget.exchange (target);
}

bool MidiMap::cancelLearning()
{
    // One exchange both disarms the learn and tells whether a target was still armed.
    return learnTarget.exchange (-1) >= 0;
}

} // namespace vorn
