// The pad's settings in the parameter state: a fresh state, templates under undo, the target
// lookup, the targetable list with its menu sections and the value texts.
#include "pad/PadFixture.h"

#include "processor/StepNames.h"

using namespace vorn::tessiva;
using vorn::test::PadFixture;

namespace
{
// Axis order matters: entry i is compared with property t0 to t3 in the loop below.
const juce::StringArray threadAxes { "position", "size", "spray", "density" };
}

// The pad fills a fresh state with the first factory template. canUndo staying false shows that
// this setup bypasses the undo manager, so a first undo is never spent on it.
TEST_F (PadFixture, AFreshStateReadsItsDefaultsAndHoldsTheThreadWithoutAnUndoStep)
{
    EXPECT_TRUE (pad.isOn());
    EXPECT_FALSE (pad.isCorners());
    EXPECT_FALSE (pad.isHold());
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_EQ (pad.driveRate(), 2);
    EXPECT_EQ (pad.driveShape(), 0);
    EXPECT_FLOAT_EQ (pad.driveSize(), 0.7f);
    EXPECT_EQ (pad.templateName(), "THE THREAD");

    const auto tree = padTree();
    ASSERT_TRUE (tree.isValid());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (tree["t" + juce::String (i)].toString(), threadAxes[i]);
        EXPECT_EQ (tree["c" + juce::String (i)].toString(), "");
        EXPECT_FALSE ((bool) tree["d" + juce::String (i)]);
        // With corners off, target() answers from the axis set; the corner test further down shows
        // it answering from the other set.
        EXPECT_EQ (pad.axisTarget (i), pad.target (i));
        EXPECT_EQ (pad.targetable[(size_t) pad.axisTarget (i)]->paramID, threadAxes[i]);
    }
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (PadFixture, AMissingPadChildOrPropertyReadsAsItsDefaultAndComesBackQuietly)
{
    // The null undo manager keeps the removal itself out of the history. The reads that follow
    // come before any tick, so they meet a pad without settings: switches and rates fall back to
    // defaults, while an axis has no target and gives -1.
    processor.apvts.state.removeChild (padTree(), nullptr);
    EXPECT_TRUE (pad.isOn());
    EXPECT_EQ (pad.driveRate(), 2);
    EXPECT_EQ (pad.axisTarget (0), -1);
    EXPECT_TRUE (padTree().isValid()) << "a reader creates the child";

    tick();
    EXPECT_EQ (pad.templateName(), "THE THREAD") << "the next tick sets a fresh child up";
}

TEST_F (PadFixture, ACornerSetupWithoutAxisTargetsIsKept)
{
    // A ValueTree is a handle to shared data, so edits through this copy change the processor's
    // own state.
    auto tree = padTree();
    // What remains is a child with corners and c0 but no axis target and no template name. Setup
    // must not mistake that for a fresh child, or a user's corners would be overwritten by THE
    // THREAD.
    tree.removeAllProperties (nullptr);
    tree.setProperty ("corners", true, nullptr);
    tree.setProperty ("c0", "tone", nullptr);
    pad.ensureSetup();
    tick();
    EXPECT_TRUE (pad.isCorners());
    EXPECT_FALSE (tree.hasProperty ("t0"));
    EXPECT_EQ (pad.targetable[(size_t) pad.cornerTarget (0)]->paramID, "tone");
    EXPECT_EQ (pad.target (0), pad.cornerTarget (0));
    EXPECT_EQ (pad.templateName(), "");
}

TEST_F (PadFixture, ATemplateWritesEveryFieldAndOneUndoBringsEveryFieldBack)
{
    // The deep copy is needed because padTree() hands out the live tree: without it, the
    // comparison after the undo would set the tree against itself.
    const auto before = padTree().createCopy();
    const int changesBefore = pad.changes;

    // A template is many property writes. Opening the step first gathers them, so that one undo
    // takes them all back.
    processor.beginStep (ui::HistoryPanel::name ("PAD  SHATTER"));
    pad.applyTemplate (factory ("SHATTER"), true);

    const auto tree = padTree();
    EXPECT_TRUE ((bool) tree["corners"]);
    const juce::StringArray corners { "size", "density", "bits", "reverse" };
    for (int i = 0; i < 4; ++i)
    {
        // A corner template also writes empty axis targets, so none of the earlier template's axes
        // linger behind it.
        EXPECT_EQ (tree["t" + juce::String (i)].toString(), "");
        EXPECT_EQ (tree["c" + juce::String (i)].toString(), corners[i]);
        EXPECT_EQ ((bool) tree["d" + juce::String (i)], i == 0);
    }
    EXPECT_EQ (pad.templateName(), "SHATTER");
    EXPECT_GT (pad.changes, changesBefore);

    processor.undoManager.undo();
    // Equivalence covers the whole child, so a field written outside the step would show up here
    // as a difference.
    EXPECT_TRUE (padTree().isEquivalentTo (before));
    EXPECT_FALSE (processor.undoManager.canUndo()) << "the template was one step";

    processor.undoManager.redo();
    EXPECT_EQ (pad.templateName(), "SHATTER");
}

TEST_F (PadFixture, ATemplateAppliedWithoutUndoLeavesNoStep)
{
    pad.applyTemplate (factory ("THE ROOM"), false);
    EXPECT_EQ (pad.templateName(), "THE ROOM");
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (PadFixture, SettingsJoinTheOpenStep)
{
    // Neither setHold nor set opens a step of its own. Both writes land in this one, which is why
    // a single undo returns hold to false and the rate from 4 to 2.
    processor.beginStep (ui::HistoryPanel::name ("PAD  HOLD"));
    pad.setHold (true);
    pad.set ("rate", 4);
    EXPECT_TRUE (pad.isHold());
    EXPECT_EQ (pad.driveRate(), 4);
    processor.undoManager.undo();
    EXPECT_FALSE (pad.isHold());
    EXPECT_EQ (pad.driveRate(), 2);
}

TEST_F (PadFixture, TargetsAreFoundByTheirExactId)
{
    struct Case { const char* stored; int expected; };
    // The expected numbers are positions in pad.targetable, counted from zero: weave is the last
    // of 37 entries, hence 36. The match is case-sensitive, and an id outside the list gives -1.
    const Case cases[] { { "position", 0 }, { "POSITION", -1 }, { "", -1 }, { "nothing", -1 },
                         { "tempo", -1 }, { "weave", 36 }, { "lfo2Depth", 28 } };
    for (const auto& c : cases)
    {
        pad.set ("t0", c.stored);
        pad.set ("c1", c.stored);
        EXPECT_EQ (pad.axisTarget (0), c.expected) << c.stored;
        EXPECT_EQ (pad.cornerTarget (1), c.expected) << c.stored;
    }
    // Axes and corners are numbered 0 to 3; outside that range a lookup gives -1, or false for a
    // corner's down flag.
    EXPECT_EQ (pad.axisTarget (4), -1);
    EXPECT_EQ (pad.cornerTarget (-1), -1);
    EXPECT_FALSE (pad.cornerDown (7));
}

TEST_F (PadFixture, TheTargetableListIsTheContinuousSoundRowsWithTheLfoDepths)
{
    // The order is part of the check, since target lookups return positions in this list. A row
    // inserted in the middle shifts the later ones, and with them the numbers expected in the
    // lookup test; the settings store ids and so do not depend on the position.
    const juce::StringArray expected {
        "position", "scan", "spray", "size", "density", "chaos", "pitch", "fine", "scatter", "reverse",
        "pan", "keysAttack", "keysRelease", "tone", "resonance", "drive", "bits", "echoFeedback", "echoWow",
        "echoMix", "spaceSize", "spaceDecay", "spaceMix", "mix", "lowCut", "width", "output", "lfo1Depth",
        "lfo2Depth", "lfo3Depth", "thread", "thread1Level", "thread2Level", "thread3Level", "thread4Level",
        "thread5Level", "weave"
    };
    juce::StringArray ids;
    for (auto* p : pad.targetable)
        ids.add (p->paramID);
    EXPECT_EQ (ids, expected);
    EXPECT_TRUE (pad.offerRandom);
    EXPECT_EQ (pad.idPrefix, "pad");
    EXPECT_EQ (pad.templatesFile, productFolder().getChildFile ("Pad Templates.xml"));
}

TEST_F (PadFixture, SectionNamesGroupTargetsByTheirModule)
{
    auto indexOf = [this] (const juce::String& id) {
        for (size_t i = 0; i < pad.targetable.size(); ++i)
            if (pad.targetable[i]->paramID == id)
                return (int) i;
        return -1;
    };
    struct Case { const char* id; const char* section; };
    // An empty section is a valid answer: thread, the thread levels and weave belong to no group.
    const Case cases[] { { "position", "THE THREAD" }, { "pan", "THE DROPS" }, { "keysRelease", "KEYS" },
                         { "bits", "COLOR" }, { "echoMix", "ECHO" }, { "spaceDecay", "SPACE" },
                         { "output", "THE MIXER" }, { "lfo2Depth", "LFO" }, { "thread", "" },
                         { "thread3Level", "" }, { "weave", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (pad.sectionName (indexOf (c.id)), c.section) << c.id;
    // One below the first index and one past the last give an empty name.
    EXPECT_EQ (pad.sectionName (-1), "");
    EXPECT_EQ (pad.sectionName ((int) pad.targetable.size()), "");
}

TEST_F (PadFixture, ValueTextsShowTheirUnitOnce)
{
    // Row numbers index processor.params while valueText expects a position in targetable, so the
    // parameter's pointer links the two.
    auto indexOf = [this] (int row) {
        for (size_t i = 0; i < pad.targetable.size(); ++i)
            if (pad.targetable[i] == processor.params[(size_t) row])
                return (int) i;
        return -1;
    };
    struct Case { int row; float plain; const char* text; };
    // The plain values are in the parameter's own unit, except that the thread row counts from
    // zero and its text from one: plain 2 shows as 3.
    const Case cases[] {
        { row::size, 140.0f, "140 ms" },         // the text ends with the label already
        { row::position, 0.35f, "35%" },
        { row::scan, 0.5f, "x 0.50" },           // the label leads the text
        { row::density, 14.0f, "14 / s" },       // the label is spaced out in the text
        { row::tone, 9000.0f, "9.00 kHz" },      // ends with "Hz", whatever the case
        { row::output, -6.0f, "-6.0 dB" },
        { row::pitch, 12.0f, "+12 st" },
        { row::thread, 2.0f, "3 thread" },       // a text without the label gets it added
    };
    for (const auto& c : cases)
    {
        const auto* parameter = processor.params[(size_t) c.row];
        // valueText takes the normalised value from 0 to 1, so each plain value first goes through
        // its parameter's own range.
        EXPECT_EQ (pad.valueText (indexOf (c.row), parameter->convertTo0to1 (c.plain)), c.text) << c.row;
    }
    EXPECT_EQ (pad.valueText (-1, 0.5f), "");
    EXPECT_EQ (pad.valueText ((int) pad.targetable.size(), 0.5f), "");
}

TEST_F (PadFixture, TheFactoryTemplatesInMenuOrder)
{
    // targets stands for the corner targets when corners is set and for the axis targets
    // otherwise. Empty braces for down mean four times false.
    struct Case { const char* name; bool corners; const char* targets[4]; bool down[4]; };
    const Case cases[] {
        { "THE THREAD", false, { "position", "size", "spray", "density" }, {} },
        { "THE WIND", false, { "spray", "chaos", "pan", "density" }, {} },
        { "THE DROPS", false, { "size", "pitch", "scatter", "reverse" }, {} },
        { "THE LIGHT", false, { "tone", "resonance", "drive", "bits" }, {} },
        { "RAIN", false, { "density", "chaos", "size", "spray" }, {} },
        { "THE ROOM", false, { "spaceMix", "spaceSize", "echoMix", "echoFeedback" }, {} },
        { "TRAVEL", false, { "scan", "position", "spray", "size" }, {} },
        { "PITCH AND PLACE", false, { "pitch", "position", "scatter", "fine" }, {} },
        { "THAW", true, { "size", "density", "spray", "spaceMix" }, { false, true, true, false } },
        { "SHATTER", true, { "size", "density", "bits", "reverse" }, { true, false, false, false } },
        { "SINK", true, { "pitch", "tone", "spaceDecay", "size" }, { true, true, false, false } },
        { "SCATTER", true, { "scatter", "spray", "chaos", "pan" }, { false, false, false, false } },
    };
    const auto& templates = pad.factoryTemplates;
    // This must stop the test on a mismatch, because the loop indexes both lists with the same k.
    ASSERT_EQ (templates.size(), std::size (cases));
    for (size_t k = 0; k < templates.size(); ++k)
    {
        const auto& t = templates[k];
        const auto& c = cases[k];
        SCOPED_TRACE (c.name);
        EXPECT_EQ (t.name, c.name);
        EXPECT_EQ (t.corners, c.corners);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (c.corners ? t.c[i] : t.t[i], c.targets[i]);
            // The set a template does not use stays empty.
            EXPECT_EQ (c.corners ? t.t[i] : t.c[i], "");
            EXPECT_EQ (t.d[i], c.down[i]);
        }
    }
}

TEST_F (PadFixture, DriveOnStartsFromTheDotAndOnAgainChangesNothing)
{
    setAxis (0, 0.2f);
    setAxis (1, 0.9f);
    tick();
    // Values that a restart cannot leave behind, so the checks below prove that switching on
    // resets both.
    pad.phase = 0.7;
    pad.driftStep = 3;

    pad.setDrive (true);
    EXPECT_TRUE (pad.isDriveOn());
    EXPECT_FLOAT_EQ (pad.centreX, 0.2f);
    EXPECT_FLOAT_EQ (pad.centreY, 0.9f);
    EXPECT_EQ (pad.phase, 0.0);
    EXPECT_EQ (pad.driftStep, -1);

    // The dot moves to 0.6 while the drive is already on. A second switch-on must neither restart
    // the phase nor take the new position as centre, which stays at 0.2.
    pad.phase = 0.3;
    setAxis (0, 0.6f);
    pad.setDrive (true);
    EXPECT_EQ (pad.phase, 0.3);
    EXPECT_FLOAT_EQ (pad.centreX, 0.2f);
}

TEST_F (PadFixture, SettingsComeBackFromTheStatesXml)
{
    // Each value set here differs from its default, such as rate 4 against 2 and size 0.4 against
    // 0.7, so a property lost on the way would read as its default and fail.
    pad.applyTemplate (factory ("SINK"), false);
    pad.set ("rate", 4);
    pad.set ("shape", 3);
    pad.set ("size", 0.4);
    pad.set ("hold", true);
    pad.set ("on", false);

    // A saved state is XML: every property comes back as text.
    const auto xml = processor.apvts.copyState().createXml();
    ASSERT_NE (xml, nullptr);
    processor.apvts.replaceState (juce::ValueTree::fromXml (*xml));
    // The tick must leave the restored settings alone and not set the pad up afresh.
    tick();

    // Proof that the getters below really convert from text; a flag stored as the text 0 has to
    // read as false.
    EXPECT_TRUE (padTree()["rate"].isString());
    EXPECT_EQ (pad.templateName(), "SINK");
    EXPECT_TRUE (pad.isCorners());
    EXPECT_FALSE (pad.isOn());
    EXPECT_TRUE (pad.isHold());
    EXPECT_FALSE (pad.isDriveOn());
    EXPECT_EQ (pad.driveRate(), 4);
    EXPECT_EQ (pad.driveShape(), 3);
    EXPECT_FLOAT_EQ (pad.driveSize(), 0.4f);
    const bool down[] { true, true, false, false };
    const char* targets[] { "pitch", "tone", "spaceDecay", "size" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (pad.cornerDown (i), down[i]) << i;
        EXPECT_EQ (pad.targetable[(size_t) pad.cornerTarget (i)]->paramID, targets[i]) << i;
    }
}
