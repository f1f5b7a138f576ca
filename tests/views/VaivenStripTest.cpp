/*
 * Drives a VaivenStrip with clicks and drags on its LINE and PAD faces, and checks the rows it
 * moves, the messages it says and the shore menus it builds. The fixture replaces the strip's
 * showMenu hook, so a menu is kept for inspection instead of being opened, and its answer can be
 * given at will. Choices are also fed straight to shoreChosen, with the shores, the step names and
 * undo checked after each. The last test covers the static helpers for corner weights and tide
 * paths, which need no strip.
 */
#include "views/VaivenStrip.h"

#include "engine/FactoryPresets.h"
#include "processor/StepNames.h"
#include "support/ViewHarness.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn::tessiva;
using namespace vorn::test;
using ui::VaivenStrip;

namespace
{

const juce::String vaiven = juce::CharPointer_UTF8 ("VAIV\xc3\x89N");

// A shown menu as the strip built it, and its answer.
struct ShownMenu
{
    // A copy of the latest menu. The sub pointers that itemsOf returns lead into it, so they are
    // good only until the next menu is stored.
    juce::PopupMenu menu;
    // Calling this with an id plays the user's choice, at whatever moment the test wants.
    std::function<void (int)> answer;
    int times = 0;
};

struct Item
{
    juce::String text;
    int id = 0;
    bool enabled = true;
    bool header = false;
    // Not owned: it points to the submenu inside the menu that was walked, and is null for an item
    // without one.
    const juce::PopupMenu* sub = nullptr;
};

// Flattens one level of a menu; submenus are reached by calling it again on sub. Separators are
// left out, so positions and counts in the tests refer to real entries.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.push_back ({ item.text, item.itemID, item.isEnabled, item.isSectionHeader, item.subMenu.get() });
    }
    return items;
}

// The strip at the editor's LINE size, 312 x 52 (tiles 39 px wide); PAD makes it 312 x 132.
struct VaivenStripTest : ::testing::Test
{
    VornTessivaProcessor processor;
    // Held by pointer so that a test can destroy the strip early, while a menu answer is still
    // outstanding.
    std::unique_ptr<VaivenStrip> strip = std::make_unique<VaivenStrip> (processor);
    std::vector<juce::String> said;
    ShownMenu shown;

    VaivenStripTest()
    {
        strip->setSize (312, 52);
        strip->say = [this] (const juce::String& s) { said.push_back (s); };
        // Stands in for the popup: nothing opens and nothing blocks, and times shows whether a
        // click asked for a menu at all.
        strip->showMenu = [this] (const juce::PopupMenu& menu, juce::PopupMenu::Options, std::function<void (int)> done) {
            shown.menu = menu;
            shown.answer = std::move (done);
            ++shown.times;
        };
    }

    void padFace()
    {
        setRaw (processor, row::vaivenPad, 1.0f);
        strip->setSize (312, 132);
    }

    void click (juce::Point<float> p) { drag (*strip, p, p); }
    // copyState first flushes pending parameter values into the tree, so the description read next
    // belongs to the latest drag.
    juce::String lastStep()
    {
        processor.apvts.copyState();
        return ui::HistoryPanel::labelOf (processor.undoManager.getUndoDescription());
    }
};

} // namespace

TEST_F (VaivenStripTest, TheFerryJumpsToThePressAndFollowsTheDrag)
{
    struct Case { int route; float from, to, position; };
    // The line runs between the middles of the first and last tile on the route. With two shores
    // that is 19.5 to 58.5, so x 39 is 0.5 and x 200 is held to 1. With eight it is 7 * 39 = 273
    // px long, and x -40 is held to 0.
    const Case cases[] {
        { 0, 200, 200, 1.0f },            // two shores: the line ends at the middle of tile B
        { 0, 5, 39, 0.5f },
        { 6, 100, 156, 0.5f },            // eight shores: (156 - 19.5) / 273
        { 6, 100, -40, 0.0f },
    };
    for (const auto& c : cases)
    {
        setRaw (processor, row::vaivenRoute, (float) c.route);
        setRaw (processor, row::vaivenOn, 1.0f);
        // Made after the route and the switch are set, so the one gesture it finds is that of the
        // ferry.
        ProcessorGestures counter (processor);
        said.clear();
        drag (*strip, { c.from, 40 }, { c.to, 45 });
        EXPECT_NEAR (rawOf (processor, row::vaivenPos), c.position, 1e-4f) << c.route << " " << c.to;
        const int pos = processor.params[row::vaivenPos]->getParameterIndex();
        EXPECT_EQ (counter.begun[pos], 1);
        EXPECT_EQ (counter.ended[pos], 1);
        EXPECT_EQ (counter.begun.size(), 1u);
        EXPECT_TRUE (said.empty()); // VAIVÉN is on
    }
    EXPECT_EQ (lastStep(), vaiven + "  THE FERRY");

    setRaw (processor, row::vaivenOn, 0.0f);
    drag (*strip, { 100, 40 }, { 120, 40 });
    // The drag moves the pointer after the press, but the reminder is said once for the whole
    // gesture.
    EXPECT_EQ (said, std::vector<juce::String> { vaiven + " IS OFF  |  TURN IT ON TO HEAR THE CROSSING" });
}

TEST_F (VaivenStripTest, TilesSpeakOrOpenTheShoreMenuWhateverTheRoute)
{
    setRaw (processor, row::vaivenRoute, 0.0f);
    click ({ 19, 15 });
    EXPECT_EQ (said, std::vector<juce::String> { "SHORE A  |  ALWAYS THE KNOBS  |  TURN A KNOB AND SHORE A CHANGES" });
    EXPECT_EQ (shown.times, 0);

    click ({ 7 * 39 + 19, 15 }); // H, far off a two-shore route
    // The tile's middle is 7 * 39 + 19 = 292. Its menu opens although the route reaches only shore
    // B, so a shore can be filled before it is in use.
    EXPECT_EQ (shown.times, 1);
    EXPECT_EQ (itemsOf (shown.menu).front().text, "SHORE H");

    // Tiles are 39 px apart, and x 38 and 40 fall in the gap on either side of that border; y 31
    // is below the tiles and above the line.
    for (const juce::Point<float> between : { juce::Point<float> (38, 15), { 40, 15 }, { 100, 31 } })
        click (between);
    EXPECT_EQ (shown.times, 1);
    EXPECT_EQ (said.size(), 1u);
    // getDefaultValue is normalised to 0..1, so it is converted to the row's own range first. A
    // match shows that no tile click moved the ferry.
    EXPECT_EQ (rawOf (processor, row::vaivenPos), processor.params[row::vaivenPos]->convertFrom0to1 (processor.params[row::vaivenPos]->getDefaultValue()));
}

TEST_F (VaivenStripTest, ThePuckIsGrabbedJustOutsideThePadAndUpIsOne)
{
    padFace();
    setRaw (processor, row::vaivenOn, 1.0f);
    struct Case { juce::Point<float> p; float x, y; };
    // The pad is 131 px wide from 0.5, and y is flipped so that up is 1. Points a few pixels
    // outside still grab the puck and are held to the edge: y 50 gives 1 - 49.5 / 131, which is
    // 81.5 / 131.
    const Case cases[] { { { 0.5f, 0.5f }, 0, 1 }, { { 135, 135 }, 1, 0 }, { { 66, 66 }, 65.5f / 131, 65.5f / 131 }, { { -3.5f, 50 }, 0, 81.5f / 131 } };
    for (const auto& c : cases)
    {
        ProcessorGestures counter (processor);
        click (c.p);
        EXPECT_NEAR (rawOf (processor, row::vaivenPadX), c.x, 1e-4f) << c.p.toString();
        EXPECT_NEAR (rawOf (processor, row::vaivenPadY), c.y, 1e-4f) << c.p.toString();
        // Both axes open a gesture even when a click sits on the edge of one of them.
        EXPECT_EQ (counter.begun.size(), 2u);
        EXPECT_EQ (counter.ended[processor.params[row::vaivenPadY]->getParameterIndex()], 1);
    }
    EXPECT_TRUE (said.empty());
    EXPECT_EQ (lastStep(), vaiven + "  THE PUCK");

    setRaw (processor, row::vaivenOn, 0.0f);
    click ({ 30, 30 });
    EXPECT_EQ (said, std::vector<juce::String> { vaiven + " IS OFF  |  TURN IT ON TO HEAR THE PAD" });

    // The corner column: W speaks, X to Z open their shores, the gaps do nothing.
    said.clear();
    // y 20 is in the gap below W's row, and x 150 lies between the pad and the column, which
    // starts near x 161.
    click ({ 200, 20 });
    click ({ 150, 30 });
    EXPECT_TRUE (said.empty());
    click ({ 200, 5 });
    EXPECT_EQ (said, std::vector<juce::String> { "CORNER W  |  ALWAYS THE KNOBS  |  TURN A KNOB AND W CHANGES" });
    click ({ 200, 50 });
    ASSERT_EQ (shown.times, 1);
    // Rows are 21 px apart, so y 50 is the third, Y, and the header also names the shore it stands
    // for.
    EXPECT_EQ (itemsOf (shown.menu).front().text, "CORNER Y  (SHORE C)");
}

TEST_F (VaivenStripTest, TheShoreMenuOffersTheKnobsThePresetsAndEmpty)
{
    processor.presetName = juce::CharPointer_UTF8 ("mi canción");
    // Called directly for index 2, shore C, which is still empty; that is why EMPTY is greyed out
    // below.
    strip->showShoreMenu (2);
    auto items = itemsOf (shown.menu);
    // Asserted, because the lines after it index the first items.
    ASSERT_GE (items.size(), 4u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "SHORE C");
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, juce::String (juce::CharPointer_UTF8 ("THE KNOBS NOW  (MI CANCI\xc3\x93N)")));
    EXPECT_EQ (items[2].text, "A FACTORY PRESET");
    ASSERT_NE (items[2].sub, nullptr);
    EXPECT_EQ (items.back().text, "EMPTY");
    EXPECT_FALSE (items.back().enabled);
    EXPECT_EQ (items.size(), 4u); // no MY PRESETS without files

    // The factory submenus by category, every preset once with its list index.
    const auto& presets = getFactoryPresets();
    const auto groups = itemsOf (*items[2].sub);
    ASSERT_EQ (groups.size(), 12u);
    EXPECT_EQ (groups[0].text, "INIT");
    EXPECT_EQ (groups[1].text, "CLOUDS");
    EXPECT_EQ (groups[11].text, "LIVES");
    // Runs on across the submenus, so the check covers order, completeness and ids together: an id
    // is 100 plus the index in the whole preset list, not in its group.
    int next = 0;
    for (const auto& group : groups)
        for (const auto& preset : itemsOf (*group.sub))
        {
            EXPECT_EQ (preset.id, 100 + next);
            EXPECT_EQ (preset.text, presets[(size_t) next].name);
            ++next;
        }
    EXPECT_EQ (next, (int) presets.size());

    // With preset files, MY PRESETS; with a shore held, EMPTY is offered.
    const auto folder = VornTessivaProcessor::getUserPresetFolder();
    folder.createDirectory();
    // Writes the processor's present state as XML, the form in which a preset file is read back.
    folder.getChildFile ("dusk.tessiva").replaceWithText (processor.apvts.copyState().createXml()->toString());
    // A file without the preset ending, which must not turn up under MY PRESETS.
    folder.getChildFile ("notes.txt").replaceWithText ("words");
    auto held = processor.shores;
    // An empty set of values is enough, as the menu only asks whether a shore is held.
    held[2] = VornTessivaProcessor::Shore { "X", {} };
    processor.putShores (held);
    strip->showShoreMenu (2);
    items = itemsOf (shown.menu);
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[3].text, "MY PRESETS");
    const auto mine = itemsOf (*items[3].sub);
    ASSERT_EQ (mine.size(), 1u);
    EXPECT_EQ (mine[0].text, "dusk");
    // File ids start at 1000 and count through the files in the menu, apart from the factory ids
    // at 100.
    EXPECT_EQ (mine[0].id, 1000);
    EXPECT_TRUE (items.back().enabled);
}

TEST_F (VaivenStripTest, EachAnswerIsOneNamedStepThatUndoTakesBack)
{
    const auto folder = VornTessivaProcessor::getUserPresetFolder();
    folder.createDirectory();
    // Set before dusk is written, so that the file carries 0.77 and the undo check at the end can
    // recognise it.
    setRaw (processor, row::spray, 0.77f);
    const auto good = folder.getChildFile ("dusk.tessiva");
    good.replaceWithText (processor.apvts.copyState().createXml()->toString());
    const auto bad = folder.getChildFile ("broken.tessiva");
    bad.replaceWithText ("<nothing");
    const auto odd = folder.getChildFile ("odd.tessiva");
    odd.replaceWithText (R"(<VORN_TESSIVA version="0.4.8"><PARAM id="tone" value="abc"/></VORN_TESSIVA>)");
    // The order matters: a result of 1000 + n picks entry n, so 1001 is the broken file and 1002
    // the odd one.
    const juce::Array<juce::File> files { good, bad, odd };
    processor.presetName = "EVENING";
    const auto& presets = getFactoryPresets();

    struct Case { int result; const char* step; const char* message; bool holds; };
    // The cases build on each other. EMPTY comes when the shore is held, so it has something to
    // clear, and dusk comes just before the factory preset, so undo must return to it. The step
    // keeps the name's own case while the message is in capitals. The last case has no texts
    // because its name comes from the preset list.
    const Case cases[] {
        { 1002, "SHORE B  odd", "SHORE B  |  ODD  |  1 VALUE COULD NOT BE READ", true },
        { 1, "SHORE B  EVENING (THE KNOBS)", "SHORE B  |  EVENING  |  UNDO TAKES IT BACK", true },
        { 2, "SHORE B  EMPTY", "SHORE B  |  EMPTY  |  UNDO TAKES IT BACK", false },
        { 1000, "SHORE B  dusk", "SHORE B  |  DUSK  |  UNDO TAKES IT BACK", true },
        { 105, nullptr, nullptr, true },
    };
    for (const auto& c : cases)
    {
        said.clear();
        const int steps = processor.undoManager.getUndoDescriptions().size();
        strip->shoreChosen (1, c.result, files);
        // Asserted, since the next check reads through the optional.
        ASSERT_EQ (processor.shores[1].has_value(), c.holds) << c.result;
        if (c.result == 1002)
        {
            // The value "abc" cannot be read as a number; the row takes its default, and the file
            // still loads with the fault mentioned.
            EXPECT_FLOAT_EQ (processor.shores[1]->values[row::tone], getParamSpec (row::tone).def) << "not the bottom of its range";
        }
        // A single new step per answer, so that one undo takes back exactly one choice.
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), steps + 1);
        if (c.step != nullptr)
        {
            EXPECT_EQ (ui::HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), c.step);
            EXPECT_EQ (said, std::vector<juce::String> { c.message });
        }
    }
    EXPECT_EQ (processor.shores[1]->name, presets[5].name);
    EXPECT_EQ (ui::HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "SHORE B  " + presets[5].name);

    processor.undoManager.undo();
    EXPECT_EQ (processor.shores[1]->name, "dusk");
    // Undo restores the values of the shore as well as its name.
    EXPECT_NEAR (processor.shores[1]->values[row::spray], 0.77f, 1e-4f);

    // A file that yields nothing, a pipe, a dismissed menu or an unknown id change nothing.
    const auto pipe = folder.getChildFile ("pipe.tessiva");
    // Reading a pipe that nobody writes to would block, so the strip has to refuse it before
    // opening it.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const int steps = processor.undoManager.getUndoDescriptions().size();
    said.clear();
    strip->shoreChosen (1, 1001, files);
    strip->shoreChosen (1, 1000, { pipe });
    // 0 is what a JUCE menu returns when it is dismissed, and 77 lies between the known ids; both
    // pass in silence, while the two unreadable files each get a message.
    strip->shoreChosen (1, 0, files);
    strip->shoreChosen (1, 77, files);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), steps);
    EXPECT_EQ (processor.shores[1]->name, "dusk");
    EXPECT_EQ (said, (std::vector<juce::String> { "SHORE B  |  COULD NOT READ BROKEN", "SHORE B  |  COULD NOT READ PIPE" }));

    // An answer that arrives after the strip is gone is dropped.
    strip->showShoreMenu (3);
    strip.reset();
    // The answer function outlives the strip that made it, so it must notice that the strip is
    // gone rather than reach into freed memory.
    shown.answer (1);
    EXPECT_FALSE (processor.shores[3].has_value());
}

TEST (VaivenStripHelpers, CornersWeighTheBlendAndTheTideKeepsToThePad)
{
    const auto atOrigin = VaivenStrip::cornerWeights (0, 0);
    // The weights come in the order W, X, Y, Z, with W at the origin and Z at (1, 1). In the
    // middle each is a quarter, so they add up to 1.
    EXPECT_EQ (atOrigin, (std::array<float, 4> { 1, 0, 0, 0 }));
    for (const float w : VaivenStrip::cornerWeights (0.5f, 0.5f))
        EXPECT_FLOAT_EQ (w, 0.25f);
    EXPECT_EQ (VaivenStrip::cornerWeights (1, 1), (std::array<float, 4> { 0, 0, 0, 1 }));

    const auto step = VaivenStrip::tidePath (2, { 0.5f, 0.5f });
    // 97 points make 96 steps, the last point repeating the first, so the path closes when it is
    // drawn.
    ASSERT_EQ (step.size(), 97);
    for (const juce::Point<float> corner : { juce::Point<float> (0, 0), { 1, 0 }, { 1, 1 }, { 0, 1 } })
        EXPECT_TRUE (step.contains (corner)) << corner.toString();
    EXPECT_EQ (step.getFirst(), step.getLast());

    // SINE: a circle of 0.3 around the knob point held to 0.3..0.7, so it never leaves the pad.
    for (const auto& p : VaivenStrip::tidePath (0, { 0.95f, 0.1f }))
        EXPECT_NEAR (p.getDistanceFrom ({ 0.7f, 0.3f }), 0.3f, 1e-5f);
    // The other two shapes start from a point close to the top right corner, where a path that was
    // not held in would run off the pad.
    for (const int shape : { 1, 3 })
        for (const auto& p : VaivenStrip::tidePath (shape, { 0.9f, 0.9f }))
            EXPECT_TRUE (p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
}
