#pragma once

// What every fuzz target needs before its first input: a temporary HOME of its own (so nothing
// reaches the real user folders) and a running JUCE message manager on this thread.
namespace vorn::fuzz
{
void start();
} // namespace vorn::fuzz
