/*
 * Turns a shape number and a count of turns into a position on the pad. drivePoint takes an offset
 * within -1..1 from unitOffset, scales it by half the size, adds the centre and clamps the result.
 * The functions keep no state, so the same input gives the same point.
 */
#include "pad/DriveShapes.h"

#include <array>
#include <cmath>

namespace vorn::pad
{

namespace
{

// SQUARE's corners, visited clockwise from top-left (y grows upwards).
constexpr std::array<std::array<double, 2>, 4> kSquareCorners { { { -1.0, 1.0 }, { 1.0, 1.0 }, { 1.0, -1.0 }, { -1.0, -1.0 } } };
// SQUARE glides for this part of each quarter turn and rests at the corner for the rest.
constexpr double kSquareGlide = 0.2;

double triangle (double u)
{
    const double f = u - std::floor (u);
    return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
}

// The remainder of a negative number is negative in C++, so 4 is added: -1 gives corner 3.
int wrapCorner (long long k)
{
    return (int) (((k % 4) + 4) % 4);
}

// At 0.275 turns q is 1.1, so the glide from corner 0 to corner 1 is half done: (0, 1).
juce::Point<double> squareOffset (double turns)
{
    const double q = 4.0 * turns;
    const double k = std::floor (q);
    const double t = juce::jlimit (0.0, 1.0, (q - k) / kSquareGlide);
    const double e = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t);
    const auto& from = kSquareCorners[(size_t) wrapCorner ((long long) k - 1)];
    const auto& to = kSquareCorners[(size_t) wrapCorner ((long long) k)];
    return { from[0] + e * (to[0] - from[0]), from[1] + e * (to[1] - from[1]) };
}

juce::Point<double> unitOffset (int shapeIndex, double turns)
{
    const double theta = juce::MathConstants<double>::twoPi * turns;
    switch (shapeIndex)
    {
        case shape::figure8: return { std::sin (theta), 0.5 * std::sin (2.0 * theta) };
        case shape::sweep:   return { std::sin (theta), 0.0 };
        // The vertical wave runs 1.5 times as fast, so the path closes after two turns.
        case shape::bounce:  return { triangle (turns), triangle (1.5 * turns + 0.25) };
        case shape::square:  return squareOffset (turns);
        default:             return { std::cos (theta), std::sin (theta) };
    }
}

} // namespace

int driveBeats (int rate)
{
    return 1 << juce::jlimit (0, 5, rate);
}

juce::Point<double> drivePoint (int shapeIndex, double turns, double size, juce::Point<double> centre)
{
    const auto offset = unitOffset (shapeIndex, turns);
    const double half = size / 2.0;
    return { juce::jlimit (0.0, 1.0, centre.x + half * offset.x),
             juce::jlimit (0.0, 1.0, centre.y + half * offset.y) };
}

float driftEase (double legFraction)
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) legFraction);
}

} // namespace vorn::pad
