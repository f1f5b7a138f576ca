// The header's preset controls: the preset menu, "<" and ">", and SAVE.
#include "editor/VornTessivaEditor.h"

#include "engine/FactoryPresets.h"
#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"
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
    return "  |  " + VornTessivaProcessor::unreadableValuesText (unreadable);
}

// Rows a user preset leaves as they are: the frost, the VAIVÉN crossing, the clock and the
// threads; and the mixer too while MIX LOCK holds it.
bool userPresetKeeps (int r, bool mixLocked)
{
    if (r == row::freeze || (r >= row::mixLock && r <= row::tempo) || r >= row::thread)
        return true;
    return mixLocked && r >= row::mix && r <= row::output;
}

// A category's section header: its plural as a reader expects it ("GLITCHES"); INIT and LIVE
// are no nouns and stand as they are.
juce::String sectionTitle (const juce::String& category)
{
    if (category == "INIT" || category == "LIVE")
        return category;
    for (auto ending : { "CH", "SH", "S", "X", "Z" })
        if (category.endsWith (ending))
            return category + "ES";
    return category + "S";
}

// How many rows of the preset menu fit in one column on the screen it opens on, at the scale it
// opens at (the framework's own margins taken off); 0 when no screen is known.
int presetRowsThatFit (juce::Component& target)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target.getScreenBounds());
    if (display == nullptr)
        return 0;
    auto& look = target.getLookAndFeel();
    int width = 0, rowHeight = 0;
    look.getIdealPopupMenuItemSize ("INIT", false, -1, width, rowHeight);
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&target);
    const auto height = (float) display->safeAreaInsets.subtractedFrom (display->totalArea).getHeight() / scale
                        - 24.0f - 2.0f * (float) look.getPopupMenuBorderSize();
    return juce::jmax (4, (int) height / juce::jmax (1, rowHeight));
}

} // namespace

void VornTessivaEditor::showPresetMenu()
{
    const auto& bank = getFactoryPresets();
    const auto files = userPresetFiles();

    // One row per header and per preset (and MY PRESETS at the end). Columns are broken here
    // rather than by the framework, so that a column starting inside a section starts with that
    // section's header again; the columns are balanced within what the screen holds.
    int rows = (int) bank.size() + (files.isEmpty() ? 0 : 1);
    for (size_t i = 0; i < bank.size(); ++i)
        rows += i == 0 || bank[i].category != bank[i - 1].category ? 1 : 0;
    const int fit = presetRowsThatFit (presetButton);
    int perColumn = rows;
    if (fit > 0 && rows > fit)
    {
        // A repeated header takes a row in each column after the first: room for them.
        int columns = (rows + fit - 1) / fit;
        while (rows + columns - 1 > columns * fit)
            ++columns;
        perColumn = juce::jmin (fit, (rows + columns - 1) / columns + columns - 1);
    }

    juce::PopupMenu menu;
    int inColumn = 0;
    auto breakColumn = [&]
    {
        menu.addColumnBreak();
        inColumn = 0;
    };
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& preset = bank[i];
        const bool opens = i == 0 || preset.category != bank[i - 1].category;
        if (opens && inColumn > 0 && inColumn + 2 > perColumn)
            breakColumn();   // a header never ends a column
        else if (! opens && inColumn >= perColumn)
            breakColumn();
        if (opens || inColumn == 0)
        {
            menu.addSectionHeader (sectionTitle (preset.category));
            ++inColumn;
        }
        menu.addItem ((int) i + 1, preset.name, true, (int) i == proc.factory && proc.presetName == preset.name);
        ++inColumn;
    }

    if (! files.isEmpty())
    {
        juce::PopupMenu mine;
        for (int j = 0; j < files.size(); ++j)
            mine.addItem (1000 + j, files[j].getFileNameWithoutExtension());
        // Into the last column while the screen holds it.
        if (fit > 0 && inColumn >= fit)
            breakColumn();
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
            e.say ("PRESET  |  " + upperCase (e.proc.presetName) + "  |  UNDO BRINGS BACK WHAT YOU HAD");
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
            e.say ("PRESET  |  COULD NOT READ " + upperCase (file.getFileNameWithoutExtension()));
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
        e.say ("PRESET  |  " + upperCase (name) + unreadableNotice (unreadable));
    });
}

void VornTessivaEditor::stepPreset (int delta)
{
    const int n = (int) getFactoryPresets().size();
    proc.loadFactoryPreset (((delta + n + proc.factory) % n + n) % n);
    say ("PRESET  |  " + upperCase (proc.presetName) + "  |  UNDO BRINGS BACK WHAT YOU HAD");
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
            say ("SAVE  |  COULD NOT WRITE " + upperCase (file.getFileName()));
            return;
        }
        say ("SAVED  |  " + upperCase (name) + "  |  MY PRESETS");
    };

    // The chooser's own warning is off and the extension may only now have been set: ask here.
    if (! file.existsAsFile())
    {
        write();
        return;
    }
    juce::Component::SafePointer<VornTessivaEditor> safe (this);
    ask ("REPLACE " + upperCase (name) + "?", "A preset named " + name + " is already in MY PRESETS. Replace it with these settings?",
         [safe, write] (bool yes)
    {
        if (safe != nullptr && yes)
            write();
    });
}
