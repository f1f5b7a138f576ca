#include "processor/MidiFilter.h"

namespace vorn::tessiva
{

void filterMidi (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, int channel, bool programChanges) noexcept
{
    if (channel == 0 && programChanges)
        return;

    scratch.clear();
    for (const auto event : midi)
    {
        const int status = event.numBytes > 0 ? event.data[0] : 0;
        const bool channelMessage = status >= 0x80 && status < 0xf0;
        if (channelMessage && channel != 0 && (status & 0x0f) + 1 != channel)
            continue;
        if (channelMessage && ! programChanges && (status & 0xf0) == 0xc0)
            continue;
        scratch.addEvent (event.data, event.numBytes, event.samplePosition);
    }
    // Copied back rather than swapped: the scratch keeps the room it was given in the prepare
    // step, and the block's buffer never needs more than it already held.
    midi.clear();
    midi.addEvents (scratch, 0, -1, 0);
}

} // namespace vorn::tessiva
