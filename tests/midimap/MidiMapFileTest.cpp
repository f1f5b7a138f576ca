// The MIDI_MAP tree and "MIDI Map.xml": its shape, its round trip, its reader's rules, and
// damaged files at start.
#include "midimap/MidiFixture.h"

#include "engine/ProductFolder.h"

#include <fstream>
#include <iterator>

using namespace vorn::test;
using vorn::MidiMap;

namespace
{

// The one path that a processor reads at construction and saveDefault() writes, so a test prepares
// or inspects the file here.
juce::File mapFile() { return vorn::tessiva::productFolder().getChildFile ("MIDI Map.xml"); }

juce::String fileText() { return mapFile().loadFileAsString(); }

// Reads in binary, without decoding, so zero bytes and broken UTF-8 compare as they are. A file
// that cannot be opened gives an empty string.
std::string bytesOf (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Returns void because the ASSERT macros need it. A failed one leaves this function alone; the
// calling test goes on.
void writeMapFile (const std::string& bytes)
{
    // The product folder need not exist yet, since the tests delete it when they finish.
    ASSERT_TRUE (mapFile().getParentDirectory().createDirectory());
    // An empty file must stay a file: the framework deletes one replaced by nothing.
    if (bytes.empty())
        ASSERT_TRUE (mapFile().deleteFile() && mapFile().create());
    else
        ASSERT_TRUE (mapFile().replaceWithData (bytes.data(), bytes.size()));
}

// Joins the test base with the MIDI fixture, so test bodies use links and readLinks directly. The
// fixture's processor is built before the body runs, hence before the test has written a file.
struct MidiMapFileTest : ::testing::Test, MidiFixture
{
    // Without this, the next processor to be built would read this test's map at construction.
    ~MidiMapFileTest() override { vorn::tessiva::productFolder().deleteRecursively(); }

    // Shows the map as the writer sees it, in the format rootWith() uses, so the two can be
    // compared as strings.
    juce::String treeText() const { return links.toTree().toXmlString (singleLine()); }

    static juce::XmlElement::TextFormat singleLine() { return juce::XmlElement::TextFormat().singleLine().withoutHeader(); }
    // The tree text a MIDI_MAP with these children writes.
    static juce::String rootWith (const char* children)
    {
        // The expected text goes through the same parser and writer as the real tree, so blanks
        // between tags do not matter, while the order of links and attributes does. fromUTF8 is
        // needed for the accented map name.
        const auto xml = juce::parseXML (juce::String::fromUTF8 ("<MIDI_MAP version=\"2\">") + juce::String::fromUTF8 (children)
                                         + "</MIDI_MAP>");
        // A mistyped expectation turns into a text that no tree matches, so the test fails instead
        // of using a null pointer.
        return xml != nullptr ? xml->toString (singleLine()) : juce::String ("not XML");
    }
};

// Every kind of link, in both layers, with every response field in use.
constexpr const char* everyKind = R"(<MIDI_MAP version="2">
    <LINK channel="1" cc="7" param="mix"/>
    <LINK channel="2" cc="21" param="position" mode="relative-twos" min="0.25" max="0.75" invert="1" pickup="1"/>
    <LINK channel="3" cc="22" param="spray" mode="relative-offset"/>
    <LINK channel="4" cc="23" param="size" mode="relative-signbit" min="0.9" max="0.1"/>
    <LINK channel="16" cc="1" param="padW" mode="14bit" pickup="1"/>
    <LINK channel="1" cc="30" action="4"/>
    <NOTES><LINK channel="1" cc="60" param="freeze"/><LINK channel="10" cc="36" action="6"/></NOTES>
    <NRPNS><LINK channel="1" cc="300" param="tone" min="0.123"/><LINK channel="16" cc="16383" action="0"/></NRPNS>
    <CONTROLLER_MAP name="ÉTUDE PADS">
      <LINK channel="2" cc="21" param="position" mode="relative-twos"/>
      <LINK channel="2" cc="36" action="3" source="note"/>
      <LINK channel="5" cc="1000" param="drive" max="0.5" source="nrpn"/>
    </CONTROLLER_MAP></MIDI_MAP>)";

} // namespace

// A map without links is still written, as a valid root carrying its version, and no empty groups
// are added for notes or NRPNs.
TEST_F (MidiMapFileTest, AnEmptyMapWritesTheRootAlone)
{
    ASSERT_TRUE (links.saveDefault());
    const auto xml = juce::parseXML (mapFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MIDI_MAP"));
    EXPECT_EQ (xml->getIntAttribute ("version"), 2);
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // Pins the header and its CR LF line end, which parsing the file would not show.
    EXPECT_TRUE (fileText().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

// The user's links come out by channel and then number, not in reading order: CC 30 is sixth in
// the source and second here. Notes and NRPNs get groups of their own, while the controller map
// keeps its links in one list and marks the kind with source. Bounds at 0 and 1 and flags that are
// off are left out.
TEST_F (MidiMapFileTest, TheTreeGroupsNotesNrpnsAndTheControllerMap)
{
    readLinks (everyKind);
    // Bounds come back as their 12-bit steps: 0.25 as 1024/4095, 0.75 as 3071/4095, 0.9 as 3686/4095.
    EXPECT_EQ (treeText(), rootWith (
        R"(<LINK channel="1" cc="7" param="mix"/>)"
        R"(<LINK channel="1" cc="30" action="4"/>)"
        R"(<LINK channel="2" cc="21" param="position" mode="relative-twos" min="0.2500610649585724" max="0.74993896484375" invert="1" pickup="1"/>)"
        R"(<LINK channel="3" cc="22" param="spray" mode="relative-offset"/>)"
        R"(<LINK channel="4" cc="23" param="size" mode="relative-signbit" min="0.9001221060752869" max="0.1001221016049385"/>)"
        R"(<LINK channel="16" cc="1" param="padW" mode="14bit" pickup="1"/>)"
        R"(<NOTES><LINK channel="1" cc="60" param="freeze"/><LINK channel="10" cc="36" action="6"/></NOTES>)"
        R"(<NRPNS><LINK channel="1" cc="300" param="tone" min="0.1230769231915474"/><LINK channel="16" cc="16383" action="0"/></NRPNS>)"
        R"(<CONTROLLER_MAP name="ÉTUDE PADS">)"
        R"(<LINK channel="2" cc="21" param="position" mode="relative-twos"/>)"
        R"(<LINK channel="2" cc="36" action="3" source="note"/>)"
        R"(<LINK channel="5" cc="1000" param="drive" max="0.5001221299171448" source="nrpn"/>)"
        R"(</CONTROLLER_MAP>)"));
}

// Checks the round trip twice over: field by field against the links before saving, and byte by
// byte between the first file and the one the second processor writes.
TEST_F (MidiMapFileTest, TheFileComesBackBitForBitThroughAFreshProcessor)
{
    readLinks (everyKind);
    const auto before = links.getLinks();
    ASSERT_TRUE (links.saveDefault());
    juce::MemoryBlock first;
    // Taken now because the second save below overwrites the same file.
    ASSERT_TRUE (mapFile().loadFileAsData (first));

    VornTessivaProcessor again; // reads the file at construction
    const auto after = again.midiMap->getLinks();
    // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (after[i].channel, before[i].channel);
        EXPECT_EQ (after[i].number, before[i].number);
        EXPECT_EQ (after[i].target, before[i].target);
        EXPECT_EQ (after[i].source, before[i].source);
        EXPECT_EQ (after[i].mode, before[i].mode);
        EXPECT_EQ (after[i].min, before[i].min);   // exactly: the 12-bit steps survive
        EXPECT_EQ (after[i].max, before[i].max);
        EXPECT_EQ (after[i].invert, before[i].invert);
        EXPECT_EQ (after[i].pickup, before[i].pickup);
        // Channel 2 CC 21 is linked in both layers, so losing this flag would put two links on one
        // control.
        EXPECT_EQ (after[i].fromMap, before[i].fromMap);
    }
    EXPECT_EQ (again.midiMap->mapName, juce::String::fromUTF8 ("ÉTUDE PADS"));

    // Equal bytes need a writer whose order and number format depend on the links alone.
    ASSERT_TRUE (again.midiMap->saveDefault());
    juce::MemoryBlock second;
    ASSERT_TRUE (mapFile().loadFileAsData (second));
    EXPECT_EQ (first, second);
}

// Each row is read and written back, and the written form shows what the reader kept, since
// attributes at their defaults vanish from it.
TEST_F (MidiMapFileTest, TheReaderClampsDropsAndFallsBackByItsRules)
{
    struct Case { const char* what; const char* tree; const char* expected; };
    // A link without a channel is on channel 1. Whole numbers within int range are clamped, so 300
    // becomes CC 127 and -5 becomes CC 0, while 1e12 is beyond that range and drops its link.
    // Action numbers are not clamped: 7 and -1 lose the link. A bound of -2 or 1.5 settles on the
    // end of the range and is then not written.
    const Case cases[] {
        { "an action wins over a param", R"(<LINK cc="1" action="2" param="mix"/>)", R"(<LINK channel="1" cc="1" action="2"/>)" },
        { "source is compared exactly", R"(<NOTES><LINK cc="1" param="mix" source="NRPN"/></NOTES>)",
          R"(<NOTES><LINK channel="1" cc="1" param="mix"/></NOTES>)" },
        { "a user link's source names the kind", R"(<LINK cc="1" param="mix" source="note"/>)",
          R"(<NOTES><LINK channel="1" cc="1" param="mix"/></NOTES>)" },
        { "channels are clamped", R"(<LINK channel="0" cc="1" param="mix"/><LINK channel="17" cc="2" param="mix"/>)",
          R"(<LINK channel="1" cc="1" param="mix"/><LINK channel="16" cc="2" param="mix"/>)" },
        { "numbers are clamped by kind", R"(<LINK cc="200" param="mix"/><NRPNS><LINK cc="20000" param="tone"/></NRPNS>)",
          R"(<LINK channel="1" cc="127" param="mix"/><NRPNS><LINK channel="1" cc="16383" param="tone"/></NRPNS>)" },
        { "whole numbers are clamped, never cast wild; what is not one drops its link",
          R"(<LINK channel="abc" cc="1" param="mix"/><LINK cc="-5" param="tone"/><LINK cc="1e12" param="size"/><LINK cc="300" param="drive"/>)",
          R"(<LINK channel="1" cc="0" param="tone"/><LINK channel="1" cc="127" param="drive"/>)" },
        { "the later of two links on one control wins", R"(<LINK cc="1" param="mix"/><LINK cc="1" param="tone"/>)",
          R"(<LINK channel="1" cc="1" param="tone"/>)" },
        { "two NRPN links on one control share a slot", R"(<NRPNS><LINK cc="9" param="mix"/><LINK cc="9" param="tone"/></NRPNS>)",
          R"(<NRPNS><LINK channel="1" cc="9" param="tone"/></NRPNS>)" },
        { "unknown targets, actions outside 0..6 and numbers that are not finite are dropped",
          R"(<LINK cc="1" param="padx"/><LINK cc="2" action="7"/><LINK cc="3" action="-1"/><LINK cc="4" action="99999999999"/>
             <LINK cc="5" param="mix" min="nan"/><LINK cc="6" param="mix" max="inf"/><LINK cc="7" channel="nan" param="mix"/>
             <LINK cc="8" param="mix"/>)",
          R"(<LINK channel="1" cc="8" param="mix"/>)" },
        { "note links keep no response", R"(<NOTES><LINK cc="60" param="mix" mode="14bit" min="0.5" invert="1"/></NOTES>)",
          R"(<NOTES><LINK channel="1" cc="60" param="mix"/></NOTES>)" },
        { "bounds at or beyond the ends are not written", R"(<LINK cc="1" param="mix" min="-2" max="1.5"/>)",
          R"(<LINK channel="1" cc="1" param="mix"/>)" },
        { "true, yes and any non-zero integer read as true",
          R"(<LINK cc="1" param="mix" invert="true" pickup="yes"/><LINK cc="2" param="tone" invert="7" pickup="0"/>)",
          R"(<LINK channel="1" cc="1" param="mix" invert="1" pickup="1"/><LINK channel="1" cc="2" param="tone" invert="1"/>)" },
        { "a controller map whose links all fail is no map", R"(<CONTROLLER_MAP name="X"><LINK cc="1" param="nope"/></CONTROLLER_MAP>)", "" },
        { "a controller map with links but no name is given one",
          R"(<CONTROLLER_MAP><LINK cc="1" param="mix"/></CONTROLLER_MAP>)",
          R"(<CONTROLLER_MAP name="CONTROLLER MAP"><LINK channel="1" cc="1" param="mix"/></CONTROLLER_MAP>)" },
        { "unknown children are ignored", R"(<SOMETHING><LINK cc="1" param="mix"/></SOMETHING>)", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reading replaces the whole map, so one fixture serves all rows. The rows that expect
        // nothing depend on it, as links from the row before would otherwise remain.
        readLinks (juce::String ("<MIDI_MAP>") + c.tree + "</MIDI_MAP>");
        EXPECT_EQ (treeText(), rootWith (c.expected));
    }
}

// fromTree() returns how many links were lost. Two go in per row, so the links kept and the count
// returned have to add up to two.
TEST_F (MidiMapFileTest, NumbersAreReadStrictlyAndEveryLostLinkIsCounted)
{
    // Each link follows one on CC 127 of channel 1, so a number clamped onto that control
    // replaces it: a lost link, counted like one that could not be read.
    const char* tone = R"(<LINK channel="1" cc="127" param="tone"/>)";
    // kept is a juce::String because most rows join the new link and the tone link, in the
    // writer's order: CC 5 stands before CC 127, but a link on channel 2 comes after both.
    struct Case { const char* what; const char* link; juce::String kept; int lost; };
    // Being too large has two outcomes. 200 is a usable integer and is clamped to 127, where it
    // replaces the tone link; 2147483648 is one past the largest 32-bit integer and drops its own
    // link. Either way one link is lost, but a different one survives.
    const Case cases[] {
        { "a plain link", R"(cc="5" param="mix")", R"(<LINK channel="1" cc="5" param="mix"/>)" + juce::String (tone), 0 },
        { "blanks around a number", R"(cc=" 5 " channel=" 2" param="mix")", juce::String (tone) + R"(<LINK channel="2" cc="5" param="mix"/>)", 0 },
        { "a whole number written with a fraction", R"(cc="5.0" action="2.0")", R"(<LINK channel="1" cc="5" action="2"/>)" + juce::String (tone), 0 },
        { "an exponent", R"(cc="1e1" param="mix")", R"(<LINK channel="1" cc="10" param="mix"/>)" + juce::String (tone), 0 },
        { "a number beyond every control", R"(cc="1e23" param="mix")", tone, 1 },
        { "a number beyond a 32-bit integer", R"(cc="2147483648" param="mix")", tone, 1 },
        { "letters", R"(cc="abc" param="mix")", tone, 1 },
        { "nothing", R"(cc="" param="mix")", tone, 1 },
        { "a number with letters after it", R"(cc="12abc" param="mix")", tone, 1 },
        { "a fraction of a control", R"(cc="5.5" param="mix")", tone, 1 },
        { "a channel that is no number", R"(cc="5" channel="1x" param="mix")", tone, 1 },
        { "a channel of 1e23", R"(cc="5" channel="1e23" param="mix")", tone, 1 },
        { "a bound that is no number", R"(cc="5" param="mix" min="low")", tone, 1 },
        { "a bound with letters after it", R"(cc="5" param="mix" max="0.5x")", tone, 1 },
        { "an action with letters after it", R"(cc="5" action="2abc")", tone, 1 },
        { "a fraction of an action", R"(cc="5" action="2.5")", tone, 1 },
        { "clamped onto a control already linked", R"(cc="200" param="mix")", R"(<LINK channel="1" cc="127" param="mix"/>)", 1 },
        { "a second link on the same control", R"(cc="127" param="mix")", R"(<LINK channel="1" cc="127" param="mix"/>)", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The tone link is written first, so in a clash the row's link is the later one and wins.
        const auto xml = juce::parseXML (juce::String (R"(<MIDI_MAP><LINK cc="127" param="tone"/><LINK )") + c.link + "/></MIDI_MAP>");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (links.fromTree (juce::ValueTree::fromXml (*xml), false), c.lost);
        EXPECT_EQ (treeText(), rootWith (c.kept.toRawUTF8()));
    }

    // At start the notice counts every link the file lost, the replaced ones among them.
    writeMapFile (R"(<MIDI_MAP><LINK cc="126" param="tone"/><LINK cc="1e23" param="mix"/><LINK cc="abc" param="size"/>
<LINK cc="7" param="spray" min="low"/><LINK cc="900" param="drive"/><NOTES><LINK cc="60" param="mix"/><LINK cc="60" param="tone"/></NOTES>
<NRPNS><LINK cc="300" param="mix"/><LINK cc="300.5" param="tone"/></NRPNS></MIDI_MAP>)");
    // Lost are 1e23, abc, the bound "low", the first of the two links on note 60, and 300.5. CC
    // 900 is clamped to 127 and counts as kept, since the tone link here sits on 126.
    EXPECT_EQ (links.readDefault(), "MIDI  |  THE MIDI MAP FILE  |  5 LINKS COULD NOT BE READ");
    // Nine links in the file less the five lost: CC 126, CC 127, note 60 and NRPN 300.
    EXPECT_EQ (links.getLinks().size(), 4u);
}

// A bound is rounded to a multiple of 1/4095: 0.25 * 4095 = 1023.75 gives 1024, and 0.5 * 4095 =
// 2047.5 gives 2048.
TEST_F (MidiMapFileTest, BoundsSettleOnTheirTwelveBitSteps)
{
    readLinks (R"(<MIDI_MAP><LINK cc="1" param="mix" min="0.25" max="0.5"/></MIDI_MAP>)");
    const auto once = links.getLinks().at (0);
    EXPECT_FLOAT_EQ (once.min, 1024.0f / 4095.0f);
    EXPECT_NEAR (once.min, 0.2500611, 1e-7);
    EXPECT_FLOAT_EQ (once.max, 2048.0f / 4095.0f); // the tie goes to the even step

    // Writing and reading again must land on the same steps, or bounds would creep with each save.
    // That is why the comparison below is exact.
    links.fromTree (links.toTree(), false);
    const auto twice = links.getLinks().at (0);
    EXPECT_EQ (twice.min, once.min);
    EXPECT_EQ (twice.max, once.max);
}

// A tree with a foreign root, or none at all, is refused before anything is touched: links,
// counters and file stay as they were.
TEST_F (MidiMapFileTest, ATreeOfAnotherTypeChangesNothing)
{
    readLinks (everyKind);
    const auto before = treeText();
    const int generation = links.generation.load();
    const int nrpnLinks = links.nrpnLinks.load();

    // 0 says that no link was lost, not that the tree was taken. The true would have the map
    // saved, so the missing file at the end shows that the refusal comes first.
    EXPECT_EQ (links.fromTree (juce::ValueTree ("MIDI_MAPS"), true), 0);
    links.fromTree ({}, true);

    EXPECT_EQ (treeText(), before);
    EXPECT_EQ (links.generation.load(), generation);
    EXPECT_EQ (links.nrpnLinks.load(), nrpnLinks);
    EXPECT_FALSE (mapFile().exists());
}

// An undo kept from the old map would bring back links that do not belong to the new one, so
// reading clears it.
TEST_F (MidiMapFileTest, ReadingAMapDropsTheLinksMenusUndoAndCanSave)
{
    readLinks (everyKind);
    // 36 is mix, which everyKind links to CC 7, so there is something to forget and an undo to
    // keep.
    links.forget (36);
    // Without an undo in place the check after the read would pass for no reason.
    ASSERT_TRUE (links.undoTree.isValid());

    // Reads back the map's own tree, so the undo goes even when the links do not change. With true
    // the map is also written to its file.
    links.fromTree (links.toTree(), true);
    EXPECT_FALSE (links.undoTree.isValid());
    EXPECT_TRUE (mapFile().existsAsFile());
}

TEST_F (MidiMapFileTest, ModeKeywords)
{
    struct Case { const char* keyword; MidiMap::Mode mode; };
    // Keywords are matched without regard to case or surrounding blanks, unlike source, and an
    // unknown or empty one falls back to absolute instead of dropping the link.
    for (const auto& c : { Case { "relative", MidiMap::relativeTwos }, Case { "twos", MidiMap::relativeTwos },
                           Case { "relative-offset", MidiMap::relativeOffset }, Case { "binoffset", MidiMap::relativeOffset },
                           Case { "offset", MidiMap::relativeOffset }, Case { "signed", MidiMap::relativeSignbit },
                           Case { "SignBit", MidiMap::relativeSignbit }, Case { " Fine ", MidiMap::fourteenBit },
                           Case { "14-bit", MidiMap::fourteenBit }, Case { "14bit", MidiMap::fourteenBit },
                           Case { "xyz", MidiMap::absolute }, Case { "", MidiMap::absolute }, Case { "absolute", MidiMap::absolute } })
        EXPECT_EQ (MidiMap::parseMode (c.keyword), c.mode) << c.keyword;
}

// Whatever is wrong with the file, the processor must start, report it once, and leave the bytes
// alone so that the user can still repair them.
TEST (MidiMapFileAtStart, DamagedFilesChangeNothingAndSayOneLine)
{
    const std::string good = R"(<?xml version="1.0"?><MIDI_MAP version="2"><LINK channel="1" cc="7" param="mix"/></MIDI_MAP>)";
    // Opens 5000 levels and closes none, far more nesting than a map has.
    std::string deep = "<MIDI_MAP>";
    for (int i = 0; i < 5000; ++i)
        deep += "<NOTES>";
    // Well-formed and just past 1 MiB, so it is the size that gets it refused, not its syntax.
    std::string huge = "<MIDI_MAP>";
    while (huge.size() <= 1024 * 1024)
        huge += R"(<LINK channel="1" cc="7" param="mix"/>)";
    huge += "</MIDI_MAP>";

    // text is a std::string because one row contains a zero byte; that row passes its length, 15,
    // so the text does not end there.
    struct Case { const char* what; std::string text; int links; bool notice; };
    // Cutting 20 characters off the good file removes the closing root tag and the nine before it,
    // which ends the text inside the param attribute's name. In the row one level too deep, the X
    // under a LINK inside NOTES is the fourth level.
    const Case cases[] {
        { "a good file", good, 1, false },
        { "cut off", good.substr (0, good.size() - 20), 0, true },
        { "empty", "", 0, true },
        { "the wrong root", R"(<MIDI_MAPS><LINK channel="1" cc="7" param="mix"/></MIDI_MAPS>)", 0, true },
        { "over 1 MB", huge, 0, true },
        { "nested deeper than the format", deep, 0, true },
        { "one level too deep", R"(<MIDI_MAP><NOTES><LINK cc="1" param="mix"><X/></LINK></NOTES></MIDI_MAP>)", 0, true },
        { "a document type", R"(<!DOCTYPE x [<!ENTITY a "b">]><MIDI_MAP/>)", 0, true },
        { "hostile numbers and NaN",
          R"(<MIDI_MAP><LINK cc="1e300" channel="-1e300" param="mix"/><LINK cc="2" action="2147483648"/><LINK cc="3" param="mix" min="NaN"/></MIDI_MAP>)",
          0, true },
        { "not text at all", std::string ("\xff\xfe\x00\x01<MIDI_MAP/>", 15), 0, true },
        { "a processing instruction among the elements", R"(<?xml version="1.0"?><MIDI_MAP><?x?><LINK cc="7" param="mix"/><?x?>a</MIDI_MAP>)", 0, true },
        { "a processing instruction inside a broken tag", R"(<MIDI_MAP><LINK cc"7" a<?x v="1" "1"?>b</MIDI_MAP>)", 0, true },
        { "an overlong UTF-8 form", "<MIDI_MAP><LINK cc=\"7\" param=\"mix\"/>\xc1\x81<?</MIDI_MAP>", 0, true },
        { "a cut-off UTF-8 sequence inside a tag", "<MIDI_MAP><LINK cc=\"7\" param=\"mix\" max=\"0.\xf4\xff\xff", 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Has to come before the processor, which reads the file while it is being built.
        writeMapFile (c.text);
        const auto before = bytesOf (mapFile());

        {
            // Lives in a scope of its own, so the byte comparison after it also covers anything
            // written while it is destroyed.
            VornTessivaProcessor processor;
            EXPECT_EQ ((int) processor.midiMap->getLinks().size(), c.links);

            juce::StringArray lines;
            // Nobody can listen during construction, so the notice has to wait for the follow-ups.
            // Running them twice shows that it is given once.
            processor.onStatus = [&lines] (const juce::String& line) { lines.add (line); };
            processor.runFollowUps();
            processor.runFollowUps();
            // The callback refers to lines, which is destroyed before the processor, so it must
            // not outlive this scope's use of it.
            processor.onStatus = nullptr;
            EXPECT_EQ (lines.size(), c.notice ? 1 : 0) << lines.joinIntoString ("\n");
            if (c.notice && ! lines.isEmpty())
            {
                EXPECT_TRUE (lines[0].startsWith ("MIDI  |  THE MIDI MAP FILE")) << lines[0];
            }
        }

        EXPECT_EQ (bytesOf (mapFile()), before);
    }
    // These are plain tests without the fixture's destructor, so they remove the folder
    // themselves.
    vorn::tessiva::productFolder().deleteRecursively();
}

// Having no file is the normal first start: no notice, and reading does not create one. The second
// half blocks writing and checks that a learned link works all the same.
TEST (MidiMapFileAtStart, AMissingFileSaysNothingAndAFolderInTheWayStopsOnlyTheWrite)
{
    {
        VornTessivaProcessor processor;
        juce::StringArray lines;
        processor.onStatus = [&lines] (const juce::String& line) { lines.add (line); };
        processor.runFollowUps();
        processor.onStatus = nullptr;
        EXPECT_TRUE (lines.isEmpty());
        EXPECT_FALSE (mapFile().exists());
    }

    // A file where the product folder should be: nothing can be written, learning still works.
    const auto folder = vorn::tessiva::productFolder();
    // The parent may be missing on a fresh machine, and the blocking file could not be created
    // without it.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    // Built after the blocking file is in place, so its processor meets the obstacle from the
    // start.
    MidiFixture f;
    f.links.startLearning (36);
    // The first CC while learning makes the link. Writing the map fails then, and the same status
    // line reports both the link and the failure.
    f.send ({ { 0xb0, 7, 0 } });
    const auto lines = f.tick();
    EXPECT_EQ (lines, juce::StringArray ("MIDI  |  MIX  <  CC 7  ch 1  |  COULD NOT WRITE MIDI MAP.XML"));
    EXPECT_FALSE (f.links.saveDefault());
    // The link lives in memory, so the knob moves mix although nothing was saved.
    f.send ({ { 0xb0, 7, 127 } });
    EXPECT_FLOAT_EQ (f.value (36), 1.0f);
    EXPECT_EQ (folder.loadFileAsString(), "in the way");
    // What stands here is a file, not a folder; left behind, it would stop later tests from
    // creating the product folder.
    folder.deleteFile();
}

#include <csignal>
#include <sys/resource.h>

// The new map must replace the old file only once it is written in full, so a write that breaks
// off leaves the old content readable.
TEST_F (MidiMapFileTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    writeMapFile (R"(<MIDI_MAP version="2"/>)");
    readLinks (everyKind);

    // A file size limit makes the write fail half way, as a full disk would.
    rlimit previous {};
    // Kept so that the process gets its own limit back afterwards.
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error that saveDefault() can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Copies the hard limit too and lowers just the soft one, which a process may raise again
    // without special rights.
    rlimit small = previous;
    // Less than everyKind needs, so the write starts and then breaks off.
    small.rlim_cur = 256;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, because the limit holds for the whole process,
    // including any file the test output goes to.
    const bool saved = links.saveDefault();
    // The limit goes back before the signal handler, so no write can pass the small limit while
    // the signal is deadly again.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (fileText(), R"(<MIDI_MAP version="2"/>)");
}
