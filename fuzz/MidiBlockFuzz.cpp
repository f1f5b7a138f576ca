// The audio block's MIDI entry: any bytes as MIDI events, with every kind of link in place and
// a learn armed by the first byte. Every parameter must stay finite and within 0..1.
#include "FuzzSupport.h"

#include "processor/VornTessivaProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{

constexpr const char* links = R"(<MIDI_MAP>
    <LINK cc="7" param="mix"/><LINK cc="8" param="size" pickup="1"/><LINK cc="1" param="spray" mode="14bit"/>
    <LINK channel="16" cc="21" param="position" mode="relative-twos" min="0.7" max="0.2"/>
    <LINK cc="22" param="freeze" mode="relative-signbit"/><LINK cc="23" param="echoType" mode="relative-offset"/>
    <LINK cc="20" action="1"/><LINK cc="9" param="padW" invert="1" pickup="1"/>
    <NOTES><LINK cc="60" param="source"/><LINK cc="61" action="6"/><LINK channel="16" cc="127" param="tone"/></NOTES>
    <NRPNS><LINK cc="0" param="tone" pickup="1"/><LINK channel="16" cc="16383" action="3"/><LINK cc="300" param="keysMode"/></NRPNS>
    <CONTROLLER_MAP name="X"><LINK cc="7" param="drive"/><LINK cc="10" param="pitch" source="nrpn"/></CONTROLLER_MAP>
    </MIDI_MAP>)";

struct Rig
{
    VornTessivaProcessor processor;
    juce::ValueTree tree;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio { 2, 64 };

    Rig()
    {
        processor.prepareToPlay (48000.0, 64);
        tree = juce::ValueTree::fromXml (*juce::parseXML (links));
        midi.ensureSize (1 << 20);
    }
};

Rig& rig()
{
    static auto* r = new Rig();
    return *r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    auto& r = rig();
    auto& map = *r.processor.midiMap;

    // Each input starts from the same links and values.
    map.fromTree (r.tree, false);
    for (int t = 0; t < vorn::MidiMap::kNumTargets; ++t)
        map.parameterOf (t)->setValueNotifyingHost (map.parameterOf (t)->getDefaultValue());
    map.learnTarget = data[0] < 0x80 ? (int) data[0] - 1 : vorn::MidiMap::kFirstAction + (data[0] & 7);
    r.processor.midiChannel = data[1] & 0x1f;
    r.processor.programChange = (data[1] & 0x20) == 0;

    // The rest, as events: a byte of length (1..4) and position, then the event's bytes.
    r.midi.clear();
    std::size_t i = 2;
    while (i < size)
    {
        const int length = 1 + (data[i] & 3);
        const int position = data[i] >> 2;
        ++i;
        const int take = (int) std::min<std::size_t> ((std::size_t) length, size - i);
        if (take > 0)
            r.midi.addEvent (data + i, take, position);
        i += (std::size_t) take;
    }

    r.audio.clear();
    r.processor.processBlock (r.audio, r.midi);

    for (int t = 0; t < vorn::MidiMap::kNumTargets; ++t)
    {
        const float value = map.parameterOf (t)->getValue();
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            __builtin_trap();
    }
    if (map.pendingAction.load() >= vorn::MidiMap::kNumActions || map.pendingProgram.load() > 127)
        __builtin_trap();
    return 0;
}
