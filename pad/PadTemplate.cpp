/*
 * Maps an axis number to its letter, clamped: -1 gives X, 7 gives W.
 */
#include "pad/PadTemplate.h"

namespace vorn::pad
{

juce::String axisLetter (int axis)
{
    static const char* const letters[kNumAxes] { "X", "Y", "Z", "W" };
    return letters[juce::jlimit (0, kNumAxes - 1, axis)];
}

} // namespace vorn::pad
