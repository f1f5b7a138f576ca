// The audio side keeps its promises while the editor runs beside it: blocks on their own thread
// allocate nothing while the message thread ticks the editor's timer and rolls RANDOM.
#include "EditorFixture.h"

#include "support/AllocationCounter.h"
#include "support/SyntheticSound.h"

#include <atomic>
#include <thread>

using namespace vorn::tessiva;

class EditorWithAudio : public vorn::test::EditorFixture {};

TEST_F (EditorWithAudio, BlocksAllocateNothingWhileTheTimerAndRollsRun)
{
    processor.prepareToPlay (48000.0, 512);
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        processor.engine.slots[0] = vorn::test::makeSyntheticThread();
    }
    auto& e = open();
    e.toggleRandomDock();
    e.randomDock->pick (e.randomDock->quickKeys[3].second);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::size_t allocations = 0;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        juce::Random noise (3);
        // A warm-up outside the trap, as a host's first blocks would be.
        for (int b = 0; b < 10; ++b)
            processor.processBlock (buffer, midi);
        vorn::test::ScopedAllocationTrap trap;
        while (! done.load() || blocks.load() < 200)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, noise.nextFloat() * 0.2f - 0.1f);
            processor.processBlock (buffer, midi);
            midi.clear();
            ++blocks;
        }
        allocations = trap.count();
    });

    for (int t = 0; t < 300; ++t)
    {
        e.tick();
        if (t % 30 == 0 && e.randomDock != nullptr)
            e.randomDock->roll();
        if (t % 45 == 0)
            e.flipOriginal();
        if (t == 150)
            e.toggleResetPanel();
        if (t == 160)
            e.resetParts ({ "DROPS", "LFO" });
        if (t == 200)
            processor.randomRequested = true;   // MIDI's RANDOM opens the dock again and rolls
    }
    done = true;
    audio.join();

    EXPECT_GE (blocks.load(), 200);
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (processor.lastAudioMs.load(), 0u);
}
