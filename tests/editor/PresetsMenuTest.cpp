// The preset menu, "<" and ">", loading a user preset and SAVE, through the menu and chooser seams.
#include "MenusFixture.h"

#include "engine/FactoryPresets.h"
#include "support/LentScreen.h"

#include <sys/stat.h>

using namespace vorn::tessiva;
using vorn::test::MenusFixture;
using vorn::test::MenuLine;

// Runs the preset menu, the step keys and the save dialog against preset files on disk, with the
// menu and the file chooser answered by the tests. Showing the menu fills `lines`, and `choose`
// then picks an id: 1 to 101 for factory presets, 1000 upward for user files in sorted order.
// Saving works the same way, with savePreset asking for a file and answerChooser giving one. The
// outcome is read back from the processor's values, name, factory index and undo history, and from
// the status line.
class PresetsMenu : public MenusFixture
{
protected:
    // Starting with no preset folder makes the user part of the menu and its ids depend on nothing
    // but the files a test writes.
    void SetUp() override { folder().deleteRecursively(); }

    juce::File folder() const { return VornTessivaProcessor::getUserPresetFolder(); }

    // A user preset file as SAVE writes one, every row at `fill`'s value.
    juce::File writeUserPreset (const juce::String& name, std::function<float (int)> fill)
    {
        // A second processor builds the contents, so the one under test keeps its values, name and
        // undo history.
        VornTessivaProcessor other;
        for (int r = 0; r < kNumParams; ++r)
        {
            auto* p = other.params[(size_t) r];
            p->setValueNotifyingHost (p->convertTo0to1 (fill (r)));
        }
        const auto file = folder().getChildFile (name + ".tessiva");
        folder().createDirectory();
        file.replaceWithText (other.makeStateTree().createXml()->toString());
        return file;
    }
};

TEST_F (PresetsMenu, FactoryItemsByCategoryTickedOnlyWhileTheNameHolds)
{
    auto& e = openRecorded();
    const auto& bank = getFactoryPresets();
    processor.loadFactoryPreset (7);

    e.showPresetMenu();
    EXPECT_EQ (target, &e.presetButton);
    const std::vector<juce::String> expected { "INIT", "CLOUDS", "MISTS", "RAINS", "GLITCHES", "CHOIRS", "BACKWARDS",
                                               "PLACES", "SWARMS", "PULSES", "DARKS", "LIVE" };
    EXPECT_EQ (headers(), expected);
    for (int i = 0; i < 101; ++i)
    {
        const auto* l = line (i + 1);
        ASSERT_NE (l, nullptr) << i;
        EXPECT_EQ (l->text, bank[(size_t) i].name);
        EXPECT_TRUE (l->enabled);
        EXPECT_EQ (l->ticked, i == 7) << i;
    }
    EXPECT_EQ (lines.back().text, bank.back().name) << "no MY PRESETS without files";

    // Changing the name leaves the factory index at 7, so the tick has to depend on both.
    processor.presetName = "mine";
    e.showPresetMenu();
    for (int i = 0; i < 101; ++i)
        EXPECT_FALSE (line (i + 1)->ticked) << "renamed: no factory tick";

    choose (3);
    EXPECT_EQ (processor.factory, 2);
    EXPECT_EQ (e.status(), "PRESET  |  " + bank[2].name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    EXPECT_EQ (lastStep(), "PRESET  " + bank[2].name);
}

TEST_F (PresetsMenu, StepsWrapAroundTheBank)
{
    auto& e = openRecorded();
    const auto& bank = getFactoryPresets();
    struct Case { int from; int delta; int to; };
    for (const auto& c : { Case { 100, 1, 0 }, Case { 0, -1, 100 }, Case { 5, 1, 6 }, Case { 5, -1, 4 } })
    {
        processor.loadFactoryPreset (c.from);
        e.stepPreset (c.delta);
        EXPECT_EQ (processor.factory, c.to);
        EXPECT_EQ (processor.presetName, bank[(size_t) c.to].name);
        EXPECT_EQ (e.status(), "PRESET  |  " + bank[(size_t) c.to].name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    }

    // A user preset leaves the factory index at INIT: ">" gives the first after it, "<" the last.
    processor.presetName = "mine";
    processor.factory = 0;
    e.stepPreset (1);
    EXPECT_EQ (processor.factory, 1);
    processor.factory = 0;
    e.stepPreset (-1);
    EXPECT_EQ (processor.factory, 100);
}

TEST_F (PresetsMenu, UserPresetsListedInNaturalOrderAndLoadedKeepingTheirRows)
{
    auto& e = openRecorded();
    // Each row of the file one step off its default, so every kept row shows.
    auto offDefault = [] (int r)
    {
        const auto& s = getParamSpec (r);
        // A real row from 0 to 10 gives 3. Other rows go to their minimum, or one above it when
        // the default is already the minimum: from 0, a default of 2 gives 0 and a default of 0
        // gives 1.
        return s.kind == ParamKind::real ? s.min + (s.max - s.min) * 0.3f : (s.def > s.min ? s.min : s.min + 1.0f);
    };
    writeUserPreset ("night 10", offDefault);
    writeUserPreset ("night 2", offDefault);
    // The text file must stay out of the menu, while the broken preset is listed by its extension
    // and refused when chosen.
    folder().getChildFile ("notes.txt").replaceWithText ("x");
    folder().getChildFile ("broken.tessiva").replaceWithText ("<nope/>");

    e.showPresetMenu();
    std::vector<juce::String> mine;
    const MenuLine* sub = nullptr;
    for (auto& l : lines)
    {
        if (l.text == "MY PRESETS")
            sub = &l;
        if (l.depth == 1)
        {
            mine.push_back (l.text);
            EXPECT_GE (l.id, 1000);
            EXPECT_FALSE (l.ticked);
        }
    }
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (sub, &lines.back() - 3) << "the submenu closes the menu";
    EXPECT_EQ (mine, (std::vector<juce::String> { "broken", "night 2", "night 10" }));

    for (bool locked : { false, true })
    {
        processor.loadFactoryPreset (4);
        setRaw (row::mixLock, locked ? 1.0f : 0.0f);
        setRaw (row::freeze, 1.0f);
        processor.original = ParamValues {};
        processor.showingOriginal = true;
        ParamValues before {};
        for (int r = 0; r < kNumParams; ++r)
            before[(size_t) r] = processor.raw[(size_t) r]->load();

        e.showPresetMenu();
        // Ids follow the sorted list from 1000: broken is 1000, night 2 is 1001 and night 10 is
        // 1002.
        choose (1001);
        EXPECT_EQ (processor.presetName, "night 2");
        EXPECT_EQ (processor.factory, 0);
        EXPECT_EQ (e.status(), "PRESET  |  NIGHT 2");
        EXPECT_FALSE (processor.original.has_value());
        EXPECT_FALSE (processor.showingOriginal);
        for (int r = 0; r < kNumParams; ++r)
        {
            // Loading leaves freeze, the rows from mixLock to tempo and those from thread onwards
            // as they were. The rows from mix to output join them when the lock is on, which is
            // why the loop runs both ways.
            const bool kept = r == row::freeze || (r >= row::mixLock && r <= row::tempo) || r >= row::thread
                              || (locked && r >= row::mix && r <= row::output);
            // The wanted value makes the trip to 0..1 and back as the file's value did, so
            // rounding or snapping by the parameter does not count as a difference.
            const float expected = kept ? before[(size_t) r] : processor.params[(size_t) r]->convertFrom0to1 (processor.params[(size_t) r]->convertTo0to1 (offDefault (r)));
            EXPECT_NEAR (processor.raw[(size_t) r]->load(), expected, 1e-4f) << getParamSpec (r).name << (locked ? " locked" : "");
        }
        EXPECT_EQ (lastStep(), "PRESET  night 2");

        processor.undoManager.undo();
        EXPECT_EQ (processor.presetName, getFactoryPresets()[4].name) << "one undo: values and name together";
        EXPECT_EQ (processor.factory, 4);
        EXPECT_NEAR (processor.raw[row::tone]->load(), before[row::tone], 1e-4f);
    }

    e.say ("BEFORE");
    const auto name = processor.presetName;
    e.showPresetMenu();
    choose (1000);
    EXPECT_EQ (e.status(), "PRESET  |  COULD NOT READ BROKEN") << "a file that is no preset changes nothing, and says so";
    EXPECT_EQ (processor.presetName, name);
}

TEST_F (PresetsMenu, AValueThatIsNoNumberIsSaidAndLeftAtItsDefault)
{
    auto& e = openRecorded();
    const auto file = writeUserPreset ("odd", [] (int r) { return r == row::tone ? 2500.0f : getParamSpec (r).def; });
    const auto text = file.loadFileAsString();
    const juce::String at = R"(id="tone" value=")";
    ASSERT_TRUE (text.contains (at)) << text;
    // The number is cut out as the file spells it, so the replacement works whatever digits were
    // written and touches the tone attribute alone.
    const auto written = text.fromFirstOccurrenceOf (at, false, false).upToFirstOccurrenceOf ("\"", false, false);
    file.replaceWithText (text.replace (at + written + "\"", at + "abc\""));
    setRaw (row::tone, 4000.0f);

    e.showPresetMenu();
    choose (1000);
    EXPECT_EQ (e.status(), "PRESET  |  ODD  |  1 VALUE COULD NOT BE READ");
    // Text such as abc parsed plainly as a number gives 0, which clamping could turn into the
    // lowest value of the range, so the default is required explicitly.
    EXPECT_FLOAT_EQ (processor.raw[row::tone]->load(), getParamSpec (row::tone).def) << "not the bottom of its range";
}

TEST_F (PresetsMenu, APresetThatCannotBeReadSaysSoAndChangesNothing)
{
    auto& e = openRecorded();
    folder().createDirectory();
    const auto whole = writeUserPreset ("whole", [] (int r) { return getParamSpec (r).min; }).loadFileAsString();
    struct Case { const char* name; juce::String content; };
    // Half of a good file is broken XML. The large one adds 140000 comments of 8 characters,
    // 1,120,000 in all, after the closing tag, where XML allows them, so its size sets it apart
    // and not its syntax. The last two hold the wrong element and nothing at all.
    const Case cases[] {
        { "cut short", whole.substring (0, whole.length() / 2) },
        { "too big", whole + juce::String::repeatedString ("<!-- -->", 140000) },
        { "not a preset", "<nope/>" },
        { "empty", "" },
    };
    for (const auto& c : cases)
        folder().getChildFile (juce::String (c.name) + ".tessiva").replaceWithText (c.content);

    processor.loadFactoryPreset (3);
    const auto name = processor.presetName;
    const auto steps = processor.undoManager.getUndoDescriptions();
    ParamValues before {};
    for (int r = 0; r < kNumParams; ++r)
        before[(size_t) r] = processor.raw[(size_t) r]->load();

    for (const auto& c : cases)
    {
        e.showPresetMenu();
        // The id is looked up by name because the menu sorts the files in another order than this
        // table; -1 is left standing if the file is not listed.
        int id = -1;
        for (auto& l : lines)
            if (l.depth == 1 && l.text == c.name)
                id = l.id;
        ASSERT_GE (id, 1000) << c.name;
        choose (id);
        EXPECT_EQ (e.status(), "PRESET  |  COULD NOT READ " + juce::String (c.name).toUpperCase());
        EXPECT_EQ (processor.presetName, name);
        EXPECT_EQ (processor.undoManager.getUndoDescriptions(), steps) << c.name;
        for (int r = 0; r < kNumParams; ++r)
            EXPECT_EQ (processor.raw[(size_t) r]->load(), before[(size_t) r]) << c.name << " " << getParamSpec (r).name;
    }
}

TEST_F (PresetsMenu, SaveWritesTheFileWholeAndAsksBeforeReplacing)
{
    auto& e = openRecorded();
    processor.loadFactoryPreset (3);
    // Taken before the save: a new step would change the description, and an action slipped into
    // the open step would change the count.
    const int steps = processor.undoManager.getNumActionsInCurrentTransaction();
    const auto undoText = processor.undoManager.getUndoDescription();

    e.savePreset();
    EXPECT_TRUE (folder().isDirectory()) << "the folder is made for the dialog";
    EXPECT_EQ (asked.title, "Save these settings");
    EXPECT_EQ (asked.start, folder().getChildFile (processor.presetName + ".tessiva"));
    EXPECT_EQ (asked.patterns, "*.tessiva");
    EXPECT_TRUE (asked.save);

    // A different extension is answered on purpose: the name before it is kept and night.wav
    // becomes night.tessiva.
    answerChooser (folder().getChildFile ("night.wav"));
    const auto file = folder().getChildFile ("night.tessiva");
    ASSERT_TRUE (file.existsAsFile()) << "the extension becomes .tessiva";
    EXPECT_FALSE (folder().getChildFile ("night.wav").exists());
    EXPECT_EQ (processor.presetName, "night");
    EXPECT_EQ (processor.factory, 3);
    EXPECT_EQ (e.status(), "SAVED  |  NIGHT  |  MY PRESETS");
    EXPECT_EQ (processor.undoManager.getUndoDescription(), undoText) << "saving is no undo step";
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), steps);

    // Byte for byte: the declaration, CR LF line ends, lines wrapped at 60.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    const auto expected = processor.makeStateTree().createXml()->toString();
    EXPECT_TRUE (expected.contains ("presetName=\"night\""));
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8());
    EXPECT_EQ (text, expected);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With the CR LF pairs removed, a line feed still in the text must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "no bare line feed";
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 70) << "attributes wrapped onto lines";
    const auto back = processor.filePresetValues (file);
    ASSERT_TRUE (back.has_value()) << "it loads back";
    for (int r = 0; r < kNumParams; ++r)
        EXPECT_NEAR ((*back)[(size_t) r], processor.raw[(size_t) r]->load(), 1e-4f) << "as saved: " << getParamSpec (r).name;

    e.showPresetMenu();
    ASSERT_NE (line (1000), nullptr);
    EXPECT_EQ (line (1000)->text, "night");

    // The same name again: a question first; no answer, no change.
    setRaw (row::tone, 900.0f);
    // Tone was moved just above, so a rewritten file would differ from `text` and the kept and
    // replaced cases can be told apart.
    e.savePreset();
    answerChooser (folder().getChildFile ("night"));
    ASSERT_TRUE (reply != nullptr);
    EXPECT_TRUE (question.contains ("night"));
    reply (false);
    EXPECT_EQ (file.loadFileAsString(), text) << "kept as it was";
    e.savePreset();
    answerChooser (folder().getChildFile ("night.tessiva"));
    reply (true);
    EXPECT_NE (file.loadFileAsString(), text) << "replaced";

    // Cancelled: nothing.
    e.savePreset();
    e.say ("BEFORE");
    // An empty file is how the chooser reports a cancel. The marker goes on after savePreset, so
    // it would reveal a message from the answer.
    answerChooser ({});
    EXPECT_EQ (e.status(), "BEFORE");
}

TEST_F (PresetsMenu, ASaveThatCannotBeWrittenSaysSoAndKeepsTheName)
{
    auto& e = openRecorded();
    folder().createDirectory();
    // A folder that is a file cannot be made; a read-only one (for a user it refuses) takes no file.
    const auto blocker = folder().getChildFile ("blocker");
    blocker.replaceWithText ("x");
    const auto locked = folder().getChildFile ("locked");
    locked.createDirectory();
    // Mode 0555 allows reading and entering the folder but not creating files in it.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    std::vector<juce::File> targets { blocker.getChildFile ("night.tessiva") };
    // An administrator account such as root ignores these mode bits. There the probe is created
    // and the case is left out, as the write would succeed.
    if (! locked.getChildFile ("probe").create().wasOk())
        targets.push_back (locked.getChildFile ("night.tessiva"));

    for (const auto& target : targets)
    {
        processor.loadFactoryPreset (3);
        const auto name = processor.presetName;
        e.savePreset();
        answerChooser (target);
        EXPECT_FALSE (target.existsAsFile());
        EXPECT_EQ (processor.presetName, name);
        EXPECT_EQ (processor.factory, 3);
        EXPECT_EQ (e.status(), "SAVE  |  COULD NOT WRITE NIGHT.TESSIVA");
    }
    // Write permission comes back so that the folder can be deleted when the next test sets up.
    chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (PresetsMenu, ColumnsFitTheScreenAndAColumnStartingInASectionRepeatsItsHeader)
{
    auto& e = openRecorded();
    const auto& bank = getFactoryPresets();
    writeUserPreset ("night", [] (int r) { return getParamSpec (r).def; });

    // The menu as built, column by column: each line a header or an item.
    struct Line { juce::String text; int id; bool header; };
    std::vector<std::vector<Line>> columns;
    e.showMenu = [&] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)>)
    {
        columns.assign (1, {});
        // The iterator stays at the top level by default, so MY PRESETS counts as one line and its
        // files are not seen.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            columns.back().push_back ({ item.text, item.itemID, item.isSectionHeader });
            if (item.shouldBreakAfter)
                columns.emplace_back();
        }
    };

    int repeated = 0;
    // Looks for a header with a factory preset of this category right below it and gives that
    // header's text, or an empty string if there is none. It reads `columns`, so the answer is for
    // the menu shown last.
    auto sectionTitleOf = [&] (const juce::String& category)
    {
        for (const auto& column : columns)
            for (size_t k = 0; k + 1 < column.size(); ++k)
                if (column[k].header && column[k + 1].id >= 1 && column[k + 1].id <= (int) bank.size()
                    && bank[(size_t) column[k + 1].id - 1].category == category)
                    return column[k].text;
        return juce::String();
    };
    struct Case { int screenHeight, editorWidth; };
    for (const auto c : { Case { 1080, 1000 }, { 1080, 1750 }, { 768, 1000 }, { 1440, 1750 }, { 600, 700 } })
    {
        const vorn::test::LentScreen screen ({ 0, 0, 1920, c.screenHeight });
        e.setSize (c.editorWidth, c.editorWidth * 864 / 1000);
        e.showPresetMenu();
        const auto scale = juce::Component::getApproximateScaleFactorForComponent (&e.presetButton);
        const auto where = juce::String (c.screenHeight) + " px at " + juce::String (scale);

        // Every column fits the screen at the menu's scale: rows of 20 px and the framework's margins.
        int w = 0, rowHeight = 0;
        e.look.getIdealPopupMenuItemSize ("INIT", false, -1, w, rowHeight);
        // The screen height is divided by the scale to get menu units, then the margins come off.
        // For 1080 at scale 1 with rows of 20: 1080 - 32 = 1048, and 1048 / 20 gives 52 full rows.
        const int fit = (int) (((float) c.screenHeight / scale - 24.0f - 8.0f) / (float) rowHeight);
        ASSERT_GT (columns.size(), 1u) << where;
        size_t longest = 0, shortest = 1000;
        for (const auto& column : columns)
        {
            EXPECT_LE ((int) column.size(), fit) << where;
            longest = std::max (longest, column.size());
            // The last column takes what is left over, so it does not count as the shortest.
            if (&column != &columns.back())
                shortest = std::min (shortest, column.size());
        }
        // Four columns, for example, may differ by 5 lines. The subtraction is unsigned but cannot
        // wrap, as more than one column means that some column set both values.
        EXPECT_LE (longest - shortest, columns.size() + 1) << where << ": balanced";

        // Every factory preset once and in order; every column of presets opens with the header of
        // the section its first preset belongs to, and no header ends a column.
        std::vector<int> ids;
        juce::String section;
        for (const auto& column : columns)
        {
            ASSERT_FALSE (column.empty());
            EXPECT_FALSE (column.back().header) << where;
            if (column.front().text == "MY PRESETS")
                continue;   // alone at the top of a last column when the one before is full
            EXPECT_TRUE (column.front().header) << where << ": " << column.front().text;
            for (const auto& line : column)
            {
                if (line.header)
                {
                    section = line.text;
                    continue;
                }
                if (line.id >= 1 && line.id <= (int) bank.size())
                {
                    ids.push_back (line.id);
                    const auto& category = bank[(size_t) line.id - 1].category;
                    EXPECT_TRUE (section.startsWith (category)) << where << ": " << line.text << " under " << section;
                }
            }
        }
        // A column counts when it opens with the title of the section that the last preset of the
        // column before belongs to, so the section runs across the break. The id check keeps the
        // bank from being indexed by a line that is no factory preset.
        for (size_t k = 1; k < columns.size(); ++k)
            repeated += columns[k].front().header && columns[k - 1].back().id >= 1 && columns[k - 1].back().id <= (int) bank.size()
                        && columns[k].front().text == sectionTitleOf (bank[(size_t) columns[k - 1].back().id - 1].category) ? 1 : 0;
        ASSERT_EQ (ids.size(), bank.size()) << where;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ (ids[i], (int) i + 1);
        EXPECT_EQ (columns.back().back().text, "MY PRESETS") << where;
    }
    // Summed over all five screens; a total of 0 would mean that no menu here put the repeated
    // header to the test.
    EXPECT_GT (repeated, 0) << "some column starts inside a section";
}
