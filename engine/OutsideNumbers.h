#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorn::files
{

// A decimal number written out whole (blanks around it allowed), or nothing: "abc", "", "3x"
// and the like. "nan" and "inf" read as what they say; callers refuse what is not finite.
std::optional<double> readNumber (const juce::String& text);

// The same for a value of a tree or an element read from outside: text is read as above,
// numbers and true/false as they are; anything else (a list, an object, binary data) is nothing.
std::optional<double> readNumber (const juce::var& value);

// A finite whole number inside a 32-bit integer, or nothing.
std::optional<int> readWholeNumber (const juce::var& value);

} // namespace vorn::files
