#pragma once

// What every fuzz target needs before its first input: a temporary HOME of its own (so nothing
// reaches the real user folders) and a JUCE message manager on this thread. Objects a target
// keeps across inputs are made with new and never deleted: the fuzzer exits from its loop.
class VornTessivaProcessor;

namespace vorn::fuzz
{
void start();

// A processor prepared for 48 kHz blocks of 64, kept across inputs.
VornTessivaProcessor& preparedProcessor();

// Renders one block of 64 through it; a sample that is not a number stops the fuzzer.
void renderNumbers (VornTessivaProcessor& processor);

// The one T a target keeps across inputs, made at its first use.
template <typename T>
T& kept()
{
    static auto* made = new T();
    return *made;
}
} // namespace vorn::fuzz
