// Controller-map files: matching the product, the entries they make in the controller layer,
// their precedence below the user's links, unloading, the walk below "Controllers" and the
// files it must refuse.
#include "midimap/MidiFixture.h"
#include "support/MessageLoop.h"

#include <sys/stat.h>

using namespace vorn::test;
using vorn::MidiMap;
namespace row = vorn::tessiva::row;

namespace
{

// Tests feed a map either as parsed JSON through load(), or as a file through put() and then the
// walk or the file loader. The base fixture supplies the links, the parameter values and the MIDI
// input, and is built before this constructor empties the folder.
struct ControllerMapTest : ::testing::Test, MidiFixture
{
    // Every test starts from an empty "Controllers" folder, also when tests share a process.
    ControllerMapTest() { MidiMap::controllersFolder().deleteRecursively(); }

    // A version-1 map with the given controls and templates (JSON fragments).
    static juce::String mapText (const juce::String& controls, const juce::String& templates, const juce::String& extra = {})
    {
        // extra goes in before "controller", so when it isn't empty it must end with a comma, as
        // in "name": "Little Pads", with the comma included. controls and templates are the
        // insides of their lists, without brackets.
        return R"({"vornmap": 1, )" + extra + R"("controller": {"controls": [)" + controls + R"(]}, "templates": [)" + templates + "]}";
    }
    static juce::String forAll (const juce::String& assign) { return R"({"product": "*", "assign": [)" + assign + "]}"; }

    MidiMap::LoadResult load (const juce::String& text, const juce::String& fileName = "pads")
    {
        // The map reaches the links already parsed, so checks made on the raw text, such as
        // overlong or badly written numbers, are not exercised here; tests for those go through
        // put(). fileName stands in for the name when the map gives none.
        juce::var json;
        EXPECT_TRUE (juce::JSON::parse (text, json).wasOk()) << text;
        return links.loadControllerMap (json, fileName);
    }

    std::vector<MidiMap::Link> mapLinks() const
    {
        // Copies the links that came from a map, in the order the links keep, and leaves out the
        // user's own.
        std::vector<MidiMap::Link> found;
        for (const auto& link : links.getLinks())
            if (link.fromMap)
                found.push_back (link);
        return found;
    }

    static juce::File put (const juce::String& relative, const juce::String& text)
    {
        // relative may name subfolders, which are made as needed; an existing file is overwritten.
        // The text is written without a byte order mark and with its line endings untouched, so a
        // damaged map reaches the reader just as the test spelled it.
        const auto file = MidiMap::controllersFolder().getChildFile (relative);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // Sent as 0xb0, 21, value: a control change on channel 1.
    const juce::String k1 = R"({"id": "K1", "cc": 21})";
};

} // namespace

TEST_F (ControllerMapTest, AMapForEveryProductLinksItsControlAndTheControlMovesTheParameter)
{
    const auto result = load (mapText (k1, forAll (R"({"control": "K1", "param": "position"})"), R"("name": "Little Pads", )"));
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.links, 1);
    EXPECT_EQ (result.missing, 0);
    EXPECT_EQ (result.name, "Little Pads");
    // The message shows the name in capitals, while result.name and links.mapName keep the map's
    // own spelling.
    EXPECT_EQ (result.message, "LITTLE PADS  |  1 CONTROLS");
    EXPECT_EQ (links.mapName, "Little Pads");

    send ({ { 0xb0, 21, 127 } });
    EXPECT_FLOAT_EQ (value (row::position), 1.0f);
    send ({ { 0xb0, 21, 0 } });
    EXPECT_FLOAT_EQ (value (row::position), 0.0f);

    // The links live on in the MIDI map file, under the map's name.
    const auto xml = juce::parseXML (links.defaultFile());
    ASSERT_NE (xml, nullptr);
    const auto* saved = xml->getChildByName ("CONTROLLER_MAP");
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("name"), "Little Pads");
    // One child element for each link the map made.
    EXPECT_EQ (saved->getNumChildElements(), 1);
}

TEST_F (ControllerMapTest, TemplatesMatchThisProductByNameAllOrWildcard)
{
    const auto assign = juce::String (R"("assign": [{"control": "K1", "param": "position"}])");
    struct Case
    {
        const char* product;
        int match;
    };
    // 2 means the product is named, 1 that a wildcard fits, 0 no match. Spaces around the text,
    // letter case and a leading "VORN" don't matter, so "vorn all" counts as "ALL". In a list the
    // best entry decides: ["ALL", "TESSIVA"] gives 2. An empty text fits every product but an
    // empty list fits none, and "TESSIVA 2" shows that a matching start isn't enough.
    const Case cases[] {
        { R"("TESSIVA")", 2 }, { R"("VORN TESSIVA")", 2 }, { R"("  vorn tessiva ")", 2 }, { R"("vorn Tessiva")", 2 },
        { R"(["OTHER", "ALL"])", 1 }, { R"(["ALL", "TESSIVA"])", 2 }, { R"("*")", 1 }, { R"("")", 1 }, { R"("vorn all")", 1 },
        { R"("VORN OTHER")", 0 }, { R"(["OTHER"])", 0 }, { R"([])", 0 }, { R"("TESSIVA 2")", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product);
        // juce::JSON::parse takes an object or a list at the top level, so the bare value is
        // wrapped in a list and taken out again.
        const auto product = juce::JSON::parse ("[" + juce::String (c.product) + "]")[0];
        EXPECT_EQ (links.matchesProduct (product), c.match);

        // Clears the links of the case before, so that each result stands alone.
        links.fromTree (juce::ValueTree ("MIDI_MAP"), false);
        const auto result = load (mapText (k1, R"({"product": )" + juce::String (c.product) + ", " + assign + "}"));
        EXPECT_EQ (result.ok, c.match > 0);
        EXPECT_EQ (result.message, c.match > 0 ? "PADS  |  1 CONTROLS" : "NOTHING IN THIS MAP FOR VORN TESSIVA");
    }
    // No "product" at all is a template for every product.
    EXPECT_TRUE (load (mapText (k1, "{" + assign + "}")).ok);
}

TEST_F (ControllerMapTest, CcNoteAndNrpnEntriesWithTheirChannelsModesAndAliases)
{
    // A control's own channel beats the controller's channel 2, and the 40 of "wide" is held to
    // 16. "pad" gives both a note and a CC, and the note wins. Mode names are trimmed and read in
    // any case, so " Fine " works; the unknown "xyz" doesn't drop its control, and the mode in the
    // assignment replaces it.
    const auto controls = juce::String (R"(
        {"id": "enc", "cc": 21, "mode": "relative"},
        {"id": "fader", "cc": 1, "channel": 3, "mode": " Fine "},
        {"id": "pad", "note": 60, "cc": 7},
        {"id": "wide", "nrpn": 300, "channel": 40},
        {"id": "off", "cc": 22, "mode": "binoffset"},
        {"id": "sign", "cc": 23, "mode": "signed"},
        {"id": "odd", "cc": 24, "mode": "xyz"})");
    // Ranges are limited to 0..1, so -1 and 2 become 0 and 1. A minimum of 0.25 lands on the
    // nearest of 4095 steps: 0.25 x 4095 = 1023.75, kept as 1024 / 4095.
    const auto assign = juce::String (R"(
        {"control": "enc", "param": "position"}, {"control": "fader", "param": "size"},
        {"control": "pad", "param": "freeze"}, {"control": "wide", "param": "tone", "min": 0.25, "invert": true},
        {"control": "off", "param": "spray"}, {"control": "sign", "param": "chaos"},
        {"control": "odd", "param": "pitch", "mode": "relative-signbit", "min": -1, "max": 2, "pickup": true})");
    const auto result = load (R"({"vornmap": 1, "controller": {"channel": 2, "controls": [)" + controls + R"(]}, "templates": [)"
                              + forAll (assign) + "]}");
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.links, 7);

    struct Expect
    {
        MidiMap::Source source;
        int channel, number, target;
        MidiMap::Mode mode;
        bool invert, pickup;
        float min, max;
    };
    // Listed in the order the links come back in, by source, then channel, then number, and not in
    // the order of the assignments. A change to that sorting breaks this table even if each link
    // is right.
    const Expect expected[] {
        { MidiMap::cc, 2, 21, row::position, MidiMap::relativeTwos, false, false, 0.0f, 1.0f },
        { MidiMap::cc, 2, 22, row::spray, MidiMap::relativeOffset, false, false, 0.0f, 1.0f },
        { MidiMap::cc, 2, 23, row::chaos, MidiMap::relativeSignbit, false, false, 0.0f, 1.0f },
        { MidiMap::cc, 2, 24, row::pitch, MidiMap::relativeSignbit, false, true, 0.0f, 1.0f },
        { MidiMap::cc, 3, 1, row::size, MidiMap::fourteenBit, false, false, 0.0f, 1.0f },
        { MidiMap::note, 2, 60, row::freeze, MidiMap::absolute, false, false, 0.0f, 1.0f },
        { MidiMap::nrpn, 16, 300, row::tone, MidiMap::absolute, true, false, 1024.0f / 4095.0f, 1.0f },
    };
    const auto found = mapLinks();
    // Must stop the test on a mismatch, as the loop below indexes expected by the position in
    // found.
    ASSERT_EQ (found.size(), std::size (expected));
    for (size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (found[i].source, expected[i].source);
        EXPECT_EQ (found[i].channel, expected[i].channel);
        EXPECT_EQ (found[i].number, expected[i].number);
        EXPECT_EQ (found[i].target, expected[i].target);
        // The note entry is compared by source, channel, number and target alone; how it toggles
        // is shown by sending it further down.
        if (found[i].source != MidiMap::note)
        {
            EXPECT_EQ (found[i].mode, expected[i].mode);
            EXPECT_EQ (found[i].invert, expected[i].invert);
            EXPECT_EQ (found[i].pickup, expected[i].pickup);
            EXPECT_NEAR (found[i].min, expected[i].min, 1.0e-6);
            EXPECT_FLOAT_EQ (found[i].max, expected[i].max);
        }
    }
    EXPECT_EQ (links.nrpnLinks.load(), 1);

    // The note toggles ESCARCHA; the NRPN moves TONE through its inverted range.
    const float freezeBefore = value (row::freeze);
    send ({ { 0x91, 60, 100 } });
    EXPECT_NE (value (row::freeze), freezeBefore);
    // 0xbf is a control change on channel 16. CC 99 and 98 pick the NRPN, 2 x 128 + 44 = 300, and
    // CC 6 and 38 at 127 give the highest 14-bit value. As the link is inverted, that value lands
    // on the minimum, about 0.25, not on 1.
    send ({ { 0xbf, 99, 2 }, { 0xbf, 98, 44 }, { 0xbf, 6, 127 }, { 0xbf, 38, 127 } });
    EXPECT_NEAR (value (row::tone), 1024.0f / 4095.0f, 1.0e-3);
}

TEST_F (ControllerMapTest, JobsAndActionsByNameAndWhatCountsAsMissing)
{
    // CC 128 and NRPN 16384 are each one past the end of their range, and the last two controls
    // have no usable id. None of these refuses the map: the control is left out, and assignments
    // that name it count as missing.
    const auto controls = juce::String (R"({"id": "A", "cc": 1}, {"id": "B", "cc": 2}, {"id": "C", "cc": 3}, {"id": "D", "cc": 4},
        {"id": "E", "cc": 5}, {"id": "big", "cc": 128}, {"id": "wide", "nrpn": 16384}, {"id": "", "cc": 9}, {"cc": 10})");
    // Four assignments resolve: the first three and the accented job for "D". The other eight
    // miss: an action that isn't text, an unknown control, a misspelt parameter, a job beyond
    // those known, an assignment without a target, two controls out of range and an empty id.
    const auto assign = juce::String (R"(
        {"control": "A", "job": " main 1 "}, {"control": "B", "action": "freeze"}, {"control": "C", "job": "RANDOM"},
        {"control": "D", "job": "vaiv\u00e9n"}, {"control": "E", "action": 3},
        {"control": "nobody", "param": "mix"}, {"control": "A", "param": "mixx"}, {"control": "A", "job": "MAIN 17"},
        {"control": "A"}, {"control": "big", "param": "mix"}, {"control": "wide", "param": "mix"}, {"control": "", "param": "mix"})");
    const auto result = load (mapText (controls, forAll (assign)));
    EXPECT_EQ (result.links, 4);
    EXPECT_EQ (result.missing, 8);
    EXPECT_EQ (result.message, "PADS  |  4 CONTROLS  (8 NOT IN VORN TESSIVA)");

    // A second link on the same CC would overwrite the first here; the count of four checked above
    // would catch it.
    std::map<int, int> targetOfCc;
    for (const auto& link : mapLinks())
        targetOfCc[link.number] = link.target;
    // "MAIN 1" and the accented job lead to ordinary parameter rows. RANDOM and the freeze action
    // get targets of their own, 100000 and 100003, far above the rows.
    EXPECT_EQ (targetOfCc, (std::map<int, int> { { 1, row::position }, { 2, 100003 }, { 3, 100000 }, { 4, row::vaivenPos } }));
}

TEST_F (ControllerMapTest, AnExactTemplateWinsOverAWildcardOnTheControlsTheyShare)
{
    // Both templates fit and both assign K1. The control must end up with a single link, the one
    // from the template that names the product.
    const auto both = juce::String (R"({"product": "TESSIVA", "assign": [{"control": "K1", "param": "size"}]},)")
                      + forAll (R"({"control": "K1", "param": "position"})");
    const auto result = load (mapText (k1, both));
    EXPECT_EQ (result.message, "PADS  |  1 CONTROLS");
    ASSERT_EQ (mapLinks().size(), 1u);
    EXPECT_EQ (mapLinks()[0].target, row::size);

    // A reversed range stays reversed.
    load (mapText (k1, forAll (R"({"control": "K1", "param": "mix", "min": 0.8, "max": 0.2})")));
    send ({ { 0xb0, 21, 127 } });
    EXPECT_NEAR (value (row::mix), 0.2f, 1.0e-3);
}

TEST_F (ControllerMapTest, TheUsersLinksWinAndASecondMapReplacesTheFirst)
{
    // The user's link sits on the same channel and CC as K1, so a single message could reach
    // either.
    links.linkUser (MidiMap::cc, 1, 21, row::mix);
    // Set away from 1, so the move to 1.0 below can only come from the message.
    setValue (row::mix, 0.5f);
    load (mapText (k1 + R"(, {"id": "K2", "cc": 22})", forAll (R"({"control": "K1", "param": "position"}, {"control": "K2", "param": "size"})")));
    const float positionBefore = value (row::position);

    // CC 21 at full: the user's link takes it, and the map's link to the same CC stays in the list
    // without acting.
    send ({ { 0xb0, 21, 127 } });
    EXPECT_FLOAT_EQ (value (row::mix), 1.0f) << "the user's link moves MIX";
    EXPECT_FLOAT_EQ (value (row::position), positionBefore) << "the map's link to CC 21 waits behind it";

    // Loading replaces the whole map layer, so K1 and K2 both go although the new map mentions
    // neither.
    const auto second = load (mapText (R"({"id": "X", "cc": 30})", forAll (R"({"control": "X", "param": "tone"})")), "other");
    EXPECT_EQ (second.name, "other");
    EXPECT_EQ (links.mapName, "other");
    ASSERT_EQ (mapLinks().size(), 1u);
    EXPECT_EQ (mapLinks()[0].number, 30);
    EXPECT_EQ (links.getLinks().front().target, row::mix) << "the user's own link stays";
}

TEST_F (ControllerMapTest, UnloadingAndAMapThatGivesNothingTakeTheMapOutAndTheUndoTreeBringsItBack)
{
    // The count is read before loading, as it must go up when the links change.
    const int generation = links.generation.load();
    load (mapText (k1, forAll (R"({"control": "K1", "param": "position"})")), "first");
    EXPECT_GT (links.generation.load(), generation);
    // Kept before unloading, because the undo tree has to match the state with the map still in.
    const auto loaded = links.toTree();

    links.unloadControllerMap();
    EXPECT_TRUE (mapLinks().empty());
    EXPECT_TRUE (links.mapName.isEmpty());
    EXPECT_TRUE (links.undoTree.isEquivalentTo (loaded));
    EXPECT_EQ (juce::parseXML (links.defaultFile())->getChildByName ("CONTROLLER_MAP"), nullptr);

    // A handle of its own keeps the tree alive, since fromTree works on the object that holds
    // undoTree and could replace it while reading.
    const auto undo = links.undoTree;
    links.fromTree (undo, true);
    EXPECT_EQ (links.mapName, "first");
    // Fits, but every assignment misses (no controls at all): the map goes, the tree keeps it.
    const auto result = load (R"({"vornmap": 1, "templates": [{"assign": [{"control": "K1", "param": "position"}]}]})");
    // A template fits here, but its one assignment finds no control. Unlike a map without a
    // fitting template, which changes nothing, this one takes the loaded map out, and the undo
    // tree is what brings it back.
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.missing, 1);
    EXPECT_EQ (result.message, "NOTHING IN THIS MAP FOR VORN TESSIVA");
    EXPECT_TRUE (mapLinks().empty());
    EXPECT_TRUE (links.mapName.isEmpty());
    EXPECT_TRUE (links.undoTree.isEquivalentTo (loaded));
}

TEST_F (ControllerMapTest, RefusedMapsChangeNothingAndNamesFallBackToTheFileName)
{
    load (mapText (k1, forAll (R"({"control": "K1", "param": "position"})")), "kept");
    const auto before = links.toTree();
    // Cleared so that a refusal which stored an undo step would show up as a valid tree.
    links.undoTree = {};

    struct Case
    {
        const char* json;
        const char* message;
    };
    // A version below 1 is no map at all, while a version given as text is reported as the wrong
    // type. Version 2 is refused as newer even though its template would fit. A map with no
    // template for this product gives the same message as one whose assignments all miss, but here
    // the loaded map must stay.
    const Case refusals[] {
        { "[1, 2]", "NOT A VORN MAP" },
        { R"({"templates": []})", "NOT A VORN MAP" },
        { R"({"vornmap": 0})", "NOT A VORN MAP" },
        { R"({"vornmap": -3})", "NOT A VORN MAP" },
        { R"({"vornmap": "1"})", "NOT A VORN MAP: \"vornmap\" IS NOT A WHOLE NUMBER IN RANGE" },
        { R"({"vornmap": 2, "templates": [{"product": "*", "assign": []}]})", "MADE FOR A NEWER VORN: UPDATE THIS PRODUCT" },
        { R"({"vornmap": 1, "templates": [{"product": "OTHER", "assign": []}]})", "NOTHING IN THIS MAP FOR VORN TESSIVA" },
        { R"({"vornmap": 1, "templates": []})", "NOTHING IN THIS MAP FOR VORN TESSIVA" },
        { R"({"vornmap": 1, "controller": {"channel": "x"}, "templates": [{}]})", "NOT A VORN MAP: CONTROLLER \"channel\" IS NOT A WHOLE NUMBER IN RANGE" },
    };
    for (const auto& c : refusals)
    {
        SCOPED_TRACE (c.json);
        const auto result = load (c.json);
        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.links, 0);
        EXPECT_TRUE (result.name.isEmpty());
        EXPECT_EQ (result.message, c.message);
        // Compares the full state, so a refusal that dropped even one link or the map's name would
        // fail.
        EXPECT_TRUE (links.toTree().isEquivalentTo (before));
        EXPECT_FALSE (links.undoTree.isValid());
    }

    // A version of 1.7 reads as 1; a missing or empty name gives the file's.
    EXPECT_EQ (load (R"({"vornmap": 1.7, "controller": {"controls": [{"id": "K1", "cc": 21}]},
                        "templates": [{"assign": [{"control": "K1", "param": "mix"}]}]})", "Desk 2").message, "DESK 2  |  1 CONTROLS");
    // The stored name keeps the file's spelling; the capitals appear in the message alone.
    EXPECT_EQ (links.mapName, "Desk 2");
    load (mapText (k1, forAll (R"({"control": "K1", "param": "mix"})"), R"("name": "  ", )"), "Desk 3");
    EXPECT_EQ (links.mapName, "Desk 3");
}

TEST_F (ControllerMapTest, TheWalkFindsMapsInSubfoldersSortedNaturallyAndOnlyThoseForThisProduct)
{
    const auto good = mapText (k1, forAll (R"({"control": "K1", "param": "position"})"));
    // "map 10" and "map 2" lie in different folders, and plain text order would put 10 first; the
    // list must sort by number and ignore the folder.
    put ("map 10.vornmap", good);
    put ("deep/er/map 2.vornmap", good);
    put ("Named.vornmap", mapText (k1, forAll (R"({"control": "K1", "param": "position"})"), R"("name": "My Desk", )"));
    // Listed although it can't be loaded, so that picking it can tell the user to update. The map
    // for another product is left out without a notice, since nothing is wrong with it.
    put ("newer.vornmap", R"({"vornmap": 2, "templates": [{"product": "TESSIVA"}]})");
    put ("other.vornmap", R"({"vornmap": 1, "templates": [{"product": "VORN OTHER", "assign": []}]})");
    // A valid map under another extension: the walk goes by the file's extension, not by what is
    // in it.
    put ("notes.txt", good);
    put ("Products/VORN TESSIVA.json", "{}");
    // A link back to the top must not walk round for ever or list a map twice.
    ASSERT_TRUE (MidiMap::controllersFolder().createSymbolicLink (MidiMap::controllersFolder().getChildFile ("deep/loop"), false));

    const auto listing = links.listControllerMaps();
    juce::StringArray names;
    for (const auto& f : listing.files)
        names.add (f.getFileNameWithoutExtension());
    EXPECT_EQ (names, juce::StringArray ({ "map 2", "map 10", "Named", "newer" }));
    // Runs parallel to files, one name for each. "Named" shows the name written inside the map; a
    // map without one shows its file name.
    EXPECT_EQ (listing.names, juce::StringArray ({ "map 2", "map 10", "My Desk", "newer" }));
    EXPECT_TRUE (listing.notices.isEmpty()) << listing.notices.joinIntoString ("\n");
    EXPECT_EQ (links.findControllerMaps(), listing.files);

    // Picking the newer map says so and changes nothing.
    EXPECT_EQ (links.loadControllerMapFile (listing.files[3]).message, "MADE FOR A NEWER VORN: UPDATE THIS PRODUCT");
    // Index 2 is "Named", following the order checked above.
    EXPECT_TRUE (links.loadControllerMapFile (listing.files[2]).ok);
    EXPECT_EQ (links.mapName, "My Desk");

    // Without the folder nothing is listed.
    ASSERT_TRUE (MidiMap::controllersFolder().deleteRecursively());
    EXPECT_TRUE (links.listControllerMaps().files.empty());
}

TEST_F (ControllerMapTest, ADamagedOrHostileMapFileIsSkippedWithOneLineAndLoadsNothing)
{
    const auto good = mapText (k1, forAll (R"({"control": "K1", "param": "position"})"));
    // Forty lists inside one another, placed in a field that the map has no use for: the depth
    // must be refused even where the content doesn't matter.
    juce::String nested;
    for (int i = 0; i < 40; ++i)
        nested = "[" + nested + "]";
    const auto assignTone = forAll (R"({"control": "K1", "param": "tone"})");

    struct Case
    {
        const char* file;
        juce::String text;
        const char* reason;   // how the line ends
    };
    // 18446744073709551637 is 2^64 + 21, so a reader that wrapped it to 64 bits would see a
    // perfectly good CC 21. 1e999 is beyond what a double can hold, and 1e20 beyond a 64-bit
    // integer. For the cut-off file only the start of the reason is fixed, as the rest depends on
    // where parsing fails.
    const std::vector<Case> cases {
        { "cut off.vornmap", good.dropLastCharacters (20), "NOT A VORN MAP: " },
        { "empty.vornmap", "", "NOT A VORN MAP" },
        { "a list.vornmap", "[1, 2, 3]", "NOT A VORN MAP" },
        { "no version.vornmap", R"({"templates": [{"product": "*"}]})", "NOT A VORN MAP" },
        { "channel text.vornmap", mapText (R"({"id": "K1", "cc": 21, "channel": "x"})", assignTone), "CONTROL 1 \"channel\" IS NOT A WHOLE NUMBER IN RANGE" },
        { "controls object.vornmap", R"({"vornmap": 1, "controller": {"controls": {}}, "templates": [{}]})", "CONTROLLER \"controls\" IS NOT A LIST" },
        { "templates object.vornmap", R"({"vornmap": 1, "templates": {}})", "\"templates\" IS NOT A LIST" },
        { "product number.vornmap", mapText (k1, R"({"product": 5, "assign": []})"), "\"product\" IS NOT TEXT OR A LIST OF TEXTS" },
        { "min text.vornmap", mapText (k1, forAll (R"({"control": "K1", "param": "tone", "min": "low"})")), "\"min\" IS NOT A NUMBER" },
        { "invert text.vornmap", mapText (k1, forAll (R"({"control": "K1", "param": "tone", "invert": "yes"})")), "\"invert\" IS NOT TRUE OR FALSE" },
        { "assignment list.vornmap", mapText (k1, forAll ("[1]")), "ASSIGNMENT 1 IS NOT AN OBJECT" },
        { "huge cc.vornmap", mapText (R"({"id": "K1", "cc": 1e20})", assignTone), "\"cc\" IS NOT A WHOLE NUMBER IN RANGE" },
        { "endless.vornmap", mapText (R"({"id": "K1", "cc": 1e999})", assignTone), "\"cc\" IS NOT A WHOLE NUMBER IN RANGE" },
        { "wraps round.vornmap", mapText (R"({"id": "K1", "cc": 18446744073709551637})", assignTone), "A NUMBER TOO LONG" },
        { "huge version.vornmap", R"({"vornmap": 1e300, "templates": [{}]})", "NOT A VORN MAP" },
        { "deep.vornmap", mapText (k1, assignTone, R"("extra": )" + nested + ", "), "NESTED TOO DEEPLY" },
        { "big.vornmap", mapText (k1, assignTone, R"("pad": ")" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + R"(", )"), "LARGER THAN 1 MB" },
    };

    // A good map is in place first, so that a damaged file which loaded anything, or cleared
    // anything, would change the tree.
    load (good, "kept");
    const auto before = links.toTree();
    // All go into a subfolder with the good file beside it, so the walk must carry on past each
    // bad file.
    for (const auto& c : cases)
        put (juce::String ("bad/") + c.file, c.text);
    // Long fractions are read as doubles, never wrapped: this map is fine.
    put ("fine.vornmap", mapText (k1, forAll (R"({"control": "K1", "param": "tone", "min": 0.000000000000000000000001})")));

    // A FIFO would stall a reader that opened it; a link to itself is a loop.
    const auto fifo = MidiMap::controllersFolder().getChildFile ("bad/pipe.vornmap");
    // With mode 0600 the pipe may be read, so the refusal has to come from its being a pipe and
    // not from missing rights.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto loop = MidiMap::controllersFolder().getChildFile ("bad/loop.vornmap");
    ASSERT_TRUE (loop.createSymbolicLink (loop, false));

    const auto listing = links.listControllerMaps();
    ASSERT_EQ (listing.files.size(), 1u) << listing.files.front().getFileName();
    EXPECT_EQ (listing.files[0].getFileName(), "fine.vornmap");

    std::vector<std::pair<juce::String, juce::String>> expected;
    for (const auto& c : cases)
        expected.emplace_back (c.file, c.reason);
    expected.emplace_back ("pipe.vornmap", "NOT A REGULAR FILE");
    expected.emplace_back ("loop.vornmap", "NOT A REGULAR FILE");
    // One notice for each of the 17 cases plus the pipe and the link, 19 in all; an extra line
    // fails here as much as a missing one.
    EXPECT_EQ (listing.notices.size(), (int) expected.size()) << listing.notices.joinIntoString ("\n");

    for (const auto& [name, reason] : expected)
    {
        SCOPED_TRACE (name);
        int lines = 0;
        // A notice reads CONTROLLER, file name, reason, with the name given without its folder.
        // Counting the lines instead of stopping at the first catches a file reported twice.
        for (const auto& line : listing.notices)
            if (line.startsWith ("CONTROLLER  |  " + name + "  |  "))
            {
                ++lines;
                EXPECT_TRUE (line.contains (reason)) << line;
            }
        EXPECT_EQ (lines, 1);

        // Picked anyway (say it was damaged after the listing), it loads nothing.
        const auto result = links.loadControllerMapFile (MidiMap::controllersFolder().getChildFile ("bad/" + name));
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.message.isNotEmpty());
        EXPECT_TRUE (links.toTree().isEquivalentTo (before)) << result.message;
    }
}

TEST_F (ControllerMapTest, NumbersAreReadOnlyAsJsonWritesThem)
{
    // The control's "cc" as written in the file; a fine one gives that CC, any other refuses
    // the file with the reason, before the reader could make a number of it.
    struct Case { const char* cc; int number; const char* reason; };
    // A number of -1 marks a refusal. JSON allows no leading zero, no bare point and no empty
    // exponent, so "021", "21." and "21e" are broken, while "2.1e1" is 21 and whole. "1e23" is
    // well written and fails later, on its range. ".5" doesn't start like a number, so the parser
    // refuses it with a reason of its own.
    const Case cases[] {
        { "21", 21, "" },                 { "2.1e1", 21, "" },            { "21.0", 21, "" },
        { "-0", 0, "" },                  { "0", 0, "" },
        { "-/", -1, "A BROKEN NUMBER" },  { "-a", -1, "A BROKEN NUMBER" }, { "- 21", -1, "A BROKEN NUMBER" },
        { "021", -1, "A BROKEN NUMBER" }, { "21.", -1, "A BROKEN NUMBER" }, { "2.e1", -1, "A BROKEN NUMBER" },
        { "21e", -1, "A BROKEN NUMBER" }, { ".5", -1, "NOT A VORN MAP: " }, { "1e23", -1, "\"cc\" IS NOT A WHOLE NUMBER IN RANGE" },
        { "18446744073709551637", -1, "A NUMBER TOO LONG" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("cc ") + c.cc);
        // The same file is rewritten each round, so the folder holds one map and a bad one must
        // give exactly one notice.
        const auto file = put ("numbers.vornmap", mapText (juce::String (R"({"id": "K1", "cc": )") + c.cc + "}",
                                                            forAll (R"({"control": "K1", "param": "tone"})")));
        // The listing and the loader both read the file, and must agree on whether it is fine.
        const auto listing = links.listControllerMaps();
        const auto result = links.loadControllerMapFile (file);
        if (c.number >= 0)
        {
            EXPECT_TRUE (listing.notices.isEmpty()) << listing.notices.joinIntoString ("\n");
            // Each good load replaces the map of the round before, so one link is left. After a
            // refusal the older link is still there, so the links aren't looked at in that branch.
            ASSERT_EQ (mapLinks().size(), 1u) << result.message;
            EXPECT_EQ (mapLinks()[0].number, c.number);
            continue;
        }
        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.message.contains (c.reason)) << result.message;
        ASSERT_EQ (listing.notices.size(), 1);
        EXPECT_TRUE (listing.notices[0].contains (c.reason)) << listing.notices[0];
    }

    // A quote of the other kind inside a string hides no number from the check.
    const auto hidden = put ("hidden.vornmap", mapText (R"({"id": "x", "label": 'a"b'}, {"id": "K1", "cc": 18446744073709551637})",
                                                        forAll (R"({"control": "K1", "param": "tone"})")));
    // The label is in single quotes and holds one double quote. A check that took that quote for
    // the start of a string would read on past the long number and let it through.
    EXPECT_TRUE (links.loadControllerMapFile (hidden).message.contains ("A NUMBER TOO LONG"));
}

TEST_F (ControllerMapTest, AWalkStopsAtFiveHundredMapFiles)
{
    const auto good = mapText (k1, forAll (R"({"control": "K1", "param": "position"})"));
    // Five files over the limit, all valid, so nothing but the count can leave any out.
    for (int i = 0; i < MidiMap::kMaxMapFiles + 5; ++i)
        put ("many/m" + juce::String (i) + ".vornmap", good);
    const auto listing = links.listControllerMaps();
    EXPECT_EQ ((int) listing.files.size(), MidiMap::kMaxMapFiles);
    // The 500 is spelled out here, while the count above follows the constant: changing
    // kMaxMapFiles means changing this text too. The five files left out share a single notice.
    EXPECT_EQ (listing.notices, juce::StringArray ("CONTROLLER  |  MORE THAN 500 MAP FILES  |  THE REST ARE LEFT OUT"));
}

TEST_F (ControllerMapTest, TheBackgroundWalkHandsItsListingToTheMessageThread)
{
    put ("a.vornmap", mapText (k1, forAll (R"({"control": "K1", "param": "position"})")));
    // An opening brace alone, so the listing handed back carries a notice as well as a map.
    put ("b.vornmap", "{");

    // A scan replaced by a newer one hands back nothing.
    int calls = 0;
    // Replaced at once by the next call. Its callback must stay silent even if its walk had
    // already finished, because a late answer would overwrite the newer listing.
    links.scanControllerMaps ([&] (const MidiMap::MapListing&) { ADD_FAILURE() << "a replaced scan answered"; });
    std::optional<MidiMap::MapListing> got;
    // The callback writes to locals by reference, which is sound here because the test keeps
    // pumping until it has run.
    links.scanControllerMaps ([&] (const MidiMap::MapListing& listing) { got = listing; ++calls; });
    EXPECT_TRUE (links.isScanning());
    // The listing arrives through the message loop, so sleeping alone would wait for ever. The
    // limit on rounds makes a lost answer fail the check below instead of hanging the run.
    for (int i = 0; i < 1000 && ! got; ++i)
        pumpMessages (10);

    ASSERT_TRUE (got.has_value());
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (links.isScanning());
    // Besides calling back, the scan stores its files and names in the links, where they must
    // match what was handed over.
    ASSERT_EQ (links.controllerMaps.size(), 1u);
    EXPECT_EQ (links.controllerMaps[0].getFileName(), "a.vornmap");
    EXPECT_EQ (links.controllerMapNames, juce::StringArray ("a"));
    ASSERT_EQ (got->notices.size(), 1);
    EXPECT_TRUE (got->notices[0].startsWith ("CONTROLLER  |  b.vornmap  |  NOT A VORN MAP: "));

    // A map that goes while its walk runs drops the listing.
    {
        // The processor is destroyed at the closing brace with its walk possibly still running, so
        // its destructor must deal with a walk in progress.
        VornTessivaProcessor other;
        other.midiMap->scanControllerMaps ([&] (const MidiMap::MapListing&) { ADD_FAILURE() << "a gone map answered"; });
    }
    // Gives an answer already queued the chance to arrive. Without this the test would end before
    // a wrong callback could report itself.
    pumpMessages (50);
}
