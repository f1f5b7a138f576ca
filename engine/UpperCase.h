#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// Upper case that works for accented letters whatever the process locale: JUCE leaves Linux
// processes in the "C" locale, where towupper leaves "é" alone. Bytes that are not UTF-8 (a
// file name from another system) come out as the replacement character, one per byte.
juce::String upperCase (const juce::String& text);

} // namespace vorn::tessiva
