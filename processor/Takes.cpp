// Recording takes: arming a thread, and collecting a finished take on the message thread.
#include "processor/VornTessivaProcessor.h"

#include "engine/SamplePeaks.h"
#include "processor/TakeFile.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{

constexpr int kShortestTake = 64;
constexpr int kShortestSound = 255;
constexpr float kTrimThreshold = 0.002f;

// Trims the silence at both ends: the first and one past the last frame above the threshold.
juce::Range<int> soundingFrames (const juce::AudioBuffer<float>& take)
{
    const auto* left = take.getReadPointer (0);
    const auto* right = take.getReadPointer (1);
    const int count = take.getNumSamples();
    const auto loud = [&] (int i) { return std::abs (left[i]) + std::abs (right[i]) > kTrimThreshold; };

    int start = 0;
    while (start < count && ! loud (start))
        ++start;
    if (start == count)
        return { count, count };
    int end = count;
    while (end > start && ! loud (end - 1))
        --end;
    return { start, end };
}

void fadeEnds (juce::AudioBuffer<float>& take, double rate)
{
    const int length = take.getNumSamples();
    const int n = juce::jmin ((int) (0.005 * rate), length / 4);
    for (int c = 0; c < take.getNumChannels(); ++c)
    {
        auto* data = take.getWritePointer (c);
        for (int k = 0; k < n; ++k)
        {
            data[k] *= (float) k / (float) n;
            data[length - n + k] *= 1.0f - (float) k / (float) n;
        }
    }
}

} // namespace

void VornTessivaProcessor::startRecording (int slot, bool fromInput)
{
    // A take that finished since the timer last looked still belongs to the thread and source
    // armed for it: collect it before the new command can start over the buffers it sits in.
    pollRecording();

    const int s = juce::jlimit (0, 4, slot);
    armedSlot = s;
    recordFromInput = fromInput;
    engine.recordCommand.exchange (fromInput ? take::startInput : take::startHeard);

    const auto thread = "RECORD  |  THREAD " + juce::String (s + 1) + "  |  ";
    report (thread + (fromInput ? "WAITING FOR SOUND ON THE INPUT (PRESS AGAIN TO STOP)"
                                : "DRAG ACROSS THE MAP: WHAT YOU HEAR IS RECORDED"));
}

void VornTessivaProcessor::pollRecording()
{
    if (armedSlot < 0)
        return;

    // The command is read before the state: the engine publishes its new state before it clears
    // the command, so a take can never slip between the two reads.
    const int command = engine.recordCommand.load();
    const int state = engine.recordState.load();
    const bool startWaiting = command == take::startInput || command == take::startHeard;

    if (state != take::finished || startWaiting)
    {
        // A start still waiting will record over whatever the buffers hold: nothing is read
        // while the engine may write them, and the arming stays for the take to come.
        if (state == take::idle && command == take::none)
            armedSlot = -1; // ended without a take
        return;
    }

    // No start waits, so the engine leaves the state at finished and the buffers alone until
    // the state is handed back below.
    const int slot = armedSlot;
    const bool fromInput = recordFromInput;
    armedSlot = -1;

    const double rate = engine.sampleRate;
    const int available = (int) juce::jmin (engine.recordLeft.size(), engine.recordRight.size());
    const int count = juce::jlimit (1, juce::jmax (1, available), engine.recordCount.load());
    int finished = take::finished;
    if (available == 0)
    {
        engine.recordState.compare_exchange_strong (finished, take::idle);
        return;
    }
    juce::AudioBuffer<float> recorded (2, count);
    recorded.copyFrom (0, 0, engine.recordLeft.data(), count);
    recorded.copyFrom (1, 0, engine.recordRight.data(), count);
    engine.recordState.compare_exchange_strong (finished, take::idle);

    if (count <= kShortestTake)
        return;

    const auto frames = soundingFrames (recorded);
    if (frames.getLength() <= kShortestSound)
    {
        report ("RECORD  |  NOTHING WAS HEARD");
        return;
    }

    auto sound = std::make_shared<Sample>();
    sound->buffer.setSize (2, frames.getLength());
    for (int c = 0; c < 2; ++c)
        sound->buffer.copyFrom (c, 0, recorded, c, frames.getStart(), frames.getLength());
    sound->sampleRate = rate;
    fadeEnds (sound->buffer, rate);

    const auto takes = getUserPresetFolder().getParentDirectory().getChildFile ("Takes");
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S");
    const auto file = takes.getNonexistentChildFile ((fromInput ? "INPUT " : "MAP ") + stamp, ".wav", true);
    const auto thread = "RECORD  |  THREAD " + juce::String (slot + 1) + "  |  ";

    // A take that is not on the disk whole goes nowhere: the thread keeps what it held, and no
    // saved state can name a sound that a restart would not find.
    if (! takes.createDirectory().wasOk() || ! writeTakeFile (file, sound->buffer, rate))
    {
        report (thread + "COULD NOT WRITE THE TAKE  |  THE THREAD STAYS AS IT WAS");
        return;
    }

    sound->name = file.getFileNameWithoutExtension();
    sound->path = file.getFullPathName();
    computePeaks (*sound);

    swapThread (slot, sound, "THREAD " + juce::String (slot + 1) + "  " + sound->name);
    report (thread + juce::String ((double) frames.getLength() / rate, 1) + " S  |  KEPT IN TAKES, UNDO TAKES IT BACK");
}
