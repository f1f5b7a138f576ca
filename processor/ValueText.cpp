/*
 * Turns a parameter value into display text by testing the row's unit against a chain of cases,
 * each returning at once. The numbers pass through two rounding helpers, so every case shares the
 * same half-to-even rule. Signed units then add a plus according to the text already rounded.
 */
#include "processor/ValueText.h"

#include <cmath>

namespace vorn::tessiva
{
namespace
{

// Rounds half to even, then prints with exactly that many decimals. Printing the rounded number
// (not the raw one) keeps values that round to zero from showing as "-0".
juce::String fixed (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    double rounded = std::nearbyint (value * scale) / scale;
    // Negative zero compares equal to 0.0, so this swaps it for a positive one: -0.04 at one
    // decimal rounds to -0.0 first.
    if (rounded == 0.0)
        rounded = 0.0;
    return juce::String (rounded, decimals);
}

juce::String whole (double value)
{
    double rounded = std::nearbyint (value);
    if (rounded == 0.0)
        rounded = 0.0;
    return juce::String ((juce::int64) rounded);
}

// A "+" in front of values that print above zero.
juce::String withSign (const juce::String& printed)
{
    // Reading the printed text means 0.04 dB, printed as "0.0", gets no plus.
    return printed.getDoubleValue() > 0.0 ? "+" + printed : printed;
}

} // namespace

juce::String valueText (const ParamSpec& row, float valueIn)
{
    const double value = valueIn;
    const auto& unit = row.unit;

    if (unit == "BPM")
        return fixed (value, 1) + " BPM";
    if (unit == "ms")
        return whole (value) + " ms";
    if (unit == "s")
        return fixed (value, value < 10.0 ? 2 : 1) + " s";
    if (unit == "Hz")
    {
        if (value >= 1000.0)
            return fixed (value / 1000.0, value < 10000.0 ? 2 : 1) + " kHz";
        return (value < 10.0 ? fixed (value, 2) : whole (value)) + " Hz";
    }
    if (unit == "x")
        return "x " + fixed (value, 2);
    if (unit == "thread")
    {
        // Values count from 0 but show from 1: 2.01 gives "3", 2.5 gives "3.5".
        const double nearest = std::nearbyint (value);
        if (std::abs (value - nearest) <= 0.02)
            return whole (nearest + 1.0);
        return fixed (value + 1.0, 1);
    }
    if (unit == "st")
    {
        // 6.96 shows as "+7 st", 6.9 as "+6.9 st".
        const bool nearWhole = std::abs (value - std::nearbyint (value)) <= 0.05;
        return withSign (nearWhole ? whole (value) : fixed (value, 1)) + " st";
    }
    if (unit == "ct")
        return withSign (whole (value)) + " ct";
    if (unit == "/s")
        return (value < 10.0 ? fixed (value, 1) : whole (value)) + " / s";
    if (unit == "dB")
        return withSign (fixed (value, 1)) + " dB";

    if (row.max <= 2.0f)
        return whole (value * 100.0) + "%";
    return fixed (value, 2);
}

} // namespace vorn::tessiva
