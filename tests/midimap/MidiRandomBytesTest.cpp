// Malformed MIDI from a seeded generator, thrown at the audio block with every kind of link in
// place and learns armed now and then: nothing may crash, and every parameter stays in range.
#include "midimap/MidiFixture.h"

#include <cmath>

using namespace vorn::test;

TEST (MidiRandomBytes, MalformedMidiLeavesEveryParameterInRange)
{
    MidiFixture f;
    // Between them the links cover the three sources, several relative modes, 14-bit, pickup,
    // invert, actions, a reversed range (0.7 down to 0.2) and a controller map that also uses CC
    // 7.
    f.readLinks (R"(<MIDI_MAP>
        <LINK cc="7" param="mix"/><LINK cc="8" param="size" pickup="1"/><LINK cc="1" param="spray" mode="14bit"/>
        <LINK channel="16" cc="21" param="position" mode="relative-twos" min="0.7" max="0.2"/>
        <LINK cc="22" param="freeze" mode="relative-signbit"/><LINK cc="23" param="echoType" mode="relative-offset"/>
        <LINK cc="20" action="1"/><LINK cc="9" param="padW" invert="1"/>
        <NOTES><LINK cc="60" param="source"/><LINK cc="61" action="6"/><LINK channel="16" cc="127" param="tone"/></NOTES>
        <NRPNS><LINK cc="0" param="tone" pickup="1"/><LINK channel="16" cc="16383" action="3"/></NRPNS>
        <CONTROLLER_MAP name="X"><LINK cc="7" param="drive"/><LINK cc="10" param="pitch" source="nrpn"/></CONTROLLER_MAP>
        </MIDI_MAP>)");

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (20261226);
    juce::MidiBuffer& midi = f.midi;
    for (int block = 0; block < 3000; ++block)
    {
        // nextInt excludes its limit, so this gives -1 up to kNumTargets + 1: the valid targets
        // plus one number below them and two above.
        if (block % 97 == 0)
            f.links.startLearning (random.nextInt (vorn::MidiMap::kNumTargets + 3) - 1);
        // Offsets from -1 to 7 around the first action, so learning is also armed for numbers just
        // outside the actions.
        if (block % 89 == 0)
            f.links.startLearning (vorn::MidiMap::kFirstAction + random.nextInt (9) - 1);

        midi.clear();
        const int events = random.nextInt (48);
        for (int e = 0; e < events; ++e)
        {
            // All four bytes are filled whatever the size. When the first byte is rewritten it
            // becomes a status byte from 0x80 up, with low digit 0 or 15, which for channel
            // messages is channel 1 or 16, the two used by explicit links above.
            juce::uint8 bytes[4];
            const int size = 1 + random.nextInt (4);
            for (auto& b : bytes)
                b = (juce::uint8) random.nextInt (256);
            // Mostly channel messages, so that links are met often.
            if (random.nextBool())
                bytes[0] = (juce::uint8) (0x80 | (random.nextInt (8) << 4) | (random.nextBool() ? 0 : 15));
            // Positions run to 63 although the block has only 16 samples, so some events lie past
            // its end.
            midi.addEvent (bytes, size, random.nextInt (64));
        }
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        f.processor.processBlock (buffer, midi);
        // The block must consume its MIDI. An assertion ends the run at the first block that
        // doesn't.
        ASSERT_TRUE (midi.isEmpty());

        // Happens at blocks 499, 999 and so on to 2999, so the change of generation meets a map
        // that is already in use.
        if (block % 500 == 499)
            f.links.generation.fetch_add (1);
    }

    for (int t = 0; t < vorn::MidiMap::kNumTargets; ++t)
    {
        const float value = f.value (t);
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << t << ": " << value;
    }
    // These are the raw values in each parameter's own units, compared with its specified limits.
    // NaN fails both comparisons.
    for (int i = 0; i < vorn::tessiva::kNumParams; ++i)
    {
        const auto& row = vorn::tessiva::getParamSpec (i);
        const float value = f.processor.raw[(size_t) i]->load();
        EXPECT_TRUE (value >= row.min && value <= row.max) << row.id << ": " << value;
    }
    for (const auto& link : f.links.getLinks())
        EXPECT_TRUE (f.links.parameterOf (link.target) != nullptr || vorn::MidiMap::isAction (link.target)) << link.target;
    // About 1 block in 48 draws no events at all, so the bound stays well below 3000.
    EXPECT_GT (f.links.midiBlocks.load(), 2500);
    // -1 stands for no action waiting.
    const int action = f.links.pendingAction.load();
    EXPECT_TRUE (action >= -1 && action < vorn::MidiMap::kNumActions) << action;
    EXPECT_LE (f.links.pendingProgram.load(), 127);
}
