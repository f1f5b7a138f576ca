// The header's preset controls: the preset menu, "<" and ">", and SAVE.
#include "editor/VornTessivaEditor.h"

#include "engine/FactoryPresets.h"
#include "engine/SafeFiles.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

using namespace vorn::tessiva;

namespace
{
using ui::HistoryPanel;

// The user's presets, by name in natural order so the menu reads the same every time.
juce::Array<juce::File> userPresetFiles()
{
    auto files = VornTessivaProcessor::getUserPresetFolder().findChildFiles (juce::File::findFiles, false, "*.tessiva");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0;
    });
    return files;
}

// What a preset file held that was no number: those rows were left at their defaults.
juce::String unreadableNotice (int unreadable)
{
    if (unreadable == 0)
        return {};
    return "  |  " + juce::String (unreadable) + (unreadable == 1 ? " VALUE" : " VALUES") + " COULD NOT BE READ";
}

// Rows a user preset leaves as they are: the frost, the VAIVÉN crossing, the clock and the
// threads; and the mixer too while MIX LOCK holds it.
bool userPresetKeeps (int r, bool mixLocked)
{
    if (r == row::freeze || (r >= row::mixLock && r <= row::tempo) || r >= row::thread)
        return true;
    return mixLocked && r >= row::mix && r <= row::output;
}

} // namespace

void VornTessivaEditor::showPresetMenu()
{
    const auto& bank = getFactoryPresets();
    juce::PopupMenu menu;
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& preset = bank[i];
        if (i == 0 || preset.category != bank[i - 1].category)
            menu.addSectionHeader (preset.category == "INIT" ? juce::String ("INIT") : preset.category + "S");
        menu.addItem ((int) i + 1, preset.name, true, (int) i == proc.factory && proc.presetName == preset.name);
    }

    const auto files = userPresetFiles();
    if (! files.isEmpty())
    {
        juce::PopupMenu mine;
        for (int j = 0; j < files.size(); ++j)
            mine.addItem (1000 + j, files[j].getFileNameWithoutExtension());
        menu.addSubMenu ("MY PRESETS", mine);
    }

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&presetButton), [safe, files] (int id)
    {
        if (safe == nullptr || id < 1)
            return;
        auto& e = *safe;
        if (id <= 999)
        {
            e.proc.loadFactoryPreset (id - 1);
            e.say ("PRESET  |  " + e.proc.presetName.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
            return;
        }
        const int j = id - 1000;
        if (! juce::isPositiveAndBelow (j, files.size()))
            return;

        const auto& file = files.getReference (j);
        int unreadable = 0;
        auto values = e.proc.filePresetValues (file, &unreadable);
        if (! values.has_value())
        {
            e.say ("PRESET  |  COULD NOT READ " + file.getFileNameWithoutExtension().toUpperCase());
            return;
        }

        const bool mixLocked = e.proc.raw[row::mixLock]->load() >= 0.5f;
        for (int r = 0; r < kNumParams; ++r)
            if (userPresetKeeps (r, mixLocked))
                (*values)[(size_t) r] = e.proc.raw[(size_t) r]->load();

        const VornTessivaProcessor::Held previous { e.proc.presetName, e.proc.factory };
        const auto name = file.getFileNameWithoutExtension();
        e.proc.setValues (*values, HistoryPanel::name ("PRESET  " + name));
        e.proc.presetName = name;
        e.proc.factory = 0;
        e.proc.addHeldStep (previous);
        e.proc.original.reset();
        e.proc.showingOriginal = false;
        e.say ("PRESET  |  " + name.toUpperCase() + unreadableNotice (unreadable));
    });
}

void VornTessivaEditor::stepPreset (int delta)
{
    const int n = (int) getFactoryPresets().size();
    proc.loadFactoryPreset (((delta + n + proc.factory) % n + n) % n);
    say ("PRESET  |  " + proc.presetName.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
}

void VornTessivaEditor::savePreset()
{
    const auto folder = VornTessivaProcessor::getUserPresetFolder();
    folder.createDirectory();

    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    openChooser ({ "Save these settings", folder.getChildFile (proc.presetName + ".tessiva"), "*.tessiva", true },
                 [safe] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->presetFileChosen (chosen);
    });
}

void VornTessivaEditor::presetFileChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    const auto file = chosen.withFileExtension ("tessiva");
    const auto name = file.getFileNameWithoutExtension();

    auto write = [this, file, name]
    {
        const VornTessivaProcessor::Held before { proc.presetName, proc.factory };
        proc.presetName = name;
        const auto xml = proc.makeStateTree().createXml();
        // Declaration, lines wrapped at 60, CR LF: the framework's default text form.
        const bool written = xml != nullptr && file.getParentDirectory().createDirectory().wasOk()
                             && vorn::files::replaceWithText (file, xml->toString());
        if (! written)
        {
            proc.presetName = before.name;
            proc.factory = before.factory;
            say ("SAVE  |  COULD NOT WRITE " + file.getFileName().toUpperCase());
            return;
        }
        say ("SAVED  |  " + name.toUpperCase() + "  |  MY PRESETS");
    };

    // The chooser's own warning is off and the extension may only now have been set: ask here.
    if (! file.existsAsFile())
    {
        write();
        return;
    }
    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    ask ("Replace " + name + "?", "A preset named " + name + " is already in MY PRESETS. Replace it with these settings?",
         [safe, write] (bool yes)
    {
        if (safe != nullptr && yes)
            write();
    });
}
