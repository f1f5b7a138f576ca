/*
 * Puts the parameters of the named modules back to their defaults under one step name, and empties
 * the shores when they are named and held. applyReset edits a copy of the current values and hands
 * the whole set over at the end, so leaving early changes nothing.
 */
#include "processor/VornTessivaProcessor.h"

#include "processor/StepNames.h"

using namespace vorn::tessiva;

ParamValues VornTessivaProcessor::plainValues() const
{
    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto* parameter = params[(size_t) i];
        // The parameter reports 0 to 1, while the table's defaults are in plain units.
        values[(size_t) i] = parameter->convertFrom0to1 (parameter->getValue());
    }
    return values;
}

VornTessivaProcessor::ResetResult VornTessivaProcessor::applyReset (const juce::StringArray& parts)
{
    const auto before = plainValues();
    auto values = before;
    bool anyRow = false;
    // Only a row's own module resets it: SOURCE, MIX LOCK, VAIVÉN and TEMPO belong to none.
    for (int i = 0; i < kNumParams; ++i)
        if (const auto part = partOf (i); part.isNotEmpty() && parts.contains (part, false))
        {
            values[(size_t) i] = getParamSpec (i).def;
            // The small tolerance keeps rounding in that conversion from counting as a change.
            anyRow = anyRow || std::abs (values[(size_t) i] - before[(size_t) i]) > 0.000001f;
        }

    // Both callbacks may be unset, and shoresHeld is tested before it is called.
    const bool doShores = parts.contains ("SHORES", false) && shoresHeld && shoresHeld() && emptyShoresInStep;

    ResetResult result;
    // Modules are named even if they already stood at their defaults; SHORES only when there is
    // something to empty.
    for (const auto& part : parts)
        if (part != "SHORES" || doShores)
            result.named.add (part);
    result.changed = anyRow || doShores;

    // Nothing to put back makes no step at all.
    if (result.named.isEmpty() || ! result.changed)
        return result;

    setValues (values, ui::HistoryPanel::name ("RESET  " + result.named.joinIntoString (" ")));
    if (doShores)
        emptyShoresInStep();
    return result;
}
