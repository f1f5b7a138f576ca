// The light, KEYS envelopes and drop rendering.
#include "engine/EngineFixture.h"
#include "engine/VectorPath.h"

using namespace vorn::test;


TEST (EngineRender, PitchPutsThePeakWhereTheFormulaSays)
{
    struct Case { double toneHz, storedRate; float pitch; double expectedHz; };
    // The expected tone is toneHz × 2^(pitch / 12), so 7 semitones give about 1498 Hz. The last
    // case would come out at 2000 Hz if the stored rate were ignored.
    const Case cases[] {
        { 1000.0, 48000.0, 0.0f, 1000.0 },
        { 1000.0, 48000.0, 12.0f, 2000.0 },
        { 1000.0, 48000.0, -12.0f, 500.0 },
        { 1000.0, 48000.0, 7.0f, 1000.0 * std::exp2 (7.0 / 12.0) },
        { 1000.0, 24000.0, 0.0f, 1000.0 },   // stored at another rate: plays at its own speed
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine();
        // As many frames as the stored rate, so the sound lasts 1 s in every case.
        putOnThread (*e, 0, makeSine (c.toneHz, (int) c.storedRate, c.storedRate));
        auto v = dropsOnlyValues();
        v[row::pitch] = c.pitch;
        v[row::shape] = 3.0f; // GLASS: flat windows, little smearing
        v[row::size] = 500.0f;
        auto out = run (*e, v, 48000);
        const size_t from = 4800, n = 32768;
        const double at = toneMagnitude (out.left.data() + from, n, c.expectedHz, 48000.0);
        // Probes half, one and a half times and double the expected tone, plus the unshifted one.
        // When pitch leaves the tone where it was, 3000 Hz stands in for that last probe, since a
        // peak cannot be ten times itself.
        for (double other : { c.expectedHz * 0.5, c.expectedHz * 1.5, c.expectedHz * 2.0, c.toneHz == c.expectedHz ? 3000.0 : c.toneHz })
            EXPECT_GT (at, 10.0 * toneMagnitude (out.left.data() + from, n, other, 48000.0))
                << "pitch " << c.pitch << " tone " << c.expectedHz << " vs " << other;
        // The ratios alone could pass on a nearly silent output.
        EXPECT_GT (at, 0.05);
    }
}

TEST (EngineRender, OneSoftDropLevel)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (1000.0, 48000, 48000.0, 0.5f));
    auto v = dropsOnlyValues();
    v[row::density] = 0.5f;
    v[row::chaos] = 0.0f;
    v[row::size] = 100.0f;
    v[row::pan] = 0.0f;
    // 4800 samples are exactly the 100 ms of the drop, so the render includes the top of its
    // window.
    auto out = run (*e, v, 4800);
    // A second drop would overlap the first and raise the peak.
    EXPECT_EQ (e->dropsSpawned, 1u);
    // Sound peak 0.5, drop gain 0.8 and a centred pan of 0.707 give 0.283 on each side. The 3%
    // leaves room for the sine not peaking exactly at the top of the window.
    const float expected = 0.5f * 0.8f * std::cos (3.14159265f / 4.0f);
    EXPECT_NEAR (peakOf (out.left), expected, expected * 0.03f);
    EXPECT_NEAR (peakOf (out.right), expected, expected * 0.03f);
}

TEST (EngineRender, WindowTables)
{
    Engine e;
    const struct { int shape; float x; } cases[] {
        { 0, 0.5f }, { 0, 0.25f }, { 1, 0.02f }, { 1, 0.3f }, { 2, 0.7f }, { 3, 0.01f }, { 3, 0.5f }, { 3, 0.985f },
    };
    for (const auto& c : cases)
    {
        // Compares at the x the entry really stands for: 0.02 becomes index 20, which is x =
        // 0.0195. Using 0.02 itself would count the rounding as an error on steep edges.
        const int i = (int) (c.x * 1024.0f);
        EXPECT_NEAR (e.windows[c.shape][i], Engine::windowValue (c.shape, (float) i / 1024.0f), 1e-6f);
    }
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (e.windows[s][1024], 0.0f);
    EXPECT_FLOAT_EQ (Engine::windowValue (0, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ (Engine::windowValue (3, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ (Engine::windowValue (1, 0.0f), 0.0f);
}

TEST (EngineRender, AttackAndReleaseTiming)
{
    struct Case { double rate; float attackMs, releaseMs; int expectedAttack, expectedRelease; };
    const Case cases[] {
        { 48000.0, 100.0f, 50.0f, 4800, 2400 },
        { 44100.0, 1.0f, 10.0f, 45, 441 },     // 44.1 samples: the 45th sample reaches 1
        { 48000.0, 0.01f, 10.0f, 1, 480 },     // ATTACK·sr·0.001 ≤ 1: one sample
    };
    for (const auto& c : cases)
    {
        auto e = preparedEngine (c.rate);
        putOnThread (*e, 0, makeSine (500.0, 48000));
        auto v = dropsOnlyValues();
        v[row::keysOn] = 1.0f;
        v[row::keysAttack] = c.attackMs;
        v[row::keysRelease] = c.releaseMs;
        noteOn (*e, 60);
        int attackDone = -1, releaseDone = -1;
        // One-sample blocks let the envelope state be read after every sample. The loop counts
        // from 1, so i is the number of samples processed so far.
        juce::AudioBuffer<float> io (2, 1);
        for (int i = 1; i < 20000 && releaseDone < 0; ++i)
        {
            io.clear();
            e->process (v, io, {});
            if (attackDone < 0 && e->voices[0].state == envelope::sustain)
            {
                attackDone = i;
                // The release starts with the next process call, so the samples after this one are
                // what releaseDone counts.
                noteOff (*e, 60);
                EXPECT_EQ (e->voices[0].state, envelope::release);
            }
            else if (attackDone > 0 && e->voices[0].state == envelope::idle)
            {
                releaseDone = i - attackDone;
                EXPECT_EQ (e->activeDrops, 0) << "drops of a silent voice end at the end of the sub-block";
                EXPECT_EQ (e->voices[0].note, -1);
            }
        }
        // A stage that was not reached leaves -1, which is outside the tolerance of each case.
        EXPECT_NEAR (attackDone, c.expectedAttack, 1) << c.attackMs;
        EXPECT_NEAR (releaseDone, c.expectedRelease, 1) << c.releaseMs;
    }
}

TEST (EngineRender, VoiceChoiceAndNoteStep)
{
    // The note step (as the block processing feeds the voices) and what the engine
    // does with the voices.
    Engine e;
    e.prepare (48000.0);
    struct Step { char what; int note; int expectedVoice; };
    // Nothing is rendered between the steps, so the states come from the notes alone. Repeating 60
    // gives voice 0 a newer order than voice 1, but 74 then takes voice 1 and makes it newer
    // still. That leaves voice 0 with the smallest order when 76 arrives.
    const Step steps[] {
        { 'n', 60, 0 }, { 'n', 62, 1 }, { 'n', 60, 0 },            // same note restarts its voice
        { 'n', 64, 2 }, { 'n', 65, 3 }, { 'n', 67, 4 }, { 'n', 69, 5 }, { 'n', 71, 6 }, { 'n', 72, 7 },
        { 'f', 62, 1 }, { 'n', 74, 1 },                            // the releasing voice is the oldest in release
        { 'n', 76, 0 },                                            // none idle or releasing: smallest order
    };
    for (const auto& s : steps)
    {
        if (s.what == 'n')
        {
            EXPECT_EQ (noteOn (e, s.note), s.expectedVoice) << "note " << s.note;
            EXPECT_EQ (e.voices[(size_t) s.expectedVoice].state, envelope::attack);
        }
        else
        {
            noteOff (e, s.note);
            EXPECT_EQ (e.voices[(size_t) s.expectedVoice].state, envelope::release);
        }
    }
    // Sustain: a note let go while the pedal is down keeps sounding.
    e.sustainPedal = true;
    // Note 64 sits in voice 2. The pedal flag has to be set before the note is let go, or the
    // voice would enter its release at once.
    noteOff (e, 64);
    EXPECT_TRUE (e.voices[2].sustained);
    EXPECT_EQ (e.voices[2].state, envelope::attack);

    // A restarted voice keeps its level and rises from there.
    auto v = dropsOnlyValues();
    v[row::keysOn] = 1.0f;
    v[row::keysAttack] = 10.0f;
    // A 10 ms attack takes 480 samples, so 240 of them bring the level to one half.
    run (e, v, 240);
    const float level = e.voices[3].level;
    EXPECT_NEAR (level, 0.5f, 0.01f);
    noteOn (e, 65);
    run (e, v, 1);
    // One sample after the restart the level is about 0.502. Starting again from zero would give
    // 0.002 and an audible jump.
    EXPECT_NEAR (e.voices[3].level, level + 1.0f / 480.0f, 1e-4f);
}

TEST (EngineRender, VoiceDropsFollowVelocityGain)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (500.0, 48000));
    auto v = dropsOnlyValues();
    v[row::keysOn] = 1.0f;
    v[row::pan] = 0.0f;
    noteOn (*e, 60, 127);
    run (*e, v, 1);
    ASSERT_TRUE (e->drops[0].active);
    const float full = e->drops[0].gainLeft;
    auto e2 = preparedEngine();
    putOnThread (*e2, 0, makeSine (500.0, 48000));
    noteOn (*e2, 60, 1); // 1/127 clamped to 0.05
    run (*e2, v, 1);
    ASSERT_TRUE (e2->drops[0].active);
    // Velocity 1 would be a gain of 0.008 without the lower limit of 0.05. Both engines are new
    // and share their values, so their first drops differ in velocity alone.
    EXPECT_NEAR (e2->drops[0].gainLeft, full * 0.05f, 1e-6f);
}

TEST (EngineRender, KeysOnFadesTheMainStream)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (500.0, 48000));
    auto v = dropsOnlyValues();
    v[row::density] = 60.0f;
    run (*e, v, 4800);
    ASSERT_GT (e->activeDrops, 0);
    ASSERT_EQ (e->mainLevel, 1.0f);
    v[row::keysOn] = 1.0f;
    int samples = 0;
    while (e->mainLevel > 0.0f && samples < 5000)
    {
        // One sample per call, so the count gives the length of the fade: 1440 samples, or 30 ms.
        // The limit of 5000 ends the loop if the level does not fall.
        run (*e, v, 1, 1);
        ++samples;
    }
    EXPECT_NEAR (samples, 1440, 1);
    // No note is held, so no voice has drops of its own and the faded main stream must leave none
    // behind.
    EXPECT_EQ (e->activeDrops, 0);
    EXPECT_FALSE (readSnapshot (*e).forming);
}

TEST (EngineRender, EscarchaHoldsTheLight)
{
    auto e = preparedEngine();
    putOnThread (*e, 0, makeSine (500.0, 96000)); // a 2 s thread
    auto v = dropsOnlyValues();
    v[row::position] = 0.0f;
    v[row::scan] = 1.0f;
    run (*e, v, 24000);
    EXPECT_NEAR (readSnapshot (*e).playPosition, 0.25f, 1e-4f);   // SCAN 1: 0.5 per second
    // Taken before FREEZE goes on and compared exactly later: the phase and the ring must stop
    // from the first frozen sample, not when the ramp is complete.
    const double phase = e->scanPhase;
    const int write = e->liveWrite;

    v[row::freeze] = 1.0f;
    // The ramp takes 12000 samples, or 250 ms, so half of it gives 0.5. The extra 100 samples
    // further down let it arrive at exactly 1.
    run (*e, v, 6000, 6000);
    EXPECT_NEAR (readSnapshot (*e).freeze, 0.5f, 1e-3f);
    run (*e, v, 6000, 6000);
    EXPECT_NEAR (readSnapshot (*e).freeze, 1.0f, 1e-3f);
    run (*e, v, 100, 100);
    EXPECT_EQ (readSnapshot (*e).freeze, 1.0f);
    EXPECT_EQ (e->scanPhase, phase);
    EXPECT_EQ (e->liveWrite, write);
    EXPECT_NEAR (readSnapshot (*e).playPosition, 0.25f, 1e-4f);
    EXPECT_EQ (readSnapshot (*e).spray, 0.0f);

    v[row::freeze] = 0.0f;
    // Ten samples more than the ramp needs, so that frost lands on exactly 0.
    run (*e, v, 12010, 12010);
    EXPECT_EQ (e->frost, 0.0f);
    // SCAN resumed from the same phase: 12010 more samples
    EXPECT_NEAR (e->scanPhase, phase + 12010.0 / 96000.0, 1e-4);
}

TEST (EngineRender, LongDropsWrapAndMonoFeedsBothChannels)
{
    for (float reverse : { 0.0f, 1.0f })
    {
        auto e = preparedEngine();
        putOnThread (*e, 0, makeConstant (0.5f, 24000)); // 0.5 s mono thread
        auto v = dropsOnlyValues();
        v[row::size] = 2000.0f;
        v[row::density] = 0.5f;
        v[row::chaos] = 0.0f;
        v[row::shape] = 3.0f;
        v[row::pan] = 0.0f;
        v[row::reverse] = reverse;
        v[row::lowCut] = 0.0f; // no high-pass: the constant passes unchanged
        auto out = run (*e, v, 96000);
        // the drop keeps sounding through its whole 2 s, wrapping around the 0.5 s thread
        const float expected = 0.5f * 0.8f / std::sqrt (96000.0f * 0.5f / 48000.0f) * std::cos (3.14159265f / 4.0f);
        // Spread over the flat part of the window, so a drop that stopped at the end of the short
        // sound would be missed at the later frames.
        for (size_t i : { 10000u, 30000u, 50000u, 70000u, 90000u })
        {
            EXPECT_NEAR (out.left[i], expected, 1e-4f) << i;
            EXPECT_EQ (out.left[i], out.right[i]);
        }
    }
}

TEST (EngineRender, LiveSourcePlaysTheInput)
{
    auto e = preparedEngine();
    auto v = dropsOnlyValues();
    v[row::source] = 1.0f;
    v[row::position] = 0.99f;
    v[row::spray] = 0.0f;
    v[row::shape] = 3.0f;
    v[row::size] = 200.0f;
    auto tone = [] (std::int64_t i, float& l, float& r) { l = r = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 440.0 * i / 48000.0); };
    auto out = run (*e, v, 96000, 64, {}, tone);
    EXPECT_GT (e->dropsSpawned, 10u);
    // output = dry off, only drops: it holds 440 Hz
    const double at = toneMagnitude (out.left.data() + 48000, 32768, 440.0, 48000.0);
    EXPECT_GT (at, 0.05);
    EXPECT_GT (at, 10.0 * toneMagnitude (out.left.data() + 48000, 32768, 1000.0, 48000.0));

    // switching back to SAMPLE keeps the live drops reading
    v[row::source] = 0.0f;
    const int before = e->activeDrops;
    ASSERT_GT (before, 0);
    run (*e, v, 64);
    // One live drop may reach its natural end within these 64 samples. No thread holds a sound, so
    // no new drops from a sample can hide a loss.
    EXPECT_GE (e->activeDrops, before - 1);
    int live = 0;
    for (const auto& d : e->drops)
        live += d.active && d.live ? 1 : 0;
    EXPECT_GT (live, 0);
}

TEST (EngineRender, VectorPathGivesTheSameBitsAsTheScalarLoop)
{
    // Long drops read their taps close together; short ones cross the window table quickly,
    // and high pitches on a 96 kHz sound read taps far apart.
    const struct { float sizeMs, pitch; } cases[] { { 700.0f, 0.0f }, { 5.0f, 24.0f }, { 40.0f, -30.0f } };
    for (const auto& c : cases)
    {
        auto render = [&c] (vorn::VectorPath path)
        {
            // Must come before the engine and outlive both renders, so that the whole output comes
            // from one path.
            const vorn::ScopedVectorPath chosen (path);
            Engine e;
            e.prepare (48000.0);
            putOnThread (e, 0, makeSyntheticThread (1.0));
            putOnThread (e, 1, makeSine (440.0, 20000, 44100.0));      // mono, another rate
            putOnThread (e, 2, makeSyntheticThread (0.3, 96000.0, 7)); // short: drops wrap
            auto v = dropsOnlyValues();
            v[row::density] = 90.0f;
            v[row::size] = c.sizeMs;
            v[row::pitch] = c.pitch;
            v[row::scatter] = 24.0f;
            v[row::steps] = 0.0f;
            v[row::reverse] = 0.5f;
            v[row::weave] = 1.0f;
            v[row::spray] = 1.0f;
            auto out = run (e, v, 48000);
            // The same engine goes on with the live source while earlier drops still sound, so the
            // kernels meet both kinds of drop together.
            v[row::source] = 1.0f;
            auto live = run (e, v, 24000, 64, {}, [] (std::int64_t i, float& l, float& r) { l = (float) std::sin (i * 0.02); r = -l; });
            out.left.insert (out.left.end(), live.left.begin(), live.left.end());
            out.right.insert (out.right.end(), live.right.begin(), live.right.end());
            return out;
        };
        const auto a = render (vorn::VectorPath::scalar);
        for (const auto path : vorn::vectorPaths)
        {
            // A level the CPU lacks runs as the one below, already held here.
            if (path == vorn::VectorPath::scalar || path > vorn::widestVectorPath())
                continue;
            const auto b = render (path);
            ASSERT_EQ (a.left.size(), b.left.size());
            // Compares bits, so even 0 and -0 count as different. A kernel that reorders the sums,
            // or fuses a multiply and an add where the scalar loop rounds twice, can fail here.
            EXPECT_EQ (0, std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float))) << vorn::nameOf (path) << " size " << c.sizeMs;
            EXPECT_EQ (0, std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float))) << vorn::nameOf (path) << " size " << c.sizeMs;
        }
        // Two silent renders would also match, so the reference has to contain sound.
        EXPECT_GT (peakOf (a.left), 0.01f) << c.sizeMs;
    }
}
