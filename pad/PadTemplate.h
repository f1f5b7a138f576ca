#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vorn::pad
{

// The four axes in the order X, Y, Z, W: template fields, axis arrays and MIDI targets follow it.
constexpr int kNumAxes = 4;

// "X", "Y", "Z" or "W"; the axis is clamped into 0..3.
juce::String axisLetter (int axis);

// One pad template: what the four axes move, or what the four corners pull and which way.
struct Template
{
    juce::String name;
    bool corners = false;                         // false: the axes t; true: the corners c and d
    std::array<juce::String, kNumAxes> t;         // axis targets X, Y, Z, W by parameter ID
    std::array<juce::String, kNumAxes> c;         // corner targets 0..3 by parameter ID
    std::array<bool, kNumAxes> d { false, false, false, false }; // the corner pulls its control down

    bool operator== (const Template& other) const
    {
        return name == other.name && corners == other.corners && t == other.t && c == other.c && d == other.d;
    }
    bool operator!= (const Template& other) const { return ! (*this == other); }
};

} // namespace vorn::pad
