// The View menu and the skin, VAIVÉN KEEP, the keyboard and the way back.
#include "editor/VornTessivaEditor.h"

#include "editor/KeepBlend.h"
#include "midimap/MidiMap.h"
#include "pad/PadEngine.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{
// Menu ids are 10 plus the index here, so nine sizes use 10 to 18. The range check in the menu
// callback has 18 written out and must follow when a size is added or removed. The first and last
// entries are also the limits the scale is clamped to.
constexpr std::array<double, 9> viewSizes { 0.5, 0.6, 0.7, 0.85, 1.0, 1.15, 1.3, 1.5, 1.75 };

// The largest scale that leaves 16 px across and 64 px down of the free area.
double fitOf (juce::Rectangle<int> f)
{
    // With no usable free area nothing is known about the screen, so the largest size counts as
    // fitting. Otherwise the tighter direction decides: a free area of 1200 x 800 gives 1184 /
    // 1000 = 1.184 across and 736 / 864 = 0.852 down, so 0.852.
    if (f.getWidth() < 1 || f.getHeight() < 1)
        return 1.75;
    return juce::jlimit (0.5, 1.75, std::min ((f.getWidth() - 16) / 1000.0, (f.getHeight() - 64) / 864.0));
}

void repaintAll (juce::Component& c)
{
    c.repaint();
    for (auto* child : c.getChildren())
        repaintAll (*child);
}
} // namespace

// ---- the View menu

void VornTessivaEditor::showViewMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("SKIN");
    menu.addItem (1, "NOCHE", true, currentSkin() == Skin::space);
    menu.addItem (2, "VORN", true, currentSkin() == Skin::vorn);
    menu.addSectionHeader ("SIZE  (or drag the bottom-right corner)");

    const double current = getWidth() / 1000.0;
    // The small allowance keeps a size that fits exactly from being greyed out by rounding. With a
    // fit of 0.852, 85 % can be chosen and 100 % cannot.
    const double limit = fitOf (freeArea()) + 0.001;
    for (size_t k = 0; k < viewSizes.size(); ++k)
    {
        const double s = viewSizes[k];
        const bool fits = limit >= s;
        // The tick allows 0.02 either way, since a width rounded to whole pixels or dragged by
        // hand seldom hits a listed size exactly.
        menu.addItem (10 + (int) k, juce::String (juce::roundToInt (s * 100.0)) + " %" + (fits ? "" : "  (BIGGER THAN THIS SCREEN)"),
                      fits, std::abs (current - s) < 0.02);
    }

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&skinKey), [safe] (int id)
    {
        // The menu answers later, when the editor may be gone, hence the SafePointer. A menu
        // dismissed without a choice gives 0.
        if (safe == nullptr || id < 1)
            return;
        auto& e = *safe;
        if (id == 1 || id == 2)
        {
            e.applySkin (id == 1 ? Skin::space : Skin::vorn, true);
            return;
        }
        if (id < 10 || id > 18)
            return;

        const double requested = juce::jlimit (0.5, 1.75, viewSizes[(size_t) (id - 10)]);
        const auto f = e.freeArea();
        // The free area is read again at the click, because it may differ from when the menu was
        // built. The outer max keeps the scale at 0.5 or more, even where the screen has less room
        // than that.
        const double scale = (f.getWidth() < 1 || f.getHeight() < 1)
                                 ? requested
                                 : std::max (std::min ({ requested, (f.getWidth() - 16) / 1000.0, (f.getHeight() - 64) / 864.0 }), 0.5);
        e.setBounds (e.getX(), e.getY(), juce::roundToInt (1000.0 * scale), juce::roundToInt (864.0 * scale));
        // The size asked for, not the one the screen allowed: a larger screen gets it next time.
        if (e.settings != nullptr)
        {
            e.settings->setValue ("scale", requested);
            e.settings->saveIfNeeded();
        }
    });
}

void VornTessivaEditor::applySkin (Skin skin, bool)
{
    // Set first, because the colours, the rebuilt pad panel and the repaints below should all find
    // the new skin.
    currentSkin() = skin;
    look.applyColours();
    // The pad panel takes its colours when it is built: build it again.
    if (padPanel != nullptr)
    {
        // The first call closes the open panel and the second builds it anew; a single call would
        // leave it closed.
        toggleVornPad();
        toggleVornPad();
    }
    layoutContent();
    if (settings != nullptr)
    {
        settings->setValue ("skin", skin == Skin::space ? 1 : 0);
        settings->saveIfNeeded();
    }
    repaintAll (content);
    repaint();
}

// ---- VAIVÉN KEEP

void VornTessivaEditor::keep()
{
    // Turns what the crossing blends at this moment into plain knob values, as one undo step. With
    // VAIVÉN off it stops before anything is written.
    if (proc.raw[row::vaivenOn]->load() < 0.5f)
    {
        say (juce::CharPointer_UTF8 ("VAIV\xc3\x89N IS OFF  |  NOTHING TO KEEP"));
        return;
    }

    // The blend works on normalised 0..1 values, while raw and the shores hold plain ones.
    // Everything is converted on the way in, and the result is converted back by the same
    // parameter.
    auto toNormal = [this] (int r, float plain) { return proc.params[(size_t) r]->convertTo0to1 (plain); };
    vorn::vaiven::KeepInput in;
    for (int r = 0; r < kNumParams; ++r)
        in.knobs[(size_t) r] = toNormal (r, proc.raw[(size_t) r]->load());
    // Shore 0 is skipped because A is the knobs, already passed in knobs. Shores 1 to 7 land at 0
    // to 6, and an empty shore stays unset.
    for (int k = 1; k < 8; ++k)
        if (const auto& shore = proc.shores[(size_t) k]; shore.has_value())
        {
            ParamValues normal {};
            for (int r = 0; r < kNumParams; ++r)
                normal[(size_t) r] = toNormal (r, shore->values[(size_t) r]);
            in.shores[(size_t) (k - 1)] = normal;
        }
    in.pad = proc.raw[row::vaivenPad]->load() >= 0.5f;
    in.route = (int) proc.raw[row::vaivenRoute]->load();
    in.position = proc.ferry.shownPos.load (std::memory_order_relaxed);
    in.padX = proc.ferry.shownPad[0].load (std::memory_order_relaxed);
    in.padY = proc.ferry.shownPad[1].load (std::memory_order_relaxed);

    const auto& kinds = proc.ferry.kind;
    const auto blend = vorn::vaiven::keepBlend (in, kinds);
    ParamValues values {};
    // Rows of kind never take no part in the crossing, so their plain value is copied straight,
    // without a trip through 0..1 and back.
    for (int r = 0; r < kNumParams; ++r)
        values[(size_t) r] = kinds[(size_t) r] == vorn::vaiven::never
                                 ? proc.raw[(size_t) r]->load()
                                 : proc.params[(size_t) r]->convertFrom0to1 (blend[(size_t) r]);
    // The crossing is switched off and its position, tide and pad put to 0 within the same step.
    // Left on, it would go on blending on top of knobs that already hold the blend.
    for (int r : { (int) row::vaivenOn, (int) row::vaivenPos, (int) row::vaivenTide, (int) row::vaivenPadX, (int) row::vaivenPadY })
        values[(size_t) r] = 0.0f;

    proc.setValues (values, ui::HistoryPanel::name (juce::CharPointer_UTF8 ("VAIV\xc3\x89N  KEEP")));
    // The remembered original belongs to the sound before KEEP. Dropping it makes the next roll
    // take the kept values as its new original.
    proc.original.reset();
    proc.showingOriginal = false;
    say (juce::CharPointer_UTF8 ("VAIV\xc3\x89N  |  KEPT  |  THE KNOBS ARE THE BLEND NOW (UNDO TAKES IT BACK)"));
}

// ---- keys

bool VornTessivaEditor::keyPressed (const juce::KeyPress& key)
{
    // Raw flags also carry mouse buttons, so only the four keyboard modifiers are kept. The
    // comparisons below are exact: an extra Alt with undo does not match.
    const int mods = key.getModifiers().getRawFlags()
                      & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                         | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    const int code = key.getKeyCode();

    if (code != juce::KeyPress::escapeKey || mods != 0)
    {
        // The range check keeps special keys with large codes away from the letter comparison, and
        // lower-casing makes Z and z the same key.
        auto is = [code] (char letter) { return code <= 255 && code >= 0 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == (juce::juce_wchar) letter; };
        const int command = juce::ModifierKeys::commandModifier;
        if (mods == command && is ('z'))
            proc.undoManager.undo();
        else if ((mods == (command | juce::ModifierKeys::shiftModifier) && is ('z')) || (mods == command && is ('y')))
            proc.undoManager.redo();
        else
            return false;
        return true;
    }

    // Esc steps back out of one thing per press, the most recent kind first.
    if (cancelMidiLearn && cancelMidiLearn())
    {
        say ("MIDI LEARN CANCELLED");
        return true;
    }
    // Toggling is only called where the dock exists, so here it can only close it. The order of
    // these checks is the order in which repeated Esc presses peel things away.
    if (randomDock != nullptr)
    {
        toggleRandomDock();
        return true;
    }
    if (resetDock != nullptr)
    {
        toggleResetPanel();
        return true;
    }
    if (padPanel != nullptr)
    {
        toggleVornPad();
        return true;
    }
    if (historyPanel != nullptr)
    {
        toggleHistory();
        return true;
    }
    if (thanksPage.isVisible() && thanksPage.onClose)
    {
        thanksPage.onClose();
        return true;
    }
    if (recordingBusy())
    {
        stopRecording();
        return true;
    }
    if (mapView.isVisible())
    {
        // An armed map takes two presses: the first only turns REC off, the second hides the map.
        if (! mapView.recordArmed)
            showMap (false);
        else
        {
            mapView.setRecord (false);
            say ("MAP  |  REC OFF");
        }
        return true;
    }
    // Checked first because toggleFreeze flips the state; without the check Esc could freeze the
    // thread instead of thawing it.
    if (proc.raw[row::freeze]->load() > 0.5f)
    {
        proc.toggleFreeze();
        say ("ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN");
        return true;
    }
    auto& pad = *proc.padEngine;
    if (pad.isOn() && (pad.isDriveOn() || pad.isHold()))
    {
        // No step of its own: the two changes join the step the last click opened.
        pad.setDrive (false);
        pad.setHold (false);
        say ("WXYZ  |  DRIVE AND HOLD OFF");
    }
    // A plain Esc counts as handled even when there was nothing left to step out of.
    return true;
}
