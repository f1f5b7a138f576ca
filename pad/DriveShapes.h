#pragma once

// The paths DRIVE moves the dot along: one turn of a shape around a centre.

#include <juce_graphics/juce_graphics.h>

namespace vorn::pad
{

namespace shape
{
    enum Shape : int { circle = 0, figure8 = 1, sweep = 2, bounce = 3, square = 4, drift = 5 };
}

// Beats one turn lasts at a DRIVE rate (clamped to 0..5): 1, 2, 4, 8, 16 or 32.
int driveBeats (int rate);

// The dot at `turns` along a fixed shape: the centre plus size/2 of the shape's unit offset, each
// coordinate held to 0..1. DRIFT wanders and has no fixed path, so it, like any other unknown
// shape, is traced as CIRCLE here.
juce::Point<double> drivePoint (int shape, double turns, double size, juce::Point<double> centre);

// DRIFT's glide over one quarter turn: 0 at the leg's start, 1 at its end, easing at both.
float driftEase (double legFraction);

} // namespace vorn::pad
