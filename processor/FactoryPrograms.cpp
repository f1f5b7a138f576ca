// Factory presets as host programs, the preset name as an undo step, and user preset files.
#include "processor/VornTessivaProcessor.h"

#include "engine/FactoryPresets.h"
#include "engine/OutsideNumbers.h"
#include "engine/ProductFolder.h"
#include "engine/SafeFiles.h"
#include "processor/StepNames.h"
#include "processor/StateMigration.h"

#include <cmath>
#include <limits>

using namespace vorn::tessiva;

namespace
{

// The root, its PARAM and PAD children and what the pad keeps inside PAD, with room to spare.
constexpr int kPresetDepth = 8;

// A preset value as the float it is stored as, or nothing when it is no number or none a float holds.
std::optional<float> presetNumber (const juce::var& value)
{
    const auto number = vorn::files::readNumber (value);
    if (! number || ! std::isfinite (*number) || std::abs (*number) > (double) std::numeric_limits<float>::max())
        return {};
    return (float) *number;
}

bool keepsCurrent (int index, bool init, bool mixLocked)
{
    const auto within = [index] (int first, int last) { return index >= first && index <= last; };
    if (index == row::mixLock || index == row::tempo)
        return true;
    if (mixLocked && within (row::mix, row::output))
        return true;
    if (init)
        return false;
    return index == row::freeze || within (row::vaivenOn, row::vaivenPadY) || within (row::thread, row::weave);
}

} // namespace

void VornTessivaProcessor::loadFactoryPreset (int index)
{
    const auto& bank = getFactoryPresets();
    if (! juce::isPositiveAndBelow (index, (int) bank.size()))
        return;

    const Held previous { presetName, factory };
    const auto& preset = bank[(size_t) index];
    const bool init = preset.category == "INIT";
    const bool mixLocked = raw[row::mixLock]->load() >= 0.5f;

    auto values = preset.values;
    for (int i = 0; i < kNumParams; ++i)
        if (keepsCurrent (i, init, mixLocked))
            values[(size_t) i] = raw[(size_t) i]->load();

    setValues (values, ui::HistoryPanel::name ("PRESET  " + preset.name));
    presetName = preset.name;
    factory = index;
    addHeldStep (previous);

    original.reset();
    showingOriginal = false;
}

void VornTessivaProcessor::addHeldStep (const Held& previous)
{
    struct HeldSwap : juce::UndoableAction
    {
        HeldSwap (VornTessivaProcessor& p, Held before)
            : processor (p), previous (std::move (before)), current { p.presetName, p.factory } {}

        bool perform() override
        {
            // The caller has already set the new name: the first perform changes nothing.
            if (! first)
                apply (current);
            first = false;
            return true;
        }

        bool undo() override
        {
            apply (previous);
            return true;
        }

        void apply (const Held& held)
        {
            processor.presetName = held.name;
            processor.factory = held.factory;
        }

        VornTessivaProcessor& processor;
        Held previous, current;
        bool first = true;
    };

    undoManager.perform (new HeldSwap (*this, previous));
}

juce::File VornTessivaProcessor::getUserPresetFolder()
{
    return productFolder().getChildFile ("Presets");
}

juce::String VornTessivaProcessor::unreadableValuesText (int unreadable)
{
    return juce::String (unreadable) + (unreadable == 1 ? " VALUE" : " VALUES") + " COULD NOT BE READ";
}

std::optional<ParamValues> VornTessivaProcessor::filePresetValues (const juce::File& file, int* unreadable) const
{
    const auto xml = vorn::files::readXml (file, kPresetDepth);
    if (xml == nullptr)
        return std::nullopt;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.hasType (apvts.state.getType()))
        return std::nullopt;

    // A value that is no number, or none a float holds, leaves its row at the default, before the
    // drive migration could read it as one.
    int unreadableValues = 0;
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;
        const auto id = child.getProperty ("id").toString();
        bool names = false;
        for (int i = 0; i < kNumParams && ! names; ++i)
            names = getParamSpec (i).id == id;
        if (! names)
            continue;
        if (presetNumber (child.getProperty ("value")))
            continue;
        // A hand-edited element may carry the attribute twice: every copy goes.
        while (child.hasProperty ("value"))
            child.removeProperty ("value", nullptr);
        ++unreadableValues;
    }
    if (unreadable != nullptr)
        *unreadable = unreadableValues;

    keepOldDriveLevel (tree);

    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = getParamSpec (i).def;
    values[row::keysOn] = 1.0f;
    values[row::dryOn] = 0.0f;

    for (const auto& child : tree)
    {
        if (! child.hasProperty ("id") || ! child.hasProperty ("value"))
            continue;
        const auto id = child.getProperty ("id").toString();
        for (int i = 0; i < kNumParams; ++i)
        {
            const auto& row = getParamSpec (i);
            if (row.id != id)
                continue;
            // A hand-edited or damaged file must not put out-of-range values into the engine.
            const auto number = presetNumber (child.getProperty ("value"));
            values[(size_t) i] = number ? juce::jlimit (row.min, row.max, *number) : row.def;
        }
    }
    return values;
}
