#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// Upper case that works for accented letters whatever the process locale: JUCE leaves Linux
// processes in the "C" locale, where towupper leaves "é" alone.
juce::String upperCase (const juce::String& text);

} // namespace vorn::tessiva
