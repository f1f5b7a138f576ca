// What MIDI does to the targets, fed through processBlock: one table of links, sequences and
// the values or posts they must leave.
#include "midimap/MidiFixture.h"

#include <functional>

using namespace vorn::test;
using vorn::MidiMap;

namespace
{

// Channels are written 1 to 16 as in the link tree, while the status byte holds 0 to 15: channel
// 16 gives 0xbf. A 17 would fold back onto channel 1, because the bit it adds is already set in
// 0xb0.
Bytes cc (int channel, int number, int value) { return { 0xb0 | (channel - 1), number, value }; }
// With two arguments the message is on channel 1; with three the channel comes first, so cc (5, 7,
// 127) is CC 7 on channel 5.
Bytes cc (int number, int value) { return cc (1, number, value); }
// A velocity of 0 makes the message MIDI's second form of a note-off, which the note-off case
// relies on.
Bytes noteOn (int number, int velocity = 100) { return { 0x90, number, velocity }; }
Bytes program (int number) { return { 0xc0, number }; }

// Names what is read once a step's events have gone through; none marks a step that acts without
// checking.
enum class Probe { none, value, action, program, learned, learning, keys };

// One move in a sequence, taken in this order: before, then the events as one send, then the
// probe. Steps of a case share a fixture, so each starts from what the previous one left.
struct Step
{
    // May be empty; calling an empty std::function throws, so the loop tests it first.
    std::function<void (MidiFixture&)> before;
    std::vector<Bytes> events;
    Probe probe = Probe::none;
    int target = 0;
    // A double for posts too: action numbers, program numbers and packed links are small whole
    // numbers that it holds exactly.
    double expected = 0.0;
};

// With an empty event list the step reads a second target after the same events, for instance to
// show that another parameter stayed put.
Step value (std::vector<Bytes> events, int target, double expected) { return { {}, std::move (events), Probe::value, target, expected }; }
// The target is left at 0 because probe() looks at it for Probe::value alone.
Step post (Probe probe, std::vector<Bytes> events, double expected) { return { {}, std::move (events), probe, 0, expected }; }
// Changes the fixture between two sends. The loop still sends the step's empty event list, so a
// block runs after the change.
Step then (std::function<void (MidiFixture&)> before) { return { std::move (before), {}, Probe::none, 0, 0.0 }; }

// A case is self-contained: the links are read first, then setUp runs, then the steps in order.
struct Case
{
    const char* what;
    const char* links;   // the children of a MIDI_MAP document
    std::function<void (MidiFixture&)> setUp;
    std::vector<Step> steps;
};

// These must match the names used in the links column: a link with param="mix" is checked at 36.
// Reordering the parameters breaks the cases even though the map itself still works.
constexpr int position = 1, freeze = 8, resonance = 22, mix = 36, padZ = 77;
// One tick of a relative control moves a full-range target by this much, so 0.5 becomes 0.5078125.
// On a narrowed range the tick is a 128th of that range, as in the twos case: (819 / 4095) / 128.
constexpr double step128 = 1.0 / 128.0;

// Reading a post also takes it away: the exchange puts back the empty mark, -1 for actions and
// programs and 0 for a learned link. A later step can therefore tell a new post from an old one.
// The two learning states are read without being changed.
double probe (MidiFixture& f, const Step& step)
{
    switch (step.probe)
    {
        case Probe::value:    return f.value (step.target);
        // In the NRPN action case the second data 64 expects -1. That holds because the first
        // probe emptied the slot and the value did not rise through the middle again.
        case Probe::action:   return f.links.pendingAction.exchange (-1);
        case Probe::program:  return f.links.pendingProgram.exchange (-1);
        // 0 can mean empty because the control number is stored plus one: CC 7 arrives as 8, and
        // note 60 as 0x1003d, which is 0x10000 with 61 in the low bits.
        case Probe::learned:  return f.links.learnedLink.exchange (0);
        case Probe::learning: return f.links.learnTarget.load();
        case Probe::keys:     return f.links.learnKeys.load();
        case Probe::none:     break;
    }
    return 0.0;
}

// Hands the processor the values it already has. No target moves, but the map must treat them as
// newly set and let go of its pickup catches, so whatever a later message does differently comes
// from that alone.
void bumpGeneration (MidiFixture& f)
{
    vorn::tessiva::ParamValues current {};
    for (int i = 0; i < vorn::tessiva::kNumParams; ++i)
        current[(size_t) i] = f.processor.raw[(size_t) i]->load();
    f.processor.setValues (current, "SAME VALUES");
}

// Expected values of 0.35 for position and 0.15 for resonance are what a fresh fixture holds, so
// they mean "not touched". A setUp that first sets mix to 0 does so to make a wrong move show.
const std::vector<Case>& cases()
{
    // NRPN numbers come in two seven-bit halves: CC 99 = 2 and CC 98 = 44 select 2 * 128 + 44 =
    // 300. Data is joined likewise: CC 6 = 64 gives 8192 of 16383, and CC 38 = 127 then makes it
    // 8319. In the relative modes the same byte differs: 127 is -1 in two's complement, 65 is +1
    // around the offset 64, and 65 is -1 with a sign bit. In the pickup case 89 / 127 = 0.70 is
    // still short of 0.8, while 108 / 127 = 0.85 has passed it.
    static const std::vector<Case> table {
        { "absolute CC over 0..1", R"(<LINK channel="1" cc="7" param="mix"/>)", {},
          { value ({ cc (7, 0) }, mix, 0.0), value ({ cc (7, 64) }, mix, 64.0 / 127.0), value ({ cc (7, 127) }, mix, 1.0) } },
        { "the learned response word maps 127 to 1, as the word 0 does", "",
          [] (MidiFixture& f) { f.links.linkUser (MidiMap::cc, 1, 7, mix); },
          { value ({ cc (7, 0) }, mix, 0.0), value ({ cc (7, 127) }, mix, 1.0) } },
        { "a reversed range falls as the control rises", R"(<LINK channel="1" cc="7" param="mix" min="0.8" max="0.2"/>)", {},
          { value ({ cc (7, 127) }, mix, 0.2), value ({ cc (7, 0) }, mix, 0.8) } },
        { "invert", R"(<LINK channel="1" cc="7" param="mix" invert="1"/>)", {},
          { value ({ cc (7, 127) }, mix, 0.0), value ({ cc (7, 0) }, mix, 1.0) } },
        { "a switch toggles on each rising pass through 64", R"(<LINK channel="1" cc="7" param="freeze"/>)", {},
          { value ({ cc (7, 10) }, freeze, 0.0), value ({ cc (7, 64) }, freeze, 1.0), value ({ cc (7, 100) }, freeze, 1.0),
            value ({ cc (7, 10) }, freeze, 1.0), value ({ cc (7, 70) }, freeze, 0.0) } },
        { "relative two's complement", R"(<LINK channel="1" cc="21" param="position" mode="relative-twos"/>)",
          [] (MidiFixture& f) { f.setValue (position, 0.5f); },
          { value ({ cc (21, 1) }, position, 0.5 + step128), value ({ cc (21, 127) }, position, 0.5),
            value ({ cc (21, 64) }, position, 0.0), value ({ cc (21, 0) }, position, 0.0) } },
        { "relative offset", R"(<LINK channel="1" cc="21" param="position" mode="relative-offset"/>)",
          [] (MidiFixture& f) { f.setValue (position, 0.5f); },
          { value ({ cc (21, 65) }, position, 0.5 + step128), value ({ cc (21, 63) }, position, 0.5),
            value ({ cc (21, 64) }, position, 0.5) } },
        { "relative sign bit", R"(<LINK channel="1" cc="21" param="position" mode="relative-signbit"/>)",
          [] (MidiFixture& f) { f.setValue (position, 0.5f); },
          { value ({ cc (21, 65) }, position, 0.5 - step128), value ({ cc (21, 64) }, position, 0.5 - step128),
            value ({ cc (21, 1) }, position, 0.5) } },
        { "a relative step pulls a value outside a narrowed range into it",
          R"(<LINK channel="1" cc="21" param="position" mode="twos" min="0.2" max="0.4"/>)",
          [] (MidiFixture& f) { f.setValue (position, 0.9f); },
          { value ({ cc (21, 1) }, position, 1638.0 / 4095.0), value ({ cc (21, 127) }, position, 1638.0 / 4095.0 - (819.0 / 4095.0) / 128.0) } },
        { "a relative step toggles a switch", R"(<LINK channel="1" cc="21" param="freeze" mode="relative-twos"/>)", {},
          { value ({ cc (21, 1) }, freeze, 1.0), value ({ cc (21, 0) }, freeze, 1.0), value ({ cc (21, 127) }, freeze, 0.0) } },
        { "14-bit: MSB then LSB", R"(<LINK channel="1" cc="1" param="position" mode="14bit"/>)", {},
          { value ({ cc (1, 64) }, position, 8192.0 / 16383.0), value ({ cc (33, 127) }, position, 8319.0 / 16383.0) } },
        { "14-bit: LSB alone", R"(<LINK channel="1" cc="1" param="position" mode="14bit"/>)", {},
          { value ({ cc (33, 5) }, position, 5.0 / 16383.0) } },
        { "14-bit: LSB first, then the MSB alone counts", R"(<LINK channel="1" cc="1" param="position" mode="14bit"/>)", {},
          { value ({ cc (33, 127) }, position, 127.0 / 16383.0), value ({ cc (1, 64) }, position, 8192.0 / 16383.0) } },
        { "a fine part without a 14-bit coarse link is a CC of its own",
          R"(<LINK channel="1" cc="1" param="position"/><LINK channel="1" cc="33" param="mix"/>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.0f); },
          { value ({ cc (33, 127) }, mix, 1.0), value ({}, position, 0.35) } },
        { "NRPN: number, then data MSB and LSB", R"(<NRPNS><LINK channel="1" cc="300" param="position"/></NRPNS>)", {},
          { value ({ cc (99, 2), cc (98, 44), cc (6, 64) }, position, 8192.0 / 16383.0),
            value ({ cc (38, 127) }, position, 8319.0 / 16383.0) } },
        { "NRPN: data increment and decrement step the value", R"(<NRPNS><LINK channel="1" cc="300" param="position"/></NRPNS>)",
          [] (MidiFixture& f) { f.setValue (position, 0.5f); },
          { value ({ cc (99, 2), cc (98, 44), cc (96, 0) }, position, 0.5 + step128), value ({ cc (97, 0) }, position, 0.5),
            value ({ cc (96, 3) }, position, 0.5 + 3 * step128) } },
        { "NRPN on an action fires on each rise through the middle", R"(<NRPNS><LINK channel="1" cc="5" action="0"/></NRPNS>)", {},
          { post (Probe::action, { cc (99, 0), cc (98, 5), cc (6, 64) }, 0), post (Probe::action, { cc (6, 64) }, -1),
            post (Probe::action, { cc (6, 63), cc (6, 64) }, 0) } },
        { "NRPN on channel 16", R"(<NRPNS><LINK channel="16" cc="1" param="position"/></NRPNS>)", {},
          { value ({ cc (16, 99, 0), cc (16, 98, 1), cc (16, 6, 127) }, position, 16256.0 / 16383.0) } },
        { "CC 6 is an ordinary CC while no NRPN is linked", R"(<LINK channel="1" cc="6" param="mix"/>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.0f); },
          { value ({ cc (99, 0), cc (98, 5), cc (6, 127) }, mix, 1.0) } },
        { "a note toggles a switch; note-offs do nothing", R"(<NOTES><LINK channel="1" cc="60" param="freeze"/></NOTES>)", {},
          { value ({ noteOn (60) }, freeze, 1.0), value ({ { 0x80, 60, 0 }, noteOn (60, 0) }, freeze, 1.0),
            value ({ noteOn (60) }, freeze, 0.0) } },
        { "a note toggles a continuous target", R"(<NOTES><LINK channel="1" cc="60" param="mix"/></NOTES>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.3f); },
          { value ({ noteOn (60) }, mix, 1.0), value ({ noteOn (60) }, mix, 0.0) } },
        { "a note fires its action", R"(<NOTES><LINK channel="1" cc="36" action="3"/></NOTES>)", {},
          { post (Probe::action, { noteOn (36) }, 3) } },
        { "an absolute CC fires its action on rising passes only", R"(<LINK channel="1" cc="20" action="1"/>)", {},
          { post (Probe::action, { cc (20, 10) }, -1), post (Probe::action, { cc (20, 64) }, 1),
            post (Probe::action, { cc (20, 100) }, -1), post (Probe::action, { cc (20, 0), cc (20, 127) }, 1) } },
        { "a relative CC fires its action either way", R"(<LINK channel="1" cc="20" action="2" mode="relative-twos"/>)", {},
          { post (Probe::action, { cc (20, 1) }, 2), post (Probe::action, { cc (20, 127) }, 2), post (Probe::action, { cc (20, 0) }, -1) } },
        { "pickup: a knob moves the value once it passes over it, and again after new values",
          R"(<LINK channel="1" cc="7" param="mix" pickup="1"/>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.8f); },
          { value ({ cc (7, 25) }, mix, 0.8), value ({ cc (7, 64) }, mix, 0.8), value ({ cc (7, 89) }, mix, 0.8),
            value ({ cc (7, 108) }, mix, 108.0 / 127.0),
            then (bumpGeneration),
            value ({ cc (7, 25) }, mix, 108.0 / 127.0), value ({ cc (7, 106) }, mix, 106.0 / 127.0),
            value ({ cc (7, 25) }, mix, 25.0 / 127.0) } },
        { "pickup: the first message catches within its window", R"(<LINK channel="1" cc="7" param="mix" pickup="1"/>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.5f); },
          { value ({ cc (7, 66) }, mix, 66.0 / 127.0) } },
        { "learning a CC links it and does not move its old target", R"(<LINK channel="1" cc="7" param="resonance"/>)",
          [] (MidiFixture& f) { f.links.startLearning (mix); f.setValue (mix, 0.0f); },
          { post (Probe::learned, { cc (7, 64) }, 8), post (Probe::learning, {}, -1), value ({}, resonance, 0.15),
            value ({}, mix, 0.0), value ({ cc (7, 127) }, mix, 1.0), value ({}, resonance, 0.15) } },
        { "learning a note for a switch", "", [] (MidiFixture& f) { f.links.startLearning (freeze); },
          { post (Probe::learned, { noteOn (60) }, 0x1003d), value ({}, freeze, 0.0), post (Probe::learning, {}, -1),
            value ({ noteOn (60) }, freeze, 1.0) } },
        { "learning a note for an action", "", [] (MidiFixture& f) { f.links.startLearning (MidiMap::kFirstAction + 4); },
          { post (Probe::learned, { noteOn (61) }, 0x1003e), post (Probe::action, { noteOn (61) }, 4) } },
        { "a key while a knob is learned is counted and still plays its link",
          R"(<NOTES><LINK channel="1" cc="60" param="freeze"/></NOTES>)", [] (MidiFixture& f) { f.links.startLearning (mix); },
          { post (Probe::keys, { noteOn (60) }, 1), post (Probe::learning, {}, mix), value ({}, freeze, 1.0) } },
        { "learning an NRPN", "", [] (MidiFixture& f) { f.links.startLearning (position); },
          { post (Probe::learned, { cc (99, 2), cc (98, 44), cc (6, 64) }, MidiMap::kLearnedNrpn | (300 + 1)),
            value ({}, position, 0.35), value ({ cc (6, 127) }, position, 16256.0 / 16383.0) } },
        { "two program changes in one block leave the later", "", {},
          { post (Probe::program, { program (5), program (7) }, 7) } },
        { "program changes turned off are dropped", "", [] (MidiFixture& f) { f.processor.programChange = false; },
          { post (Probe::program, { program (5) }, -1) } },
        { "the listen channel", R"(<LINK channel="5" cc="7" param="mix"/><LINK channel="3" cc="7" param="position"/>)",
          [] (MidiFixture& f) { f.processor.midiChannel = 3; f.setValue (mix, 0.0f); },
          { value ({ cc (5, 7, 127) }, mix, 0.0), value ({ cc (3, 7, 127) }, position, 1.0) } },
        { "the pad axes are targets", R"(<LINK channel="1" cc="7" param="padZ"/>)", {},
          { value ({ cc (7, 127) }, padZ, 1.0) } },
        { "the user layer wins over the controller map's", R"(<LINK channel="1" cc="7" param="mix"/>
            <CONTROLLER_MAP name="PADS"><LINK channel="1" cc="7" param="position"/><LINK channel="1" cc="8" param="position"/></CONTROLLER_MAP>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.0f); },
          { value ({ cc (7, 127) }, mix, 1.0), value ({}, position, 0.35), value ({ cc (8, 0) }, position, 0.0) } },
        { "short messages are ignored and data bytes held to seven bits", R"(<LINK channel="1" cc="7" param="mix"/>)",
          [] (MidiFixture& f) { f.setValue (mix, 0.0f); },
          { value ({ { 0xb0 }, { 0xb0, 7 } }, mix, 0.0), value ({ { 0xb0, 0x87, 0xff } }, mix, 1.0) } },
    };
    return table;
}

} // namespace

// Runs the table. Checks inside the loop do not stop it, so one wrong step still lets the later
// steps and cases report.
TEST (MidiMapAudio, SequencesThroughTheAudioBlockLeaveTheirValues)
{
    for (const auto& c : cases())
    {
        // Together with the step trace below, this puts the case and the step index into a failure
        // message, which would otherwise point at the one shared line.
        SCOPED_TRACE (c.what);
        // New for each case, since caught pickups, a selected NRPN number and a half-finished
        // learn would otherwise carry over.
        MidiFixture f;
        // An empty links text gives a bare root, which reads as a map without links.
        f.readLinks (juce::String ("<MIDI_MAP>") + c.links + "</MIDI_MAP>");
        // Has to follow readLinks: reading a tree replaces the links, so one made by linkUser
        // beforehand would be lost.
        if (c.setUp)
            c.setUp (f);

        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            SCOPED_TRACE ("step " + std::to_string (s));
            const auto& step = c.steps[s];
            if (step.before)
                step.before (f);
            // Sent even when the list is empty, so that a step made by then() has its change taken
            // in by a block before the next message arrives.
            f.send (step.events);
            if (step.probe != Probe::none)
            {
                // The tolerance lies under the smallest non-zero value expected here, 5 / 16383 =
                // 0.000305, and posts are whole numbers, so a wrong one misses by at least 1.
                EXPECT_NEAR (probe (f, step), step.expected, 1.0e-4);
            }
        }
    }
}

// Forgetting must not depend on MIDI arriving: the new values come before a block with no events,
// and the next message has to find the catch gone.
TEST (MidiMapAudio, ABlockWithoutEventsStillForgetsPickupCatches)
{
    MidiFixture f;
    f.readLinks (R"(<MIDI_MAP><LINK channel="1" cc="7" param="mix" pickup="1"/></MIDI_MAP>)");
    f.setValue (mix, 0.5f);
    f.send ({ cc (7, 64) }); // caught in the window
    // A jump from 64 to 0 is followed only by a caught knob, so this confirms the catch before it
    // is taken away.
    f.send ({ cc (7, 0) });
    ASSERT_FLOAT_EQ (f.value (mix), 0.0f);

    // Read before the empty block, to show below that such a block is not counted as one with
    // MIDI.
    const int blocks = f.links.midiBlocks.load();
    bumpGeneration (f);
    f.send ({}); // the new generation is taken in here
    EXPECT_EQ (f.links.midiBlocks.load(), blocks);
    // Puts mix far from where the knob goes next. A surviving catch would take it to 1, and so
    // would a remembered knob position of 0, since 0 to 127 passes over 0.5. Staying at 0.5 shows
    // that both were dropped.
    f.setValue (mix, 0.5f);
    f.send ({ cc (7, 127) });
    EXPECT_FLOAT_EQ (f.value (mix), 0.5f);
}
