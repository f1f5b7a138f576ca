// Recording, the switch between the threads and the MAP, the thread menus and the LOAD menu.
#include "editor/VornTessivaEditor.h"

#include "editor/Fit.h"
#include "engine/FactoryThread.h"
#include "engine/UpperCase.h"
#include "midimap/MidiMap.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"
#include "views/ShownValues.h"

#include <charconv>

using namespace vorn::tessiva;

namespace
{
using ui::HistoryPanel;

// One decimal as the framework writes it, without the stream it builds for that: the caption is
// asked for at every tick.
juce::String oneDecimal (double value)
{
    char text[48];
    // to_chars writes no terminator, so the length comes from the returned end pointer. 3.14
    // becomes "3.1".
    const auto end = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::fixed, 1).ptr;
    return juce::String (text, (size_t) (end - text));
}

// Copies the shared pointer under the slot lock and lets the lock go at once. The caller's copy
// keeps the sample alive even if the slot is swapped right afterwards, so use this instead of
// reading the slots directly.
std::shared_ptr<const Sample> soundOf (VornTessivaProcessor& proc, int slot)
{
    const juce::SpinLock::ScopedLockType lock (proc.engine.slotLock);
    return proc.engine.slots[(size_t) slot];
}

// A path's folder: the text up to its last separator (the factory sound has no path).
juce::String folderOf (const juce::String& path)
{
    // Without a separator the cut is -1, and for a file directly under the root it is 0; both give
    // an empty string. "/music/kick.wav" gives "/music".
    const int cut = path.lastIndexOfChar (juce::File::getSeparatorChar());
    return cut > 0 ? path.substring (0, cut) : juce::String();
}

bool isFolder (const juce::String& path)
{
    // The absolute-path test comes before the File is built, because juce::File asserts on a
    // relative path.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}

const char* const soundPatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.caf;*.m4a";
} // namespace

// Connects the buttons and views to the methods below. The file chooser, the confirm box and the
// free area go through std::function members, so callers depend on those members and not on the
// dialogs themselves.
void VornTessivaEditor::setUpMenus()
{
    openChooser = [this] (const ChooserAsk& a, std::function<void (const juce::File&)> done)
    {
        // The chooser must outlive launchAsync, so a member owns it. Opening another one destroys
        // the one before. A cancelled dialog still calls done, with an empty File, which the
        // receiver has to check for.
        chooser = std::make_unique<juce::FileChooser> (a.title, a.start, a.patterns, true);
        const int mode = a.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        chooser->launchAsync (mode, [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };
    ask = [] (const juce::String& title, const juce::String& question, std::function<void (bool)> done)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, title, question, "REPLACE", "CANCEL",
                                            nullptr, juce::ModalCallbackFunction::create ([done] (int r) { done (r != 0); }));
    };
    freeArea = [this] { return vorn::fit::freeArea (this); };

    recInButton.onClick = [this] { toggleRecordInput(); };
    stopRecButton.onClick = [this] { stopRecording(); };
    threadsTab.onClick = [this] { showThreads(); };
    mapTab.onClick = [this] { showMap (true); };
    loadButton.onClick = [this] { showLoadMenu(); };
    threadView.onThreadName = [this] (int row) { showThreadMenu (row); };
    threadView.caption = [this] { return threadCaption(); };

    presetButton.onClick = [this] { showPresetMenu(); };
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    saveButton.onClick = [this] { savePreset(); };
    skinKey.onClick = [this] { showViewMenu(); };
    keepButton.onClick = [this] { keep(); };
    midiKey.onClick = [this] { showMidiLinks(); };
}

// A take counts as busy from the moment it waits for sound, not just while it is being written.
bool VornTessivaEditor::recordingBusy() const
{
    const int state = proc.engine.recordState.load();
    return state == take::waiting || state == take::recording;
}

// Takes the value in the parameter's own units and converts it for the host. The begin and end
// calls bracket the change, so the host sees one complete touch.
void VornTessivaEditor::setInOneGesture (int r, float plain)
{
    auto* p = proc.params[(size_t) r];
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
    p->endChangeGesture();
    // Into the step open now: left to the parameter state's timer, the next press would take it.
    proc.apvts.copyState();
}

// ---- recording and the map switch

void VornTessivaEditor::toggleRecordInput()
{
    // The same button stops a take that is waiting or running. The command is only posted here;
    // the engine's recordState tells when it has taken effect.
    if (recordingBusy())
    {
        proc.engine.recordCommand.exchange (take::stopAndKeep);
        return;
    }

    const int first = proc.firstEmptyThread();
    if (first >= 0)
    {
        proc.startRecording (first, true);
        return;
    }

    // With no empty thread the take goes onto the chosen one. The parameter counts from 0 and the
    // message from 1: a value of 2 records onto slot 2 and says THREAD 3.
    const int k = juce::jlimit (0, 4, juce::roundToInt (proc.raw[row::thread]->load()));
    proc.startRecording (k, true);
    say ("REC IN  |  ALL FIVE THREADS ARE FULL: THIS TAKE GOES ON THREAD " + juce::String (k + 1)
         + " (UNDO BRINGS BACK WHAT WAS THERE)");
}

void VornTessivaEditor::stopRecording()
{
    // The view's own flag is cleared at once, without waiting for the engine to act on the
    // command, so the repaint below already shows the stopped state.
    mapView.recording = false;
    proc.engine.recordCommand.exchange (take::stopAndKeep);
    mapView.repaint();
    say ("RECORD  |  STOPPED");
}

void VornTessivaEditor::showThreads()
{
    mapView.setVisible (false);
    threadView.setVisible (true);
    // The tabs are set without notification, since a notified change would count as a click and
    // run their onClick handlers again.
    threadsTab.setToggleState (true, juce::dontSendNotification);
    mapTab.setToggleState (false, juce::dontSendNotification);
    mapView.setRecord (false);
}

void VornTessivaEditor::showMap (bool show)
{
    mapView.setVisible (show);
    threadView.setVisible (! show);
    threadsTab.setToggleState (! show, juce::dontSendNotification);
    mapTab.setToggleState (show, juce::dontSendNotification);

    if (! show)
    {
        mapView.setRecord (false);
        return;
    }

    // Recording from the map aims at the first empty thread, or at the chosen one when all are
    // full. A caller that wants another thread must set the target after this call, as the thread
    // menu does.
    int t = proc.firstEmptyThread();
    if (t < 0)
        t = juce::roundToInt (proc.raw[row::thread]->load());
    mapView.target = juce::jlimit (0, 4, t);
    mapView.repaint();

    // Runs after the map is already visible: with no usable folder the user is asked for one
    // straight away.
    if (! isFolder (proc.map.folder))
        mapView.chooseFolder();
}

juce::String VornTessivaEditor::threadCaption() const
{
    // One clock reading serves all the values, so the whole caption describes the same moment.
    const auto now = clock();
    auto heard = [&] (int r) { return ui::shownValue (proc, r, now); };

    juce::String text;
    if (juce::roundToInt (heard (row::source)) == 1)
        text = "LIVE  |  THE LAST 8 S OF THE INPUT";
    else
    {
        auto* thread = proc.params[row::thread];
        text = "THREAD " + thread->getText (thread->convertTo0to1 (heard (row::thread)), 8) + "  "
               + oneDecimal (display.seconds) + " S";
    }

    // A size of 80 and a density of 12.5 add "     80 MS  12.5 / S".
    text << "     " << juce::roundToInt (heard (row::size)) << " MS  " << oneDecimal (heard (row::density)) << " / S";

    // Choice 0 adds nothing. The index is checked against the list of names before it is used.
    const int grid = juce::roundToInt (heard (row::grid));
    if (grid >= 1)
    {
        text << "  ON ";
        const auto& names = getParamSpec (row::grid).choices;
        if (grid < names.size())
            text << names[grid];
    }
    return text;
}

// ---- the thread menu

juce::String VornTessivaEditor::startFolderFor (int t) const
{
    auto folderOfSlot = [this] (int slot)
    {
        const auto sound = soundOf (proc, slot);
        return sound != nullptr ? folderOf (sound->path) : juce::String();
    };

    // Tries the thread's own folder first, then the first of slots 0 to 3 whose folder still
    // exists. Slot 4's folder is returned unchecked as the last resort, and chooseSoundFor
    // replaces it with the music folder if it is unusable.
    const auto own = folderOfSlot (t);
    if (isFolder (own))
        return own;
    for (int s = 0; s < 4; ++s)
        if (const auto f = folderOfSlot (s); isFolder (f))
            return f;
    return folderOfSlot (4);
}

void VornTessivaEditor::showThreadMenu (int n)
{
    // The sign of n carries the request: 0 and up opens the menu for that thread, while a negative
    // n goes straight to the file chooser for thread -n - 1. The LOAD menu's third item sends -3,
    // which is index 2. Both forms stop at 4.
    const int t = n >= 0 ? juce::jmin (n, 4) : juce::jmin (-n - 1, 4);
    const auto startFolder = startFolderFor (t);

    if (n < 0)
    {
        chooseSoundFor (t, startFolder);
        return;
    }

    const auto sound = soundOf (proc, t);
    const auto remembered = proc.slotFiles[(size_t) t];
    const bool busy = recordingBusy();
    // A take on this thread turns item 3 into a stop command; a take on another thread leaves the
    // record item visible but disabled.
    const bool recordingHere = busy && proc.armedSlot == t;
    const auto number = juce::String (t + 1);

    juce::PopupMenu menu;
    menu.addSectionHeader ("THREAD " + number + (sound != nullptr ? "  " + upperCase (sound->name) : "  (EMPTY)"));
    menu.addItem (1, "LOAD A SOUND FILE...");
    if (remembered.isNotEmpty())
        menu.addItem (2, "FIND " + upperCase (juce::File::createFileWithoutCheckingPath (remembered).getFileName()) + " AGAIN...");
    if (recordingHere)
        menu.addItem (3, "STOP RECORDING");
    else
        menu.addItem (3, "RECORD THE INPUT  (waits for sound; press again to stop)", ! busy);
    menu.addItem (4, "RECORD FROM THE MAP  (drag across your sounds)");
    menu.addItem (5, "TIRSA  (THE FACTORY THREAD)");
    menu.addSeparator();
    menu.addItem (6, "PLAY THIS THREAD  (THREAD " + number + ")", sound != nullptr);
    menu.addItem (7, "CLEAR  (UNDO brings it back)", sound != nullptr || remembered.isNotEmpty());

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    // The answer arrives later, when the editor may be gone, hence the safe pointer. The captured
    // recordingHere makes item 3 do what its caption said when the menu opened. Dismissing the
    // menu gives 0, which falls to default.
    showMenu (menu, juce::PopupMenu::Options(), [safe, t, startFolder, remembered, recordingHere] (int id)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        const auto thread = juce::String (t + 1);
        switch (id)
        {
            case 1: e.chooseSoundFor (t, startFolder); break;
            case 2: e.chooseSoundFor (t, folderOf (remembered)); break;
            case 3:
                if (recordingHere)
                    e.proc.engine.recordCommand.exchange (take::stopAndKeep);
                else
                    e.proc.startRecording (t, true);
                break;
            case 4:
                // The order matters: showMap picks a target of its own, so the thread of this menu
                // is set after it, and recording is switched on last.
                e.showMap (true);
                e.mapView.target = juce::jlimit (0, 4, t);
                e.mapView.setRecord (true);
                break;
            case 5:
                e.proc.swapThread (t, makeFactoryThread (48000.0), "THREAD " + thread + "  TIRSA");
                e.say ("THREAD " + thread + "  |  TIRSA  |  UNDO BRINGS BACK WHAT WAS THERE");
                break;
            case 6:
                // The step is opened and named before the value changes, so that the change lands
                // in it.
                e.proc.beginStep (HistoryPanel::name ("THREAD  " + thread));
                e.setInOneGesture (row::thread, (float) t);
                break;
            case 7:
                // The slot may have emptied since the menu opened: only a real clear is an undo step.
                if (soundOf (e.proc, t) != nullptr || e.proc.slotFiles[(size_t) t].isNotEmpty())
                {
                    e.proc.swapThread (t, nullptr, "THREAD " + thread + "  EMPTY");
                    e.say ("THREAD " + thread + "  |  EMPTY  |  UNDO BRINGS IT BACK");
                }
                break;
            default: break;
        }
    });
}

void VornTessivaEditor::chooseSoundFor (int t, const juce::String& folder)
{
    const auto start = isFolder (folder) ? juce::File (folder)
                                         : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    openChooser ({ "A sound for thread " + juce::String (t + 1), start, soundPatterns, false },
                 [safe, t] (const juce::File& file)
    {
        // An empty path means the chooser was cancelled.
        if (safe == nullptr || file.getFullPathName().isEmpty())
            return;
        auto& e = *safe;
        const auto number = juce::String (t + 1);
        if (! e.proc.loadThread (file, t))
        {
            e.say ("THREAD " + number + "  |  COULD NOT READ " + upperCase (file.getFileName()));
            return;
        }
        // Reached only after a successful load: a source set to LIVE goes back to the sample
        // threads, while a file that can't be read leaves it alone.
        if (e.proc.raw[row::source]->load() > 0.5f)
            e.setInOneGesture (row::source, 0.0f);
        e.say ("THREAD " + number + "  |  " + upperCase (file.getFileNameWithoutExtension())
               + "  |  UNDO BRINGS BACK WHAT WAS THERE");
    });
}

// ---- the LOAD menu

void VornTessivaEditor::showLoadMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("THE FIVE THREADS  (or drop files on a thread)");
    // Negative when no thread is empty; then no line gets the NEXT EMPTY mark.
    const int first = proc.firstEmptyThread();
    for (int i = 0; i < 5; ++i)
    {
        const auto sound = soundOf (proc, i);
        menu.addItem (i + 1, "LOAD ONTO THREAD " + juce::String (i + 1) + "   ("
                                 + (sound != nullptr ? upperCase (sound->name) : juce::String ("EMPTY")) + ")"
                                 + (i == first ? "  < NEXT EMPTY" : ""));
    }
    menu.addSeparator();

    const bool busy = recordingBusy();
    // Chosen the way toggleRecordInput chooses, so the caption names the thread that the take will
    // go to. With first = 1 it reads THREAD 2.
    const int k = first >= 0 ? first : juce::roundToInt (proc.raw[row::thread]->load());
    menu.addItem (20, "RECORD THE INPUT ONTO THREAD " + juce::String (k + 1) + "  (waits for sound)", ! busy);
    if (busy)
        menu.addItem (21, "STOP RECORDING");
    menu.addItem (22, "OPEN THE MAP  (drag across your sounds)");
    menu.addSeparator();
    const bool live = proc.raw[row::source]->load() > 0.5f;
    menu.addItem (23, "SOURCE: LIVE  (the input becomes one thread)", true, live);

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&loadButton), [safe] (int id)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        // Item numbers 1 to 5 go on as -1 to -5, which showThreadMenu reads as a request for the
        // chooser without a second menu.
        if (id >= 1 && id <= 5)
            e.showThreadMenu (-id);
        else if (id == 20)
        {
            // Checked again because a take may have begun while the menu was open, and the toggle
            // would then stop it instead of starting one.
            if (! e.recordingBusy())
                e.toggleRecordInput();
        }
        else if (id == 21)
            e.proc.engine.recordCommand.exchange (take::stopAndKeep);
        else if (id == 22)
            e.showMap (true);
        else if (id == 23)
        {
            // Read afresh, so the choice flips the value as it is now, whatever the tick showed
            // when the menu opened.
            const bool wasLive = e.proc.raw[row::source]->load() > 0.5f;
            e.proc.beginStep (HistoryPanel::name (wasLive ? "SOURCE  SAMPLE" : "SOURCE  LIVE"));
            e.setInOneGesture (row::source, wasLive ? 0.0f : 1.0f);
        }
    });
}
