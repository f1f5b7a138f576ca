// The map's link edits, listing and descriptions.
#include "midimap/MidiFixture.h"

using namespace vorn::test;
using vorn::MidiMap;

namespace
{
// Binds each test to its own freshly built fixture, so an edit to the map's layers in one test
// isn't seen in the next.
struct MidiMapTest : ::testing::Test, MidiFixture
{
    // Filters the map's own listing, so it sees links from both the user layer and the controller
    // map layer and keeps their order. The matches are copied out and stay valid after the map is
    // edited again. A target without links gives an empty vector.
    std::vector<MidiMap::Link> linksTo (int target) const
    {
        std::vector<MidiMap::Link> found;
        for (const auto& link : links.getLinks())
            if (link.target == target)
                found.push_back (link);
        return found;
    }
};
} // namespace

// Target numbers used here: 21 is tone, 22 resonance and 23 drive. Drive starts with three links,
// a CC, an NRPN and one from the controller map, and learning has to clear all three as well as
// take CC 7 away from resonance.
TEST_F (MidiMapTest, LearningAControlMovesItFromItsOldTargetAndLeavesTheNewOneOnlyThat)
{
    readLinks (R"(<MIDI_MAP>
        <LINK channel="1" cc="7" param="resonance"/>
        <LINK channel="2" cc="9" param="drive"/>
        <NRPNS><LINK channel="1" cc="400" param="drive"/></NRPNS>
        <CONTROLLER_MAP name="PADS"><LINK channel="3" cc="1" param="drive"/><LINK channel="3" cc="2" param="tone"/></CONTROLLER_MAP>
        </MIDI_MAP>)");

    // The arguments are source, channel counted from 1, control number and target. CC 7 on channel
    // 1 is the control that resonance holds at this moment.
    links.linkUser (MidiMap::cc, 1, 7, 23);

    const auto drive = linksTo (23);
    // An assertion rather than an expectation, because the next lines index the first element.
    ASSERT_EQ (drive.size(), 1u);
    EXPECT_EQ (drive[0].channel, 1);
    EXPECT_EQ (drive[0].number, 7);
    EXPECT_FALSE (drive[0].fromMap);
    EXPECT_TRUE (linksTo (22).empty());
    EXPECT_EQ (linksTo (21).size(), 1u); // the map's other link stays
    // The link read from the XML had settings of its own on this controller, and learning replaces
    // them with the learned defaults. Channel 1 controllers sit at the index equal to their
    // number.
    EXPECT_EQ (links.userLayer.response[7].load(), MidiMap::kLearnedResponse);
}

// Each layer holds a note's target plus one, with 0 for no link. Target 8 is therefore stored as 9
// and mix, target 36, as 37, which leaves target 0 usable.
TEST_F (MidiMapTest, ALearnedNoteSitsAboveTheControllerMapsNoteOnTheSameKey)
{
    readLinks (R"(<MIDI_MAP><CONTROLLER_MAP name="PADS">
        <LINK channel="1" cc="60" param="mix" source="note"/><LINK channel="1" cc="61" param="freeze" source="note"/>
        </CONTROLLER_MAP></MIDI_MAP>)");

    // Key 60 already belongs to mix in the controller map, and target 8 is freeze, which that map
    // has on key 61. One call thus meets both cases: a shared key and a shared target.
    links.linkUser (MidiMap::note, 1, 60, 8);

    EXPECT_EQ (links.userLayer.note[60].load(), 9);
    EXPECT_EQ (links.mapLayer.note[60].load(), 37);  // the map's own link on that key stays
    EXPECT_EQ (links.mapLayer.note[61].load(), 0);   // its link to the learned target goes
    // A note-on for key 60 on channel 1. Both layers answer it, so the learned target and the
    // map's mix each end at 1.0. The velocity does not scale them: 100 of 127 would have given
    // about 0.79.
    send ({ { 0x90, 60, 100 } });
    EXPECT_EQ (value (8), 1.0f);
    EXPECT_EQ (value (36), 1.0f);
}

// NRPN links live in a fixed number of slots instead of a table indexed by control, so this checks
// both how a slot is found again and what happens when none is left.
TEST_F (MidiMapTest, NrpnLearningReusesItsSlotAndWritesNothingWhenAllSlotsAreTaken)
{
    links.linkUser (MidiMap::nrpn, 2, 300, 1);
    // Same channel and number with another target. The slot is looked up by its control, so the
    // second call overwrites the first and both counts stay at 1.
    links.linkUser (MidiMap::nrpn, 2, 300, 3);
    EXPECT_EQ (links.userLayer.nrpnInUse(), 1);
    EXPECT_EQ (links.nrpnLinks.load(), 1);

    juce::String xml = "<MIDI_MAP><NRPNS>";
    for (int n = 0; n < MidiMap::kNrpnSlots; ++n)
        xml << "<LINK channel=\"1\" cc=\"" << n << "\" param=\"mix\"/>";
    // One link for each slot, all to mix but from different numbers. Many controls may share a
    // target when they come from a file; only learning reduces a target to one control.
    readLinks (xml + "</NRPNS></MIDI_MAP>");
    EXPECT_EQ (links.nrpnLinks.load(), MidiMap::kNrpnSlots);

    // Number 5000 matches no stored control, so it would need a free slot. With none left the call
    // changes nothing and the target stays without a link.
    links.linkUser (MidiMap::nrpn, 1, 5000, 4);
    EXPECT_TRUE (linksTo (4).empty());
}

// Mix, target 36, is linked three ways: by CC, by NRPN and through the controller map. Forgetting
// must reach all of them.
TEST_F (MidiMapTest, ForgetEmptiesBothLayersKeepsTheUndoSnapshotAndWritesTheFile)
{
    readLinks (R"(<MIDI_MAP><LINK channel="1" cc="7" param="mix"/><NRPNS><LINK channel="1" cc="9" param="mix"/></NRPNS>
        <CONTROLLER_MAP name="PADS"><LINK channel="1" cc="8" param="mix"/></CONTROLLER_MAP></MIDI_MAP>)");

    links.forget (36);

    EXPECT_TRUE (linksTo (36).empty());
    EXPECT_EQ (links.nrpnLinks.load(), 0);
    // Checked before the child count, which means something only for a valid tree. The three
    // children match the CC link, the NRPNS group and the controller map, so the snapshot was
    // taken before the links were cleared.
    ASSERT_TRUE (links.undoTree.isValid());
    EXPECT_EQ (links.undoTree.getNumChildren(), 3);
    EXPECT_TRUE (links.defaultFile().existsAsFile());

    // Forgetting a target without links still takes a snapshot and writes.
    links.defaultFile().deleteFile();
    // The file was deleted just before this call, so finding it again proves that this call wrote
    // it.
    links.forget (5);
    EXPECT_TRUE (links.undoTree.isValid());
    EXPECT_TRUE (links.defaultFile().existsAsFile());
}

// The order is user CC links, user notes, user NRPNs and then the controller map. Callers that
// show the list depend on it, and the rows below are compared by position.
TEST_F (MidiMapTest, ListsEveryLinkUserLayerFirstAndNeverAFreeSlot)
{
    EXPECT_TRUE (links.getLinks().empty());
    links.userLayer.nrpn[3].target.store (5); // a target without a control word is no link
    EXPECT_TRUE (links.getLinks().empty());

    // The values sit at the edges on purpose: channel 16, note 127 and NRPN 16383, the highest
    // 14-bit number.
    readLinks (R"(<MIDI_MAP><LINK channel="2" cc="3" param="mix" mode="offset" min="0.25" invert="1" pickup="1"/>
        <NOTES><LINK channel="16" cc="127" action="6"/></NOTES><NRPNS><LINK channel="3" cc="16383" param="padW"/></NRPNS>
        <CONTROLLER_MAP name="PADS"><LINK channel="1" cc="1" param="position"/></CONTROLLER_MAP></MIDI_MAP>)");

    struct Row { int channel, number, target; MidiMap::Source source; MidiMap::Mode mode; bool invert, pickup, fromMap; };
    // Actions are listed as targets counted from 100000, so action 6 appears as 100006. Attributes
    // left out of the XML come back as absolute, not inverted and without pickup.
    const Row expected[] {
        { 2, 3, 36, MidiMap::cc, MidiMap::relativeOffset, true, true, false },
        { 16, 127, 100006, MidiMap::note, MidiMap::absolute, false, false, false },
        { 3, 16383, 78, MidiMap::nrpn, MidiMap::absolute, false, false, false },
        { 1, 1, 1, MidiMap::cc, MidiMap::absolute, false, false, true },
    };
    const auto list = links.getLinks();
    // Stops the test on a wrong count, since the loop uses the list's size to index the expected
    // rows.
    ASSERT_EQ (list.size(), std::size (expected));
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (list[i].channel, expected[i].channel);
        EXPECT_EQ (list[i].number, expected[i].number);
        EXPECT_EQ (list[i].target, expected[i].target);
        EXPECT_EQ (list[i].source, expected[i].source);
        EXPECT_EQ (list[i].mode, expected[i].mode);
        EXPECT_EQ (list[i].invert, expected[i].invert);
        EXPECT_EQ (list[i].pickup, expected[i].pickup);
        EXPECT_EQ (list[i].fromMap, expected[i].fromMap);
    }
    // Limits are kept in 4095 steps, not as floats: 0.25 x 4095 = 1023.75 rounds to step 1024,
    // which reads back as about 0.25006.
    EXPECT_FLOAT_EQ (list[0].min, 1024.0f / 4095.0f);
    EXPECT_FLOAT_EQ (list[0].max, 1.0f);
}

TEST (MidiMapText, DescribesControlsAndTargets)
{
    struct Control { MidiMap::Source source; int channel, number; MidiMap::Mode mode; const char* text; };
    // Note names put key 60 at C3, so key 0 is C-2 and key 127 is G8. Key 200 is outside MIDI's
    // range and gets an empty name, which leaves only the spaces around it. An absolute link adds
    // no mode word.
    const Control controls[] {
        { MidiMap::note, 2, 60, MidiMap::absolute, "NOTE C3  ch 2" },
        { MidiMap::note, 1, 0, MidiMap::absolute, "NOTE C-2  ch 1" },
        { MidiMap::note, 1, 127, MidiMap::absolute, "NOTE G8  ch 1" },
        { MidiMap::note, 1, 200, MidiMap::absolute, "NOTE   ch 1" },
        { MidiMap::cc, 1, 74, MidiMap::relativeOffset, "CC 74  ch 1  ENDLESS" },
        { MidiMap::cc, 3, 1, MidiMap::fourteenBit, "CC 1  ch 3  14-BIT" },
        { MidiMap::cc, 1, 7, MidiMap::absolute, "CC 7  ch 1" },
        { MidiMap::nrpn, 16, 300, MidiMap::absolute, "NRPN 300  ch 16" },
    };
    for (const auto& c : controls)
    {
        MidiMap::Link link;
        link.source = c.source;
        link.channel = c.channel;
        link.number = c.number;
        link.mode = c.mode;
        EXPECT_EQ (MidiMap::describeControl (link), c.text);
    }

    // Target names come from a processor, unlike the control texts. Numbers outside the parameters
    // and actions, such as 79, -1 and 100007, give an empty text.
    VornTessivaProcessor processor;
    struct Target { int target; const char* text; };
    for (const auto& t : { Target { 77, "WXYZ Z" }, Target { 75, "WXYZ X" }, Target { 100003, "ESCARCHA" },
                           Target { 100000, "RANDOM" }, Target { 100006, "REDO" }, Target { 36, "MIX" },
                           Target { 8, "ESCARCHA" }, Target { 79, "" }, Target { -1, "" }, Target { 100007, "" } })
        EXPECT_EQ (processor.describeMidiTarget (t.target), t.text) << t.target;
}

// A link's settings are packed into one integer, and this checks that packing and unpacking agree,
// including at the limits.
TEST (MidiMapResponse, PacksAndUnpacksEveryField)
{
    // A word of zero has to mean the full range. If it were read literally, the upper limit would
    // be 0 and the link could not move its target.
    EXPECT_EQ (MidiMap::Response::unpack (0).maxStep, 4095);
    EXPECT_EQ (MidiMap::Response::unpack (MidiMap::kLearnedResponse).maxStep, 4095);
    EXPECT_EQ (MidiMap::Response::unpack (MidiMap::kLearnedResponse).minStep, 0);
    EXPECT_EQ (MidiMap::Response::unpack (7).mode, MidiMap::fourteenBit); // modes above 4 read as 4

    // The lower limit is above the upper one. Such a reversed range must survive the round trip as
    // it is, neither sorted nor clamped.
    MidiMap::Response r;
    r.mode = MidiMap::relativeSignbit;
    r.invert = true;
    r.pickup = true;
    r.minStep = 4095;
    r.maxStep = 1;
    const auto back = MidiMap::Response::unpack (r.pack());
    EXPECT_EQ (back.mode, r.mode);
    EXPECT_TRUE (back.invert && back.pickup);
    EXPECT_EQ (back.minStep, 4095);
    EXPECT_EQ (back.maxStep, 1);

    struct Step { float value; int step; };
    // Steps are rounded to the nearest: 0.5 x 4095 = 2047.5 becomes 2048. Values outside 0 to 1
    // are held at the ends, and NaN becomes 0.
    for (const auto& s : { Step { 0.25f, 1024 }, Step { 0.5f, 2048 }, Step { -3.0f, 0 }, Step { 7.0f, 4095 },
                           Step { std::numeric_limits<float>::quiet_NaN(), 0 } })
        EXPECT_EQ (MidiMap::Response::stepOf (s.value), s.step) << s.value;
}
