/*
 * Opens and closes two docks of the same RandomDock class and carries out what their keys ask for.
 * A dock only hands back the ticked parts through its callbacks. The editor changes the values
 * through proc and answers on the dock's status line if the dock is still open. The memory behind
 * ORIGINAL lives in proc, not in the dock, so closing and reopening the RANDOM dock keeps it.
 * Ticks and other dock state go to the settings on closing and are put back on the next opening.
 */
#include "editor/VornTessivaEditor.h"

#include "editor/RollRandom.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

// The RANDOM and RESET docks: opening and closing them, the roll with its ORIGINAL memory, and
// the reset of ticked parts.

using namespace vorn::tessiva;
using ui::RandomDock;

namespace
{
// These strings are more than labels: they key the tips in partTip and travel back through onRoll
// as the parts to roll or reset. A renamed part has to change in all those places.
const juce::StringArray& soundParts()
{
    static const juce::StringArray parts { "THREAD", "DROPS", "KEYS", "COLOR", "ECHO", "SPACE", "MIXER", "LFO" };
    return parts;
}

std::vector<RandomDock::Chip> chipsOf (const juce::StringArray& parts)
{
    std::vector<RandomDock::Chip> chips;
    for (const auto& part : parts)
        chips.push_back ({ part, VornTessivaEditor::partTip (part) });
    return chips;
}

// Takes the list by value, so adding SHORES for the RESET dock leaves the shared static list of
// soundParts as it is.
juce::StringArray with (juce::StringArray parts, const char* more)
{
    parts.add (more);
    return parts;
}
} // namespace

juce::String VornTessivaEditor::partTip (const juce::String& part)
{
    static const std::pair<const char*, const char*> tips[] {
        { "THREAD", "THREAD: POSITION, SCAN, SPRAY, SIZE, DENSITY, CHAOS, GRID (RESET also thaws ESCARCHA; the SOURCE and the loaded sound stay)" },
        { "DROPS", "DROPS: PITCH, FINE, SCATTER, STEPS, REVERSE, SHAPE, SPREAD" },
        { "KEYS", "KEYS: MODE, ATTACK, RELEASE (RANDOM never turns KEYS on or off)" },
        { "COLOR", "COLOR: its light, TONE, RESONANCE, DRIVE, BITS" },
        { "ECHO", "ECHO: its light, TYPE, TIME, FEEDBACK, WOW, MIX" },
        { "SPACE", "SPACE: its light, TYPE, SIZE, DECAY, MIX" },
        { "MIXER", "MIXER: LOW CUT, WIDTH (RESET also puts back MIX, DRY and OUT)" },
        { "LFO", "LFO: the three LFOs: their lights, WAVE, RATE, TARGET, DEPTH" },
        { "SHORES", "SHORES: VAIV\xc3\x89N's shores B .. H, emptied (A is always the knobs)" },
    };
    // The lookup is exact and case-sensitive, and a part without an entry gets its own name as its
    // tip. fromUTF8 is needed for the accented letter in the SHORES tip.
    for (const auto& [name, tip] : tips)
        if (part == name)
            return juce::String::fromUTF8 (tip);
    return part;
}

void VornTessivaEditor::storeDockState (const char* key, const RandomDock& dock)
{
    if (settings == nullptr)
        return;
    settings->setValue (key, dock.getState());
    settings->saveIfNeeded();
}

void VornTessivaEditor::sayToDock (RandomDock& dock, const juce::String& text)
{
    dock.status = text;
    dock.repaint();
}

// ---- RANDOM

void VornTessivaEditor::toggleRandomDock()
{
    // One method both opens and closes, and Esc in keyPressed comes through here as well. The
    // state has to be stored before reset() destroys the dock it is read from.
    if (randomDock != nullptr)
    {
        storeDockState ("random", *randomDock);
        randomDock.reset();
        randomKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);
    closeOverlaysBut (&randomDock);

    std::vector<RandomDock::Quick> quicks {
        { "THE MIRREL", { "THREAD", "DROPS" } },
        { "THE LIGHT", { "COLOR", "ECHO", "SPACE" } },
        { "THE MODULES", { "KEYS", "COLOR", "ECHO", "SPACE", "LFO" } },
        { "ALL", soundParts() },
    };
    RandomDock::Words words;
    words.actionTip = juce::String::fromUTF8 ("ROLL (RETURN): roll again. Every roll is one undo step. SOURCE, KEYS ON / OFF, MIX, "
                                              "DRY, VOLUME, ESCARCHA, TEMPO and VAIVÉN never change");
    randomDock = std::make_unique<RandomDock> (chipsOf (soundParts()), std::move (quicks),
                                               juce::StringArray { "THREAD", "DROPS" }, std::move (words));
    // Comes after construction, so a stored state is applied over the default ticks THREAD and
    // DROPS.
    if (settings != nullptr)
        randomDock->setState (settings->getValue ("random"));

    randomDock->onRoll = [this] (const juce::StringArray& parts, float amount) { rollParts (parts, amount); };
    randomDock->onOriginal = [this] { flipOriginal(); };
    // A new dock knows nothing of earlier rolls, so it is told whether an original exists and
    // whether that is what sounds now.
    randomDock->setOriginal (proc.original.has_value(), proc.showingOriginal);
    randomDock->onClose = closeLater (&VornTessivaEditor::randomDock, &VornTessivaEditor::toggleRandomDock);

    // addChildComponent leaves visibility alone, so the dock is made visible by hand first. Focus
    // comes last and only when the editor is on screen, since JUCE expects a showing component
    // there.
    randomDock->setVisible (true);
    content.addChildComponent (*randomDock);
    randomKey.setToggleState (true, juce::dontSendNotification);
    layoutContent();
    if (isShowing())
        randomDock->grabKeyboardFocus();
}

void VornTessivaEditor::rollParts (const juce::StringArray& parts, float amount)
{
    // The original is taken before the first roll and then kept through a run of rolls. Start at
    // A, roll to B, roll to C: ORIGINAL still gives A. Rolling while the original is showing takes
    // the current values afresh, so tweaks made to A are in the new original.
    if (! proc.original.has_value() || proc.showingOriginal)
    {
        proc.original = proc.plainValues();
        proc.originalHeld = VornTessivaProcessor::Held { proc.presetName, proc.factory };
    }

    auto values = proc.plainValues();
    if (! parts.isEmpty())
        rollRandom (values, parts, juce::jlimit (0.0f, 1.0f, amount), proc.random);

    const auto named = parts.joinIntoString (" ");
    proc.setValues (values, ui::HistoryPanel::name ("RANDOM  " + named));
    // Kept so that flipOriginal has something to come back to. The preset name and factory mark
    // are kept beside the values because a flip restores them separately.
    proc.rolled = values;
    proc.rolledHeld = { proc.presetName, proc.factory };
    proc.showingOriginal = false;

    if (randomDock != nullptr)
    {
        // What changed, whole; what never changes is the ROLL key's to say (the line holds no more).
        sayToDock (*randomDock, "RANDOM  " + named);
        randomDock->setOriginal (true, false);
    }
}

// Swaps the current sound with the remembered one. Without an original no value changes and no
// step is made; only the dock is refreshed.
void VornTessivaEditor::flipOriginal()
{
    if (proc.original.has_value())
    {
        // Read before either branch overwrites the name, because addHeldStep below needs the name
        // as it was before the flip.
        const VornTessivaProcessor::Held previous { proc.presetName, proc.factory };
        if (proc.showingOriginal)
        {
            proc.setValues (proc.rolled, ui::HistoryPanel::name ("BACK TO RANDOM"));
            proc.presetName = proc.rolledHeld.name;
            proc.factory = proc.rolledHeld.factory;
        }
        else
        {
            // Tweaks made after the roll come back with BACK TO RANDOM.
            proc.rolled = proc.plainValues();
            // Must be stored before setValues puts the original in place. Roll to B, tweak to B2,
            // press ORIGINAL: rolled holds B2, and the next flip returns B2, not B.
            proc.rolledHeld = { proc.presetName, proc.factory };
            proc.setValues (*proc.original, ui::HistoryPanel::name ("ORIGINAL"));
            // If no name was remembered with the original, the current name and factory mark stay.
            const auto held = proc.originalHeld.value_or (VornTessivaProcessor::Held { proc.presetName, proc.factory });
            proc.presetName = held.name;
            proc.factory = held.factory;
        }
        // The name joins the values' step: one undo puts back both.
        proc.addHeldStep (previous);
        proc.showingOriginal = ! proc.showingOriginal;
    }

    if (randomDock != nullptr)
    {
        randomDock->setOriginal (proc.original.has_value(), proc.showingOriginal);
        sayToDock (*randomDock, proc.showingOriginal ? "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED" : "BACK TO THE ROLL");
    }
}

// ---- RESET

void VornTessivaEditor::toggleResetPanel()
{
    // Same open and close pattern as the RANDOM dock, but under its own settings key, so the two
    // docks remember their ticks apart.
    if (resetDock != nullptr)
    {
        storeDockState ("reset", *resetDock);
        resetDock.reset();
        resetKey.setToggleState (false, juce::dontSendNotification);
        wayBack (false);
        return;
    }

    wayBack (true);
    closeOverlaysBut (&resetDock);

    // SHORES can be reset but not rolled, so it is added only here, as a ninth chip.
    const auto all = with (soundParts(), "SHORES");
    std::vector<RandomDock::Quick> quicks {
        { "SOUND ONLY", { "THREAD", "DROPS", "KEYS", "COLOR", "ECHO", "SPACE", "LFO" } },
        { "ALL BUT THE SHORES", soundParts() },
        { "EVERYTHING", all },
    };
    RandomDock::Words words;
    words.title = "RESET";
    words.action = "RESET";
    words.close = "CANCEL";
    words.actionTip = "RESET (RETURN): what is ticked goes back to the start, as one undo step";
    words.closeTip = "CANCEL (ESC): nothing changes. The RESET key opens it again";
    words.hint = "EVERYTHING ELSE STAYS. UNDO TAKES IT BACK.";
    // A reset has no strength to set, so the amount is hidden and the onRoll callback below
    // ignores the float it is given.
    words.amountShown = false;

    resetDock = std::make_unique<RandomDock> (chipsOf (all), std::move (quicks), juce::StringArray { "THREAD", "DROPS" },
                                              std::move (words));
    if (settings != nullptr)
        resetDock->setState (settings->getValue ("reset"));

    resetDock->onRoll = [this] (const juce::StringArray& parts, float) { resetParts (parts); };
    resetDock->onClose = closeLater (&VornTessivaEditor::resetDock, &VornTessivaEditor::toggleResetPanel);

    resetDock->setVisible (true);
    content.addChildComponent (*resetDock);
    resetKey.setToggleState (true, juce::dontSendNotification);
    layoutContent();
    if (isShowing())
        resetDock->grabKeyboardFocus();
}

void VornTessivaEditor::resetParts (const juce::StringArray& parts)
{
    // The dock may be closed (null), in which case the reset still runs and tell does nothing.
    auto* dock = resetDock.get();
    auto tell = [dock] (const juce::String& text)
    {
        if (dock != nullptr)
        {
            dock->status = text;
            dock->repaint();
        }
    };

    // Returns before applyReset, so an empty selection touches neither the values nor the undo
    // history.
    if (parts.isEmpty())
    {
        tell ("NOTHING TICKED");
        return;
    }

    const auto result = proc.applyReset (parts);
    if (result.named.isEmpty())
        tell ("NOTHING TO RESET");
    else if (! result.changed)
        // No step was made: saying UNDO would take it back would not be true.
        tell ("ALREADY AT THE START");
    else
        tell ("RESET  " + result.named.joinIntoString (" ") + "  (UNDO takes it back)");
    vaivenStrip.repaint();
}
