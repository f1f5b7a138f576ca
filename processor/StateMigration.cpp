/*
 * Edits a saved state's tree in place, and only when its version is old and both colorOn and drive
 * are in effect. Values come from child entries matched by id, with table defaults behind them.
 * The version stays as it was, so a second call on the same tree would raise the output again.
 */
#include "processor/StateMigration.h"

#include "engine/OutsideNumbers.h"
#include "engine/ParamTable.h"

#include <cmath>

namespace vorn::tessiva
{
namespace
{

bool olderThanNewDrive (const juce::String& version)
{
    // A missing version gives no parts and counts as old. 0.2.15 is old too, while 0.2.16 and
    // 1.0.0 are not.
    const auto parts = juce::StringArray::fromTokens (version, ".", "");
    if (parts.size() < 3)
        return true;
    // Only leading digits count, so "16-beta" reads as 16.
    const auto number = [] (const juce::String& part) { return part.initialSectionContainingOnly ("0123456789").getIntValue(); };
    const int major = number (parts[0]);
    const int minor = number (parts[1]);
    const int patch = number (parts[2]);
    return major == 0 && (minor < 2 || (minor == 2 && patch < 16));
}

juce::ValueTree childFor (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == id)
            return child;
    return {};
}

float valueOf (const juce::ValueTree& tree, int index)
{
    const auto child = childFor (tree, getParamSpec (index).id);
    if (child.isValid() && child.hasProperty ("value"))
        if (const auto number = vorn::files::readNumber (child.getProperty ("value")); number && std::isfinite (*number))
            return (float) juce::jlimit (-1.0e6, 1.0e6, *number);
    if (index == row::keysOn) return 1.0f;
    if (index == row::dryOn) return 0.0f;
    return getParamSpec (index).def;
}

} // namespace

void keepOldDriveLevel (juce::ValueTree& tree)
{
    if (! olderThanNewDrive (tree.getProperty ("version").toString()))
        return;

    const float drive = valueOf (tree, row::drive);
    if (valueOf (tree, row::colorOn) < 0.5f || ! (drive > 0.001f))
        return;

    const float h = 1.0f + 7.0f * juce::jlimit (0.0f, 1.0f, drive);
    // At drive 1, h is 8 and g about 2.78, which adds roughly 8.9 dB.
    const float g = (0.5f / std::tanh (0.5f * h)) / (0.15f / std::tanh (0.15f * h));
    const float dB = g > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (g)) : -100.0f;
    if (dB == 0.0f)
        return;

    auto volume = childFor (tree, getParamSpec (row::output).id);
    // Without an entry the output sits at its default, so one is added to carry the raise.
    if (! volume.isValid())
    {
        volume = juce::ValueTree ("PARAM");
        volume.setProperty ("id", getParamSpec (row::output).id, nullptr);
        tree.appendChild (volume, nullptr);
    }
    // The sum stops at 12: a stored 10 plus 8.9 gives 12.
    const float raised = juce::jlimit (-24.0f, 12.0f, valueOf (tree, row::output) + dB);
    volume.setProperty ("value", (double) raised, nullptr);
}

} // namespace vorn::tessiva
