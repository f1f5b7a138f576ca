#pragma once

// What every fuzz target needs before its first input: a temporary HOME of its own (so nothing
// reaches the real user folders) and a JUCE message manager on this thread. Objects a target
// keeps across inputs are made with new and never deleted: the fuzzer exits from its loop.
namespace vorn::fuzz
{
void start();
} // namespace vorn::fuzz
