/*
 * Checks that the editor's controls are wired to the parameters as a fixed table says, and that
 * mouse presses reach the right handler. The table holds one entry per parameter; the first test
 * walks it, asks the editor for the control of each row and compares kind, caption, look, tooltip
 * and value text. The later tests check the header keys, then drive controls directly: values are
 * set on either side and undone, and mouse events are built by hand and passed to the control and
 * to the editor. Parameters have their row numbers as MIDI targets, and three header keys have
 * larger numbers of their own.
 */
#include "EditorFixture.h"

#include "support/Pictures.h"

#include <set>

using namespace vorn::tessiva;

namespace
{
enum class Kind { knob, fader, barAcross, barUp, switchKey, choice };

// What the face must show for one parameter. Caption, look and tooltip are written out here, not
// read from the parameter specs, so a change there that reaches the face shows up as a failure.
struct Row
{
    int row;
    Kind kind;
    const char* caption;   // a knob's or fader's caption, a switch's text, "" for none
    const char* look;      // "side" of a knob, "style" of a switch
    // True where the control carries the bipolar property, as SCAN, PITCH, FINE and the three
    // DEPTH knobs do.
    bool bipolar;
    const char* tip;       // how the tooltip begins
};

const std::vector<Row>& rows()
{
    using K = Kind;
    // Entries run from row 0 to row 74, and a new parameter needs its own entry, since the count
    // is compared with kNumParams. Captions repeat (SIZE, SEND, DEPTH), so the row, not the
    // caption, identifies an entry. In VAIV\xc3\x89N the two bytes are É in UTF-8, so the text has
    // to go through fromUTF8. The N after them is no hex digit and so ends the escape; a letter
    // from A to F there would be read as part of it.
    static const std::vector<Row> table {
        { 0, K::choice, "", "", false, "SOURCE: SAMPLE = the sound you loaded" },
        { 1, K::knob, "POSITION", "text", false, "POSITION: where on the thread" },
        { 2, K::knob, "SCAN", "text", true, "SCAN: the light travels" },
        { 3, K::knob, "SPRAY", "text", false, "SPRAY: the wind." },
        { 4, K::knob, "SIZE", "text", false, "SIZE: how long each drop is" },
        { 5, K::knob, "DENSITY", "text", false, "DENSITY: how many drops a second" },
        { 6, K::knob, "CHAOS", "text", false, "CHAOS: FREE: from even drops to rain" },
        { 7, K::choice, "", "", false, "GRID: FREE = the drops come" },
        { 8, K::switchKey, "ESCARCHA", "roll", false, "ESCARCHA: the frost." },
        { 9, K::knob, "PITCH", "text", true, "PITCH: every drop up or down" },
        { 10, K::knob, "FINE", "text", true, "FINE: a hair of pitch" },
        { 11, K::knob, "SCATTER", "text", false, "SCATTER: each drop a different pitch" },
        { 12, K::choice, "", "", false, "STEPS: where SCATTER lands" },
        { 13, K::knob, "REVERSE", "text", false, "REVERSE: how many drops run backwards" },
        { 14, K::choice, "", "", false, "SHAPE: how a drop swells and falls" },
        { 15, K::knob, "SPREAD", "text", false, "SPREAD: how far apart the drops sit" },
        { 16, K::switchKey, "KEYS", "roll", false, "KEYS: on = every note you play" },
        { 17, K::choice, "", "", false, "KEYS MODE: PITCH = the note" },
        { 18, K::knob, "ATTACK", "roll", false, "ATTACK: how slowly" },
        { 19, K::knob, "RELEASE", "roll", false, "RELEASE: how long it lingers" },
        { 20, K::switchKey, "COLOR", "roll", false, "COLOR: on / off (OFF keeps every setting)." },
        { 21, K::knob, "TONE", "roll", false, "TONE: the sun." },
        { 22, K::knob, "RES", "roll", false, "RESONANCE: how the tone rings" },
        { 23, K::knob, "DRIVE", "roll", false, "DRIVE: the drops pushed warm" },
        { 24, K::knob, "BITS", "roll", false, "BITS: fewer samples" },
        { 25, K::switchKey, "ECHO", "roll", false, "ECHO: on / off" },
        { 26, K::choice, "", "", false, "ECHO TYPE: TAPE" },
        { 27, K::choice, "", "", false, "ECHO TIME: in time with the song" },
        { 28, K::knob, "FDBK", "roll", false, "FEEDBACK: how many times" },
        { 29, K::knob, "WOW", "roll", false, "WOW: the tape's wander" },
        { 30, K::knob, "SEND", "roll", false, "ECHO SEND: how loud the repeats are" },
        { 31, K::switchKey, "SPACE", "roll", false, "SPACE: on / off" },
        { 32, K::choice, "", "", false, "SPACE TYPE: HALL" },
        { 33, K::knob, "SIZE", "roll", false, "SPACE SIZE: how big the room is" },
        { 34, K::knob, "DECAY", "roll", false, "DECAY: how long the tail lasts" },
        { 35, K::knob, "SEND", "roll", false, "SPACE SEND: how much of the space" },
        { 36, K::knob, "MIX", "text", false, "MIX: the mirrel against the dry" },
        { 37, K::switchKey, "DRY", "pill", false, "DRY: on / off." },
        { 38, K::knob, "LOW CUT", "text", false, "LOW CUT: the mirrel's lowest end" },
        { 39, K::knob, "WIDTH", "text", false, "WIDTH: the mirrel from mono" },
        { 40, K::fader, "VOLUME", "", false, "VOLUME: the master level" },
        { 41, K::switchKey, "LOCK", "pill", false, "MIX LOCK: on = loading a preset" },
        { 42, K::switchKey, "VAIV\xc3\x89N", "roll", false, "VAIV\xc3\x89N: ON = the sound crosses" },
        { 43, K::knob, "FERRY", "roll", false, "VAIV\xc3\x89N: where the ferry goes" },
        { 44, K::choice, "", "", false, "ROUTE: how many shores" },
        { 45, K::switchKey, "TIDE", "roll", false, "TIDE: the ferry crosses on its own" },
        { 46, K::choice, "", "", false, "TIDE RATE: how long one tide takes" },
        { 47, K::choice, "", "", false, "TIDE SHAPE: SINE = always crossing" },
        { 48, K::choice, "", "", false, "CROSSING: how long one shore-to-shore trip" },
        { 49, K::switchKey, "PAD", "pill", false, "PAD: the shores on a square" },
        { 50, K::barAcross, "", "text", false, "PAD X: the puck toward X" },
        { 51, K::barUp, "", "text", false, "PAD Y: the puck toward Y" },
        { 52, K::knob, "TEMPO", "text", false, "TEMPO: the app's own clock" },
        { 53, K::switchKey, "LFO 1", "roll", false, "LFO 1: on / off" },
        { 54, K::choice, "", "", false, "WAVE: SINE, TRIANGLE" },
        { 55, K::choice, "", "", false, "RATE: how long one cycle takes" },
        { 56, K::choice, "", "", false, "TARGET: the knob this LFO moves" },
        { 57, K::knob, "DEPTH", "roll", true, "DEPTH: how far it moves the knob" },
        { 58, K::switchKey, "LFO 2", "roll", false, "LFO 2: on / off" },
        { 59, K::choice, "", "", false, "WAVE: SINE, TRIANGLE" },
        { 60, K::choice, "", "", false, "RATE: how long one cycle takes" },
        { 61, K::choice, "", "", false, "TARGET: the knob this LFO moves" },
        { 62, K::knob, "DEPTH", "roll", true, "DEPTH: how far it moves the knob" },
        { 63, K::switchKey, "LFO 3", "roll", false, "LFO 3: on / off" },
        { 64, K::choice, "", "", false, "WAVE: SINE, TRIANGLE" },
        { 65, K::choice, "", "", false, "RATE: how long one cycle takes" },
        { 66, K::choice, "", "", false, "TARGET: the knob this LFO moves" },
        { 67, K::knob, "DEPTH", "roll", true, "DEPTH: how far it moves the knob" },
        { 68, K::knob, "THREAD", "text", false, "THREAD: which of the five threads" },
        { 69, K::fader, "1", "", false, "THREAD 1 LEVEL: how loud this thread's mirrel is" },
        { 70, K::fader, "2", "", false, "THREAD 2 LEVEL: how loud" },
        { 71, K::fader, "3", "", false, "THREAD 3 LEVEL: how loud" },
        { 72, K::fader, "4", "", false, "THREAD 4 LEVEL: how loud" },
        { 73, K::fader, "5", "", false, "THREAD 5 LEVEL: how loud" },
        { 74, K::knob, "WEAVE", "text", false, "WEAVE: 0 = the mirrel forms on THREAD alone" },
    };
    return table;
}

// Builds a mouse event without a real pointer. at is where the pointer is now and from is where it
// was pressed, both relative to the component; a drag keeps the same from and changes at.
juce::MouseEvent click (juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> from)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, juce::Time::getCurrentTime(), from, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

class EditorControls : public vorn::test::EditorFixture {};

TEST_F (EditorControls, EveryRowHasItsControlCaptionLookAndTooltip)
{
    auto& e = open();
    // A fatal check: a table shorter than the parameter list would leave rows unlooked at without
    // a word.
    ASSERT_EQ ((int) rows().size(), kNumParams);

    // Keyed by control, since several controls share a caption.
    std::map<juce::Component*, juce::String> captions;
    for (const auto& [control, text] : e.labels)
        captions[control] = text;
    // Works on the editor's three lists alike, whose entries each hold the control first.
    auto listed = [] (const auto& list, const juce::Component* c) {
        return std::any_of (list.begin(), list.end(), [c] (const auto& entry) { return entry.first == c; }); };

    for (const auto& r : rows())
    {
        SCOPED_TRACE (getParamSpec (r.row).id);
        auto* c = e.controlFor (r.row);
        // Fatal: the pointer is used just below, so one missing control ends the test for the
        // later rows too.
        ASSERT_NE (c, nullptr);
        const auto& props = c->getProperties();
        EXPECT_EQ ((int) props["midiTarget"], r.row);
        EXPECT_EQ ((bool) props["bipolar"], r.bipolar);
        // Compares the beginning alone, so the rest of a tooltip can be reworded without touching
        // the table.
        EXPECT_TRUE (dynamic_cast<juce::SettableTooltipClient*> (c)->getTooltip().startsWith (juce::String::fromUTF8 (r.tip)))
            << dynamic_cast<juce::SettableTooltipClient*> (c)->getTooltip();

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            const auto style = slider->getSliderStyle();
            // What is neither knob nor barAcross falls to vertical: fader and barUp, but also a
            // switch or a choice. The second check below rules those two out.
            const auto expected = r.kind == Kind::knob      ? juce::Slider::RotaryHorizontalVerticalDrag
                                : r.kind == Kind::barAcross ? juce::Slider::LinearHorizontal
                                                            : juce::Slider::LinearVertical;
            EXPECT_EQ (style, expected);
            EXPECT_TRUE (r.kind != Kind::switchKey && r.kind != Kind::choice);
            // A label must exist exactly when the table gives a caption, and for a fader in either
            // case. The two pad bars have an empty caption, so a label for them would fail.
            EXPECT_EQ (captions.count (c) > 0, *r.caption != 0 || r.kind == Kind::fader);
            if (*r.caption != 0)
            {
                EXPECT_EQ (captions[c], juce::String::fromUTF8 (r.caption));
            }
            EXPECT_EQ (props["side"].toString(), r.look);
            EXPECT_EQ (slider->getDoubleClickReturnValue(), (double) getParamSpec (r.row).def);
            // The value bubble speaks the parameter's own value text.
            const auto* parameter = processor.params[(size_t) r.row];
            // getText wants a value from 0 to 1, so the slider's value is converted first.
            EXPECT_EQ (slider->getTextFromValue (slider->getValue()),
                       parameter->getText (parameter->convertTo0to1 ((float) slider->getValue()), 0));
            // Four sliders are kept out of knobList: the ferry, the two pad axes and the tempo.
            // The check works both ways, so one of these turning up in the list fails as well as
            // another slider missing from it.
            const bool heardless = r.row == row::vaivenPos || r.row == row::vaivenPadX || r.row == row::vaivenPadY
                                   || r.row == row::tempo;
            EXPECT_EQ (listed (e.knobList, c), ! heardless);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            EXPECT_EQ (r.kind, Kind::switchKey);
            EXPECT_EQ (button->getButtonText(), juce::String::fromUTF8 (r.caption));
            EXPECT_EQ (props["style"].toString(), r.look);
            EXPECT_TRUE (button->getClickingTogglesState());
            // Likewise three switches, vaivenOn, vaivenTide and vaivenPad, must stay out of
            // switchList and the rest must be in it.
            EXPECT_EQ (listed (e.switchList, c), r.row != row::vaivenOn && r.row != row::vaivenTide && r.row != row::vaivenPad);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        {
            EXPECT_EQ (r.kind, Kind::choice);
            const auto& names = getParamSpec (r.row).choices;
            ASSERT_EQ (box->getNumItems(), names.size());
            for (int i = 0; i < names.size(); ++i)
            {
                // Item ids start at 1 because juce keeps 0 for nothing selected. A choice's value
                // is its id less 1: value 2 is the item with id 3.
                EXPECT_EQ (box->getItemId (i), i + 1);
                EXPECT_EQ (box->getItemText (i), names[i]);
            }
            // The row numbers make a range here: choices from vaivenRoute to vaivenCrossing must
            // be absent from choiceList, those before or after must be in it. A new choice put
            // inside that range would count among the absent ones.
            EXPECT_EQ (listed (e.choiceList, c), r.row < row::vaivenRoute || r.row > row::vaivenCrossing);
        }
        else
        {
            ADD_FAILURE() << "not a control";
        }
    }
    // The three kinds of attachment add up to one per parameter; a parameter left unattached or
    // attached twice changes the sum.
    EXPECT_EQ (e.sliderAttachments.size() + e.buttonAttachments.size() + e.choiceAttachments.size(), (size_t) kNumParams);
}

TEST_F (EditorControls, HeaderKeysAndTextButtons)
{
    auto& e = open();
    // text is null where the button text is not checked, while an empty string asks for an empty
    // text. target is -1 for a key that is no MIDI target.
    struct Key { juce::Button* key; const char* text; const char* style; int target; const char* tip; };
    // RANDOM, next and previous are actions without a parameter row, so their targets start at
    // 100000, far above the rows. Next is 100001 and previous 100002, though previous comes first
    // here.
    for (auto k : { Key { &e.prevButton, "<", "icon", 100002, "The previous preset (one undo step)" },
                    Key { &e.nextButton, ">", "icon", 100001, "The next preset (one undo step)" },
                    Key { &e.presetButton, "", "preset", -1, "PRESETS: click for the list: CLOUD, MIST," },
                    Key { &e.saveButton, "SAVE", "", -1, "SAVE these settings as one of MY PRESETS" },
                    Key { &e.midiKey, nullptr, "", -1, "MIDI: what your controller is linked to." },
                    Key { &e.skinKey, nullptr, "", -1, "SKIN (NOCHE / VORN) and SIZE (50 to 175 %)." },
                    Key { &e.randomKey, nullptr, "", 100000, "RANDOM: pick what changes" },
                    Key { &e.undoKey, nullptr, "", -1, "UNDO (Ctrl-Z)" },
                    Key { &e.redoKey, nullptr, "", -1, "REDO (Ctrl-Shift-Z)" },
                    Key { &e.historyKey, nullptr, "", -1, "HISTORY: every change, newest at the top" },
                    Key { &e.resetKey, nullptr, "", -1, "RESET: choose what goes back to the start" },
                    Key { &e.padKey, nullptr, "", -1, "WXYZ: the VORN PAD." },
                    Key { &e.loadButton, "LOAD", "pill", -1, "LOAD: a sound file onto one of the five threads" },
                    Key { &e.recInButton, "REC IN", "pill", -1, "REC IN: record what comes in" },
                    Key { &e.threadsTab, "THREADS", "pill", -1, "THREADS: the five threads" },
                    Key { &e.mapTab, "MAP", "pill", -1, "MAP: a folder of your sounds" },
                    Key { &e.stopRecButton, "STOP REC", "pill", -1, "STOP REC: RECORD THE INPUT is waiting" },
                    Key { &e.keepButton, "KEEP", "pill", -1, "KEEP: the blend you hear becomes the knobs" } })
    {
        SCOPED_TRACE (k.tip);
        if (k.text != nullptr)
        {
            EXPECT_EQ (k.key->getButtonText(), k.text);
        }
        EXPECT_EQ (k.key->getProperties()["style"].toString(), k.style);
        // A missing property would read as 0, which is the target of row 0, so contains is asked
        // first and a missing one counts as -1.
        EXPECT_EQ (k.key->getProperties().contains ("midiTarget") ? (int) k.key->getProperties()["midiTarget"] : -1, k.target);
        EXPECT_TRUE (k.key->getTooltip().startsWith (k.tip)) << k.key->getTooltip();
        EXPECT_EQ (k.key->getParentComponent(), &e.content);
    }
    const std::map<vorn::tessiva::ui::IconKey*, int> pictograms { { &e.randomKey, 0 }, { &e.undoKey, 1 }, { &e.redoKey, 2 },
        { &e.historyKey, 3 }, { &e.resetKey, 4 }, { &e.midiKey, 5 }, { &e.padKey, 7 } };
    for (auto [key, kind] : pictograms)
        EXPECT_EQ (key->kind, kind);
    EXPECT_EQ (e.undoKey.getName(), "UNDO (Ctrl-Z)");
    EXPECT_EQ (e.skinKey.getName(), "skin");

    EXPECT_TRUE (e.threadsTab.getToggleState());
    EXPECT_FALSE (e.mapTab.getToggleState());
    EXPECT_TRUE (e.stopRecButton.getToggleState());
    EXPECT_FALSE (e.stopRecButton.isVisible());
    EXPECT_TRUE (e.threadView.isVisible());
    EXPECT_FALSE (e.mapView.isVisible());
    EXPECT_TRUE (e.vaivenStrip.getTooltip().startsWith ("THE SHORES. A is always the knobs."));
}

TEST_F (EditorControls, ControlsAndParametersMoveEachOtherWithUndo)
{
    auto& e = open();
    auto& tone = e.toneKnob;
    auto* toneParameter = processor.params[row::tone];

    // A quarter and three quarters of the normalised range give two distinct values whatever the
    // knob's units. The tolerance is a thousandth of the range, so it follows the units too.
    const auto& entry = getParamSpec (row::tone);
    const float low = entry.fromNormalised (0.25f), high = entry.fromNormalised (0.75f);
    const double close = 1e-3 * (entry.max - entry.min);

    // The parameter moves the control.
    setRaw (row::tone, low);
    EXPECT_NEAR (tone.getValue(), low, close);
    setRaw (row::colorOn, 1.0f);
    EXPECT_TRUE (e.colorSwitch.getToggleState());
    setRaw (row::echoType, 2.0f);
    EXPECT_EQ (e.echoTypeBox.getSelectedId(), 3);
    // copyState writes pending parameter changes into the state tree. Done before the history is
    // cleared, it keeps the set-up above from being flushed later and turning up as undo steps of
    // its own.
    processor.apvts.copyState();
    processor.undoManager.clearUndoHistory();

    // The control moves the parameter, and the change becomes an undo step once flushed.
    tone.setValue (high, juce::sendNotificationSync);
    EXPECT_NEAR (toneParameter->convertFrom0to1 (toneParameter->getValue()), high, close);
    e.colorSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (processor.raw[row::colorOn]->load(), 0.5f);
    e.echoTypeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.raw[row::echoType]->load(), 0.0f);

    // Flushed by hand, since otherwise the changes reach the undo manager only when the state's
    // timer next runs.
    processor.apvts.copyState();
    ASSERT_TRUE (processor.undoManager.canUndo());
    // Undoes to the end, so the test does not depend on how many steps the three changes make.
    // What remains is the state at the clearing: low, COLOR on, id 3.
    while (processor.undoManager.canUndo())
        processor.undoManager.undo();
    EXPECT_NEAR (tone.getValue(), low, close);
    EXPECT_TRUE (e.colorSwitch.getToggleState());
    EXPECT_EQ (e.echoTypeBox.getSelectedId(), 3);
}

TEST_F (EditorControls, APopupClickNeverMovesAControlAndAsksForItsMidiMenu)
{
    auto& e = open();
    std::vector<std::pair<juce::Component*, int>> asked;
    // Takes the callback's place and notes which control asked, and with which target, in order.
    e.onMidiMenu = [&] (juce::Component& c, int target) { asked.emplace_back (&c, target); };

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    for (auto mods : { right, ctrl })
    {
        asked.clear();
        // A knob: press, drag up 80 px, let go.
        auto& knob = e.toneKnob;
        knob.setPopupDisplayEnabled (false, false, nullptr);   // the value bubble needs a desktop
        const double before = knob.getValue();
        const juce::Point<float> centre (17, 17);
        knob.mouseDown (click (knob, centre, mods, centre));
        // The events skip the desktop's own dispatch, so the press is handed to the editor as
        // well; that second call is what asks for the menu.
        e.mouseDown (click (knob, centre, mods, centre));
        knob.mouseDrag (click (knob, centre.translated (0, -80), mods, centre));
        knob.mouseUp (click (knob, centre.translated (0, -80), mods, centre));
        knob.mouseDoubleClick (click (knob, centre, mods, centre));
        EXPECT_EQ (knob.getValue(), before);

        // A switch and a choice box: no toggle, no list.
        auto& sw = e.colorSwitch;
        const bool wasOn = sw.getToggleState();
        sw.mouseDown (click (sw, { 30, 12 }, mods, { 30, 12 }));
        e.mouseDown (click (sw, { 30, 12 }, mods, { 30, 12 }));
        sw.mouseUp (click (sw, { 30, 12 }, mods, { 30, 12 }));
        EXPECT_EQ (sw.getToggleState(), wasOn);

        auto& box = e.echoTypeBox;
        box.mouseDown (click (box, { 30, 12 }, mods, { 30, 12 }));
        e.mouseDown (click (box, { 30, 12 }, mods, { 30, 12 }));
        box.mouseUp (click (box, { 30, 12 }, mods, { 30, 12 }));
        EXPECT_FALSE (box.isPopupActive()) << "a popup click must not open the list";

        for (auto* key : { (juce::Component*) &e.randomKey, (juce::Component*) &e.nextButton, (juce::Component*) &e.prevButton })
            e.mouseDown (click (*key, { 10, 10 }, mods, { 10, 10 }));

        // One entry per press on the editor, in the order made; a control that asked twice or a
        // wrong order fails.
        const std::vector<std::pair<juce::Component*, int>> expected { { &knob, row::tone }, { &sw, row::colorOn },
            { &box, row::echoType }, { &e.randomKey, 100000 }, { &e.nextButton, 100001 }, { &e.prevButton, 100002 } };
        EXPECT_EQ (asked, expected);
    }

    // A plain drag still moves the knob; a plain press asks for no menu.
    asked.clear();
    // The counterpart: without a popup button the same 80 px drag must raise the value, which
    // shows that the blocked drag above would have moved the knob.
    auto& knob = e.toneKnob;
    const double before = knob.getValue();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> centre (17, 17);
    knob.mouseDown (click (knob, centre, left, centre));
    e.mouseDown (click (knob, centre, left, centre));
    knob.mouseDrag (click (knob, centre.translated (0, -80), left, centre));
    knob.mouseUp (click (knob, centre.translated (0, -80), left, centre));
    EXPECT_GT (knob.getValue(), before);
    EXPECT_TRUE (asked.empty());

    // A negative target is no MIDI target.
    e.toneKnob.getProperties().set ("midiTarget", -1);
    e.mouseDown (click (knob, centre, right, centre));
    EXPECT_TRUE (asked.empty());
}

TEST_F (EditorControls, AValueBubbleIsAChildOfTheCanvasNotAWindowOfItsOwn)
{
    // A window of its own shows its see-through corners as a black square on an X server
    // without a compositor; inside the canvas it is painted with everything else.
    auto& e = open();
    // 1.75 times the 1000 x 864 size, so the bubble's place is checked on a scaled editor.
    e.setSize (1750, 1512);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (auto* slider : { static_cast<juce::Slider*> (&e.toneKnob), static_cast<juce::Slider*> (&e.volumeFader) })
    {
        const auto centre = slider->getLocalBounds().getCentre().toFloat();
        slider->mouseDown (click (*slider, centre, left, centre));
        slider->mouseDrag (click (*slider, centre.translated (0, -20), left, centre));
        auto* bubble = slider->getCurrentPopupDisplay();
        ASSERT_NE (bubble, nullptr);
        EXPECT_FALSE (bubble->isOnDesktop());
        EXPECT_EQ (bubble->getParentComponent(), &e.content);
        EXPECT_TRUE (bubble->isVisible());
        // The bubble's bounds are relative to content, its parent, so they compare directly with
        // content's local bounds.
        EXPECT_TRUE (e.content.getLocalBounds().contains (bubble->getBounds())) << bubble->getBounds().toString();
        // Asks for the bubble's centre to lie outside the control; its edges may still touch it.
        EXPECT_FALSE (slider->getBounds().contains (bubble->getBounds().getCentre())) << "beside the control, not over it";
        if (slider == &e.toneKnob)
            vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), "bubble-noche-175.png");
        slider->mouseUp (click (*slider, centre.translated (0, -20), left, centre));
    }
}
