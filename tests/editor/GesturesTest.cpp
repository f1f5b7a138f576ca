// Presses as named undo steps, and the popup click's menus: a control's MIDI menu and a
// module's menu on its bare canvas.
#include "EditorFixture.h"

#include "processor/StepNames.h"
#include "../pad/PadFixture.h"

using namespace vorn::tessiva;
using ui::HistoryPanel;

namespace
{
// The modifiers decide how the editor takes a press: `plain` begins a gesture, the other two ask
// for a menu. On macOS JUCE counts a left click with ctrl as a popup click.
const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// Builds an event that did not come from a real mouse. The press point equals the position, so the
// event carries no drag. Tests hand it straight to the editor's handlers, and the control itself
// does not see it.
juce::MouseEvent press (juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), clicks, false);
}

// What the editor asked to show: the menu's lines ("# header", "id text") and its handler.
struct Shown
{
    juce::StringArray lines;
    // Calling it with an item id stands for the user's pick, and 0 stands for a menu that was
    // dismissed.
    std::function<void (int)> handler;
};

juce::StringArray linesOf (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    // The iterator walks the top level only; it does not enter submenus.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
    }
    return lines;
}
} // namespace

// Replaces the editor's ways of showing menus and of waiting with lists that a test can read and
// run by hand. No menu opens, and no delayed call runs until the test calls it. The usual path is
// a press, some changes, a release, and then a look at the name of the newest undo step.
class Gestures : public vorn::test::EditorFixture
{
protected:
    VornTessivaEditor& openRecording()
    {
        auto& e = open();
        e.showMenu = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> handler)
        { shown.push_back ({ linesOf (menu), std::move (handler) }); };
        // Keeps the delay beside the call, so that a test can check the time without waiting for
        // it.
        e.callLater = [this] (int ms, std::function<void()> call) { later.emplace_back (ms, std::move (call)); };
        e.onMidiMenu = [this] (juce::Component& c, int target) { midiMenus.emplace_back (&c, target); };
        // Flush first, then clear. Parameter changes reach the undo manager only when the state is
        // flushed, so changes still waiting from the opening would otherwise appear later as a
        // step of the test's own.
        processor.apvts.copyState();
        processor.undoManager.clearUndoHistory();
        return *editor;
    }

    // A press and release on a control with the given changes made in between, as a drag would.
    void gesture (juce::Component& on, std::vector<std::pair<int, float>> changes)
    {
        // Only the editor hears this press, as the listener on its children. The release names the
        // step at once; the delayed second naming goes into `later` and is not run here.
        editor->mouseDown (press (on, { 5, 5 }, plain));
        for (const auto& [r, value] : changes)
            setRaw (r, value);
        editor->mouseUp (press (on, { 5, 5 }, plain));
    }

    juce::String lastStep()
    {
        // `labelOf` turns the stored description back into the text that was given to
        // `HistoryPanel::name`.
        return processor.undoManager.canUndo() ? HistoryPanel::labelOf (processor.undoManager.getUndoDescription())
                                               : juce::String ("(none)");
    }

    // The module menu of a bare canvas point.
    Shown& moduleMenuAt (juce::Point<float> p)
    {
        // The returned reference points into `shown`, so it is good only until the next menu is
        // recorded. Use it at once, or copy the handler out of it.
        editor->mouseDown (press (editor->content, p, right));
        EXPECT_FALSE (shown.empty()) << p.toString();
        return shown.back();
    }

    std::vector<Shown> shown;
    // Pairs of delay in milliseconds and call, in the order the editor asked for them.
    std::vector<std::pair<int, std::function<void()>>> later;
    // Each entry holds the control and its `midiTarget`, which is a parameter row or the number of
    // a header action.
    std::vector<std::pair<juce::Component*, int>> midiMenus;
};

TEST_F (Gestures, APressIsNamedAfterWhatItChanged)
{
    auto& e = openRecording();
    auto* tone = processor.params[row::tone];
    // The old text is read before the gesture, because the name shows both sides, as in "TONE  old
    // > new". The limit of 24 characters and the trim match the way names are built.
    const auto from = tone->getText (tone->getValue(), 24).trim();
    gesture (e.toneKnob, { { row::tone, 2400.0f } });
    EXPECT_EQ (lastStep(), "TONE  " + from + " > " + tone->getText (tone->getValue(), 24).trim());
    EXPECT_TRUE (lastStep().startsWith ("TONE  ") && lastStep().contains (" > "));

    // A drag on the thread view moves POSITION and THREAD: named after the lower row.
    gesture (e.threadView, { { row::thread, 2.0f }, { row::position, 0.8f } });
    // THREAD was changed first, so the name does not follow the order of the changes.
    EXPECT_EQ (lastStep(), "POSITION + 1 MORE");

    gesture (e.mixKnob, { { row::mix, 0.3f }, { row::lowCut, 90.0f }, { row::width, 1.5f } });
    // Three rows changed: the lowest gives the name and the other two are only counted.
    EXPECT_EQ (lastStep(), "MIX + 2 MORE");

    // A click that changes nothing leaves no step behind.
    const auto name = processor.undoManager.getUndoDescription();
    gesture (e.sprayKnob, {});
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);
    // Comparing descriptions would not reveal an extra step with the same name. One undo must take
    // back the MIX step and land on the one before it.
    processor.undoManager.undo();
    EXPECT_EQ (lastStep(), "POSITION + 1 MORE") << "the empty press made no step of its own";
}

TEST_F (Gestures, ASingleClickAfterAnIdleSpellIsStillNamed)
{
    // The parameter state flushes on its own timer, which does not run here: the naming must flush.
    auto& e = openRecording();
    e.mouseDown (press (e.colorSwitch, { 5, 5 }, plain));
    // Goes to the parameter directly, with no flush of the state between this and the release.
    processor.params[row::colorOn]->setValueNotifyingHost (1.0f);
    e.mouseUp (press (e.colorSwitch, { 5, 5 }, plain));
    EXPECT_EQ (lastStep(), "COLOR  " + processor.params[row::colorOn]->getText (0.0f, 24).trim() + " > "
                               + processor.params[row::colorOn]->getText (1.0f, 24).trim());
}

TEST_F (Gestures, TheSecondNamingComesLaterAndOnlyForTheSamePress)
{
    auto& e = openRecording();
    // Changes that land after the release are named 300 ms later.
    e.mouseDown (press (e.sprayKnob, { 5, 5 }, plain));
    e.mouseUp (press (e.sprayKnob, { 5, 5 }, plain));
    // The release has already looked for changes and found none, so only the delayed call can name
    // this one.
    setRaw (row::spray, 0.9f);
    ASSERT_EQ (later.size(), 1u);
    EXPECT_EQ (later[0].first, 300);
    later[0].second();
    EXPECT_TRUE (lastStep().startsWith ("SPRAY  "));

    // A step already named keeps its name.
    processor.setValues ([&] { auto v = processor.plainValues(); v[row::chaos] = 0.9f; return v; }(),
                         HistoryPanel::name ("PRESET  RAIN"));
    // The newest step came from `setValues` with a name of its own, so the editor must not rename
    // it after the row that changed.
    e.nameGesture();
    EXPECT_EQ (lastStep(), "PRESET  RAIN");

    // A new press in between: the late call of the old one names nothing.
    e.mouseDown (press (e.sizeKnob, { 5, 5 }, plain));
    e.mouseUp (press (e.sizeKnob, { 5, 5 }, plain));
    // Takes out the call that belongs to the press just released, to run it after the next press
    // has begun.
    const auto stale = std::move (later.back().second);
    e.mouseDown (press (e.sizeKnob, { 5, 5 }, plain));
    setRaw (row::size, 800.0f);
    // Without this flush the undo manager would hold no change yet, and the late call would pass
    // simply because it found nothing to name.
    processor.apvts.copyState();
    stale();
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "") << "left for its own release";
    // The second press names its own change on release, so refusing the late call loses nothing.
    e.mouseUp (press (e.sizeKnob, { 5, 5 }, plain));
    EXPECT_TRUE (lastStep().startsWith ("SIZE  "));
}

TEST_F (Gestures, APopupClickOnAControlAsksForItsMidiMenuByRightButtonOrCtrl)
{
    auto& e = openRecording();
    for (auto mods : { right, ctrl })
    {
        midiMenus.clear();
        // A popup click must not begin an undo step or add to one, so the number of recorded
        // actions is compared before and after.
        const int begun = processor.undoManager.getNumActionsInCurrentTransaction();
        e.mouseDown (press (e.toneKnob, { 17, 17 }, mods));
        ASSERT_EQ (midiMenus.size(), 1u);
        EXPECT_EQ (midiMenus[0].first, &e.toneKnob);
        EXPECT_EQ (midiMenus[0].second, (int) row::tone);
        EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), begun);

        // The header's actions are MIDI targets too; the second click of a double-click is ignored.
        e.mouseDown (press (e.randomKey, { 5, 5 }, mods));
        // The click count of 2 marks the second half of a double-click. The list therefore holds
        // one entry for TONE and one for RANDOM, not three.
        e.mouseDown (press (e.randomKey, { 5, 5 }, mods, 2));
        ASSERT_EQ (midiMenus.size(), 2u);
        EXPECT_EQ (midiMenus[1].second, 100000);
        EXPECT_TRUE (shown.empty()) << "no module menu over a control";
    }

    // A negative target opens no menu and counts as a plain press.
    e.sprayKnob.getProperties().set ("midiTarget", -1);
    midiMenus.clear();
    // Each press that begins a gesture raises this counter by one.
    const int count = e.gestureCount;
    e.mouseDown (press (e.sprayKnob, { 5, 5 }, right));
    EXPECT_TRUE (midiMenus.empty());
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (e.gestureCount, count + 1);
}

TEST_F (Gestures, ModuleMenusPerZone)
{
    auto& e = openRecording();
    // SPACE is set off so that its menu has to offer TURN ON.
    setRaw (row::spaceOn, 0.0f);
    struct Case { juce::Point<float> at; juce::StringArray lines; };
    const auto vaiven = juce::String::fromUTF8 ("VAIVÉN");
    // Item 1 is the reset, and the switches count up from 100 in the order `moduleZones` lists
    // them. A module with one switch says only TURN ON or TURN OFF; with several, each line names
    // its switch. EL HILO and LAS GOTAS have none and offer the reset alone. The points lie on
    // bare canvas near a zone's edge, clear of the controls.
    const Case cases[] {
        { { 30, 70 }, { "# EL HILO", "1 RESET EL HILO  (back to the start; UNDO takes it back)" } },
        { { 640, 215 }, { "# LAS GOTAS", "1 RESET LAS GOTAS  (back to the start; UNDO takes it back)" } },
        { { 640, 300 }, { "# KEYS", "100 TURN ON", "1 RESET KEYS  (back to the start; UNDO takes it back)" } },
        { { 30, 715 }, { "# SPACE", "100 TURN ON", "1 RESET SPACE  (back to the start; UNDO takes it back)" } },
        { { 226, 715 }, { "# THE MIXER", "100 TURN OFF  (every setting stays)",
                          "1 RESET THE MIXER  (back to the start; UNDO takes it back)" } },
        { { 640, 715 }, { "# " + vaiven, "100 TURN ON " + vaiven, "101 TURN ON TIDE",
                          "1 RESET " + vaiven + "  (back to the start; UNDO takes it back)" } },
        { { 30, 835 }, { "# LFO", "100 TURN ON LFO 1", "101 TURN ON LFO 2", "102 TURN ON LFO 3",
                         "1 RESET LFO  (back to the start; UNDO takes it back)" } },
    };
    // The lines are joined so that a failure prints the whole menu on both sides.
    for (const auto& c : cases)
        EXPECT_EQ (moduleMenuAt (c.at).lines.joinIntoString (" | "), c.lines.joinIntoString (" | "));

    // Outside every zone: no menu, and the press counts as a plain one.
    const auto menus = shown.size();
    // The point lies left of the zones, which start at x = 24, and below them, as they end at y =
    // 840.
    e.mouseDown (press (e.content, { 5, 855 }, right));
    EXPECT_EQ (shown.size(), menus);
}

TEST_F (Gestures, ModuleMenuResultsAreOneStepEach)
{
    auto& e = openRecording();
    setRaw (row::spaceOn, 1.0f);

    struct Case { juce::Point<float> at; int id; const char* step; const char* status; };
    // The cases build on one another: the first turns SPACE off, so the same item in the second
    // turns it on. Changing their order changes the expected names.
    const Case cases[] {
        { { 30, 715 }, 100, "SPACE  OFF", "SPACE  OFF   (EVERY SETTING STAYS)" },
        { { 30, 715 }, 100, "SPACE  ON", "SPACE  ON   (UNDO TAKES IT BACK)" },
        { { 226, 715 }, 100, "THE MIXER  OFF", "THE MIXER  OFF   (EVERY SETTING STAYS)" },
        { { 30, 835 }, 101, "LFO 2  ON", "LFO 2  ON   (UNDO TAKES IT BACK)" },
        { { 640, 715 }, 101, "TIDE  ON", "TIDE  ON   (UNDO TAKES IT BACK)" },
    };
    for (const auto& c : cases)
    {
        // A fresh menu is opened for each case, because its items depend on the state of the
        // switches at that moment.
        moduleMenuAt (c.at).handler (c.id);
        EXPECT_EQ (lastStep(), c.step);
        EXPECT_EQ (e.status(), c.status);
    }
    EXPECT_EQ (processor.raw[row::lfo2On]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::dryOn]->load(), 0.0f);

    // Dismissed, or an id that is no item: nothing.
    const auto name = processor.undoManager.getUndoDescription();
    moduleMenuAt ({ 30, 715 }).handler (0);
    // SPACE has a single switch, so 100 is its only switch item and 107 matches nothing.
    moduleMenuAt ({ 30, 715 }).handler (107);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);
}

TEST_F (Gestures, AModuleResetTouchesOnlyItsOwnRows)
{
    auto& e = openRecording();
    // Rows that sit inside the zones but belong to no module, or to another one.
    setRaw (row::source, 1.0f);
    // TEMPO is drawn inside the SPACE zone and the thread levels inside the mixer's. A reset
    // therefore cannot go by position on the canvas; it needs its own list of rows.
    setRaw (row::tempo, 150.0f);
    setRaw (row::mixLock, 1.0f);
    setRaw (row::threadLevel (2), 0.3f);
    setRaw (row::weave, 0.5f);
    // Rows the resets must put back.
    setRaw (row::position, 0.9f);
    setRaw (row::spaceSize, 0.1f);
    setRaw (row::mix, 0.4f);
    setRaw (row::vaivenPos, 0.6f);
    setRaw (row::vaivenRoute, 3.0f);
    setRaw (row::vaivenPadX, 0.7f);
    setRaw (row::lfo1Depth, 0.9f);

    // Item 1 is the reset in each of these menus. LFO comes last, which is why the last step and
    // the status below speak of LFO.
    for (auto at : { juce::Point<float> (30, 70), { 30, 715 }, { 226, 715 }, { 640, 715 }, { 30, 835 } })
        moduleMenuAt (at).handler (1);

    EXPECT_EQ (processor.raw[row::source]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::tempo]->load(), 150.0f);
    EXPECT_EQ (processor.raw[row::mixLock]->load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.raw[(size_t) row::threadLevel (2)]->load(), 0.3f);
    EXPECT_FLOAT_EQ (processor.raw[row::weave]->load(), 0.5f);

    EXPECT_EQ (processor.raw[row::position]->load(), getParamSpec (row::position).def);
    EXPECT_EQ (processor.raw[row::spaceSize]->load(), getParamSpec (row::spaceSize).def);
    EXPECT_EQ (processor.raw[row::mix]->load(), getParamSpec (row::mix).def);
    // VAIVÉN in the line arrangement: the route and the ferry go back, the hidden pad does not,
    // and VAIVÉN is switched on; the LFO zone's reset switches LFO 1 on.
    EXPECT_EQ (processor.raw[row::vaivenPos]->load(), 0.0f);
    EXPECT_EQ (processor.raw[row::vaivenRoute]->load(), getParamSpec (row::vaivenRoute).def);
    // The pad's X value belongs to the arrangement that is not showing, so the reset leaves it
    // alone.
    EXPECT_FLOAT_EQ (processor.raw[row::vaivenPadX]->load(), 0.7f);
    EXPECT_EQ (processor.raw[row::vaivenOn]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::lfo1On]->load(), 1.0f);
    EXPECT_EQ (processor.raw[row::lfo1Depth]->load(), getParamSpec (row::lfo1Depth).def);
    EXPECT_EQ (lastStep(), "RESET  LFO");
    EXPECT_EQ (e.status(), "RESET  LFO   (UNDO TAKES IT BACK)");
}

TEST_F (Gestures, AMenuAnsweredAfterTheEditorWentDoesNothing)
{
    openRecording();
    // Copies the handler, so it can still be called after the editor is gone.
    auto handler = moduleMenuAt ({ 30, 715 }).handler;
    editor.reset();
    const auto name = processor.undoManager.getUndoDescription();
    // The handler has to notice that its editor no longer exists. It must neither touch it nor
    // change the processor, which is still alive.
    handler (100);
    EXPECT_EQ (processor.undoManager.getUndoDescription(), name);
}

TEST_F (Gestures, AControlsMidiMenuOffersWhatTheMappingKnows)
{
    auto& e = openRecording();
    // The facts are the target's name, the text of its present mapping, and whether a learn is
    // waiting.
    struct Case { ui::MidiMenuFacts facts; juce::StringArray lines; };
    // LEARN is there in each case. FORGET appears once there is a mapping and shows it, and CANCEL
    // appears only while a learn is waiting. The ids stay fixed, so 2 means FORGET whichever lines
    // are present.
    const Case cases[] {
        { { "TONE", "", false }, { "# TONE  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller" } },
        { { "TONE", "CC 7  ch 1", false },
          { "# TONE  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller", "2 FORGET MIDI  (CC 7  ch 1)" } },
        { { "RANDOM", "NOTE C3  ch 10", true },
          { "# RANDOM  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller",
            "2 FORGET MIDI  (NOTE C3  ch 10)", "3 CANCEL MIDI LEARN" } },
    };
    std::vector<int> heard;
    for (const auto& c : cases)
    {
        e.showMidiMenuOf (e.toneKnob, c.facts, [&] (int result) { heard.push_back (result); });
        EXPECT_EQ (shown.back().lines.joinIntoString (" | "), c.lines.joinIntoString (" | "));
    }

    // Dismissed: nothing; an answer after the control went: nothing.
    shown.back().handler (0);
    // Only this answer gets through. The dismissal before it is swallowed, and so is the late
    // answer below, so the list holds a single 2.
    shown.back().handler (2);
    EXPECT_EQ (heard, std::vector<int> { 2 });
    auto late = shown.back().handler;
    editor.reset();
    late (1);
    EXPECT_EQ (heard, std::vector<int> { 2 });
}

// ---- the pointer on faders and choice boxes, in the order the framework delivers it: the
// control first, then the editor that listens to every child.

namespace
{
// Unlike `press`, this takes the press point apart from the present position, so that a slider can
// work out how far the pointer has been dragged.
juce::MouseEvent at (juce::Component& on, juce::Point<float> p, juce::ModifierKeys mods, juce::Point<float> from, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, juce::Time::getCurrentTime(), from, juce::Time::getCurrentTime(), clicks, false);
}

// Takes a value in the parameter's own units and gives the text that a step's name would show for
// it.
juce::String textOf (juce::RangedAudioParameter& p, float plain)
{
    return p.getText (p.convertTo0to1 (plain), 24).trim();
}
} // namespace

// Sends events both to the control and to the editor, so that the control changes its value itself
// while the editor names the step. `down` stores the press point that `dragTo` and `up` then use,
// so a sequence has to begin with `down`.
class Pointer : public Gestures
{
protected:
    void down (juce::Component& c, juce::Point<float> p, int clicks = 1)
    {
        from = p;
        c.mouseDown (at (c, p, plain, from, clicks));
        // The editor comes second on purpose: if it came first, a value that jumps on the press
        // would change after the editor had begun its gesture, and the order would not match the
        // real one.
        editor->mouseDown (at (c, p, plain, from, clicks));
    }
    void dragTo (juce::Component& c, juce::Point<float> p) { c.mouseDrag (at (c, p, plain, from)); }
    void up (juce::Component& c, juce::Point<float> p, int clicks = 1)
    {
        // The release carries no modifiers, since the button is already up.
        c.mouseUp (at (c, p, {}, from, clicks));
        editor->mouseUp (at (c, p, {}, from, clicks));
        // The double-click callback follows the second release, so anything it changes arrives
        // after the editor has handled that release.
        if (clicks > 1)
        {
            c.mouseDoubleClick (at (c, p, {}, from, clicks));
            editor->mouseDoubleClick (at (c, p, {}, from, clicks));
        }
    }
    // The editor's namings 300 ms after each release.
    void runLater()
    {
        // The list is emptied before the calls run, so a call that asks for another delay adds to
        // a fresh list and does not disturb this loop.
        auto calls = std::move (later);
        later.clear();
        for (auto& [ms, call] : calls)
            call();
    }
    juce::String history()
    {
        // Flushes first, so that changes not yet in the undo manager are counted too. The steps
        // are listed newest first.
        processor.apvts.copyState();
        juce::StringArray names;
        for (const auto& d : processor.undoManager.getUndoDescriptions())
            names.add (HistoryPanel::labelOf (d));
        return names.joinIntoString (" | ");
    }
    float plainOf (int r) { return processor.raw[(size_t) r]->load(); }

    juce::Point<float> from;
};

TEST_F (Pointer, AFaderMovesByDraggingFromItsThumbAndADoubleClickIsOneStepHome)
{
    auto& e = openRecording();
    setRaw (row::vaivenPad, 1.0f);
    // The X and Y bars belong to the pad arrangement, so it has to be laid out before they are
    // used.
    e.layoutContent();

    struct Case { juce::Slider* fader; int row; float start; };
    const Case cases[] {
        { &e.volumeFader, row::output, -6.0f },
        { &e.levelFaders[0], row::threadLevel (0), 0.3f },
        { &e.levelFaders[4], row::threadLevel (4), 0.55f },
        { &e.levelFaders[1], row::threadLevel (1), 0.8f },
        { &e.padXBar, row::vaivenPadX, 0.25f },
        { &e.padYBar, row::vaivenPadY, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParamSpec (c.row).name);
        auto& fader = *c.fader;
        auto& p = *processor.params[(size_t) c.row];
        const auto name = getParamSpec (c.row).name.toUpperCase();
        fader.setPopupDisplayEnabled (false, false, nullptr);   // the value bubble needs a desktop
        // Set the start value, flush it, then clear. That way the history is empty, and the start
        // value is the one an undo returns to.
        setRaw (c.row, c.start);
        processor.apvts.copyState();
        processor.undoManager.clearUndoHistory();

        // The far end of the track, where the old fader jumped to on the press.
        const bool across = fader.isHorizontal();
        // The point lies 2 px inside the right end, or the top end of a vertical fader. It is the
        // place where a fader that jumps to the pointer would show the largest change.
        const juce::Point<float> end = across ? juce::Point<float> ((float) fader.getWidth() - 2.0f, (float) fader.getHeight() / 2.0f)
                                               : juce::Point<float> ((float) fader.getWidth() / 2.0f, 2.0f);

        // Double-click: nothing moves during the clicks, then one step home (none when at home).
        down (fader, end);
        EXPECT_FLOAT_EQ (plainOf (c.row), c.start) << "no jump on the press";
        up (fader, end);
        down (fader, end, 2);
        EXPECT_FLOAT_EQ (plainOf (c.row), c.start);
        up (fader, end, 2);
        // Two releases have queued two namings. Neither may add a step or rename the one the
        // double-click made.
        runLater();
        const float home = getParamSpec (c.row).def;
        EXPECT_FLOAT_EQ (plainOf (c.row), home);
        // A fader that starts at its default has nowhere to go, so in that case the history must
        // stay empty.
        EXPECT_EQ (history(), c.start == home ? juce::String() : name + "  " + textOf (p, c.start) + " > " + textOf (p, home));
        processor.undoManager.undo();
        EXPECT_FLOAT_EQ (plainOf (c.row), c.start);
        EXPECT_FALSE (processor.undoManager.canUndo()) << "one undo takes it all back";

        // A drag from the far end by a quarter of the track: the value moves a quarter, from
        // where it was, and the step is named from the value before the press.
        const auto track = fader.getLookAndFeel().getSliderLayout (fader).sliderBounds;
        // A quarter of the track the look draws, not of the whole component, because the thumb
        // travels only along the track.
        const float quarter = (across ? (float) track.getWidth() : (float) track.getHeight()) / 4.0f;
        // Has to be at least 0.25 for each start value in the table. From lower down the drag
        // would stop at the end of the range, and the check for a quarter would fail.
        const float before = (float) fader.valueToProportionOfLength (fader.getValue());
        down (fader, end);
        EXPECT_FLOAT_EQ (plainOf (c.row), c.start);
        // Left on a horizontal fader and down on a vertical one; both lower the value.
        dragTo (fader, across ? end.translated (-quarter, 0) : end.translated (0, quarter));
        const float moved = plainOf (c.row);
        EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), before - 0.25f, 0.02) << "the thumb stays under the pointer";
        // Released at the point where the drag ended, so the release itself must not move the
        // value again.
        up (fader, across ? end.translated (-quarter, 0) : end.translated (0, quarter));
        runLater();
        EXPECT_FLOAT_EQ (plainOf (c.row), moved);
        EXPECT_EQ (history(), name + "  " + textOf (p, c.start) + " > " + textOf (p, moved));
        processor.undoManager.undo();
        EXPECT_FLOAT_EQ (plainOf (c.row), c.start);
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
}

TEST_F (Pointer, AChoicePickIsNamedLikeEveryOtherControl)
{
    auto& e = openRecording();
    setRaw (row::vaivenPad, 1.0f);
    e.layoutContent();
    processor.apvts.copyState();

    int boxes = 0;
    for (auto* child : e.content.getChildren())
    {
        auto* box = dynamic_cast<juce::ComboBox*> (child);
        if (box == nullptr)
            continue;
        ++boxes;
        // For a choice box `midiTarget` is its parameter row, and this is how the box is matched
        // to its name and choices.
        const int r = (int) box->getProperties()["midiTarget"];
        SCOPED_TRACE (getParamSpec (r).name);
        const auto& choices = getParamSpec (r).choices;
        const int was = box->getSelectedItemIndex();
        // Wraps round, so a box that stands on its last item goes to the first and the pick is
        // still a change.
        const int next = (was + 1) % box->getNumItems();
        processor.undoManager.clearUndoHistory();

        // The press opens the list; the pick comes after the release and its first naming.
        editor->mouseDown (at (*box, { 10, 10 }, plain, { 10, 10 }));
        editor->mouseUp (at (*box, { 10, 10 }, {}, { 10, 10 }));
        // The notification is sent at once, so the parameter has changed before `runLater` does
        // the second naming.
        box->setSelectedItemIndex (next, juce::sendNotificationSync);
        runLater();
        EXPECT_EQ (history(), getParamSpec (r).name.toUpperCase() + "  " + choices[was] + " > " + choices[next]);
        processor.undoManager.undo();
        EXPECT_EQ (juce::roundToInt (plainOf (r)), was);
    }
    // The number of boxes must match the number of choice rows. This catches a choice row without
    // a box, which the loop above would pass over in silence.
    int choiceRows = 0;
    for (int r = 0; r < kNumParams; ++r)
        choiceRows += getParamSpec (r).kind == ParamKind::choice ? 1 : 0;
    EXPECT_EQ (boxes, choiceRows);

    // The one the report names, in full.
    setRaw (row::echoType, 0.0f);
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();
    editor->mouseDown (at (e.echoTypeBox, { 10, 10 }, plain, { 10, 10 }));
    editor->mouseUp (at (e.echoTypeBox, { 10, 10 }, {}, { 10, 10 }));
    // Here the delayed naming runs before the pick, as when a list stays open for longer than 300
    // ms. No naming is left waiting, so the pick itself has to name the step.
    runLater();
    e.echoTypeBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (history(), "ECHO TYPE  TAPE > DIGITAL");

    // A change that no press of a box began (an undo, a preset) names nothing.
    processor.undoManager.undo();
    EXPECT_EQ (history(), "");
}

TEST_F (Gestures, ATurnWhileDriveMovesOtherControlsIsNamedAndUndoneAlone)
{
    auto& e = openRecording();
    auto world = std::make_unique<vorn::test::ScriptedSurroundings>();
    // The pad takes ownership in `useSurroundings`. The reference stays good because moving the
    // pointer does not move the object it points to.
    auto& clock = *world;
    auto& pad = *processor.padEngine;
    pad.useSurroundings (std::move (world));
    pad.timerCallback();
    // DRIVE gets a step of its own before it starts, so its motion has somewhere to go that is not
    // the user's turn.
    processor.beginStep (HistoryPanel::name ("PAD  DRIVE"));
    pad.setDrive (true);

    auto* tone = processor.params[row::tone];
    const float toneBefore = processor.raw[row::tone]->load();
    e.mouseDown (press (e.toneKnob, { 5, 5 }, plain));
    // Thirty rounds of 16 ms make 480 ms. Each round lets the pad move its targets first and then
    // turns TONE a little, so the two kinds of change are interleaved within one press.
    for (int t = 0; t < 30; ++t)
    {
        clock.advance (16.0);
        pad.timerCallback();
        setRaw (row::tone, toneBefore + 50.0f * (float) (t + 1));
    }
    e.mouseUp (press (e.toneKnob, { 5, 5 }, plain));
    // The last round sets TONE to the start plus 50 * 30 = 1500. The name spans the whole turn and
    // does not count the rows DRIVE moved.
    EXPECT_EQ (lastStep(), "TONE  " + textOf (*tone, toneBefore) + " > " + textOf (*tone, toneBefore + 1500.0f));

    // Read before the undo, so that the check below compares against where the motion had brought
    // POSITION.
    const float position = processor.raw[row::position]->load();
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (processor.raw[row::tone]->load(), toneBefore);
    EXPECT_FLOAT_EQ (processor.raw[row::position]->load(), position) << "the motion stays where it is";
    EXPECT_EQ (lastStep(), "PAD  DRIVE");
}

TEST_F (Pointer, AKeyOnAFocusedSwitchOrChoiceBoxIsAStepOfItsOwn)
{
    auto& e = openRecording();
    setRaw (row::colorOn, 0.0f);
    setRaw (row::echoType, 0.0f);
    // Leaves a named step open with a change in it. A key press that did not begin a step of its
    // own would be added to this one.
    processor.beginStep (HistoryPanel::name ("TONE"));
    setRaw (row::tone, 3000.0f);
    processor.apvts.copyState();

    // The keys reach the control through the framework's own paths, with no press before them.
    e.colorSwitch.triggerClick();
    // `triggerClick` only posts a message, so the switch does not change until the message loop
    // has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (history(), "COLOR  " + textOf (*processor.params[row::colorOn], 0.0f) + " > "
                              + textOf (*processor.params[row::colorOn], 1.0f) + " | TONE");
    EXPECT_TRUE (e.echoTypeBox.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // The box also reports its change through a message, so the loop has to run again before the
    // history is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (history().upToFirstOccurrenceOf (" | ", false, false), "ECHO TYPE  TAPE > DIGITAL");

    processor.undoManager.undo();
    // Two undos, one for the choice box and one for the switch. If either had joined the TONE
    // step, TONE would be taken back as well.
    processor.undoManager.undo();
    EXPECT_EQ (plainOf (row::echoType), 0.0f);
    EXPECT_EQ (plainOf (row::colorOn), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (row::tone), 3000.0f) << "the step before keeps its change";
}
