// Drop scheduling and spawning.
#include "engine/EngineFixture.h"

#include <map>

using namespace vorn::test;

namespace
{
// Adopts the slots with one silent call.
void adopt (Engine& e, const ParamValues& v)
{
    // The slots set by putOnThread take effect when process next picks them up, so one frame is
    // enough. Without this call a direct spawn would still see the engine's earlier sounds.
    juce::AudioBuffer<float> io (2, 1);
    io.clear();
    e.process (v, io, {});
    // That one frame may already have started drops. Clearing the flags together with the counter
    // keeps the two in step, and it frees slot 0, which spawnOne reads.
    for (auto& d : e.drops)
        d.active = false;
    e.activeDrops = 0;
}

// Spawns one drop by hand from the main stream and returns a copy of it (the slot is freed again).
Engine::Drop spawnOne (Engine& e, const ParamValues& v, int streamIndex = -1, float light = 0.5f, bool live = false)
{
    // A negative index takes the main stream, and 0 or more takes that voice's own stream. The
    // same index goes on to spawn, so the stream and the voice always match.
    auto& stream = streamIndex < 0 ? e.mainStream : e.voices[(size_t) streamIndex];
    e.spawn (v, stream, streamIndex, light, live, 0);
    // Relies on the new drop landing in slot 0, which holds while every slot is free. The copy is
    // taken before the slot is released, so its active flag still tells the caller whether a drop
    // was formed.
    Engine::Drop d = e.drops[0];
    if (e.drops[0].active)
    {
        e.drops[0].active = false;
        --e.activeDrops;
    }
    return d;
}
}

TEST (EngineDrops, FreeTimingCountsDrops)
{
    // With CHAOS at 0 the first drop comes at once and the rest follow at rate / density. At 2 a
    // second the gap is 24000 samples, so one second holds drops near 0, 24000 and 48000, which
    // makes 3. At 0.5 a second the next drop would come after about 96000 samples, so only the
    // first one counts.
    const struct { float density, chaos; int samples; std::uint64_t expected; } cases[] {
        { 10.0f, 0.0f, 48000, 11 },   // drops at 0, 4799, 9599, ..., 47999
        { 2.0f, 0.0f, 48000, 3 },
        { 0.5f, 0.0f, 48000, 1 },
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (1000.0, 48000));
        auto v = dropsOnlyValues();
        v[row::density] = c.density;
        v[row::chaos] = c.chaos;
        v[row::size] = 5.0f;
        run (*e, v, c.samples);
        EXPECT_EQ (e->dropsSpawned, c.expected) << "density " << c.density;
    }
}

// CHAOS may move single drops but not the average. Twenty seconds at 20 a second should give about
// 400 drops, and the tolerance of 2 a second accepts 360 to 440.
TEST (EngineDrops, FreeChaosKeepsTheMeanRate)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (1000.0, 48000));
    auto v = dropsOnlyValues();
    v[row::density] = 20.0f;
    v[row::chaos] = 1.0f;
    v[row::size] = 5.0f;
    run (*e, v, 48000 * 20, 4800);
    EXPECT_NEAR ((double) e->dropsSpawned / 20.0, 20.0, 2.0);
}

TEST (EngineDrops, GridCountsDrops)
{
    // The expected count is the number of grid steps in the run times the drops per step. In the
    // first row 14 a second over 6000 samples is 1.75, rounded to 2, and 48000 samples hold 8
    // steps, so 16. The second row has 2 steps of 8 and the third 16 steps of 1.
    const struct { int grid; float density; double bpm; int samples; std::uint64_t expected; } cases[] {
        { 3, 14.0f, 120.0, 48000, 16 },   // 1/16: round(1.75) = 2 per 6000-sample step
        { 6, 120.0f, 120.0, 48000, 16 },  // 1/4: 60 capped to 8 per 24000-sample step
        { 1, 0.5f, 120.0, 48000, 16 },    // 1/32: 0 raised to 1 per 3000-sample step
        { 5, 14.0f, 60.0, 96000, 28 },    // 1/8 at 60 BPM: 7 per 24000-sample step, 4 steps
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (1000.0, 48000));
        auto v = dropsOnlyValues();
        v[row::grid] = (float) c.grid;
        v[row::density] = c.density;
        v[row::chaos] = 0.0f;
        v[row::size] = 5.0f;
        Transport t;
        t.bpm = c.bpm;
        run (*e, v, c.samples, 64, t);
        EXPECT_EQ (e->dropsSpawned, c.expected) << "grid " << c.grid;
    }
}

// DENSITY 0.5 gives one drop per step, so the share of steps that play equals drops / 600. About
// 180 drops are expected, and 144 to 216 pass. Counting again on a fresh engine must give exactly
// the same number, since the random sequence starts from the same state.
TEST (EngineDrops, ChaosSkipsSeventyPercentOfGridSteps)
{
    auto count = []
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (1000.0, 48000));
        auto v = dropsOnlyValues();
        v[row::grid] = 1.0f; // 1/32: 3000 samples per step, one drop each
        v[row::density] = 0.5f;
        v[row::chaos] = 1.0f;
        v[row::size] = 5.0f;
        run (*e, v, 3000 * 600, 3000);
        return e->dropsSpawned;
    };
    const auto first = count();
    EXPECT_NEAR ((double) first / 600.0, 0.3, 0.06);
    EXPECT_EQ (count(), first);
}

TEST (EngineDrops, HostedAndStopped)
{
    // Source 0 plays the threads and falls silent while the host is stopped; source 1 takes the
    // input and keeps forming drops. The thread and the input are both present in both rounds, so
    // the difference comes from the source alone.
    for (int source : { 0, 1 })
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (1000.0, 48000));
        auto v = dropsOnlyValues();
        v[row::source] = (float) source;
        Transport t;
        t.hosted = true;
        t.playing = false;
        run (*e, v, 48000, 64, t, [] (std::int64_t, float& l, float& r) { l = r = 0.1f; });
        if (source == 0)
        {
            EXPECT_EQ (e->dropsSpawned, 0u);
            EXPECT_EQ (e->mainLevel, 0.0f);
        }
        else
        {
            EXPECT_GT (e->dropsSpawned, 5u);
        }
    }
}

TEST (EngineDrops, NoSourceNoDrops)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    run (*e, v, 9600);
    EXPECT_EQ (e->dropsSpawned, 0u);
    EXPECT_EQ (e->mainLevel, 0.0f);
    EXPECT_FALSE (readSnapshot (*e).hasSound);
}

TEST (EngineDrops, ThreadWeights)
{
    struct Case
    {
        float thread, weave;
        std::array<bool, 5> loaded;
        std::array<float, 5> levels;
        std::array<double, 5> expected;
    };
    // THREAD blends between the nearest loaded slots: at 2.5 with slots 0 and 4 loaded, slot 4
    // gets 2.5 / 4 = 0.625. WEAVE adds an even share for the loaded slots, as in the last row:
    // slot 2 weighs 0.5 + 0.5 = 1 and slot 0 weighs 0.5, which normalises to 2/3 and 1/3. Slots at
    // level 0 drop out, but when every level is 0 the slot at THREAD takes all the drops.
    const Case cases[] {
        { 1.25f, 0.0f, { false, true, true, false, false }, { .8f, .8f, .8f, .8f, .8f }, { 0, .75, .25, 0, 0 } },
        { 2.5f, 0.0f, { true, false, false, false, true }, { .8f, .8f, .8f, .8f, .8f }, { .375, 0, 0, 0, .625 } },
        { 0.0f, 1.0f, { true, true, true, true, true }, { .8f, .8f, 0.f, .8f, 0.f }, { 1. / 3, 1. / 3, 0, 1. / 3, 0 } },
        { 3.0f, 1.0f, { true, true, true, true, true }, { 0.f, 0.f, 0.f, 0.f, 0.f }, { 0, 0, 0, 1, 0 } },
        { 3.7f, 0.5f, { true, false, true, false, false }, { .8f, .8f, .8f, .8f, .8f }, { 1. / 3, 0, 2. / 3, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        for (int i = 0; i < 5; ++i)
            if (c.loaded[(size_t) i])
                putOnThread (*e, i, makeSine (500.0, 4800));
        auto v = dropsOnlyValues();
        v[row::thread] = c.thread;
        v[row::weave] = c.weave;
        for (int i = 0; i < 5; ++i)
            v[(size_t) row::threadLevel (i)] = c.levels[(size_t) i];
        adopt (*e, v);
        std::array<int, 5> counts {};
        // With 10000 draws the standard deviation of a share is at most 0.005, so the tolerance of
        // 0.02 is four deviations wide and still separates the weights in the table.
        const int n = 10000;
        for (int i = 0; i < n; ++i)
            counts[(size_t) spawnOne (*e, v).slot]++;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR ((double) counts[(size_t) i] / n, c.expected[(size_t) i], 0.02)
                << "thread " << c.thread << " weave " << c.weave << " slot " << i;
    }
}

TEST (EngineDrops, LengthRateReverseAndPan)
{
    struct Case { double rate; float size, pitch, scatter, reverse, spread; int note; int expectedLength; float expectedPitch; };
    // SIZE is in milliseconds: 5 ms at 44100 is 220.5 samples, cut to 220, while 0.1 ms at 48000
    // is 4.8 and is raised to the minimum of 16. The pitch is the knob plus the note's distance
    // from 60, so note 36 with the knob at -24 gives -48.
    const Case cases[] {
        { 44100.0, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60, 220, 0.0f },
        { 48000.0, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 60, 16, 0.0f },  // below 16 samples
        { 48000.0, 100.0f, 24.0f, 0.0f, 1.0f, 0.0f, 84, 4800, 48.0f }, // 24 + 24 clamped to 48
        { 48000.0, 100.0f, -24.0f, 0.0f, 0.0f, 1.0f, 36, 4800, -48.0f },
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine (c.rate);
        putOnThread (*e, 0, makeSine (500.0, 48000, c.rate));
        auto v = dropsOnlyValues();
        v[row::size] = c.size;
        v[row::pitch] = c.pitch;
        v[row::reverse] = c.reverse;
        v[row::pan] = c.spread;
        v[row::keysOn] = 1.0f;
        adopt (*e, v);
        // The voice is set up by hand as a held note, without going through the note step, so that
        // spawn reads exactly this note from voice 0.
        e->voices[0].note = c.note;
        e->voices[0].state = envelope::sustain;
        for (int i = 0; i < 50; ++i)
        {
            const auto d = spawnOne (*e, v, 0);
            ASSERT_TRUE (d.active);
            EXPECT_EQ (d.length, c.expectedLength);
            EXPECT_FLOAT_EQ (d.pitch, c.expectedPitch);
            // The magnitude is compared because a reversed drop may step backwards. A pitch of 48
            // semitones is four octaves, a step of 16, and -48 is 1/16.
            EXPECT_NEAR (std::abs (d.step), std::exp2 (c.expectedPitch / 12.0), 1e-9);
            EXPECT_EQ (d.reversed, c.reverse >= 1.0f);
            // With no spread the pan must sit in the centre with equal gains. With spread it
            // varies from drop to drop, so no single value could be checked.
            if (c.spread == 0.0f)
            {
                EXPECT_FLOAT_EQ (d.pan, 0.5f);
                EXPECT_FLOAT_EQ (d.gainLeft, d.gainRight);
            }
        }
    }
}

TEST (EngineDrops, ScatterStepsTable)
{
    auto isIn = [] (double v, std::initializer_list<int> degrees)
    {
        // The remainder of a negative number is negative in C++, so 12 is added and the remainder
        // taken again. A pitch of -5 becomes 7 and counts as the fifth of the octave below.
        const int m = ((int) std::lround (v) % 12 + 12) % 12;
        if (std::abs (v - std::round (v)) > 1e-4)
            return false;
        for (int d : degrees)
            if (d == m)
                return true;
        return false;
    };
    // STEPS 2 allows nothing but octaves, so scattered pitches can be 0, 12 or 24 either way. The
    // value 9 must give the same degrees as 5.
    const struct { int steps; std::initializer_list<int> degrees; } cases[] {
        { 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 2, { 0 } },
        { 3, { 0, 7 } },
        { 4, { 0, 2, 3, 5, 7, 8, 10 } },
        { 5, { 0, 3, 5, 7, 10 } },
        { 9, { 0, 3, 5, 7, 10 } },
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (500.0, 48000));
        auto v = dropsOnlyValues();
        v[row::scatter] = 24.0f;
        v[row::steps] = (float) c.steps;
        adopt (*e, v);
        float lo = 0.0f, hi = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            const auto d = spawnOne (*e, v);
            EXPECT_TRUE (isIn (d.pitch, c.degrees)) << "steps " << c.steps << " pitch " << d.pitch;
            lo = std::min (lo, d.pitch);
            hi = std::max (hi, d.pitch);
        }
        // Snapping must not shrink the range: with SCATTER at 24, the 2000 draws have to reach at
        // least 19 semitones both down and up. In the octave-only case that means -24 and 24
        // themselves.
        EXPECT_LE (lo, -19.0f);
        EXPECT_GE (hi, 19.0f);
    }

    // FREE keeps continuous values.
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (500.0, 48000));
    auto v = dropsOnlyValues();
    v[row::scatter] = 24.0f;
    v[row::steps] = 0.0f;
    adopt (*e, v);
    int fractional = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float p = spawnOne (*e, v).pitch;
        // A continuous value falls within 0.001 of a whole semitone about once in 500 draws, so
        // 150 fractional pitches out of 200 leave a wide margin, while any snapping to semitones
        // would leave none.
        fractional += std::abs (p - std::round (p)) > 1e-3f ? 1 : 0;
    }
    EXPECT_GT (fractional, 150);
}

TEST (EngineDrops, ScatterAtOrBelowItsThresholdLeavesThePitchAndTheDrops)
{
    // SCATTER up to 0.001 counts as off: the pitch stays on the knob, and the drops come out as
    // they do with SCATTER at 0, start, pan and direction alike.
    auto spawnMany = [] (float scatter)
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (500.0, 48000));
        auto v = dropsOnlyValues();
        v[row::scatter] = scatter;
        v[row::steps] = 0.0f;
        // Full SPRAY and half REVERSE make the start and the direction depend on random draws. If
        // SCATTER at the threshold used up even one extra draw, the later drops would no longer
        // match those of the run at 0.
        v[row::spray] = 1.0f;
        v[row::reverse] = 0.5f;
        adopt (*e, v);
        std::vector<Engine::Drop> drops;
        for (int i = 0; i < 200; ++i)
            drops.push_back (spawnOne (*e, v));
        return drops;
    };

    const auto off = spawnMany (0.0f);
    const auto threshold = spawnMany (0.001f);
    const auto on = spawnMany (0.002f);
    // The run at 0.002 shows that SCATTER really acts just above the threshold. Without it, the
    // equalities below would also pass if the knob did nothing at all.
    int scattered = 0;
    for (size_t i = 0; i < off.size(); ++i)
    {
        EXPECT_EQ (off[i].pitch, 0.0f);
        EXPECT_EQ (threshold[i].pitch, 0.0f);
        EXPECT_EQ (threshold[i].startFraction, off[i].startFraction) << i;
        EXPECT_EQ (threshold[i].pan, off[i].pan) << i;
        EXPECT_EQ (threshold[i].reversed, off[i].reversed) << i;
        EXPECT_LE (std::abs (on[i].pitch), 0.002f);
        scattered += on[i].pitch != 0.0f ? 1 : 0;
    }
    EXPECT_GT (scattered, 190);
}

TEST (EngineDrops, SprayScattersStartsAroundTheLight)
{
    // A start lies within half the SPRAY on either side of the light, wrapping round the source;
    // SPRAY 1 spreads the starts evenly over the whole of it.
    struct Case { float spray, light; };
    for (const auto& c : { Case { 0.0f, 0.5f }, Case { 0.4f, 0.5f }, Case { 0.4f, 0.9f }, Case { 1.0f, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "SPRAY " << c.spray << " light " << c.light);
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (500.0, 48000));
        auto v = dropsOnlyValues();
        v[row::spray] = c.spray;
        adopt (*e, v);

        std::array<int, 10> bins {};
        double widest = 0.0;
        for (int i = 0; i < 2000; ++i)
        {
            const float start = spawnOne (*e, v, -1, c.light).startFraction;
            ASSERT_GE (start, 0.0f);
            ASSERT_LT (start, 1.0f);
            // For light 0.9 and start 0.05 the plain difference is -0.85; rounding gives -1, and
            // taking that away leaves 0.15, the short way across the end of the source. That is
            // within the 0.2 that SPRAY 0.4 allows.
            double offset = (double) start - c.light;
            offset -= std::round (offset); // the way round the source that is shorter
            EXPECT_LE (std::abs (offset), 0.5 * c.spray + 1.0e-6);
            widest = std::max (widest, std::abs (offset));
            ++bins[(size_t) std::min (9, (int) (start * 10.0f))];
        }
        // The upper bound alone would also pass if the starts hardly moved, so the widest offset
        // must reach nine tenths of the half-width.
        EXPECT_GE (widest, 0.45 * c.spray);
        if (c.spray == 1.0f)
        {
            // 2000 starts over ten bins average 200 each, with a standard deviation of about 13,
            // so 60 leaves room for chance but not for a gap or a cluster.
            for (int count : bins)
                EXPECT_NEAR (count, 200, 60);
        }
    }
}

TEST (EngineDrops, AllSlotsBusyLosesDrops)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (500.0, 48000));
    auto v = dropsOnlyValues();
    // Even a single stream at 120 drops a second, with each drop lasting two seconds, asks for 240
    // at once, more than the 192 slots. Eight held notes make sure that the pool fills and stays
    // full.
    v[row::density] = 120.0f;
    v[row::size] = 2000.0f;
    v[row::chaos] = 0.0f;
    v[row::keysOn] = 1.0f;
    for (int n : { 48, 52, 55, 60, 64, 67, 72, 76 })
        noteOn (*e, n);
    int maxActive = 0;
    run (*e, v, 48000 * 3, 64, {}, {}, [&] (std::int64_t) { maxActive = std::max (maxActive, e->activeDrops); });
    EXPECT_EQ (maxActive, 192);
    EXPECT_EQ (e->activeDrops, 192);
    // The flags are counted separately, since a counter that missed a lost or finished drop could
    // still read 192.
    int counted = 0;
    for (const auto& d : e->drops)
        counted += d.active ? 1 : 0;
    EXPECT_EQ (counted, 192);
}

TEST (EngineDrops, KeysModes)
{
    for (int mode : { 0, 1 })
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (500.0, 48000));
        auto v = dropsOnlyValues();
        v[row::keysOn] = 1.0f;
        v[row::keysMode] = (float) mode;
        // SPRAY must be 0 here for the start to be an exact value. The first note on a fresh
        // engine goes to voice 0, the voice that spawnOne is asked for.
        v[row::spray] = 0.0f;
        adopt (*e, v);
        noteOn (*e, 72, 127);
        const auto d = spawnOne (*e, v, 0, 0.25f);
        // In mode 0 the note sets the pitch, 72 - 60 = 12 semitones, and the start stays at the
        // light. In mode 1 the pitch stays at 0 and the note moves the start instead, here from
        // 0.25 to 0.75.
        if (mode == 0)
        {
            EXPECT_FLOAT_EQ (d.pitch, 12.0f);
            EXPECT_FLOAT_EQ (d.startFraction, 0.25f);
        }
        else
        {
            EXPECT_FLOAT_EQ (d.pitch, 0.0f);
            EXPECT_FLOAT_EQ (d.startFraction, 0.75f);
        }
    }
}
