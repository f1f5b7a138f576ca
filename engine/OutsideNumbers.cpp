/*
 * Turns text and variant values into numbers or nothing: the var overload hands strings to the
 * text overload, and readWholeNumber narrows that result to an int.
 */
#include "engine/OutsideNumbers.h"

#include <cmath>
#include <cstdlib>

namespace vorn::files
{

std::optional<double> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    if (end == start || *end != 0)
        return {};
    return value;
}

std::optional<double> readNumber (const juce::var& value)
{
    if (value.isString())
        return readNumber (value.toString());
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;
    return {};
}

std::optional<int> readWholeNumber (const juce::var& value)
{
    const auto x = readNumber (value);
    // The range must be tested before the cast, which is undefined for a double outside int; 3.0
    // passes, 3.5 does not.
    if (! x || ! std::isfinite (*x) || *x != std::floor (*x) || *x < -2147483648.0 || *x > 2147483647.0)
        return {};
    return (int) *x;
}

} // namespace vorn::files
