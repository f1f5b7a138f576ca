// Mixer, live ring, audition voice, take recorder, limiter and display block.
#include "engine/EngineFixture.h"

#include <thread>

using namespace vorn::test;

namespace
{
// The levels are captured by value and the frame index is ignored, so every frame carries the same
// pair and a settled output can be compared with one number.
InputFn constantInput (float l, float r)
{
    return [l, r] (std::int64_t, float& a, float& b) { a = l; b = r; };
}

// Takes an amplitude ratio, not a power ratio: 0.1 gives -20 dB. The ratio must be above zero,
// since log10 of zero is minus infinity.
double db (double ratio) { return 20.0 * std::log10 (ratio); }

// A sine on thread 2 and drops of it alone, as dense and long as asked.
ParamValues sineDropsOnThread2 (Engine& e, float density, float sizeMs)
{
    // Besides returning values this loads the engine. Index 1 here and the 1.0f in row::thread
    // name the same thread, both counted from zero; 96000 frames are 2 s at 48 kHz.
    putOnThread (e, 1, makeSine (500.0, 96000));
    auto v = dropsOnlyValues();
    v[row::thread] = 1.0f;
    v[row::density] = density;
    v[row::size] = sizeMs;
    return v;
}
}

TEST (EngineMixer, DryMixAndVolumeFigures)
{
    struct Case { float mix; bool dry; float volume; float in; float expected; };
    // Volume is in dB, as 10^(dB/20): -24 gives 0.0631, so 0.5 comes out as 0.0315, and +6 gives
    // 1.995, so 0.2 becomes 0.399. An input of -0.89 passes unchanged while 1.0 is bent down, so
    // the limiter has to start working between those two magnitudes.
    const Case cases[] {
        { 0.0f, true, 0.0f, 0.5f, 0.5f },                          // only the dry input
        { 0.0f, true, 0.0f, -0.89f, -0.89f },
        { 0.0f, false, 0.0f, 0.5f, 0.0f },                         // silence
        { 0.25f, true, 0.0f, 0.4f, 0.3f },                         // dry ×(1 - MIX)
        { 0.0f, true, -24.0f, 0.5f, 0.5f * std::pow (10.0f, -1.2f) },
        { 0.0f, true, 6.0f, 0.2f, 0.2f * std::pow (10.0f, 0.3f) },
        { 0.0f, true, -100.0f, 0.5f, 0.0f },                       // -100 dB or below: 0
        { 0.0f, true, 0.0f, 1.0f, 0.97378f },                      // limiter
    };
    for (const auto& c : cases)
    {
        // Each case needs a new engine: frame 0 is checked too, and it matches only if the gains
        // begin at their targets. An engine reused from the previous case would still be gliding
        // from the old values.
        auto e = preparedEngine(); // no thread: no drops
        auto v = dropsOnlyValues();
        v[row::mix] = c.mix;
        v[row::dryOn] = c.dry ? 1.0f : 0.0f;
        v[row::output] = c.volume;
        auto out = run (*e, v, 1024, 64, {}, constantInput (c.in, c.in));
        // With blocks of 64 these are the first frame, one inside the second block and the last
        // frame.
        for (size_t i : { 0u, 100u, 1023u })
        {
            EXPECT_NEAR (out.left[i], c.expected, 1e-5f) << "mix " << c.mix << " volume " << c.volume << " in " << c.in;
            EXPECT_EQ (out.left[i], out.right[i]);
        }
    }
}

TEST (EngineMixer, DryPathIsBitExact)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    v[row::mix] = 0.0f;
    v[row::dryOn] = 1.0f;
    // LOW CUT is set high on purpose: the dry signal must come out untouched by it, and a filter
    // in its way would change the bits. The peaks of 0.8 and 0.6 also stay under the level where
    // the limiter starts to act.
    v[row::lowCut] = 1000.0f;
    // The lambda depends on the frame index alone, because it is evaluated again below to get the
    // expected samples.
    auto input = [] (std::int64_t i, float& l, float& r)
    {
        l = 0.8f * (float) std::sin (0.01 * i);
        r = 0.6f * (float) std::cos (0.037 * i);
    };
    auto out = run (*e, v, 4096, 64, {}, input);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        float l, r;
        input ((std::int64_t) i, l, r);
        ASSERT_EQ (out.left[i], l) << i;
        ASSERT_EQ (out.right[i], r) << i;
    }
}

TEST (EngineMixer, LimiterBound)
{
    // 12 dB multiplies by 3.98, so 0.9 reaches the limiter as 3.58, while 3.0e38 becomes about
    // 1.2e39, above the float maximum of 3.4e38. The right channel gets the opposite sign, so each
    // case covers both polarities.
    for (float in : { 0.9f, 1.0f, 2.0f, 10.0f, 1.0e6f, -3.0f, 3.0e38f })
    {
        auto e = preparedEngine();
        auto v = dropsOnlyValues();
        v[row::mix] = 0.0f;
        v[row::dryOn] = 1.0f;
        v[row::output] = 12.0f;
        auto out = run (*e, v, 512, 64, {}, constantInput (in, -in));
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            // A NaN fails this comparison as well, so the bound also proves that the output is a
            // number.
            ASSERT_LE (std::abs (out.left[i]), 1.0f) << in;
            ASSERT_LE (std::abs (out.right[i]), 1.0f) << in;
        }
        if (std::abs (in) < 1.0e30f)
        {
            // The lower bound stops a limiter that merely mutes or heavily ducks loud input from
            // passing.
            EXPECT_GT (std::abs (out.left.back()), 0.89f);
        }
        else // amplified beyond float range: infinite, so the engine resets and is silent
        {
            EXPECT_EQ (out.left.back(), 0.0f);
        }
    }
}

TEST (EngineMixer, LowCutFiguresOnTheWet)
{
    // A GLASS drop 2 s long reads a sine thread with a flat window in its middle; the wet's level
    // there is compared with LOW CUT at 1000 Hz and at (almost) nothing.
    auto level = [] (double frequency, float lowCut)
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSine (frequency, 48000));
        auto v = dropsOnlyValues();
        v[row::size] = 2000.0f;
        v[row::density] = 0.5f;
        v[row::chaos] = 0.0f;
        v[row::shape] = 3.0f;
        v[row::pan] = 0.0f;
        v[row::spray] = 0.0f;
        v[row::lowCut] = lowCut;
        auto out = run (*e, v, 90000, 64);
        // The 3% edges of this window take 2880 of the drop's 96000 frames at each end, so frames
        // 20000 to 85000 lie well inside the flat part. The run ends at 90000, before the drop
        // does.
        return (double) peakOf (out.left, 20000, 85000);
    };
    // Each figure is a ratio of two renders that differ in LOW CUT alone, so the drop's gain and
    // pan cancel out. 100 Hz lies a decade below the cut and loses 17 dB more than 1000 Hz does; a
    // cut at 20 Hz must leave 1000 Hz practically alone.
    EXPECT_NEAR (db (level (1000.0, 1000.0) / level (1000.0, 0.0)), -3.58, 0.3);
    EXPECT_NEAR (db (level (100.0, 1000.0) / level (100.0, 0.0)), -20.6, 0.3);
    EXPECT_NEAR (db (level (1000.0, 20.0) / level (1000.0, 0.0)), 0.0, 0.05);
}

TEST (EngineMixer, WidthFigures)
{
    for (float width : { 0.0f, 1.0f, 2.0f })
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeSyntheticThread (2.0));
        auto v = dropsOnlyValues();
        v[row::pan] = 1.0f;
        v[row::width] = width;
        v[row::lowCut] = 0.0f;
        auto wide = run (*e, v, 24000);

        // A second new engine has to spawn exactly the same drops as the first, or the comparison
        // sample by sample means nothing. The values are shared, so width is set to 1 after the
        // wide render has finished.
        auto e0 = preparedEngine();
        putOnThread (*e0, 0, makeSyntheticThread (2.0));
        v[row::width] = 1.0f;
        auto plain = run (*e0, v, 24000);

        double maxDiff = 0.0;
        for (size_t i = 0; i < wide.left.size(); ++i)
        {
            // Width scales the side signal and leaves the middle. With left 0.4, right 0.2 and
            // width 2, mid is 0.3 and side 0.1 × 2, giving 0.5 and 0.1; width 0 gives 0.3 on both.
            const float mid = (plain.left[i] + plain.right[i]) * 0.5f;
            const float side = (plain.left[i] - plain.right[i]) * 0.5f * width;
            maxDiff = std::max ({ maxDiff, (double) std::abs (wide.left[i] - (mid + side)),
                                  (double) std::abs (wide.right[i] - (mid - side)) });
            if (width == 0.0f)
            {
                // At width 0 the channels must be identical to the bit, not just within the
                // tolerance used below.
                ASSERT_EQ (wide.left[i], wide.right[i]);
            }
        }
        EXPECT_LT (maxDiff, 1e-5) << width;
    }
}

TEST (EngineMixer, SmoothersReach63PercentIn500Samples)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    v[row::mix] = 0.0f;
    v[row::dryOn] = 1.0f;
    v[row::output] = 0.0f;
    // Lets the engine start and settle at 0 dB, so that the next call sees a change of gain and
    // not a first value.
    run (*e, v, 64, 64, {}, constantInput (0.5f, 0.5f));
    v[row::output] = -24.0f;
    auto out = run (*e, v, 500, 500, {}, constantInput (0.5f, 0.5f));
    const double target = std::pow (10.0, -1.2);
    // The share of the way from gain 1 to gain 0.0631 covered by the 500th sample. One time
    // constant covers 1 - 1/e = 0.632, which puts the gain near 0.408 and the output near 0.204.
    const double moved = (1.0 - out.left[499] / 0.5) / (1.0 - target);
    EXPECT_NEAR (moved, 0.632, 0.01);
}

TEST (EngineMixer, LiveRingAndPeaks)
{
    auto e = preparedEngine (48000.0);
    ASSERT_EQ (e->liveLength, 384000);
    auto v = dropsOnlyValues();
    // The ring holds 8 s at 48 kHz, shared out over 512 peak bins.
    const int bin = 384000 / 512; // 750 frames per bin
    auto ramp = [] (std::int64_t i, float& l, float& r) { l = (float) (i % 1000) * 0.0001f; r = -0.5f * l; };
    run (*e, v, 2000, 64, {}, ramp);
    EXPECT_EQ (e->liveWrite, 2000);
    EXPECT_EQ (e->liveWritten, 2000);
    // The ramp restarts every 1000 frames, so frame 1234 holds step 234. Bin 0 ends at frame 749,
    // and bin 1 covers 750 to 1499 and so includes the top step, 999.
    EXPECT_FLOAT_EQ (e->liveLeft[1234], 234 * 0.0001f);
    EXPECT_FLOAT_EQ (e->liveRight[1234], -0.5f * 234 * 0.0001f);
    EXPECT_FLOAT_EQ (e->livePeaks[0], 749 * 0.0001f);
    EXPECT_FLOAT_EQ (e->livePeaks[1], 999 * 0.0001f);
    EXPECT_FLOAT_EQ (e->livePeaks[2], 999 * 0.0001f);   // frames 1500..1999 so far
    EXPECT_EQ (e->livePeaks[3], 0.0f);

    // A full turn later the bins start over as the head enters them.
    run (*e, v, 384000 - 2000 + bin, 4800, {}, constantInput (0.01f, 0.02f));
    EXPECT_EQ (e->liveWrite, bin);
    // The old peak here was 0.0749. Reading 0.02 shows that the bin was cleared on entry and not
    // just raised to a maximum, and that the louder of the two channels counts.
    EXPECT_FLOAT_EQ (e->livePeaks[0], 0.02f);
    EXPECT_FLOAT_EQ (e->livePeaks[1], 999 * 0.0001f); // not yet re-entered
    // liveWritten keeps counting past the ring length, while liveWrite wraps to the next index to
    // be written.
    EXPECT_EQ (e->liveWritten, 384000 + bin);
    const auto snap = readSnapshot (*e);
    EXPECT_FLOAT_EQ (snap.liveWrite, (float) bin / 384000.0f);
    EXPECT_FLOAT_EQ (snap.livePeaks[0], 0.02f);
}

TEST (EngineMixer, RecorderCommandsAndStates)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    struct Step { int command; float input; int samples; int expectedState; int expectedCount; };
    // Expected values hold after the step. A stop does not add its own block, so the count stays
    // at 128 and not 192. Discard goes back to idle but leaves the count standing; the next start
    // is what clears it.
    const Step steps[] {
        { take::startInput, 0.0f, 4800, take::waiting, 0 },            // waits for sound
        { take::none, 0.003f, 64, take::recording, 64 },               // |l| + |r| = 0.006 > 0.004: recording from this sample
        { take::stopAndKeep, 0.0f, 64, take::idle, 64 },               // stop with fewer than 65 frames: discarded
        { take::startInput, 0.1f, 128, take::recording, 128 },
        { take::stopAndKeep, 0.1f, 64, take::finished, 128 },
        { take::none, 0.1f, 64, take::finished, 128 },                 // nothing written once finished
        { take::discard, 0.1f, 64, take::idle, 128 },
        { take::startInput, 0.001f, 64, take::waiting, 0 },            // 0.002 is not above 0.004
    };
    int i = 0;
    for (const auto& s : steps)
    {
        if (s.command != take::none)
            e->recordCommand.store (s.command);
        // The whole step is one block, so the command applies from the first sample of it.
        run (*e, v, s.samples, s.samples, {}, constantInput (s.input, s.input));
        // The engine takes the command out of the slot, so it acts once and a later block does not
        // repeat it.
        EXPECT_EQ (e->recordCommand.load(), take::none) << "step " << i;
        EXPECT_EQ (e->recordState.load(), s.expectedState) << "step " << i;
        EXPECT_EQ (e->recordCount.load(), s.expectedCount) << "step " << i;
        ++i;
    }
    EXPECT_FLOAT_EQ (readSnapshot (*e).recordSeconds, 0.0f);

    // Two commands in one call: only the last one counts.
    e->recordCommand.store (take::startInput);
    // The slot holds a single value, so this store replaces the start. The input of 0.5 would have
    // begun a recording at once had the start been obeyed, which makes idle a meaningful result.
    e->recordCommand.store (take::discard);
    run (*e, v, 64, 64, {}, constantInput (0.5f, 0.5f));
    EXPECT_EQ (e->recordState.load(), take::idle);
}

TEST (EngineMixer, RecorderFillsAtOneMinute)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    // 60 s at 48 kHz. The buffer already has its full size before any recording starts.
    ASSERT_EQ (e->recordLeft.size(), 2880000u);
    e->recordCommand.store (take::startInput);
    auto input = [] (std::int64_t i, float& l, float& r) { l = 0.25f; r = (float) (i % 7) * 0.01f; };
    // Block 300 ends exactly on the last frame of the buffer; the further 10000 frames must not be
    // stored or counted.
    run (*e, v, 2880000 + 10000, 9600, {}, input);
    EXPECT_EQ (e->recordState.load(), take::finished);
    EXPECT_EQ (e->recordCount.load(), 2880000);
    EXPECT_FLOAT_EQ (e->recordLeft[2879999], 0.25f);
    const auto snap = readSnapshot (*e);
    EXPECT_FLOAT_EQ (snap.recordSeconds, 60.0f);
    EXPECT_EQ (snap.recordState, take::finished);
    // The right channel peaks at 0.06, so the peak comes from the left one.
    EXPECT_NEAR (snap.recordPeak, 0.25f, 1e-3f);
}

TEST (EngineMixer, RecorderTakesTheAuditionBeforeItsGain)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    auto sound = makeConstant (0.5f, 48000);
    startAudition (*e, sound);
    e->recordCommand.store (take::startHeard);
    run (*e, v, 2000, 64, {}, constantInput (0.3f, 0.3f));
    EXPECT_EQ (e->recordState.load(), take::recording);
    // All 2000 frames are counted although the fade-in starts far below the 0.004 threshold: this
    // start does not wait for sound.
    EXPECT_EQ (e->recordCount.load(), 2000);
    EXPECT_NEAR (e->recordLeft[0], 0.5f / 720.0f, 1e-4f); // first sample of the 15 ms fade-in
    // Past the 720 samples of fade-in the take holds the sound's own 0.5, not the 0.4 at which an
    // audition is heard, and none of the 0.3 from the input.
    EXPECT_FLOAT_EQ (e->recordLeft[1500], 0.5f);
}

TEST (EngineMixer, AuditionVoice)
{
    for (float volume : { 0.0f, -24.0f })
        for (float mix : { 0.0f, 1.0f })
        {
            auto e = preparedEngine();
            auto v = dropsOnlyValues();
            v[row::output] = volume;
            v[row::mix] = mix;
            v[row::dryOn] = 0.0f;
            startAudition (*e, makeSine (1000.0, 48000, 48000.0, 0.5f));
            auto out = run (*e, v, 2400);
            // 0.5 comes out as 0.4 for each pairing of OUTPUT and MIX, so neither of them may act
            // on the audition voice.
            EXPECT_NEAR (peakOf (out.left, 720, 2400), 0.4f, 1e-3f) << volume << " " << mix;
            // After 48 of the 720 fade-in samples the ramp stands at 0.067, which limits the peak
            // to about 0.027; a hard start would exceed it.
            EXPECT_LT (peakOf (out.left, 0, 48), 0.4f * 48.0f / 720.0f + 1e-3f);
            EXPECT_TRUE (readSnapshot (*e).auditioning);

            // an empty hand-over fades out over 15 ms
            startAudition (*e, nullptr);
            auto tail = run (*e, v, 1440);
            EXPECT_EQ (peakOf (tail.left, 720, 1440), 0.0f);
            // The first 200 samples must still be loud, so a voice that is cut off at once fails
            // here.
            EXPECT_GT (peakOf (tail.left, 0, 200), 0.2f);
            EXPECT_FALSE (readSnapshot (*e).auditioning);
        }

    // A sound at another rate plays at its own speed.
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    startAudition (*e, makeSine (1000.0, 24000, 24000.0, 0.5f));
    auto out = run (*e, v, 50000);
    // Starts after the fade-in and ends at frame 34768, before the sound does. The right step is
    // 24000 / 48000 = 0.5 frames per sample; applying that ratio twice would put the tone at 500
    // Hz, which is measured next.
    const double at = toneMagnitude (out.left.data() + 2000, 32768, 1000.0, 48000.0);
    EXPECT_NEAR (at, 0.4, 0.02);
    EXPECT_LT (toneMagnitude (out.left.data() + 2000, 32768, 500.0, 48000.0), 0.01);
    // it ends at its last frame (1 s of sound at its own rate)
    EXPECT_EQ (peakOf (out.left, 48100, 50000), 0.0f);
}

TEST (EngineMixer, SnapshotFields)
{
    auto e = preparedEngine();
    // Arguments are evaluated before the call, so the sine is on its thread when rendering begins.
    // After 1 s none of the 2 s drops has run out.
    run (*e, sineDropsOnThread2 (*e, 120.0f, 2000.0f), 48000);
    const auto s = readSnapshot (*e);
    EXPECT_GT (e->activeDrops, 64);
    // The snapshot lists at most 64 drops, while its sounding field gives the full number.
    EXPECT_EQ (s.dropCount, 64);
    EXPECT_EQ (s.sounding, e->activeDrops);
    EXPECT_TRUE (s.forming);
    EXPECT_TRUE (s.hasSound);
    EXPECT_FALSE (s.loaded[0]);
    EXPECT_TRUE (s.loaded[1]);
    EXPECT_DOUBLE_EQ (s.seconds, 2.0);
    EXPECT_FLOAT_EQ (s.sizeFraction, 96000.0f / 96000.0f);
    EXPECT_FLOAT_EQ (s.thread, 1.0f);
    EXPECT_EQ (s.dropsSpawned, e->dropsSpawned);
    EXPECT_EQ (s.keyVoices, 0);
    EXPECT_FLOAT_EQ (s.tone, 1.0f);
    // the 64 lowest slots, in slot order
    for (int i = 0; i < 64; ++i)
    {
        // Entry i matches slot i just because no slot among the first 64 is free; a gap would
        // shift the entries that follow.
        ASSERT_TRUE (e->drops[(size_t) i].active);
        EXPECT_EQ (s.drops[(size_t) i].start, e->drops[(size_t) i].startFraction);
        EXPECT_EQ (s.drops[(size_t) i].length, e->drops[(size_t) i].spanFraction);
        EXPECT_EQ (s.drops[(size_t) i].thread, 1);
        EXPECT_GE (s.drops[(size_t) i].position, 0.0f);
        EXPECT_LT (s.drops[(size_t) i].position, 1.0f);
        EXPECT_GE (s.drops[(size_t) i].level, 0.0f);
    }
}

TEST (EngineMixer, SnapshotLevelsFollowEachShapesWindow)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        auto e = preparedEngine();
        auto v = sineDropsOnThread2 (*e, 40.0f, 700.0f);
        v[row::shape] = (float) shape;
        run (*e, v, 30000);
        const auto s = readSnapshot (*e);
        ASSERT_GT (s.dropCount, 4) << shape;
        for (int i = 0, k = 0; i < s.dropCount; ++i, ++k)
        {
            // Snapshot entries are packed but slots can have gaps, so k skips free slots while i
            // counts entries. The search stays in bounds because dropCount does not exceed the
            // number of active slots.
            while (! e->drops[(size_t) k].active)
                ++k;
            const auto& d = e->drops[(size_t) k];
            const float x = std::clamp ((float) d.age / (float) d.length, 0.0f, 1.0f);
            // The display reads the window from the table the drops sound with: within a
            // thousandth of the curve where it is steepest (the 3% edges of the last shape).
            const float scale = (std::abs (d.gainLeft) + std::abs (d.gainRight)) * e->mainLevel * 1.25f;
            EXPECT_NEAR (s.drops[(size_t) i].level, scale * Engine::windowValue (shape, x), 1e-3f * scale)
                << shape << " drop " << k;
        }
    }
}

TEST (EngineMixer, LiveDropDisplayPositionStaysInRange)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    v[row::source] = 1.0f;
    v[row::pitch] = 24.0f;     // forward live drops four times faster than real time
    v[row::scatter] = 24.0f;
    v[row::reverse] = 0.5f;
    v[row::density] = 60.0f;
    auto noise = [] (std::int64_t i, float& l, float& r) { l = r = (float) ((i * 7919) % 1000) * 0.0002f - 0.1f; };
    int checked = 0;
    // 12 s is longer than the 8 s ring, so the positions are also checked after the write head has
    // wrapped. An ASSERT inside the callback leaves the callback, not the test.
    run (*e, v, 48000 * 12, 64, {}, noise, [&] (std::int64_t)
    {
        const auto s = readSnapshot (*e);
        for (int i = 0; i < s.dropCount; ++i)
        {
            ++checked;
            ASSERT_GE (s.drops[(size_t) i].position, 0.0f);
            ASSERT_LE (s.drops[(size_t) i].position, 1.0f);
        }
    });
    // Without this the test would pass with no drops in any snapshot.
    EXPECT_GT (checked, 1000);

    // A live drop exactly at the write head shows 1; liveLength - 1 frames back about 0.
    auto& d = e->drops[0];
    // Writing the slot by hand skips the engine's own spawning, so the count of active drops has
    // to be kept in step here.
    if (! d.active)
        ++e->activeDrops;
    d.active = true;
    d.live = true;
    // With a step of 1 the drop advances one frame while the head also writes one, so the distance
    // set here survives the one-sample run.
    d.readPos = e->liveWrite;
    d.age = 0;
    d.length = 1000000;
    d.stream = -1;
    d.step = 1.0;
    d.startOffset = 0;
    run (*e, v, 1, 1);
    EXPECT_NEAR (readSnapshot (*e).drops[0].position, 1.0f, 1e-5f);
    // The frame just after the head is the oldest in the ring. The head stands near the middle, so
    // adding 1 needs no wrap.
    d.readPos = e->liveWrite + 1;
    run (*e, v, 1, 1);
    EXPECT_NEAR (readSnapshot (*e).drops[0].position, 0.0f, 1e-5f);
}

TEST (EngineMixer, LivePeakBinsUse64BitArithmetic)
{
    // At 600 kHz the ring holds 4.8 M frames: write index × 512 exceeds 32 bits near the end.
    auto e = preparedEngine (600000.0);
    ASSERT_EQ (e->liveLength, 4800000);
    // 4799990 × 512 is 2457594880, above the signed 32-bit maximum of 2147483647. The head is
    // moved here directly to avoid rendering 8 s first.
    e->liveWrite = e->liveLength - 10;
    auto v = dropsOnlyValues();
    run (*e, v, 20, 20, {}, constantInput (0.25f, -0.5f));
    // Ten frames land in the last bin and ten in the first. The loop below catches a peak stored
    // in a wrong bin by an overflowed index.
    EXPECT_EQ (e->liveWrite, 10);
    EXPECT_FLOAT_EQ (e->livePeaks[511], 0.5f);
    EXPECT_FLOAT_EQ (e->livePeaks[0], 0.5f);
    for (int b = 1; b < 511; ++b)
        ASSERT_EQ (e->livePeaks[(size_t) b], 0.0f) << b;
}
