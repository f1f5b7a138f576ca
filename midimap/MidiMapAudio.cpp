// The MIDI map's audio-thread half: learning, links moving parameters, actions and program
// changes posted for the message thread.
#include "midimap/MidiMap.h"
#include "midimap/ShortMessage.h"

#include <cmath>

namespace vorn
{

namespace
{
// On a plain CC over the full range this reaches three steps either side: 3/127 is about 0.024,
// while 4/127 is about 0.031.
constexpr float kPickupWindow = 0.03f;
constexpr int kDataEntry = 6;
constexpr int kDataEntryFine = 38;
constexpr int kDataIncrement = 96;
constexpr int kDataDecrement = 97;
constexpr int kNrpnFine = 98;
constexpr int kNrpnCoarse = 99;
constexpr int kRpnFine = 100;
constexpr int kRpnCoarse = 101;

// Steps of a relative (endless) control's value; 0 = no move.
int relativeSteps (MidiMap::Mode mode, int v) noexcept
{
    switch (mode)
    {
        case MidiMap::relativeTwos:    return v < 64 ? v : v - 128;
        case MidiMap::relativeOffset:  return v - 64;
        case MidiMap::relativeSignbit: return (v & 64) != 0 ? -(v & 63) : (v & 63);
        default:                       return 0;
    }
}

// Inversion flips the position before scaling, so the result stays within the same bounds. With a
// range of 0.2 to 0.8, a position of 0.25 gives about 0.35, or 0.65 inverted. A minimum above the
// maximum also works and runs the control backwards.
float shape (const MidiMap::Response& r, float x) noexcept
{
    if (r.invert)
        x = 1.0f - x;
    return r.min() + x * (r.max() - r.min());
}
} // namespace

void MidiMap::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // This runs before the empty check, so a replaced map or state drops old pickup progress even
    // in a block without MIDI. lastCc is kept, since it records where the controls stand, not what
    // the links did.
    const int current = generation.load();
    if (current != seenGeneration)
    {
        seenGeneration = current;
        caught.fill (false);
        nrpnCaught.fill (false);
        lastSent.fill (-1.0f);
        nrpnLast.fill (-1.0f);
    }

    if (midi.isEmpty())
        return;
    midiBlocks.fetch_add (1);

    for (const auto event : midi)
    {
        const auto m = readShortMessage (event.data, event.numBytes);
        if (! m.valid)
            continue;
        // The mailbox holds one program, so the last change in a block wins.
        if (m.isProgramChange())
            pendingProgram.exchange (m.first);
        else if (m.isNoteOn())
            handleNote (m.channel, m.first);
        else if (m.isController())
            handleController (m.channel, m.first, m.second);
    }
}

bool MidiMap::learnControl (Source source, int channel, int number, std::int32_t posted) noexcept
{
    const int target = learnTarget.load();
    // With nothing armed the target is -1 and this refuses, so the caller treats the event as
    // ordinary input.
    if (! isAction (target) && parameterOf (target) == nullptr)
        return false;
    // The link is in place before learnedLink announces it, so whoever reads the post finds it in
    // the tables. Disarming comes last.
    linkUser (source, channel, number, target);
    learnedLink.exchange (posted);
    learnTarget.exchange (-1);
    return true;
}

void MidiMap::handleNote (int channel, int number) noexcept
{
    const int i = (channel - 1) * 128 + number;
    const int learning = learnTarget.load();

    // Only actions and switch-like targets learn from keys. The key that taught the link returns
    // here and does not also trigger it.
    if (isAction (learning) || isSwitchLike (learning))
    {
        if (learnControl (note, channel, number, (std::int32_t) ((i + 1) | 0x10000)))
            return;
    }
    else if (learning >= 0)
    {
        // A key while a knob is being learned: the follow-ups explain, and the key still plays.
        learnKeys.fetch_add (1);
    }

    // The user layer is asked first, so a learned link hides the controller map's link on the same
    // key.
    auto t1 = userLayer.note[(size_t) i].load();
    if (t1 <= 0)
        t1 = mapLayer.note[(size_t) i].load();
    if (t1 <= 0)
        return;

    // A note link to a continuous parameter toggles it too, throwing it between 0 and 1.
    const int target = t1 - 1;
    if (isAction (target))
        pendingAction.exchange (target - kFirstAction);
    else if (parameterOf (target) != nullptr)
        toggleTarget (target);
}

void MidiMap::handleController (int channel, int number, int value) noexcept
{
    const int k = channel - 1;
    const int i = k * 128 + number;
    // The old value must be read before it is overwritten, because applyController needs both to
    // see a button rise through 64. Storing comes before any learning, so a button that taught a
    // link at 127 must fall below 64 before it can trigger.
    const int previous = lastCc[(size_t) i];
    lastCc[(size_t) i] = (std::uint8_t) value;

    if (number == kNrpnFine || number == kNrpnCoarse)
    {
        // Each message replaces its own seven bits and keeps the others: CC 99 with 2 and CC 98
        // with 44 give 2 x 128 + 44 = 300.
        nrpnNumber[(size_t) k] = number == kNrpnFine ? ((nrpnNumber[(size_t) k] & 0x3f80) | value)
                                                     : ((nrpnNumber[(size_t) k] & 0x7f) | (value << 7));
        nrpnSelected[(size_t) k] = true;
        // While learning, the number of an NRPN knob is only half of it: its data entry is learned.
        if (learnTarget.load() >= 0)
            return;
    }
    else if (number == kRpnFine || number == kRpnCoarse)
    {
        // From here until the next CC 98 or 99, a learn takes data entry on this channel as a
        // plain CC.
        nrpnSelected[(size_t) k] = false;
    }
    else if (number == kDataEntry || number == kDataEntryFine || number == kDataIncrement || number == kDataDecrement)
    {
        if (nrpnSelected[(size_t) k] && learnTarget.load() >= 0)
        {
            const int n = nrpnNumber[(size_t) k];
            // The posted channel counts from 0, unlike the slot key: channel 2, number 300 posts
            // 16384 + 300 + 1 = 16685 plus the marker bit.
            if (learnControl (nrpn, channel, n, (std::int32_t) (kLearnedNrpn | ((k << 14 | n) + 1))))
                return;
        }
        // Data that matches no slot falls through, so these controllers can still work as ordinary
        // CC links.
        if (nrpnLinks.load() > 0 && handleNrpnData (channel, number, value))
            return;
    }

    if (learnTarget.load() >= 0 && learnControl (cc, channel, number, (std::int32_t) (i + 1)))
        return;

    // Controllers 32 to 63 carry the fine halves of 0 to 31, so CC 39 belongs to CC 7. This
    // applies only when the coarse control's link is 14-bit; otherwise the controller is looked up
    // as its own link below.
    if (number >= 32 && number <= 63)
    {
        const int j = i - 32;
        auto t1 = userLayer.cc[(size_t) j].load();
        auto word = userLayer.response[(size_t) j].load();
        if (t1 <= 0)
        {
            t1 = mapLayer.cc[(size_t) j].load();
            word = mapLayer.response[(size_t) j].load();
        }
        if (t1 > 0 && Response::unpack (word).mode == fourteenBit)
        {
            applyFinePart (t1 - 1, word, j, value);
            return;
        }
    }

    // The target is loaded before its response, the reverse of the order in which linkUser writes
    // them. Both words come from the same layer, so a map's range is not applied to a learned
    // link.
    auto t1 = userLayer.cc[(size_t) i].load();
    auto word = userLayer.response[(size_t) i].load();
    if (t1 <= 0)
    {
        t1 = mapLayer.cc[(size_t) i].load();
        word = mapLayer.response[(size_t) i].load();
    }
    if (t1 > 0)
        applyController (t1 - 1, word, i, value, previous);
}

bool MidiMap::handleNrpnData (int channel, int number, int value) noexcept
{
    const int k = channel - 1;
    const auto key = (std::int32_t) (((channel << 14) | nrpnNumber[(size_t) k]) + 1);
    // Counts slots across both layers, 0..127 for user and 128..255 for map, to index the pickup
    // state. Without a match it ends at 256, past the arrays, so the early return below must come
    // before any use.
    int stateIndex = 0;
    NrpnSlot* found = nullptr;
    for (auto* layer : { &userLayer, &mapLayer })
    {
        for (auto& slot : layer->nrpn)
        {
            if (slot.control.load() == key)
            {
                found = &slot;
                break;
            }
            ++stateIndex;
        }
        if (found != nullptr)
            break;
    }

    // Stored even when no slot matches, so a fine byte that follows is joined to the right coarse
    // byte.
    if (number == kDataEntry)
        nrpnMsb[(size_t) k] = (std::uint8_t) value;
    if (found == nullptr)
        return false;

    const int target = found->target.load() - 1;
    const auto word = found->response.load();
    if (number == kDataIncrement || number == kDataDecrement)
    {
        // Endless NRPN encoders step the value instead of sending it: one step, or as many as
        // the data byte counts, of 1/128 of the range each.
        const int steps = juce::jmax (1, value) * (number == kDataIncrement ? 1 : -1);
        stepTarget (target, word, steps);
        return true;
    }

    // A coarse byte acts at once with its low bits zero: 127 gives 16256, and a fine byte of 127
    // then brings it to 16383.
    const int value14 = number == kDataEntry ? (value << 7) : ((nrpnMsb[(size_t) k] << 7) | value);
    applyNrpn (target, word, stateIndex, value14);
    return true;
}

// A relative move: any step fires an action or toggles a switch; a continuous target moves by
// 1/128 of its range per step, pulled into the range at the first step. Pickup does not apply.
void MidiMap::stepTarget (int target, std::int32_t word, int steps) noexcept
{
    if (isAction (target))
        pendingAction.exchange (target - kFirstAction);
    else if (isSwitchLike (target))
        toggleTarget (target);
    else if (auto* parameter = parameterOf (target))
    {
        const auto r = Response::unpack (word);
        // The bounds are sorted because a link may have its minimum above its maximum. The invert
        // flag alone then sets the direction of a step.
        const float lo = juce::jmin (r.min(), r.max());
        const float hi = juce::jmax (r.min(), r.max());
        const float step = (hi - lo) / 128.0f * (r.invert ? -1.0f : 1.0f);
        setTarget (target, juce::jlimit (lo, hi, parameter->getValue() + (float) steps * step));
    }
}

void MidiMap::applyController (int target, std::int32_t word, int index, int value, int previous) noexcept
{
    const auto r = Response::unpack (word);
    const bool action = isAction (target);
    auto* parameter = parameterOf (target);
    if (! action && parameter == nullptr)
        return;

    if (r.mode == relativeTwos || r.mode == relativeOffset || r.mode == relativeSignbit)
    {
        // Zero steps must stop here, since stepTarget fires an action or toggles a switch whatever
        // the count.
        if (const int steps = relativeSteps (r.mode, value); steps != 0)
            stepTarget (target, word, steps);
        return;
    }

    // Repeated values at or above 64 trigger once; the control must drop below 64 before it can
    // trigger again.
    const bool risingPass = value >= 64 && previous < 64;
    if (action)
    {
        if (risingPass)
            pendingAction.exchange (target - kFirstAction);
        return;
    }
    if (isSwitchLike (target))
    {
        if (risingPass)
            toggleTarget (target);
        return;
    }

    // In 14-bit mode the coarse half alone tops out at 16256/16383, about 0.992. The fine half
    // supplies the rest through applyFinePart.
    const float x = r.mode == fourteenBit ? (float) (value << 7) / 16383.0f : (float) value / 127.0f;
    const float y = shape (r, x);
    if (r.pickup && ! passesPickup (target, caught[(size_t) index], lastSent[(size_t) index], y))
        return;
    lastSent[(size_t) index] = y;
    setTarget (target, y);
}

// Joins the fine value to the last coarse one and shares the coarse control's pickup state, so
// both halves act as one knob. Actions have no parameter and ignore the fine half.
void MidiMap::applyFinePart (int target, std::int32_t word, int coarseIndex, int value) noexcept
{
    if (parameterOf (target) == nullptr)
        return;
    const auto r = Response::unpack (word);
    const float x = (float) ((lastCc[(size_t) coarseIndex] << 7) | value) / 16383.0f;
    const float y = shape (r, x);
    if (r.pickup && ! passesPickup (target, caught[(size_t) coarseIndex], lastSent[(size_t) coarseIndex], y))
        return;
    lastSent[(size_t) coarseIndex] = y;
    setTarget (target, y);
}

void MidiMap::applyNrpn (int target, std::int32_t word, int stateIndex, int value14) noexcept
{
    const float x = (float) value14 / 16383.0f;
    // For a continuous target this holds the shaped value, for actions and switches the raw
    // position.
    auto& last = nrpnLast[(size_t) stateIndex];

    if (isAction (target) || isSwitchLike (target))
    {
        // Starting at -1, the first high value triggers. A coarse byte of 64 gives 8192/16383,
        // just over one half, and the fine byte after it stays above and does not trigger again.
        if (x >= 0.5f && last < 0.5f)
        {
            if (isAction (target))
                pendingAction.exchange (target - kFirstAction);
            else
                toggleTarget (target);
        }
        last = x;
        return;
    }

    if (parameterOf (target) == nullptr)
        return;
    // An NRPN link is always absolute over its 14 bits, whatever mode its word names.
    const auto r = Response::unpack (word);
    const float y = shape (r, x);
    if (r.pickup && ! passesPickup (target, nrpnCaught[(size_t) stateIndex], last, y))
        return;
    last = y;
    setTarget (target, y);
}

// Holds a knob back until it meets the parameter's present value, then lets it through until
// processMidi clears the flag on a new generation. The target must have a parameter; callers check
// that first.
bool MidiMap::passesPickup (int target, bool& caughtFlag, float& last, float value) noexcept
{
    if (caughtFlag)
        return true;

    const float current = parameterOf (target)->getValue();
    // Kept before the overwrite for the crossing test. Going from 0.2 to 0.7 past a parameter at
    // 0.5 gives -0.3 x 0.2, a negative product, so the knob is caught. With -1 here only the
    // window counts.
    const float before = last;
    last = value;
    // Caught when close to the control's value, or when the knob passed over it between two messages.
    if (std::abs (value - current) <= kPickupWindow
        || (before >= 0.0f && (before - current) * (value - current) <= 0.0f))
    {
        caughtFlag = true;
        return true;
    }
    return false;
}

void MidiMap::setTarget (int target, float value) noexcept
{
    // The framework's parameter notification takes its listener lock and calls the parameter's
    // listeners on this thread: the one wait the audio thread accepts.
    parameterOf (target)->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

// The target must have a parameter. Exactly 0.5 counts as on and goes to 0.
void MidiMap::toggleTarget (int target) noexcept
{
    auto* parameter = parameterOf (target);
    // Takes the framework's listener lock, as in setTarget.
    parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

} // namespace vorn
