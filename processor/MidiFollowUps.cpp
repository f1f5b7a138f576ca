// What the audio thread's MIDI handling leaves to the message thread: learn hints and notices,
// the MIDI map file, program changes and the seven MIDI actions, run by the 100 ms timer.
#include "processor/VornTessivaProcessor.h"

#include "engine/FactoryPresets.h"
#include "engine/UpperCase.h"
#include "processor/StepNames.h"

using namespace vorn::tessiva;

namespace
{
// Which learn explanation a tick gives; it is chosen before the learned link is handled and
// reported after it.
enum class Hint { none, noMidi, key, noKnob };
} // namespace

juce::String VornTessivaProcessor::getMidiActionName (int action)
{
    // The index is a target's distance from kFirstAction, so reordering these names changes the
    // label of existing targets.
    static const char* const names[] { "RANDOM", "NEXT PRESET", "PREVIOUS PRESET", "ESCARCHA", "TIDE", "UNDO", "REDO" };
    return juce::isPositiveAndBelow (action, (int) std::size (names)) ? juce::String (names[action]) : juce::String();
}

juce::String VornTessivaProcessor::describeMidiTarget (int target) const
{
    // Targets from kFirstAction up are actions, those from kNumParams to below kNumTargets are pad
    // letters, and lower ones are parameter rows. Whatever fits none of these, such as the -1 of a
    // link not found, gives an empty text.
    if (target >= vorn::MidiMap::kFirstAction)
        return getMidiActionName (target - vorn::MidiMap::kFirstAction);
    // kNumParams itself reads "WXYZ X", and kNumParams + 3 reads "WXYZ W".
    if (target >= kNumParams && target < vorn::MidiMap::kNumTargets)
        return juce::String ("WXYZ ") + "XYZW"[target - kNumParams];
    if (juce::isPositiveAndBelow (target, kNumParams))
        return upperCase (getParamSpec (target).name);
    return {};
}

void VornTessivaProcessor::runMidi()
{
    auto& links = *midiMap;

    for (auto* notice : { &midiFileNotice, &midiWriteNotice })
    {
        // A notice stays stored until onStatus is set, so one raised before anything shows the
        // status is told on a later tick.
        if (notice->isNotEmpty() && onStatus)
        {
            report (*notice);
            notice->clear();
        }
    }

    // First, a learn that is taking long, or that met a key, is explained once of each kind.
    auto hint = Hint::none;
    if (links.learnTarget.load() >= 0)
    {
        // The live key count is compared with the one taken when learning began, so earlier keys
        // do not matter. The key hint goes first; the time hint can still follow on a later tick.
        if (! links.keyHintShown && links.learnKeys.load() != links.keysAtLearn)
        {
            links.keyHintShown = true;
            hint = Hint::key;
        }
        else if (! links.timeHintShown && (int) (links.clock() - links.learnStartMs) >= links.hintDelayMs)
        {
            links.timeHintShown = true;
            // A block count that moved since the learn began means MIDI arrives but gave no link
            // yet; an unchanged one means none came.
            hint = links.midiBlocks.load() != links.blocksAtLearn ? Hint::noKnob : Hint::noMidi;
        }
    }

    // Then a learned link: announced below, and written to the file now.
    std::optional<vorn::MidiMap::Link> learned;
    bool written = true;
    // The exchange takes a posted link exactly once. Zero means nothing is posted, which is why
    // the packed codes carry an extra 1.
    if (const int posted = links.learnedLink.exchange (0); posted > 0)
    {
        vorn::MidiMap::Link link;
        if ((posted & vorn::MidiMap::kLearnedNrpn) != 0)
        {
            // NRPN 5 on channel 2 has the key (1 << 14) + 5 = 16389 and is posted as 16390 plus
            // the flag; the lines below turn it back into channel 2, number 5.
            const int key = (posted & ~vorn::MidiMap::kLearnedNrpn) - 1;
            link.channel = (key >> 14) + 1;
            link.number = key & 16383;
            link.source = vorn::MidiMap::nrpn;
            // The user layer's code holds the channel counted from 1, unlike the posted key:
            // channel 2, number 5 is (2 << 14 | 5) + 1 = 32774.
            const auto control = (std::int32_t) (((link.channel << 14) | link.number) + 1);
            // Stays -1 when no slot holds this control any more; the report then names no target.
            link.target = -1;
            for (const auto& slot : links.userLayer.nrpn)
                if (slot.control.load() == control)
                    link.target = slot.target.load() - 1;
        }
        else
        {
            // The low 16 bits hold the table index plus 1, and a 1 above them marks a note. CC 74
            // on channel 3 is index 2 * 128 + 74 = 330, posted as 331. The clamp keeps the table
            // read below in bounds.
            const int index = juce::jlimit (0, vorn::MidiMap::kControls - 1, (posted & 0xffff) - 1);
            link.channel = index / 128 + 1;
            link.number = index % 128;
            link.source = (posted >> 16) == 1 ? vorn::MidiMap::note : vorn::MidiMap::cc;
            const auto& table = link.source == vorn::MidiMap::note ? links.userLayer.note : links.userLayer.cc;
            // Tables store the target plus 1, so an empty entry of 0 becomes -1.
            link.target = table[(size_t) index].load() - 1;
        }
        // The links menu's undo would delete this link without a word.
        links.undoTree = {};
        written = links.saveDefault();
        learned = link;
    }

    // Last, the mailboxes, emptied once per tick: only the last action and program survive.
    const int action = links.pendingAction.exchange (-1);
    const int program = links.pendingProgram.exchange (-1);

    if (learned)
        report ("MIDI  |  " + describeMidiTarget (learned->target) + "  <  " + vorn::MidiMap::describeControl (*learned)
                + (written ? juce::String() : "  |  " + links.notWritten()));

    const auto productWord = upperCase (getName().fromFirstOccurrenceOf ("VORN ", false, true));
    switch (hint)
    {
        case Hint::key:
            report ("MIDI LEARN  |  THAT WAS A KEY  |  MOVE A KNOB OR FADER  |  ESC LETS GO");
            break;
        case Hint::noKnob:
            report ("MIDI LEARN  |  MIDI ARRIVES, NO KNOB YET  |  MOVE A KNOB, FADER OR BUTTON  |  ESC LETS GO");
            break;
        case Hint::noMidi:
            // Omni is stored as 0 and takes the other branch, where the advice depends on the
            // wrapper and the host.
            if (const int channel = midiChannel.load(); channel >= 1 && channel <= 16)
                report ("MIDI LEARN  |  NOTHING ON CHANNEL " + juce::String (channel)
                        + "  |  MIDI SETTINGS > LISTENS ON > OMNI HEARS ALL");
            else
            {
                juce::String advice = "CHECK YOUR CONTROLLER SENDS TO THIS TRACK";
                if (wrapperType == wrapperType_Standalone)
                    advice = "TURN YOUR CONTROLLER ON IN AUDIO / MIDI SETTINGS";
                else if (juce::PluginHostType().isAbletonLive())
                    advice = "LIVE: ARMED MIDI TRACK, MIDI TO > THIS TRACK > " + productWord;
                report ("MIDI LEARN  |  NO MIDI REACHES " + productWord + "  |  " + advice);
            }
            break;
        case Hint::none:
            break;
    }

    const int presets = (int) getFactoryPresets().size();
    // The program is handled before the action, so a NEXT PRESET in the same tick steps on from
    // the factory index left by this load. Numbers beyond the preset list, and the -1 of an empty
    // mailbox, are ignored.
    if (program >= 0 && program < presets)
    {
        loadFactoryPreset (program);
        report ("MIDI  |  PROGRAM " + juce::String (program) + "  |  " + upperCase (presetName));
    }

    switch (action)
    {
        case (int) MidiAction::random:
            // Only raises a flag; no values are drawn in this switch.
            randomRequested = true;
            break;

        case (int) MidiAction::nextPreset:
        case (int) MidiAction::previousPreset:
            // Adding presets - 1 steps back without a negative operand for the modulo: of 40
            // presets, 0 goes back to 39, and 39 goes forward to 0. The list must not be empty.
            loadFactoryPreset ((factory + (action == (int) MidiAction::nextPreset ? 1 : presets - 1)) % presets);
            report ("MIDI  |  " + upperCase (presetName));
            break;

        case (int) MidiAction::escarcha:
            toggleFreeze();
            // The value is read after the toggle, so the message tells the state that was reached.
            report (raw[row::freeze]->load() > 0.5f ? "MIDI  |  ESCARCHA  |  THE MIRREL FREEZES ON THE THREAD"
                                                    : "MIDI  |  ESCARCHA LET GO  |  THE THREAD MOVES AGAIN");
            break;

        case (int) MidiAction::tide:
        {
            // A step of its own, so that undo takes back the tide and nothing else.
            const bool turnOn = raw[row::vaivenTide]->load() <= 0.5f;
            beginStep (ui::HistoryPanel::name (turnOn ? "TIDE  ON" : "TIDE  OFF"));
            auto* parameter = params[row::vaivenTide];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (turnOn ? 1.0f : 0.0f));
            parameter->endChangeGesture();
            // Writes the new value into the tree while the step just begun is still current,
            // instead of leaving it to the timer.
            apvts.copyState();
            report (raw[row::vaivenTide]->load() > 0.5f ? "MIDI  |  TIDE ON" : "MIDI  |  TIDE OFF");
            break;
        }

        case (int) MidiAction::undo:
        case (int) MidiAction::redo:
        {
            // Moves made just before are written into the history first, so they are undone too.
            apvts.copyState();
            const bool isUndo = action == (int) MidiAction::undo;
            // Asked only after copyState, because a move recorded there can be undone and also
            // discards any redo steps.
            if (isUndo ? undoManager.canUndo() : undoManager.canRedo())
            {
                // The label is read before the history moves, since afterwards the descriptions
                // belong to other steps.
                const auto label = ui::HistoryPanel::labelOf (isUndo ? undoManager.getUndoDescription()
                                                                     : undoManager.getRedoDescription());
                report (juce::String ("MIDI  |  ") + (isUndo ? "UNDO" : "REDO") + "  |  " + upperCase (label));
                if (isUndo)
                    undoManager.undo();
                else
                    undoManager.redo();
            }
            else
            {
                report (isUndo ? "MIDI  |  NOTHING TO UNDO" : "MIDI  |  NOTHING TO REDO");
            }
            break;
        }

        default:
            break;
    }
}
