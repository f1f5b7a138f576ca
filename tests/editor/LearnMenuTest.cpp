// A control's MIDI menu and the pad's: the items as built, what each answer does, and the
// editor opening the menu on a popup click.
#include "editor/LearnMenu.h"
#include "editor/VornTessivaEditor.h"
#include "midimap/MidiFixture.h"

#include <memory>
#include <optional>

using namespace vorn::test;
using vorn::MidiMap;
namespace ui = vorn::tessiva::ui;
namespace row = vorn::tessiva::row;

namespace
{

// Menu entries compare by id and text together, so a right label under a wrong id still fails a
// test.
struct Item
{
    int id;
    juce::String text;
    bool operator== (const Item& other) const { return id == other.id && text == other.text; }
};

// GoogleTest finds this operator through the type's own namespace and prints failing items as id
// and text instead of raw bytes.
std::ostream& operator<< (std::ostream& out, const Item& item) { return out << item.id << " " << item.text; }

// Records the menus instead of showing them; puts the real shower back afterwards.
struct MenuRecorder
{
    // The member initialiser of saved runs before this body, so saved already holds the previous
    // shower when the recorder installs its own. Assigning saved in the body after this line would
    // keep the recorder itself.
    MenuRecorder() { ui::midiMenuShower() = shower(); }

    ui::MenuShower shower()
    {
        // The closure writes into this recorder, so the recorder has to outlive whatever holds the
        // closure. It can be handed out more than once: the last test gives a second one to the
        // editor, and both fill the same fields.
        return [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ui::MenuResult done) {
            items.clear();
            header = {};
            // The iterator stays on the top level and does not enter submenus. Section headers go
            // to the header field and everything else lands in items, so an exact comparison of
            // items also catches an unexpected extra line.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();
                // These two checks run for each menu any test opens: an action that cannot be
                // taken has to be absent, not greyed out.
                EXPECT_TRUE (item.isEnabled);
                EXPECT_FALSE (item.isTicked);
                if (item.isSectionHeader)
                    header = item.text;
                else
                    items.push_back ({ item.itemID, item.text });
            }
            attachedTo = options.getTargetComponent();
            // The handler is kept after use, so a test can send several answers to the same opened
            // menu.
            handler = std::move (done);
            ++shown;
        };
    }
    ~MenuRecorder() { ui::midiMenuShower() = saved; }

    ui::MenuShower saved = ui::midiMenuShower();
    juce::String header;
    std::vector<Item> items;
    juce::Component* attachedTo = nullptr;
    ui::MenuResult handler;
    int shown = 0;
};

const juce::String learnHint = "  -  then move a knob or fader on your controller";

// The processor and its links come from MidiFixture. Menus open against a bare component, and the
// status lines collect in order in said, so a test can check both the wording and that nothing
// else was reported.
struct MidiMenuTest : ::testing::Test, MidiFixture
{
    MenuRecorder menus;
    juce::Component control;
    juce::StringArray said;
    ui::Status status = [this] (const juce::String& line) { said.add (line); };

    void openMenu (int target) { ui::showMidiMenu (processor, target, &control, status); }
    // The pad's targets are consecutive, and the answer ids follow their position in this list:
    // 100 + 2 * i learns and 101 + 2 * i forgets. Answer 104 is therefore learn for index 2,
    // target 77, and 107 is forget for index 3, target 78.
    void openPad() { ui::showMidiMenuFor (processor, { 75, 76, 77, 78 }, "WXYZ PAD", &control, status); }
};

} // namespace

// FORGET appears only when the control has a link, and its label names that link. CANCEL appears
// whenever a learn is armed, even one armed for a different control.
TEST_F (MidiMenuTest, TheMenuOfOneControlOffersLearnForgetNamedByItsControlAndCancel)
{
    const Item learn { 1, "MIDI LEARN" + learnHint };
    struct Case
    {
        const char* what;
        const char* links;
        bool armed;
        std::vector<Item> items;
    };
    // In each kind of link the number is stored under the cc attribute, so the element around it
    // decides the label: 60 under NOTES reads as NOTE C3, 300 under NRPNS as NRPN 300. The
    // relative mode adds ENDLESS. A controller map's link is named only if the user has none for
    // that target.
    const Case cases[] {
        { "no link", "<MIDI_MAP/>", false, { learn } },
        { "a CC link", R"(<MIDI_MAP><LINK channel="1" cc="7" param="mix"/></MIDI_MAP>)", false,
          { learn, { 2, "FORGET MIDI  (CC 7  ch 1)" } } },
        { "a note link", R"(<MIDI_MAP><NOTES><LINK channel="2" cc="60" param="mix"/></NOTES></MIDI_MAP>)", false,
          { learn, { 2, "FORGET MIDI  (NOTE C3  ch 2)" } } },
        { "an NRPN link", R"(<MIDI_MAP><NRPNS><LINK channel="1" cc="300" param="mix"/></NRPNS></MIDI_MAP>)", false,
          { learn, { 2, "FORGET MIDI  (NRPN 300  ch 1)" } } },
        { "only a controller-map link", R"(<MIDI_MAP><CONTROLLER_MAP name="X"><LINK channel="3" cc="21" param="mix" mode="relative-twos"/></CONTROLLER_MAP></MIDI_MAP>)",
          false, { learn, { 2, "FORGET MIDI  (CC 21  ch 3  ENDLESS)" } } },
        { "the user's link shown before the map's",
          R"(<MIDI_MAP><LINK channel="1" cc="9" param="mix"/><CONTROLLER_MAP name="X"><LINK channel="3" cc="21" param="mix"/></CONTROLLER_MAP></MIDI_MAP>)",
          false, { learn, { 2, "FORGET MIDI  (CC 9  ch 1)" } } },
        { "a learn armed for another control", "<MIDI_MAP/>", true, { learn, { 3, "CANCEL MIDI LEARN" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case expects only its own link in the label, so reading has to replace the links
        // the case before it left.
        readLinks (c.links);
        // The value -1 means that no learn is armed. The armed case uses TONE while the menu opens
        // for MIX, so CANCEL cannot depend on the menu's own target.
        links.learnTarget = c.armed ? row::tone : -1;
        openMenu (row::mix);
        EXPECT_EQ (menus.header, "MIX  |  MIDI");
        EXPECT_EQ (menus.items, c.items);
        EXPECT_EQ (menus.attachedTo, &control);
    }
}

TEST_F (MidiMenuTest, LearnArmsTheTargetAndRestartsTheHintsCancelEndsItForgetKeepsTheUndoTree)
{
    std::uint32_t now = 1000;
    // A clock under the test's control makes the start time of a learn an exact number to compare.
    links.clock = [&now] { return now; };

    // Learn for MIX, then for TONE while MIX is armed: TONE replaces it and the wait restarts.
    openMenu (row::mix);
    menus.handler (1);
    EXPECT_EQ (links.learnTarget.load(), row::mix);
    // The hints, the block count and the key count are moved away from their starting values, so
    // the checks after the second learn can tell a restart from fields that were never touched.
    // The counters themselves are not zeroed: learning copies them, here 7 and 3, as the base for
    // what arrives later.
    now = 5000;
    links.timeHintShown = links.keyHintShown = true;
    links.midiBlocks = 7;
    links.learnKeys = 3;
    openMenu (row::tone);
    menus.handler (1);
    EXPECT_EQ (links.learnTarget.load(), row::tone);
    EXPECT_EQ (links.learnStartMs, 5000u);
    EXPECT_EQ (links.blocksAtLearn, 7);
    EXPECT_EQ (links.keysAtLearn, 3);
    EXPECT_FALSE (links.timeHintShown);
    EXPECT_FALSE (links.keyHintShown);

    // Answer 3 ends the learn and puts the target back to -1 without touching links.
    openMenu (row::tone);
    menus.handler (3);
    EXPECT_EQ (links.learnTarget.load(), -1);

    // FORGET takes the target's links out of both layers and keeps the map as it was.
    readLinks (R"(<MIDI_MAP><LINK channel="1" cc="7" param="mix"/><LINK channel="1" cc="8" param="tone"/>
        <CONTROLLER_MAP name="X"><LINK channel="2" cc="21" param="mix"/></CONTROLLER_MAP></MIDI_MAP>)");
    // MIX has CC 7 in the user's layer and CC 21 in the controller map. Forgetting has to remove
    // both, or the map's link would take over once the user's was gone. Only TONE's CC 8 remains,
    // which gives the count of 1.
    openMenu (row::mix);
    menus.handler (2);
    for (const auto& link : links.getLinks())
        EXPECT_NE (link.target, row::mix);
    EXPECT_EQ (links.getLinks().size(), 1u);
    // The undo tree holds the state from before the forget, so it still counts the MIX links that
    // the live map has lost.
    ASSERT_TRUE (links.undoTree.isValid());
    EXPECT_EQ (links.undoTree.getNumChildren(), 3) << "two user links and the controller map";
    EXPECT_TRUE (links.defaultFile().existsAsFile());

    // One line per action, in order. Opening a menu adds none.
    EXPECT_EQ (said, juce::StringArray ({ "MIDI LEARN  |  MIX  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER",
                                          "MIDI LEARN  |  TONE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER",
                                          "MIDI LEARN  |  CANCELLED", "MIDI  |  MIX  |  FORGOTTEN" }));
}

// A learn for TONE and a link for MIX are set up first, so any answer that wrongly acts would show
// as a changed target, a lost link, an undo tree or a status line.
TEST_F (MidiMenuTest, ADismissedMenuAStrayAnswerOrAGoneControlChangesNothing)
{
    readLinks (R"(<MIDI_MAP><LINK channel="1" cc="7" param="mix"/></MIDI_MAP>)");
    links.learnTarget = row::tone;

    // Zero is what JUCE reports for a dismissed menu. The answers 1, 2 and 3 are left out because
    // they act; 100 belongs to the pad's menu and must mean nothing here.
    for (int answer : { 0, 4, 99, 100, -1 })
    {
        openMenu (row::mix);
        menus.handler (answer);
    }
    openPad();
    // The reverse for the pad: 1 and 2 belong to a single control's menu, 99 lies just below the
    // pad's range and 108 just past its last id, 107.
    for (int answer : { 0, 1, 2, 99, 108, 1000 })
        menus.handler (answer);

    // The control is destroyed between opening the menu and answering it. Answer 2 would forget
    // the link of MIX, so the surviving link shows that the answer was dropped.
    auto gone = std::make_unique<juce::Component>();
    ui::showMidiMenu (processor, row::mix, gone.get(), status);
    gone.reset();
    menus.handler (2);

    EXPECT_TRUE (said.isEmpty());
    EXPECT_EQ (links.learnTarget.load(), row::tone);
    EXPECT_EQ (links.getLinks().size(), 1u);
    EXPECT_FALSE (links.undoTree.isValid());

    // Without a status callback the menu still acts, quietly.
    ui::showMidiMenu (processor, row::mix, &control, {});
    menus.handler (1);
    EXPECT_EQ (links.learnTarget.load(), row::mix);
}

// X and Z have no link, so ids 101 and 105 are absent. The ids of the other axes do not move up to
// fill the gap.
TEST_F (MidiMenuTest, ThePadsMenuListsEachAxisWithItsOwnLearnAndForget)
{
    readLinks (R"(<MIDI_MAP><LINK channel="1" cc="20" param="padY"/><NOTES><LINK channel="1" cc="62" param="padW"/></NOTES></MIDI_MAP>)");
    openPad();
    EXPECT_EQ (menus.header, "WXYZ PAD  |  MIDI");
    const std::vector<Item> expected {
        { 100, "MIDI LEARN WXYZ X" + learnHint },
        { 102, "MIDI LEARN WXYZ Y" + learnHint }, { 103, "FORGET MIDI WXYZ Y  (CC 20  ch 1)" },
        { 104, "MIDI LEARN WXYZ Z" + learnHint },
        { 106, "MIDI LEARN WXYZ W" + learnHint }, { 107, "FORGET MIDI WXYZ W  (NOTE D3  ch 1)" },
    };
    EXPECT_EQ (menus.items, expected);

    menus.handler (104);
    EXPECT_EQ (links.learnTarget.load(), 77);
    openPad();
    // CANCEL keeps id 3 from the single control's menu and comes last, since a learn belongs to
    // the whole map and not to one axis.
    EXPECT_EQ (menus.items.back(), (Item { 3, "CANCEL MIDI LEARN" }));
    // Forgetting W leaves the learn armed for Z, which is why the next answer still has something
    // to cancel. The one link left is Y's CC 20.
    menus.handler (107);
    menus.handler (3);
    EXPECT_EQ (links.learnTarget.load(), -1);
    EXPECT_EQ (links.getLinks().size(), 1u);
    EXPECT_EQ (said, juce::StringArray ({ "MIDI LEARN  |  WXYZ Z  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER",
                                          "MIDI  |  WXYZ W  |  FORGOTTEN", "MIDI LEARN  |  CANCELLED" }));
}

namespace
{
// Builds a single, undragged press at (10, 10), with the same component as receiver and
// originator. The modifiers alone decide whether the editor treats it as a popup click.
juce::MouseEvent press (juce::Component& on, juce::ModifierKeys mods)
{
    const juce::Point<float> at (10, 10);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST_F (MidiMenuTest, ARightClickOrCtrlClickOnAControlOpensItsMenuAndLearningHoldsTheStatusLine)
{
    std::unique_ptr<VornTessivaEditor> editor (dynamic_cast<VornTessivaEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    // The editor has its own menu seam, so the recorder is installed there as well as in the
    // shared shower.
    editor->showMenu = menus.shower();
    auto& knob = editor->toneKnob;

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    for (auto mods : { right, ctrl })
    {
        // Counting from before each press proves that this press opened a menu. The header alone
        // could be left over from the previous round.
        const int before = menus.shown;
        editor->mouseDown (press (knob, mods));
        ASSERT_EQ (menus.shown, before + 1);
        EXPECT_EQ (menus.header, "TONE  |  MIDI");
        EXPECT_EQ (menus.attachedTo, &knob);
    }
    editor->mouseDown (press (knob, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (menus.shown, 2) << "a plain press opens no menu";

    // The first check is that the function is set, the second calls it. It has to report false
    // until the menu's answer arms a learn.
    ASSERT_TRUE (editor->midiLearnPending);
    EXPECT_FALSE (editor->midiLearnPending());
    menus.handler (1);
    EXPECT_EQ (links.learnTarget.load(), row::tone);
    EXPECT_TRUE (editor->midiLearnPending());
    EXPECT_EQ (editor->status(), "MIDI LEARN  |  TONE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");

    // The pad's MIDI learn reaches the editor's seam for several targets and its menus.
    ASSERT_TRUE (editor->onMidiMenuFor);
    editor->onMidiMenuFor ({ 75, 76, 77, 78 }, "WXYZ PAD", &knob);
    EXPECT_EQ (menus.header, "WXYZ PAD  |  MIDI");
    EXPECT_EQ (menus.items.front(), (Item { 100, "MIDI LEARN WXYZ X" + learnHint }));
    // Answer 106 is learn for index 3, target 78. It replaces the learn that is still armed for
    // TONE.
    menus.handler (106);
    EXPECT_EQ (links.learnTarget.load(), 78);
    EXPECT_EQ (editor->status(), "MIDI LEARN  |  WXYZ W  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");

    // The editor goes while a menu is open: its answer reaches nobody.
    editor->mouseDown (press (knob, right));
    // Answer 3 would cancel the learn if it still got through. The target staying at 78 shows that
    // the answer is ignored once the editor is gone.
    editor.reset();
    menus.handler (3);
    EXPECT_EQ (links.learnTarget.load(), 78);
}
