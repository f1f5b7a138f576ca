// The engine's lifecycle, hand-over, faults, non-finite rule and determinism.
#include "engine/EngineFixture.h"
#include "support/AllocationCounter.h"
#include "support/DenseSettings.h"

#include <thread>

using namespace vorn::test;

TEST (EngineLifecycle, PrepareSizes)
{
    // Rates of zero or below fall back to 48000. The live ring holds eight seconds but at least
    // 1024 frames, so 100 Hz gives 1024 and not 800. A take holds one minute, capped at 5,760,000
    // frames, which 96000 Hz reaches exactly and 192000 Hz would exceed.
    const struct { double rate; double expectedRate; int live; size_t record; size_t echo; } cases[] {
        { 0.0, 48000.0, 384000, 2880000, 192016 },
        { -5.0, 48000.0, 384000, 2880000, 192016 },
        { 44100.0, 44100.0, 352800, 2646000, 176416 },
        { 96000.0, 96000.0, 768000, 5760000, 384016 },
        { 192000.0, 192000.0, 1536000, 5760000, 768016 },
        { 100.0, 100.0, 1024, 6000, 416 },
    };
    for (const auto& c : cases)
    {
        Engine e;
        e.prepare (c.rate);
        EXPECT_EQ (e.sampleRate, c.expectedRate);
        EXPECT_EQ (e.liveLength, c.live);
        EXPECT_EQ (e.liveLeft.size(), (size_t) c.live);
        EXPECT_EQ (e.recordLeft.size(), c.record);
        EXPECT_EQ (e.recordRight.size(), c.record);
        EXPECT_EQ (e.dropBus[0].size(), 256u);
        EXPECT_EQ (e.spaceScratch[1].size(), 256u);
    }
}

TEST (EngineLifecycle, ConstructionValues)
{
    Engine e;
    EXPECT_EQ (e.random, 16801u);
    EXPECT_EQ (e.position, 0.35f);
    EXPECT_EQ (e.auditionFade, 1.0f);
    EXPECT_EQ (e.effectiveDensity, 14.0);
    // The smallest integer stands for no step yet: no real step number equals it, so the first
    // step reached always counts as new.
    EXPECT_EQ (e.lastGridStep, std::numeric_limits<std::int64_t>::min());
    for (const auto& v : e.voices)
    {
        EXPECT_EQ (v.note, -1);
        EXPECT_EQ (v.state, envelope::idle);
    }
    // process before prepare: silence, no crash
    juce::AudioBuffer<float> io (2, 64);
    io.clear();
    // A non-zero input sample shows that an unprepared engine overwrites the buffer with silence
    // and doesn't just pass it through.
    io.setSample (0, 3, 0.5f);
    e.process (defaultValues(), io, {});
    EXPECT_EQ (io.getMagnitude (0, 64), 0.0f);
}

TEST (EngineLifecycle, ChunkOf300AndOneChannel)
{
    // 300 frames are more than the 256 the internal buses hold, so one call has to be worked
    // through in parts. With MIX at 0 and the dry signal on, the output must equal the input
    // across the seam between them.
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    v[row::mix] = 0.0f;
    v[row::dryOn] = 1.0f;
    e->recordCommand.store (take::startInput);
    juce::AudioBuffer<float> io (1, 300);
    for (int i = 0; i < 300; ++i)
        io.setSample (0, i, 0.001f * (float) (i % 100));
    e->process (v, io, {});
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ (io.getSample (0, i), 0.001f * (float) (i % 100)); // (l + r)/2 of the same input
    EXPECT_EQ (e->liveWritten, 300);
    EXPECT_EQ (e->recordCommand.load(), take::none);
    // With no host the engine runs its own clock at 120 BPM, two quarter notes a second, so 300
    // frames advance it by 0.0125.
    EXPECT_NEAR (e->clockPpq, 300.0 * 2.0 / 48000.0, 1e-12);

    juce::AudioBuffer<float> empty (2, 0);
    // An empty block must not use up a command: it stays pending for the next block that has
    // frames.
    e->recordCommand.store (take::discard);
    e->process (v, empty, {});
    EXPECT_EQ (e->recordCommand.load(), take::discard); // returns at once
}

TEST (EngineLifecycle, SixteenFramesIsEmptySeventeenHoldsSound)
{
    // A sound of 16 frames or fewer counts as no sound at all. The snapshot and the spawning must
    // agree on this limit, or the display would show a sound that never plays.
    for (int frames : { 16, 17 })
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeConstant (0.5f, frames));
        run (*e, dropsOnlyValues(), 4800);
        EXPECT_EQ (readSnapshot (*e).hasSound, frames == 17);
        EXPECT_EQ (e->dropsSpawned > 0, frames == 17);
    }
}

TEST (EngineLifecycle, HandOverSilencesOnlyTheReplacedThread)
{
    auto e = preparedEngine();
    putOnThread (*e, 2, makeSine (300.0, 48000));
    putOnThread (*e, 3, makeSine (400.0, 48000));
    auto v = dropsOnlyValues();
    // THREAD halfway between 2 and 3 feeds drops from both slots, and a SIZE of one second keeps
    // many of them sounding through the short calls below.
    v[row::thread] = 2.5f;
    v[row::density] = 60.0f;
    v[row::size] = 1000.0f;
    run (*e, v, 24000);
    auto countSlot = [&] (int slot)
    {
        int n = 0;
        // Live drops read the input ring and not a thread, so their slot number doesn't count
        // here.
        for (const auto& d : e->drops)
            n += d.active && ! d.live && d.slot == slot ? 1 : 0;
        return n;
    };
    ASSERT_GT (countSlot (2), 0);
    ASSERT_GT (countSlot (3), 0);
    const int slot2 = countSlot (2);

    // While the message thread holds the lock, the audio thread keeps what it has.
    {
        // This same thread holds the lock, and juce::SpinLock is not re-entrant, so process may
        // only try to take it. A blocking lock would hang the test here, and on the audio thread
        // it would wait for the message thread.
        const juce::SpinLock::ScopedLockType lock (e->slotLock);
        e->slots[3] = makeSine (500.0, 48000);
        juce::AudioBuffer<float> io (2, 64);
        io.clear();
        auto v0 = v;
        v0[row::density] = 0.5f;
        e->process (v0, io, {});
        EXPECT_GT (countSlot (3), 0);
    }
    auto v1 = v;
    v1[row::density] = 0.5f; // few new drops
    v1[row::thread] = 0.0f;
    // One frame is enough: the lock is free again, so the engine takes over the new sound and ends
    // the drops that were reading the old one. THREAD at 0 keeps new drops off slot 3.
    run (*e, v1, 1, 1);
    EXPECT_EQ (countSlot (3), 0);
    // The drops of the untouched slot play on; the allowance of two covers those that reach their
    // natural end in these few frames.
    EXPECT_GE (countSlot (2), slot2 - 2);
}

TEST (EngineLifecycle, ResetMakesTheFirstGridStepNew)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (300.0, 48000));
    auto v = dropsOnlyValues();
    v[row::grid] = 6.0f;
    // A quarter note at 120 BPM lasts half a second, so DENSITY 2 gives exactly one drop per step
    // and the count shows how often a step was taken as new.
    v[row::density] = 2.0f; // 1 per quarter note
    v[row::chaos] = 0.0f;
    v[row::size] = 5.0f;
    Transport t;
    t.hosted = true;
    t.playing = true;
    t.ppq = 0.5; // inside step 0
    juce::AudioBuffer<float> io (2, 64);
    io.clear();
    // The position is in the middle of step 0, yet a drop forms, because what matters is that the
    // step number differs from the last one. The transport isn't moved on between the calls, so
    // the second finds the same number.
    e->process (v, io, t);
    EXPECT_EQ (e->dropsSpawned, 1u);
    e->process (v, io, t); // same step: nothing new
    EXPECT_EQ (e->dropsSpawned, 1u);
    e->reset();
    e->process (v, io, t);
    EXPECT_EQ (e->dropsSpawned, 1u) << "reset clears the count, and the step counts as new again";
    EXPECT_EQ (e->lastGridStep, 0);
}

TEST (EngineLifecycle, NonFiniteInputIsZero)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (float b : bad)
    {
        auto clean = preparedEngine();
        auto dirty = preparedEngine();
        putOnThread (*clean, 0, makeSyntheticThread (1.0));
        putOnThread (*dirty, 0, makeSyntheticThread (1.0));
        auto v = defaultValues();
        v[row::source] = 1.0f; // the input feeds drops, the dry path and the ring
        // Without an input function the clean engine receives plain zeros. The other gets a bad
        // value in every left sample and in every second right one, and must give the very same
        // samples.
        auto a = run (*clean, v, 24000, 64, {}, {});
        auto c = run (*dirty, v, 24000, 64, {}, [b] (std::int64_t i, float& l, float& r) { l = b; r = i % 2 ? b : 0.0f; });
        ASSERT_EQ (a.left, c.left);
        ASSERT_EQ (a.right, c.right);
        // The bad values must be turned to zero at the input. Had they got as far as the output,
        // the reset there would have raised this count.
        EXPECT_EQ (dirty->resetCount, 1u); // the prepare's only
    }
}

TEST (EngineLifecycle, NonFiniteSampleResetsOncePerSubBlock)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (float b : bad)
    {
        auto e = preparedEngine();
        auto s = std::make_shared<vorn::tessiva::Sample>();
        s->buffer.setSize (2, 4800);
        s->buffer.clear();
        for (int i = 0; i < 4800; i += 100)
            s->buffer.setSample (i % 2, i, b);
        putOnThread (*e, 0, s);
        auto v = dropsOnlyValues();
        v[row::density] = 120.0f;
        v[row::dryOn] = 1.0f;
        v[row::mix] = 0.5f;
        // Each call of 256 frames is a single sub-block, so even several bad samples in one may
        // add no more than one reset. The extra 1 in the upper bound is the reset made by prepare.
        const int calls = 100;
        auto out = run (*e, v, 256 * calls, 256, {}, [] (std::int64_t, float& l, float& r) { l = r = 0.25f; });
        EXPECT_TRUE (allFinite (out));
        EXPECT_GT (e->resetCount, 1u);
        EXPECT_LE (e->resetCount, (std::uint64_t) calls + 1);
        // never the limiter's full scale: an infinity resets instead of coming out as ±1
        EXPECT_LT (peakOf (out.left), 0.9f);
        EXPECT_LT (peakOf (out.right), 0.9f);
    }

    // After the bad sound is gone, the engine recovers.
    auto e = preparedEngine();
    auto s = std::make_shared<vorn::tessiva::Sample>();
    s->buffer.setSize (1, 4800);
    s->buffer.clear();
    s->buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    putOnThread (*e, 0, s);
    auto v = dropsOnlyValues();
    run (*e, v, 9600);
    // The count is taken while the bad sound is still loaded. It must not rise once a good sound
    // replaces it, and the peak check makes sure that the engine is playing again and not just
    // silent.
    const auto resets = e->resetCount;
    putOnThread (*e, 0, makeSine (500.0, 48000));
    auto out = run (*e, v, 48000);
    EXPECT_EQ (e->resetCount, resets);
    EXPECT_GT (peakOf (out.left, 24000), 0.05f);
}

TEST (EngineLifecycle, PrepareDuringATake)
{
    // An unchanged size keeps a finished take; a new size discards it (never read past the end).
    auto e = preparedEngine (96000.0);
    auto v = dropsOnlyValues();
    e->recordCommand.store (take::startInput);
    run (*e, v, 9600, 960, {}, [] (std::int64_t, float& l, float& r) { l = r = 0.5f; });
    e->recordCommand.store (take::stopAndKeep);
    // The stop takes effect before any frame of this block is recorded: the take stays at 9600
    // frames, and its last one still holds 0.5 and not the silence of this run.
    run (*e, v, 64);
    ASSERT_EQ (e->recordState.load(), take::finished);
    ASSERT_EQ (e->recordCount.load(), 9600);

    e->prepare (96000.0);
    EXPECT_EQ (e->recordState.load(), take::finished);
    EXPECT_EQ (e->recordCount.load(), 9600);
    EXPECT_EQ (e->recordLeft[9599], 0.5f);

    e->prepare (44100.0);
    EXPECT_EQ (e->recordState.load(), take::idle);
    EXPECT_LE ((size_t) e->recordCount.load(), e->recordLeft.size());

    // a take running while the size changes stops as well
    e->recordCommand.store (take::startHeard);
    // This take is left running on purpose, so that prepare meets the recording state and not a
    // finished take.
    run (*e, v, 640);
    ASSERT_EQ (e->recordState.load(), take::recording);
    e->prepare (22050.0);
    EXPECT_EQ (e->recordState.load(), take::idle);
    EXPECT_EQ (e->recordCount.load(), 0);
}

TEST (EngineLifecycle, ARateChangeDiscardsATakeEvenWhereTheSizeStays)
{
    // One minute is capped at 5,760,000 frames, so these rates share one buffer size: a take
    // kept across the change would be written at the new rate, an octave or a fifth away.
    struct Case { double from, to; bool finished; };
    const Case cases[] {
        { 96000.0, 192000.0, true },
        { 96000.0, 176400.0, false },
        { 192000.0, 96000.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        auto e = preparedEngine (c.from);
        auto v = dropsOnlyValues();
        e->recordCommand.store (vorn::tessiva::take::startHeard);
        run (*e, v, 640);
        if (c.finished)
        {
            e->recordCommand.store (vorn::tessiva::take::stopAndKeep);
            run (*e, v, 64);
        }
        ASSERT_EQ (e->recordState.load(), c.finished ? vorn::tessiva::take::finished : vorn::tessiva::take::recording);
        const auto size = e->recordLeft.size();

        e->prepare (c.to);
        // Confirms that the buffer kept its length, so a check of the size alone could not have
        // noticed the change of rate.
        EXPECT_EQ (e->recordLeft.size(), size);
        EXPECT_EQ (e->recordState.load(), vorn::tessiva::take::idle);
        EXPECT_EQ (e->recordCount.load(), 0);
    }
}

TEST (EngineLifecycle, RecordHandshakePublishesStateBeforeClearingTheCommand)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    e->recordCommand.store (take::startHeard);
    run (*e, v, 6400);
    std::atomic<bool> sawLoss { false };
    std::atomic<bool> done { false };
    // The command is set before the watcher starts. Otherwise the watcher could read the none left
    // over from the start command while the state is still recording, and report a loss that never
    // happened.
    e->recordCommand.store (take::stopAndKeep);
    std::thread watcher ([&]
    {
        // When the command reads 0 the state must already be 3.
        while (! done.load())
            if (e->recordCommand.load() == take::none)
            {
                if (e->recordState.load() != take::finished)
                    sawLoss = true;
                break;
            }
    });
    run (*e, v, 64);
    // Lets the watcher finish even if it never caught the cleared command; the check of the state
    // after the join holds in either case.
    done = true;
    watcher.join();
    EXPECT_FALSE (sawLoss.load());
    EXPECT_EQ (e->recordState.load(), take::finished);
}

TEST (EngineLifecycle, AuditionSoundsAreReleasedOnTheMessageThread)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    std::weak_ptr<const vorn::tessiva::Sample> weak;
    {
        // The inner scope drops the test's own reference, so from here the weak pointer shows
        // whether the engine still holds the sound.
        auto s = makeSine (500.0, 2400);
        weak = s;
        startAudition (*e, s);
    }
    run (*e, v, 64);
    startAudition (*e, nullptr); // the message thread drops `audition`; the voice still holds it
    ASSERT_FALSE (weak.expired());
    {
        ScopedAllocationTrap trap;
        juce::AudioBuffer<float> io (2, 64);
        Transport t;
        // Forty blocks are 2560 frames, longer than the 2400-frame sound, so the voice has let go
        // of it by the end whether it is cut off or plays out.
        for (int i = 0; i < 40; ++i)
        {
            io.clear();
            e->process (v, io, t);
        }
        EXPECT_EQ (trap.count(), 0u);
        EXPECT_EQ (trap.frees(), 0u);
    }
    EXPECT_FALSE (weak.expired()); // parked in the hand-back list
    EXPECT_FALSE (readSnapshot (*e).auditioning);
    // The last reference goes here, on the calling thread. Freeing memory inside process could
    // block the audio.
    e->releasePendingSounds();
    EXPECT_TRUE (weak.expired());

    // With the hand-back list full the engine keeps its references instead of dropping them:
    // the audio thread frees nothing, and everything is gone once the list has been emptied.
    std::size_t audioFrees = 0;
    auto quiet = [&] (int samples)
    {
        juce::AudioBuffer<float> io (2, 64);
        for (int done = 0; done < samples; done += 64)
        {
            io.clear();
            // The trap covers the process call alone, so the memory that the test itself uses for
            // sounds and buffers isn't counted.
            ScopedAllocationTrap trap;
            e->process (v, io, {});
            audioFrees += trap.frees();
        }
    };
    std::vector<std::weak_ptr<const vorn::tessiva::Sample>> weaks;
    // Three more sounds than the hand-back list has room for, with no release in between, so the
    // list must fill up and the engine has to hold on to the rest.
    for (int i = 0; i < Engine::kPendingReleases + 3; ++i)
    {
        auto s = makeSine (500.0, 100);
        weaks.push_back (s);
        startAudition (*e, s);
        s.reset();
        quiet (256);
    }
    startAudition (*e, nullptr);
    quiet (2048);
    // Emptying the list once isn't enough: the engine can hand over a reference it kept back only
    // when it next runs, so releases and blocks take turns.
    for (int i = 0; i < 4; ++i)
    {
        e->releasePendingSounds();
        quiet (2048);
    }
    e->releasePendingSounds();
    EXPECT_EQ (audioFrees, 0u);
    for (auto& w : weaks)
        EXPECT_TRUE (w.expired());
}

TEST (EngineLifecycle, TwoEnginesAreBitIdentical)
{
    auto scenario = [] (Engine& e)
    {
        for (int i = 0; i < 5; ++i)
            putOnThread (e, i, makeSyntheticThread (2.0, i == 3 ? 44100.0 : 48000.0, 100u + (unsigned) i));
        auto v = withDenseDrops (defaultValues());
        v[row::keysOn] = 1.0f;
        v[row::source] = 0.0f;
        v[row::spray] = 0.6f;
        v[row::chaos] = 0.8f;
        for (int n : { 48, 55, 60, 67 })
            noteOn (e, n);
        auto out = run (e, v, 48000, 64, {}, [] (std::int64_t i, float& l, float& r) { l = r = 0.01f * (float) std::sin (i * 0.1); });
        // The second part turns KEYS off and GRID on, so the comparison also covers the main
        // stream and grid timing, starting from whatever state the first part left behind.
        v[row::keysOn] = 0.0f;
        v[row::grid] = 4.0f;
        auto more = run (e, v, 24000);
        out.left.insert (out.left.end(), more.left.begin(), more.left.end());
        out.right.insert (out.right.end(), more.right.begin(), more.right.end());
        return out;
    };
    Engine a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    const auto x = scenario (a), y = scenario (b);
    ASSERT_EQ (x.left.size(), y.left.size());
    // Comparing bytes is stricter than comparing floats, for which 0 and -0 are equal.
    EXPECT_EQ (0, std::memcmp (x.left.data(), y.left.data(), x.left.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (x.right.data(), y.right.data(), x.right.size() * sizeof (float)));
    // The random state must match too, or the engines could drift apart later although the output
    // so far is the same. The peak check rules out two engines that agree merely because both are
    // silent.
    EXPECT_EQ (a.random, b.random);
    EXPECT_GT (peakOf (x.left), 0.01f);
}
