/*
 * Polls the processor and brings the controls in line with it, repainting small regions where a
 * shown value has changed. tick copies the engine's snapshot into display under its lock, and the
 * recording texts, hint and repaint checks that follow work from that copy, so they must come
 * after it. Last-shown values such as hintText, panelLights and shownFreeze are compared with the
 * new ones to decide whether to repaint. currentHint picks one line of help by priority, markHeard
 * marks controls whose value in use departs from their setting, and watchAudio judges from a time
 * stamp whether audio still runs.
 */
#include "editor/VornTessivaEditor.h"

#include "editor/CanvasText.h"
#include "editor/Fit.h"
#include "engine/UpperCase.h"
#include "processor/VornTessivaProcessor.h"

// The editor's 33 ms tick: everything the audio side and the processor change behind the
// controls' backs, mirrored into the face.

using namespace vorn::tessiva;

void VornTessivaEditor::timerCallback()
{
    tick();
}

// The order is part of the contract: tick reads index 4 as LIVE, so a light inserted before it
// would enable and disable the wrong controls.
std::array<bool, 8> VornTessivaEditor::currentLights() const
{
    auto on = [this] (int r) { return proc.raw[(size_t) r]->load() > 0.5f; };
    return { on (row::keysOn), on (row::colorOn), on (row::echoOn), on (row::spaceOn), on (row::source),
             on (row::vaivenOn), on (row::freeze), on (row::lfo1On) || on (row::lfo2On) || on (row::lfo3On) };
}

// Returns at the first condition that holds, so the order of the checks is their priority: a
// missing audio device hides everything below it, and a closed mix hides the advice about keys. An
// empty string means there is nothing to say.
juce::String VornTessivaEditor::currentHint() const
{
    auto value = [this] (int r) { return proc.raw[(size_t) r]->load(); };
    auto on = [&] (int r) { return value (r) > 0.5f; };
    const bool live = on (row::source);

    if (audioMissing)
        return noAudioDeviceText;
    if (live && ! proc.inputHeard.load())
        return "LIVE, NO SOUND IN YET  |  PLAY INTO ITS TRACK, OR SOURCE: SAMPLE";
    if (! live)
    {
        // Rounded and clamped to 0..4 because the parameter is a float and is used as an index. A
        // file name still held for the slot is what marks its sound as missing.
        const int slot = juce::jlimit (0, 4, juce::roundToInt (value (row::thread)));
        if (proc.slotFiles[(size_t) slot].isNotEmpty())
            return "THIS THREAD IS MISSING  |  CLICK ITS NAME > FIND IT AGAIN";
    }
    if (value (row::mix) < 0.01f)
        return on (row::dryOn) ? "MIX 0  |  ONLY THE DRY IS HEARD" : "MIX 0, DRY OFF  |  NOTHING IS HEARD";
    if (on (row::keysOn) && display.keyVoices == 0)
        return "KEYS ON  |  PLAY A NOTE (OR KEYS OFF: THE MIRREL FORMS ON ITS OWN)";
    if (! on (row::keysOn) && ! live && proc.wrapperType != juce::AudioProcessor::wrapperType_Standalone
        && ! display.forming)
        return "KEYS OFF  |  THE MIRREL FORMS WHILE THE SONG PLAYS";
    if (display.freeze > 0.5f)
        return "ESCARCHA  |  THE THREAD IS FROZEN; PRESS IT (OR ESC) TO THAW";
    // An unset shoresHeld callback counts as holding no shores, so the hint still appears.
    if (on (row::vaivenOn) && ! (proc.shoresHeld && proc.shoresHeld()))
        return juce::String::fromUTF8 ("VAIVÉN ON, NO SHORES YET  |  CLICK B TO TAKE A PRESET");

    // Only the modules with a switch of their own can be off while something moves them.
    auto silent = [&] (int moved)
    {
        const auto module = partOf (moved);
        const int switchRow = module == "COLOR" ? row::colorOn : module == "ECHO" ? row::echoOn
                            : module == "SPACE" ? row::spaceOn : -1;
        return switchRow >= 0 && ! on (switchRow);
    };
    auto offLine = [] (int moved) { return "  |  " + partOf (moved) + " IS OFF, SO NOTHING IS HEARD"; };

    for (int n = 1; n <= 3; ++n)
    {
        const int r = row::lfoOn (n);
        if (! on (r))
            continue;
        // The row three after an LFO's switch holds its target. The clamp keeps a stray value
        // inside kLfoTargets, whose entry then gives the parameter row being moved.
        const int target = juce::jlimit (0, kNumLfoTargets - 1, (int) value (r + 3));
        const int moved = kLfoTargets[(size_t) target].row;
        if (silent (moved))
            return "LFO " + juce::String (n) + " MOVES " + upperCase (getParamSpec (moved).name) + offLine (moved);
    }

    const auto& pad = *proc.padEngine;
    // A pad that is on still has nothing to report unless its panel is open or it moves or holds
    // by itself.
    if (pad.isOn() && (padPanel != nullptr || pad.isDriveOn() || pad.isHold()))
        for (int i = 0; i < 4; ++i)
        {
            const int t = pad.target (i);
            const auto name = juce::isPositiveAndBelow (t, (int) pad.targetable.size())
                                  ? upperCase (pad.targetable[(size_t) t]->getName (40)) : juce::String ("-");
            // The pad knows its targets by their place in its own list, while silent needs a
            // parameter row, so the row is found by comparing names in upper case. A name that
            // matches no row, such as the "-" of an unset target, gives no hint.
            for (int r = 0; r < kNumParams; ++r)
                if (upperCase (getParamSpec (r).name) == name)
                {
                    if (silent (r))
                        return "VORN PAD MOVES " + name + offLine (r);
                    break;
                }
        }
    return {};
}

void VornTessivaEditor::followRecording()
{
    const int state = proc.engine.recordState.load();
    // A take counts here only if it records from the input; a take from elsewhere leaves the
    // button at REC IN and the stop button hidden.
    const bool armed = (state == take::waiting || state == take::recording) && proc.recordFromInput;
    if (stopRecButton.isVisible() != armed)
        stopRecButton.setVisible (armed);

    recInButton.setToggleState (armed, juce::dontSendNotification);
    // Seconds carry one decimal, so 2.34 reads "2.3 S". The comparison below then lets the button
    // repaint when that text changes rather than at each tick.
    const juce::String text = ! armed ? juce::String ("REC IN")
                            : display.recordState == take::waiting ? juce::String ("WAIT")
                                                                    : juce::String (display.recordSeconds, 1) + " S";
    if (recInButton.getButtonText() != text)
    {
        recInButton.setButtonText (text);
        recInButton.repaint();
    }
}

// Stores the value in use as a property on the control, beside the setting it already shows. Knobs
// and switches lose the property when both agree or when no audio block has come for 400 ms;
// choice boxes keep a true or false there and show the name in use as their text.
void VornTessivaEditor::markHeard (std::uint32_t now)
{
    // Made once: a name spelled out is looked up in the framework's pool of names, under its lock.
    static const juce::Identifier mark ("heard");
    // The unsigned difference survives the wrap of the millisecond count: a stamp 50 ms before the
    // wrap and a time 50 ms after it give 100.
    const bool alive = now - proc.lastAudioMs.load() < 400u;
    auto shownOf = [this] (int r) { return proc.shown[(size_t) r].load(); };
    auto rawOf = [this] (int r) { return proc.raw[(size_t) r]->load(); };

    for (auto& [slider, r] : knobList)
    {
        auto* p = proc.params[(size_t) r];
        const auto& old = slider->getProperties()[mark];
        const double heard = p->convertTo0to1 (shownOf (r));
        // Both values lie in 0..1, so 0.004 is the same share of the travel for any knob, whatever
        // its units. A mark that is present moves only for steps above 0.0015. With the setting at
        // 0.500, a heard 0.503 shows nothing and 0.510 sets a mark; 0.511 then leaves it in place
        // and 0.512 moves it. This spares a repaint for changes too small to see.
        const bool present = alive && std::abs (heard - p->getValue()) > 0.004;
        if (! present && ! old.isVoid())
        {
            slider->getProperties().remove (mark);
            slider->repaint();
        }
        else if (present && (old.isVoid() || std::abs ((double) old - heard) > 0.0015))
        {
            slider->getProperties().set (mark, heard);
            slider->repaint();
        }
    }

    for (auto& [button, r] : switchList)
    {
        const bool shownOn = shownOf (r) >= 0.5f;
        const bool present = alive && shownOn != (rawOf (r) >= 0.5f);
        const bool had = button->getProperties().contains (mark);
        if (present && ! had)
        {
            button->getProperties().set (mark, shownOn);
            button->repaint();
        }
        else if (! present && had)
        {
            button->getProperties().remove (mark);
            button->repaint();
        }
    }

    for (auto& [box, r] : choiceList)
    {
        // Choices are held as floats, so both sides are rounded before they are compared. An index
        // outside the list of names gives an empty text instead of a bad read.
        const int shownIndex = (int) std::nearbyint (shownOf (r));
        const int rawIndex = (int) std::nearbyint (rawOf (r));
        const bool heard = alive && shownIndex != rawIndex;
        const auto& names = getParamSpec (juce::jlimit (0, kNumParams - 1, r)).choices;
        const int index = heard ? shownIndex : rawIndex;
        const auto text = juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();

        juce::Label* label = nullptr;
        // A ComboBox keeps its text in a child Label. Writing to that label without notification
        // changes what is read on the box but leaves the selected item, and so the parameter,
        // alone. With no such child the pointer ends as null and the text is skipped.
        for (auto* child : box->getChildren())
            if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
                break;
        const bool wasHeard = (bool) box->getProperties().getWithDefault (mark, false);
        if (wasHeard != heard || (label != nullptr && label->getText() != text))
        {
            box->getProperties().set (mark, heard);
            if (label != nullptr)
                label->setText (text, juce::dontSendNotification);
            box->repaint();
        }
    }
}

// Only the standalone application has a device of its own to choose; a host runs its plug-ins
// when it likes. The audio's time stamp says whether blocks still come.
void VornTessivaEditor::watchAudio (std::uint32_t now)
{
    // The first tick starts a grace period: an application that has just opened is not reported as
    // silent until audioGoneMs have passed, which gives its device time to start.
    if (! firstTickMs.has_value())
        firstTickMs = now;
    const bool running = now - proc.lastAudioMs.load() < audioGoneMs;
    const bool missing = proc.wrapperType == juce::AudioProcessor::wrapperType_Standalone && ! running
                         && now - *firstTickMs >= audioGoneMs;
    if (missing != audioMissing)
    {
        audioMissing = missing;
        // audioHeard separates a device that stopped from one that never ran. On recovery the
        // status line is cleared only if it still holds one of these two texts, so a newer message
        // is left standing.
        if (missing)
            say (audioHeard ? audioStoppedText : noAudioDeviceText);
        else if (statusText == noAudioDeviceText || statusText == audioStoppedText)
        {
            statusText = {};
            ui::echoText ("STATUS", statusText);
            content.repaint (200, 48, 600, 15);
        }
    }
    audioHeard = audioHeard || running;
}

void VornTessivaEditor::repaintMoved()
{
    auto on = [this] (int r) { return proc.raw[(size_t) r]->load() > 0.5f; };
    // Stores the new value and compares it with the one it replaced, so a single call both tests
    // for a change and remembers it.
    auto moved = [] (auto& last, const auto& now) { return std::exchange (last, now) != now; };

    if (moved (shownCounts, std::array<int, 3> { display.sounding, on (row::keysOn) ? 1 : 0, display.keyVoices }))
        content.repaint (222, 476, 402, 30);

    const auto width = ui::meterWidth (sourceBox.getWidth(), display.inputPeak);
    if (moved (shownMeter, std::pair<float, bool> { width, display.recordState == take::recording }))
        content.repaint (36, 396, 96, 8);

    ThreadNames names { on (row::source), {}, {} };
    for (int t = 0; t < Engine::kNumSlots; ++t)
    {
        // The sample pointers serve as identities for the comparison and are not followed here.
        names.sounds[(size_t) t] = threadView.samples[(size_t) t].get();
        for (int d = 0; d < std::min (display.dropCount, (int) display.drops.size()); ++d)
            names.sounding[(size_t) t] = names.sounding[(size_t) t] || display.drops[(size_t) d].thread == t;
    }
    if (moved (shownNames, names))
        content.repaint (310, 640, 210, 16);

    if (moved (shownStrip, vaivenStrip.face()))
        vaivenStrip.repaint();
}

void VornTessivaEditor::tick()
{
    // Taken once, so that the ages measured in this tick all refer to the same moment.
    const auto now = clock();
    watchAudio (now);

    if (proc.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        vorn::fit::freeShape (*this);

    // The key lights while the panel is open, and while the pad moves on its own.
    const bool padLit = padPanel != nullptr
                        || (proc.padEngine->isOn() && (proc.padEngine->isDriveOn() || proc.padEngine->isHold()));
    if (padKey.getToggleState() != padLit)
        padKey.setToggleState (padLit, juce::dontSendNotification);

    if (presetButton.getButtonText() != proc.presetName)
    {
        presetButton.setButtonText (proc.presetName);
        presetButton.repaint();
    }

    if (randomDock != nullptr)
        randomDock->setOriginal (proc.original.has_value(), proc.showingOriginal);

    // The MIDI action RANDOM: open the dock if need be and roll it, in this same tick.
    if (std::exchange (proc.randomRequested, false))
    {
        if (randomDock == nullptr)
            toggleRandomDock();
        // Tested again because the toggle above need not have left a dock behind.
        if (randomDock != nullptr)
            randomDock->roll();
    }

    const bool learning = midiLearnPending && midiLearnPending();
    midiKey.setToggleState (learning, juce::dontSendNotification);

    {
        // The lock covers the copy and nothing more, so whoever writes the snapshot waits no
        // longer than that.
        const juce::SpinLock::ScopedLockType lock (proc.engine.snapshotLock);
        display = proc.engine.snapshot;
    }
    // Has to come before repaintMoved, which reads the view's samples to tell whether the thread
    // names changed.
    threadView.takeDisplay (display, proc.engine, now);
    // A minimised window is painted nothing; shown again, it is painted whole.
    const bool onScreen = showing == nullptr || showing();
    if (onScreen && ! wasOnScreen)
        repaint();
    wasOnScreen = onScreen;
    if (onScreen && threadView.isVisible())
        threadView.repaintMoved();
    followRecording();

    // The counts, the input meter, the thread names and the VAIVÉN strip follow the sound: each
    // is repainted when what it shows has changed.
    if (onScreen)
        repaintMoved();

    if ((proc.raw[row::vaivenPad]->load() > 0.5f) != padLayout)
    {
        layoutContent();
        content.repaint (zoneBounds[7]);
    }

    // shownFreeze moves only when a repaint is asked for, so slow drift adds up instead of being
    // lost: steps of 0.0004 stay below the threshold twice and trigger a repaint on the third, at
    // 0.0012.
    if (std::abs (display.freeze - shownFreeze) > 0.001f)
    {
        shownFreeze = display.freeze;
        content.repaint (20, 10, 360, 36);
        content.repaint (freezeSwitch.getBounds().expanded (6));
    }

    if (const auto hint = currentHint(); hint != hintText)
    {
        hintText = hint;
        ui::echoText ("HINT", hintText);
        content.repaint (zoneBounds[0].withHeight (30));
    }

    markHeard (now);

    for (int n = 0; n < 3; ++n)
        lfoScopes[n].push (proc.lfoValues[(size_t) n].load(), onScreen);

    const auto lights = currentLights();
    // The whole canvas is repainted because a module's light changes its panel in the fixed
    // picture, not just the area around its switch.
    if (lights != panelLights)
    {
        panelLights = lights;
        content.repaint();
    }

    // LIVE listens to the input: the thread levels and WEAVE have nothing to weigh.
    const bool live = lights[4];
    // Enabled should be the opposite of live, so equality means the fader is out of step. The test
    // keeps setEnabled from being called when nothing has changed.
    for (auto& fader : levelFaders)
        if (fader.isEnabled() == live)
            fader.setEnabled (! live);
    if (weaveKnob.isEnabled() == live)
        weaveKnob.setEnabled (! live);

    // A message stays five seconds, and for as long as a MIDI learn waits for a controller.
    if (statusText.isNotEmpty() && now - statusMs > 5000 && ! learning)
    {
        statusText = {};
        ui::echoText ("STATUS", statusText);
        content.repaint (200, 48, 600, 15);
    }
}
