// The take recorder: the message thread's commands, and the take written sample by sample.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

void Engine::takeRecordCommand() noexcept
{
    // The new state is published before the command word is cleared, and a command written
    // after our read is left for the next call (compare-exchange), so no take is lost.
    int cmd = recordCommand.load (std::memory_order_acquire);
    if (cmd == take::none)
        return;

    switch (cmd)
    {
        case take::startInput:
        case take::startHeard:
            recordInput = cmd == take::startInput;
            recordCount.store (0, std::memory_order_relaxed);
            recordPeak = 0.0f;
            // Input takes wait for sound; what is heard is recorded at once.
            recordState.store (recordInput ? take::waiting : take::recording, std::memory_order_release);
            break;
        case take::stopAndKeep:
        {
            const int state = recordState.load (std::memory_order_relaxed);
            if (state == take::waiting || state == take::recording)
                recordState.store (recordCount.load (std::memory_order_relaxed) >= 65 ? take::finished : take::idle,
                                   std::memory_order_release);
            break;
        }
        case take::discard:
            recordState.store (take::idle, std::memory_order_release);
            break;
        default:
            break;
    }
    recordCommand.compare_exchange_strong (cmd, take::none, std::memory_order_acq_rel);
}

void Engine::recordSample (float inLeft, float inRight, float auditionLeft, float auditionRight) noexcept
{
    int state = recordState.load (std::memory_order_relaxed);
    if (state != take::waiting && state != take::recording)
        return;

    if (state == take::waiting)
    {
        if (! recordInput)
            return;
        if (std::abs (inLeft) + std::abs (inRight) > 0.004f)
        {
            state = take::recording;
            recordState.store (take::recording, std::memory_order_release);
        }
        else
        {
            return;
        }
    }

    const int count = recordCount.load (std::memory_order_relaxed);
    const int size = (int) std::min (recordLeft.size(), recordRight.size());
    if (count >= size)
    {
        recordState.store (take::finished, std::memory_order_release);
        return;
    }
    const float left = recordInput ? inLeft : auditionLeft;
    const float right = recordInput ? inRight : auditionRight;
    recordLeft[(size_t) count] = left;
    recordRight[(size_t) count] = right;
    recordPeak = std::max ({ std::abs (left), std::abs (right), 0.99995f * recordPeak });
    recordCount.store (count + 1, std::memory_order_release);
    if (count + 1 >= size)
        recordState.store (take::finished, std::memory_order_release);
}

} // namespace vorn::tessiva
