#include "editor/VornTessivaEditor.h"

#include "engine/UpperCase.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

// Presses on the canvas as named undo steps, popup clicks as MIDI menus on controls and as
// module menus on a module's bare canvas.

using namespace vorn::tessiva;

namespace
{
// The module a row answers to in the module menus: its part, or VAIVÉN for the crossing's rows.
// SOURCE, MIX LOCK and TEMPO answer to none, whatever zone they sit in.
juce::String moduleOfRow (int row)
{
    if (const auto part = partOf (row); part.isNotEmpty())
        return part;
    return row >= row::vaivenOn && row <= row::vaivenPadY ? juce::String::fromUTF8 ("VAIVÉN") : juce::String();
}

juce::String moduleOfZone (const juce::String& zoneName)
{
    static const std::pair<const char*, const char*> names[] {
        { "EL HILO", "THREAD" }, { "LAS GOTAS", "DROPS" }, { "THE MIXER", "MIXER" },
    };
    for (const auto& [zone, part] : names)
        if (zoneName == zone)
            return part;
    return zoneName;
}

// The name of a module switch in a menu of several: "LFO 1 ON" reads "LFO 1".
juce::String switchName (int row)
{
    const auto name = upperCase (getParamSpec (row).name);
    const int cut = name.lastIndexOf (" ON");
    return cut >= 0 ? name.substring (0, cut) : name;
}

int firstTargetIn (const juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        const auto& t = child->getProperties()["midiTarget"];
        if (! t.isVoid() && (int) t >= 0)
            return (int) t;
        if (const int inner = firstTargetIn (*child); inner >= 0)
            return inner;
    }
    return -1;
}
} // namespace

void VornTessivaEditor::mouseDown (const juce::MouseEvent& e)
{
    pressedOn = nullptr;
    if (ui::isPopupClick (e))
    {
        // The second click of a popup double-click would open the same menu again.
        if (e.getNumberOfClicks() > 1)
            return;

        for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
        {
            const auto& target = c->getProperties()["midiTarget"];
            if (target.isVoid())
                continue;
            if ((int) target >= 0 && onMidiMenu)
            {
                onMidiMenu (*c, (int) target);
                return;
            }
            break;
        }

        if (e.originalComponent == &content)
        {
            const auto p = e.getEventRelativeTo (&content).position;
            const int zone = zoneAt (p);
            if (zone >= 0)
            {
                showModuleMenu (moduleZones()[(size_t) zone]);
                return;
            }
        }
    }

    openGesture();
    pressedOn = e.originalComponent;
}

void VornTessivaEditor::openGesture()
{
    // Unnamed until the release names it after what the gesture changed.
    proc.beginStep ({});
    gestureStart = proc.plainValues();
    for (int r = 0; r < kNumParams; ++r)
        gestureMotion[(size_t) r] = proc.apvts.motionCount (proc.params[(size_t) r]->getParameterIndex());
    ++gestureCount;
}

ui::StepFrame VornTessivaEditor::controlStep()
{
    auto before = [this] (juce::Component& control)
    {
        // No press began this change (a key on the focused control): it is a step of its own.
        if (pressedOn == nullptr || (pressedOn != &control && ! control.isParentOf (pressedOn)))
            openGesture();
    };
    auto after = [this] (juce::Component&)
    {
        pressedOn = nullptr;
        nameGesture();
    };
    return { before, after };
}

void VornTessivaEditor::showMidiMenuOf (juce::Component& control, const ui::MidiMenuFacts& facts,
                                        std::function<void (int)> handler)
{
    if (! showMenu)
        return;
    showMenu (ui::midiMenu (facts), juce::PopupMenu::Options().withTargetComponent (&control),
              [safe = juce::Component::SafePointer<juce::Component> (&control), handler = std::move (handler)] (int result)
              {
                  if (result != 0 && safe != nullptr && handler)
                      handler (result);
              });
}

void VornTessivaEditor::mouseUp (const juce::MouseEvent&)
{
    nameGesture();
    // Changes that land after the release (a view finishing its drag) are named once more.
    if (callLater)
        callLater (300, [safe = juce::Component::SafePointer<VornTessivaEditor> (this), count = gestureCount]
        {
            if (safe != nullptr && safe->gestureCount == count)
                safe->nameGesture();
        });
}

void VornTessivaEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    // A control's double-click (a fader home) lands after the release's naming.
    nameGesture();
}

void VornTessivaEditor::nameGesture()
{
    // The parameter state writes knob moves into the undo history on its own timer, up to
    // 500 ms after an idle spell; flush first, or a single click would stay unnamed.
    proc.apvts.copyState();

    auto& undo = proc.undoManager;
    // Nothing recorded since the press (or no step at all), or a step someone else named.
    if (undo.getNumActionsInCurrentTransaction() == 0 || undo.getUndoDescription().isNotEmpty())
        return;

    const auto now = proc.plainValues();
    std::vector<int> changed;
    for (int r = 0; r < kNumParams; ++r)
        // A row that motion moved meanwhile (DRIVE, a controller) is not in the step.
        if (std::abs (now[(size_t) r] - gestureStart[(size_t) r]) > 0.000001f
            && proc.apvts.motionCount (proc.params[(size_t) r]->getParameterIndex()) == gestureMotion[(size_t) r])
            changed.push_back (r);

    juce::String label ("CHANGE");
    if (changed.size() == 1)
    {
        const int r = changed.front();
        auto* p = proc.params[(size_t) r];
        label = upperCase (getParamSpec (r).name) + "  " + p->getText (p->convertTo0to1 (gestureStart[(size_t) r]), 24).trim()
                + " > " + p->getText (p->getValue(), 24).trim();
    }
    else if (changed.size() > 1)
    {
        label = upperCase (getParamSpec (changed.front()).name) + " + " + juce::String ((int) changed.size() - 1) + " MORE";
    }
    undo.setCurrentTransactionName (ui::HistoryPanel::name (label));
}

void VornTessivaEditor::collectModule (const ModuleZone& zone, std::vector<int>& rows, std::vector<int>& switches) const
{
    const auto module = moduleOfZone (zone.name);
    for (auto* child : content.getChildren())
    {
        if (! child->isVisible())
            continue;
        const auto b = child->getBounds();
        if (! zone.bounds.contains (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2))
            continue;

        const auto& own = child->getProperties()["midiTarget"];
        const int target = own.isVoid() ? firstTargetIn (*child) : (int) own;
        if (target < 0 || target >= kNumParams || moduleOfRow (target) != module)
            continue;
        if (std::find (rows.begin(), rows.end(), target) != rows.end())
            continue;
        rows.push_back (target);
        const auto& spec = getParamSpec (target);
        if (spec.kind == ParamKind::toggle && spec.id.endsWith ("On"))
            switches.push_back (target);
    }
    if (! zone.switches.empty())
        switches = zone.switches;
}

void VornTessivaEditor::showModuleMenu (const ModuleZone& zone)
{
    std::vector<int> rows, switches;
    collectModule (zone, rows, switches);
    if (rows.empty())
        return;

    const auto current = proc.plainValues();
    juce::PopupMenu menu;
    menu.addSectionHeader (zone.name);
    for (size_t i = 0; i < switches.size(); ++i)
    {
        const bool on = current[(size_t) switches[i]] >= 0.5f;
        const auto named = switches.size() == 1 ? juce::String() : " " + switchName (switches[i]);
        menu.addItem (100 + (int) i, on ? "TURN OFF" + named + "  (every setting stays)" : "TURN ON" + named);
    }
    menu.addItem (1, "RESET " + zone.name + "  (back to the start; UNDO takes it back)");

    auto handler = [safe = juce::Component::SafePointer<VornTessivaEditor> (this), name = zone.name, rows, switches] (int result)
    {
        if (safe == nullptr)
            return;
        auto& editor = *safe;
        const bool isSwitch = result >= 100 && result < 100 + (int) switches.size();
        if (result != 1 && ! isSwitch)
            return;

        auto values = editor.proc.plainValues();
        juce::String label;
        if (result == 1)
        {
            for (int r : rows)
                values[(size_t) r] = getParamSpec (r).def;
            // A module put back is a module heard.
            if (! switches.empty())
                values[(size_t) switches.front()] = 1.0f;
            label = "RESET  " + name;
        }
        else
        {
            const int r = switches[(size_t) (result - 100)];
            const bool nowOn = values[(size_t) r] < 0.5f;
            values[(size_t) r] = nowOn ? 1.0f : 0.0f;
            label = (switches.size() == 1 ? name : switchName (r)) + (nowOn ? "  ON" : "  OFF");
        }
        editor.proc.setValues (values, ui::HistoryPanel::name (label));
        editor.say (label + (label.endsWith ("OFF") ? "   (EVERY SETTING STAYS)" : "   (UNDO TAKES IT BACK)"));
    };

    if (showMenu)
        showMenu (menu, juce::PopupMenu::Options(), std::move (handler));
}
