#pragma once

#include <juce_events/juce_events.h>

namespace vorn::test
{

// Lets timers and async callbacks of the message thread run for a while.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace vorn::test
