#pragma once

#include <juce_core/juce_core.h>

namespace vorn::tessiva
{

// Upper case for names in any Latin script (Latin-1, Latin Extended-A and B), from a table of our
// own: JUCE's toUpperCase goes through towupper, which changes only ASCII in the "C" locale Linux
// processes run in, and a UTF-8 locale is not there on every machine. "łódź čaj" gives "ŁÓDŹ ČAJ";
// µ stays (its capital is Greek, which the faces do not carry), ß gives "SS".
// Bytes that are not UTF-8 (a file name from another system) come out as the replacement
// character, one per byte.
juce::String upperCase (const juce::String& text);

} // namespace vorn::tessiva
