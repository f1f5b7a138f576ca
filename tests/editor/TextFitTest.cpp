// Every line of text the face draws, laid through the real fonts into its place at scale 1 in
// both skins: the system's own words stand whole; only names people gave may be cut.
#include "EditorFixture.h"

#include "engine/Sample.h"
#include "look/TextLine.h"
#include "midimap/MidiMap.h"
#include "processor/StepNames.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include <map>

using namespace vorn::tessiva;
using vorn::tessiva::lines::Drawn;

namespace
{
// An undo action with no effect. perform() must return true: the undo manager drops an action that
// returns false, and the step would then be missing from HISTORY.
struct Nothing : juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

// Every line drawn while watched, once per text, font and box.
struct Watch
{
    Watch()
    {
        // The hook is shared by the whole program, so a second Watch alive at the same time would
        // take the lines away from the first.
        lines::watcher() = [this] (const Drawn& d)
        {
            // The same words in another font, box or smallest scale are judged apart. emplace
            // keeps the first of equal keys, so painting the face again adds nothing.
            const auto key = d.text + "|" + d.font.toString() + "|" + d.box.toString() + "|" + juce::String (d.minScale);
            seen.emplace (key, d);
        };
    }
    // The hook holds this; left in place, the next line drawn after the test would write into a
    // dead Watch.
    ~Watch() { lines::watcher() = nullptr; }

    // Describes each watched line that does not fit its box, in key order; an empty result means
    // that nothing was cut.
    std::vector<juce::String> cut() const
    {
        std::vector<juce::String> out;
        for (const auto& [key, d] : seen)
        {
            // Names people gave may be shortened, and an empty text needs no room.
            if (d.named || d.text.isEmpty())
                continue;
            // A line with a smallest scale under 1 is judged in its own font, squeezed as far as
            // that scale allows. Other lines first get the font that lines::fitted picks for the
            // width. The message gives the squeezed width: 200 px of text at a smallest scale of
            // 0.8 is reported as needing 160.
            const auto font = d.minScale < 1.0f ? d.font : lines::fitted (d.font, d.text, d.box.getWidth());
            if (! lines::fits (font, d.text, d.box.getWidth(), d.minScale))
                out.push_back ("\"" + d.text + "\" needs " + juce::String (font.getStringWidthFloat (d.text) * d.minScale, 1)
                               + " of " + juce::String (d.box.getWidth(), 1) + " px");
        }
        return out;
    }

    std::map<juce::String, Drawn> seen;
};
} // namespace

// The sweep is a template so that it runs over both the standalone and the host fixture. The base
// depends on Fixture, so its members have to be reached through this->, or the compiler does not
// find them.
template <class Fixture>
class TextFitOf : public Fixture
{
protected:
    // The whole editor painted at scale 1 in each skin.
    void paintBothSkins (VornTessivaEditor& e)
    {
        for (auto skin : { Skin::space, Skin::vorn })
        {
            currentSkin() = skin;
            e.look.applyColours();
            // The picture itself is thrown away: painting the editor and its children is what
            // sends their lines to the Watch.
            e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        }
        // Leaves space as the shared skin for whatever follows.
        currentSkin() = Skin::space;
    }

    // Every row at its start, as a new project.
    void startState()
    {
        // Only the parameters, the file names and the heard input go back here. What a test sets
        // in the engine, the pad or the views it has to put back itself.
        ParamValues v {};
        for (int r = 0; r < kNumParams; ++r)
            v[(size_t) r] = getParamSpec (r).def;
        this->processor.setValues (v, ui::HistoryPanel::name ("START"));
        this->processor.slotFiles = {};
        this->processor.inputHeard = false;
    }

    // Each hint rule of the canvas in turn, with STOP REC showing beside it and without.
    void everyHint (VornTessivaEditor& e)
    {
        auto& p = this->processor;
        // Each entry changes a few things on top of startState() and is run twice, so it must give
        // the same state both times and not lean on the entry before it.
        std::vector<std::function<void()>> states {
            [&] { this->setRaw (row::source, 1); },
            [&] { p.slotFiles[0] = "/gone.wav"; this->setRaw (row::thread, 0); },
            [&] { this->setRaw (row::mix, 0); },
            [&] { this->setRaw (row::mix, 0); this->setRaw (row::dryOn, 0); },
            [&] { this->setRaw (row::keysOn, 1); },
            [&] { p.engine.snapshot.forming = false; },
            [&] { p.engine.snapshot.freeze = 1.0f; },
            [&] { this->setRaw (row::vaivenOn, 1); },
        };
        for (int n = 1; n <= 3; ++n)
            for (int t = 0; t < kNumLfoTargets; ++t)
                states.push_back ([&, n, t] { this->setRaw (row::lfoOn (n), 1); this->setRaw (row::lfoOn (n) + 3, (float) t); });
        auto& pad = *p.padEngine;
        // With corners off and HOLD on, each parameter the pad can move takes its turn as t0.
        for (size_t t = 0; t < pad.targetable.size(); ++t)
            states.push_back ([&, t] { pad.set ("corners", false); pad.set ("t0", pad.targetable[t]->paramID); pad.setHold (true); });
        // Blocks come in every state but the last, where the device stops: its words on both lines.
        bool audio = true;
        // This only lowers the flag; the loop below turns it into a last block five seconds old.
        states.push_back ([&] { audio = false; });

        for (const auto& state : states)
            for (const bool recording : { false, true })
            {
                startState();
                state();
                p.engine.recordState = recording ? take::waiting : take::idle;
                p.recordFromInput = true;
                // Taken afresh in each round, because painting takes real time and an old stamp
                // would soon look like a stopped device.
                p.lastAudioMs = juce::Time::getMillisecondCounter() - (audio ? 0u : 5000u);
                // The tick comes after all the changes of the round and before the painting, so
                // the editor has seen them when it draws.
                e.tick();
                paintBothSkins (e);
                // startState() does not reach these four, so they are put back by hand. The
                // recording pass runs state() again and sets its own anew.
                audio = true;
                p.engine.snapshot.forming = true;
                p.engine.snapshot.freeze = 0.0f;
                pad.setHold (false);
            }
        p.engine.recordState = take::idle;
        startState();
        e.tick();
    }
};

using TextFit = TextFitOf<vorn::test::StandaloneEditorFixture>;
using TextFitInAHost = TextFitOf<vorn::test::EditorFixture>;

// Walks the editor through its views, docks and messages, painting after each change, and only
// judges the collected lines at the end. The steps share one editor, so a change that is not put
// back stays for the steps after it.
TEST_F (TextFit, EveryLineOfTheFaceFitsItsPlace)
{
    Watch watch;
    auto& e = open();
    // The 100 % size: at scale 1 one unit of the layout is one pixel of the snapshot.
    e.setSize (1000, 864);
    e.tick();
    paintBothSkins (e);

    // The thread view: its hint for every zone, its labels empty, waiting and recording, LIVE.
    for (int z = 0; z <= 6; ++z)
    {
        e.threadView.hoverZone = (ui::ThreadView::Zone) z;
        paintBothSkins (e);
    }
    e.threadView.hoverZone = ui::ThreadView::Zone::outside;
    processor.armedSlot = 4;
    for (int state : { take::waiting, take::recording })
    {
        // Written straight into the view's own snapshot and painted without a tick between.
        e.threadView.snapshot.recordState = state;
        e.threadView.snapshot.recordSeconds = 59.9f;
        paintBothSkins (e);
    }
    processor.armedSlot = -1;
    e.threadView.snapshot.hasSound = false;
    paintBothSkins (e);
    setRaw (row::source, 1);
    e.tick();
    paintBothSkins (e);
    setRaw (row::source, 0);
    // Both arrangements of VAIVÉN, and the counts with KEYS on and off.
    setRaw (row::vaivenPad, 1);
    e.display.sounding = 64;
    e.display.keyVoices = 16;
    paintBothSkins (e);
    e.tick();
    setRaw (row::keysOn, 1);
    e.tick();
    paintBothSkins (e);
    startState();
    e.tick();

    everyHint (e);

    // The MAP in place of the threads: idle, armed to record, recording from the map and from the input.
    e.mapView.openChooser = [] (const juce::String&, const juce::File&, std::function<void (const juce::File&)>) {};
    // Showing the MAP without a folder asks for one, so the chooser above has to be replaced
    // first. The replacement never answers, and no real dialog opens.
    e.showMap (true);
    paintBothSkins (e);
    e.mapView.recordArmed = true;
    paintBothSkins (e);
    processor.armedSlot = 4;
    for (const bool input : { false, true })
        for (int state : { take::waiting, take::recording })
        {
            processor.recordFromInput = input;
            // The state goes into both the engine and its snapshot, so that the two agree
            // whichever one a view reads.
            processor.engine.recordState = state;
            processor.engine.snapshot.recordState = state;
            processor.engine.snapshot.recordSeconds = 59.9f;
            paintBothSkins (e);
        }
    processor.engine.recordState = take::idle;
    processor.armedSlot = -1;
    e.mapView.recordArmed = false;
    e.showMap (false);

    // RANDOM after rolling every part, with ORIGINAL beside the result line; RESET after a reset.
    e.toggleRandomDock();
    paintBothSkins (e);
    // dontSendNotification changes the key without running its callbacks; roll() finds the parts
    // switched on.
    for (auto& chip : e.randomDock->chipKeys)
        chip->setToggleState (true, juce::dontSendNotification);
    e.randomDock->roll();
    paintBothSkins (e);
    e.randomDock->onOriginal();
    paintBothSkins (e);
    e.toggleResetPanel();
    paintBothSkins (e);
    for (auto& chip : e.resetDock->chipKeys)
        chip->setToggleState (true, juce::dontSendNotification);
    e.resetDock->roll();
    paintBothSkins (e);
    // The second press can answer with other words than the first, so the face is painted after
    // each.
    e.resetDock->roll();
    paintBothSkins (e);

    // HISTORY after thirty steps, and the pad panel in both modes.
    for (int i = 0; i < 30; ++i)
    {
        processor.beginStep (ui::HistoryPanel::name ("TONE  2.1 kHz > 800 Hz"));
        // beginStep() only names the step; it enters the history once an action is performed in
        // it. The undo manager owns the action and deletes it.
        processor.undoManager.perform (new Nothing());
    }
    e.toggleHistory();
    paintBothSkins (e);
    e.historyPanel->listBoxItemClicked (e.historyPanel->presentRow() + 3, vorn::test::mouseAt (*e.historyPanel, { 20, 60 }));
    paintBothSkins (e);
    e.toggleVornPad();
    paintBothSkins (e);
    // The pad's readout over every target it can have, in both modes, and while it is off.
    auto& pad = *processor.padEngine;
    for (const bool corners : { false, true })
        for (size_t t = 0; t < pad.targetable.size(); ++t)
        {
            pad.set ("corners", corners);
            pad.set ("t0", pad.targetable[t]->paramID);
            // The second target lies seven further on and wraps at the end, so the index stays in
            // range: with ten targets, t = 5 pairs with (5 + 7) % 10 = 2.
            pad.set ("t1", pad.targetable[(t + 7) % pad.targetable.size()]->paramID);
            // Nothing ticks in this loop, so the panel is told to read the new targets before it
            // is painted.
            e.padPanel->refresh();
            e.padPanel->createComponentSnapshot (e.padPanel->getLocalBounds(), true, 1.0f);
        }
    pad.set ("corners", false);
    pad.set ("on", false);
    e.padPanel->createComponentSnapshot (e.padPanel->getLocalBounds(), true, 1.0f);
    pad.set ("on", true);
    // The status lines of the pad, the MIDI links menu and a cancelled learn.
    e.padPanel->resetPad();
    paintBothSkins (e);
    e.padPanel->chooseTemplate (1, {});
    paintBothSkins (e);
    // The learn has to be pending before the pad is toggled, for the toggle to have something to
    // cancel.
    processor.midiMap->learnTarget = row::tone;
    e.toggleVornPad();
    paintBothSkins (e);
    for (int id : { 1, 2000, 1020, 1041 })
    {
        // The menu seam answers at once with the id, held by value because the lambda stays in the
        // editor after the round ends.
        e.showMenu = [id] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> answer) { answer (id); };
        e.showMidiLinks();
        paintBothSkins (e);
    }

    // Without lines in the Watch, the check for cut ones would pass for nothing.
    EXPECT_GT (watch.seen.size(), 100u) << "the sweep saw the face";
    juce::StringArray statuses;
    // A smallest scale under 1 marks the status lines, which are counted by their different texts.
    for (const auto& [key, d] : watch.seen)
        if (d.minScale < 1.0f)
            statuses.addIfNotAlreadyThere (d.text);
    EXPECT_GE (statuses.size(), 6) << statuses.joinIntoString ("\n");
    juce::StringArray texts;
    for (const auto& [key, d] : watch.seen)
        texts.addIfNotAlreadyThere (d.text);
    // Spot checks that the sweep reached these places. Only the beginning is compared, so the
    // changing rest of a line does not matter.
    for (const char* part : { "REC  WAITING FOR SOUND ON THE INPUT", "PRESS AND DRAG: HEAR EACH SOUND", "RANDOM  THREAD",
                              "CLICK A STEP TO GO THERE", "THE APP'S OWN CLOCK", "VORN PAD MOVES", "LFO 3 MOVES",
                              "NO AUDIO DEVICE", "THE AUDIO DEVICE STOPPED" })
        EXPECT_TRUE (std::any_of (texts.begin(), texts.end(), [part] (const juce::String& t) { return t.startsWith (part); }))
            << "the sweep never drew " << part;
    const auto cut = watch.cut();
    EXPECT_TRUE (cut.empty()) << juce::StringArray (cut.data(), (int) cut.size()).joinIntoString ("\n");
}

// Runs the hint rules alone, over the fixture of an editor inside a host; the rest of the face is
// swept by the test above.
TEST_F (TextFitInAHost, TheHintsOnlyAHostShowsFitToo)
{
    Watch watch;
    auto& e = open();
    e.setSize (1000, 864);
    everyHint (e);
    const auto cut = watch.cut();
    EXPECT_TRUE (cut.empty()) << juce::StringArray (cut.data(), (int) cut.size()).joinIntoString ("\n");
}

TEST_F (TextFit, AThreadsNameUnderItsFaderShowsWholeWhereItFitsAndEndsInAnEllipsisWhereNot)
{
    Watch watch;
    auto& e = open();
    e.setSize (1000, 864);
    for (auto [slot, name] : { std::pair { 1, "Low Hum" }, { 2, "rain on the roof" } })
    {
        auto sound = std::make_shared<Sample>();
        sound->name = name;
        // The lock covers just the swap of the slot and ends with the round, before tick() runs. A
        // SpinLock cannot be taken twice by one thread.
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        processor.engine.slots[(size_t) slot] = sound;
    }
    e.tick();
    paintBothSkins (e);

    std::map<juce::String, Drawn> captions;
    // A caption is known by its place, 12 px under the faders, which leaves out the same name
    // drawn elsewhere. The first of equal texts is kept.
    for (const auto& [key, d] : watch.seen)
        if (d.named && d.box.getY() == (float) e.levelFaders[0].getBottom() + 12.0f)
            captions.emplace (d.text, d);
    ASSERT_EQ (captions.count ("LOW HUM"), 1u) << "the whole name is handed to its place";
    const auto& hum = captions.at ("LOW HUM");
    EXPECT_TRUE (lines::fits (lines::fitted (hum.font, hum.text, hum.box.getWidth()), hum.text, hum.box.getWidth()));
    ASSERT_EQ (captions.count ("RAIN ON THE ROOF"), 1u);
    const auto& rain = captions.at ("RAIN ON THE ROOF");
    // The same two steps in order: first the font fitted to the width, then, as that is still too
    // wide, the text shortened in that font.
    const auto tight = lines::fitted (rain.font, rain.text, rain.box.getWidth());
    EXPECT_FALSE (lines::fits (tight, rain.text, rain.box.getWidth())) << "too long for its place";
    const auto shown = lines::shortened (tight, rain.text, rain.box.getWidth());
    EXPECT_TRUE (shown.startsWith ("RAIN")) << shown;
    // juce::String takes a plain char literal as ASCII, so the three bytes of the ellipsis have to
    // go through CharPointer_UTF8.
    EXPECT_TRUE (shown.endsWith (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))) << shown;
    EXPECT_TRUE (lines::fits (tight, shown, rain.box.getWidth())) << shown;

    // A cut leaves no dangling space or bracket before its ellipsis.
    for (auto [name, start] : { std::pair { "TIRSA (FACTORY THREAD)", "TIRSA" }, { "NIGHT / DAY", "NIGHT" } })
    {
        const auto font = rain.font;
        const juce::String text (name);
        // The width reaches two characters past the word to be kept, "TIRSA (" or "NIGHT /", so
        // the cut falls among the space and the sign after it. Both have to go as well, leaving
        // "TIRSA" and the ellipsis.
        const auto cut = lines::shortened (font, text, font.getStringWidthFloat (text.substring (0, juce::String (start).length() + 2)));
        EXPECT_EQ (cut, juce::String (start) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))) << name;
    }
}
