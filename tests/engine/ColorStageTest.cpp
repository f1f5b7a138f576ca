/*
 * Checks the colour stage, which processes a stereo bus in place, by rendering known signals and
 * comparing them with closed-form results or with a second stage. A test either renders through a
 * fresh stage in one call, or keeps its own stage and runs it piece by piece, so that filter
 * memory, hold counter and glides carry over between calls. prepare comes before the first block.
 * Where two renders must agree, they are compared with exact float equality, not a tolerance.
 */
#include "engine/ColorStage.h"
#include "support/Goertzel.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vorn::tessiva::ColorStage;

constexpr double pi = 3.14159265358979323846;

// The defaults leave only the low-pass at work: DRIVE and BITS rest at zero, so a test changes
// just the controls it measures.
struct Settings
{
    float on = 1.0f, tone = 1000.0f, resonance = 0.0f, drive = 0.0f, bits = 0.0f;
};

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0, float fill = 0.0f) : left (n, fill), right (n, fill) {}
    size_t size() const { return left.size(); }
    // Exact comparison of samples, so a difference in the last bit of one sample already makes two
    // buses unequal.
    bool operator== (const Stereo& other) const { return left == other.left && right == other.right; }
};

Stereo sine (size_t n, double frequency, double rate, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (2.0 * pi * frequency * (double) i / rate);
    return s;
}

// A rising sawtooth, steep enough that every crusher hold lands on a new level.
Stereo sawtooth (size_t n)
{
    // The ramp climbs from -0.9 to 0.88 in 90 samples and wraps. A hold of 15 samples moves it by
    // 0.3, well over the coarsest step of about 0.088.
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = -0.9f + 0.02f * (float) (i % 90);
    return s;
}

// Runs the stage in place over [from, to) in sub-blocks of `block` samples.
void run (ColorStage& stage, Stereo& bus, const Settings& s, size_t from = 0, size_t to = SIZE_MAX, int block = 64)
{
    juce::ScopedNoDenormals noDenormals;
    // The default SIZE_MAX means "to the end", and the clamp also keeps a longer range inside the
    // buffers.
    to = std::min (to, bus.size());
    for (size_t i = from; i < to; i += (size_t) block)
    {
        // The last sub-block may be short: 9000 samples make 140 blocks of 64 and one of 40.
        const int n = (int) std::min<size_t> ((size_t) block, to - i);
        stage.process (bus.left.data() + i, bus.right.data() + i, n, s.on, s.tone, s.resonance, s.drive, s.bits);
    }
}

// Takes the bus by value because the stage writes in place; the caller's input stays intact for
// comparison. A new stage per call keeps renders independent.
Stereo render (double rate, Stereo bus, const Settings& s)
{
    ColorStage stage;
    stage.prepare (rate);
    run (stage, bus, s);
    return bus;
}


// The bilinear low-pass prototype 1 / (s^2 + k s + 1) at a prewarped frequency, cutoff limited to 0.45 of the rate.
double expectedGain (double rate, double tone, double resonance, double frequency)
{
    const double cutoff = std::min (0.45 * rate, tone);
    // The bilinear transform warps frequency by a tangent, so the ratio of tangents gives the
    // prototype's normalised frequency. At the cutoff w is 1 and the gain becomes 1 / k: 0.5 with
    // k = 2, or 6.67 with k = 0.15.
    const double w = std::tan (pi * frequency / rate) / std::tan (pi * cutoff / rate);
    const double k = 2.0 - 1.85 * resonance;
    return 1.0 / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + k * k * w * w);
}

TEST (ColorStage, LowPassFollowsToneAndResonance)
{
    struct Case
    {
        double rate;
        float tone, resonance;
        double frequency;
    };

    // At the cutoff the response is 1/k: -6.02 dB with no resonance, +16.5 dB at full resonance.
    const Case cases[] {
        { 48000.0, 1000.0f, 0.0f, 250.0 },   { 48000.0, 1000.0f, 0.0f, 500.0 },
        { 48000.0, 1000.0f, 0.0f, 1000.0 },  { 48000.0, 1000.0f, 0.0f, 2000.0 },
        { 48000.0, 1000.0f, 0.0f, 10000.0 }, { 48000.0, 1000.0f, 1.0f, 500.0 },
        { 48000.0, 1000.0f, 1.0f, 1000.0 },  { 48000.0, 1000.0f, 1.0f, 2000.0 },
        { 48000.0, 5000.0f, 0.5f, 5000.0 },
        // 20 kHz at 44.1 kHz sits at 19845 Hz; unlimited, the peak there would be 4.98, not 6.67.
        { 44100.0, 20000.0f, 1.0f, 19845.0 }, { 44100.0, 20000.0f, 0.0f, 19845.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, TONE " << c.tone << ", RESONANCE " << c.resonance
                                         << ", at " << c.frequency << " Hz");
        // One second of signal, whatever the rate.
        const auto input = sine ((size_t) c.rate, c.frequency, c.rate, 0.05f);
        Settings s;
        s.tone = c.tone;
        s.resonance = c.resonance;
        const auto output = render (c.rate, input, s);

        // The second half is past the filter's settling.
        const size_t from = input.size() / 2;
        // Dividing two measurements over the same window cancels the input amplitude and the
        // window length, which leaves the plain gain.
        const double gain = vorn::test::goertzel (output.left, from, input.size(), c.frequency, c.rate)
                          / vorn::test::goertzel (input.left, from, input.size(), c.frequency, c.rate);
        EXPECT_NEAR (gain, expectedGain (c.rate, c.tone, c.resonance, c.frequency),
                     0.01 * expectedGain (c.rate, c.tone, c.resonance, c.frequency));
        EXPECT_EQ (output.left, output.right);
    }

    // These two check the reference formula itself. With k = 2 it reduces to 1 / (1 + w^2); at 10
    // kHz w is about 11.7, which gives roughly -43 dB, below the -38 dB limit.
    EXPECT_NEAR (expectedGain (48000.0, 1000.0, 0.0, 1000.0), 0.5, 1e-12);
    EXPECT_LT (expectedGain (48000.0, 1000.0, 0.0, 10000.0), std::pow (10.0, -38.0 / 20.0));
}

TEST (ColorStage, DriveKeepsItsUnityLevelAndBypassesAtRest)
{
    struct Case
    {
        float drive, level, expected;
    };

    // Expected: tanh (d x) 0.15 / tanh (0.15 d) with d = 1 + 7 DRIVE, or x itself at DRIVE 0.001 and below.
    const Case cases[] {
        { 0.0f, 0.5f, 0.5f },          { 0.001f, 0.5f, 0.5f },     { 0.002f, 0.5f, 0.464699f },
        { 0.5f, 0.15f, 0.15f },        { 1.0f, 0.15f, 0.15f },     { 1.0f, -0.15f, -0.15f },
        { 1.0f, 0.6f, 0.179906f },     { 0.25f, 0.05f, 0.052474f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "DRIVE " << c.drive << ", level " << c.level);
        Settings s;
        // The low-pass is opened wide, so the level that reaches the drive is the input level.
        s.tone = 20000.0f;
        s.drive = c.drive;
        // A steady level passes the low-pass at unity once it settles.
        const auto output = render (48000.0, Stereo (4800, c.level), s);
        // The last of 4800 samples lies 100 ms in. For DRIVE 0.25 and level 0.05, d is 2.75 and
        // tanh (0.1375) * 0.15 / tanh (0.4125) gives 0.05247.
        EXPECT_NEAR (output.left.back(), c.expected, 2e-5);
        EXPECT_NEAR (output.right.back(), c.expected, 2e-5);
    }
}

TEST (ColorStage, BitsQuantiseAndHoldBothChannelsTogether)
{
    struct Case
    {
        float bits;
        // Hold lengths are in samples. The expected means fit 1 + 14 BITS^2 and the levels fit
        // 2^(16 - 12.5 BITS): BITS 0.5 gives 4.5 samples and 2^9.75 levels.
        int shortestHold, longestHold;
        double meanHold, levels;
    };

    const Case cases[] {
        { 1.0f, 15, 15, 15.0, std::exp2 (3.5) },     // about 11.3 levels per unit
        { 0.5f, 4, 5, 4.5, std::exp2 (9.75) },       // a fractional hold alternates
        { 0.2f, 1, 2, 1.56, std::exp2 (13.5) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "BITS " << c.bits);
        Settings s;
        s.tone = 20000.0f;
        s.bits = c.bits;
        auto input = sawtooth (9000);
        // The right channel mirrors the left, so the values differ while both should still step at
        // the same samples if they share one hold.
        for (size_t i = 0; i < input.size(); ++i)
            input.right[i] = -input.left[i];
        const auto output = render (48000.0, input, s);

        // Collects the length of each run of equal left samples. The run still open at the end is
        // never stored, so a cut-off hold cannot lower the minimum.
        std::vector<int> holds;
        int run = 1;
        for (size_t i = 1; i < output.size(); ++i)
        {
            const bool leftMoved = output.left[i] != output.left[i - 1];
            EXPECT_EQ (leftMoved, output.right[i] != output.right[i - 1]) << "at " << i;
            if (! leftMoved)
            {
                ++run;
                continue;
            }
            holds.push_back (run);
            run = 1;
        }

        // Stops the test before erase and min_element could meet an empty list. Even the longest
        // hold, 15 samples, yields about 600 runs from 9000 samples.
        ASSERT_GT (holds.size(), 100u);
        holds.erase (holds.begin());   // the first hold starts with the counter at rest
        EXPECT_EQ (*std::min_element (holds.begin(), holds.end()), c.shortestHold);
        EXPECT_EQ (*std::max_element (holds.begin(), holds.end()), c.longestHold);
        double sum = 0.0;
        for (int h : holds)
            sum += h;
        EXPECT_NEAR (sum / (double) holds.size(), c.meanHold, 0.02 * c.meanHold);

        for (float v : output.left)
        {
            // A quantised value times the level count must be a whole number. At 11585 levels,
            // float rounding of a value near 0.9 already costs about 3e-4, hence the 1e-3 margin.
            const double steps = (double) v * c.levels;
            ASSERT_NEAR (steps, std::round (steps), 1e-3) << v;
        }
    }
}

TEST (ColorStage, DriveAndBitsAtTheirStopsChangeNothing)
{
    struct Case
    {
        float drive, bits;
        bool sameAsUntouched;
    };

    // 0.001 still counts as off for both controls and 0.002 does not, so the pairs enclose the
    // threshold from both sides.
    const Case cases[] {
        { 0.001f, 0.0f, true }, { 0.0f, 0.001f, true }, { 0.001f, 0.001f, true },
        { 0.002f, 0.0f, false }, { 0.0f, 0.002f, false },
    };

    Settings plain;
    plain.tone = 3000.0f;
    plain.resonance = 0.4f;
    const auto input = sine (4800, 440.0, 48000.0, 0.7f);
    const auto untouched = render (48000.0, input, plain);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "DRIVE " << c.drive << ", BITS " << c.bits);
        Settings s = plain;
        s.drive = c.drive;
        s.bits = c.bits;
        // Compares the equality itself with the flag, so the last two cases fail if the control
        // has no effect.
        EXPECT_EQ (render (48000.0, input, s) == untouched, c.sameAsUntouched);
    }
}

TEST (ColorStage, OffPassesTheBusAndTheFilterResumesWhereItStopped)
{
    Settings s;
    s.tone = 800.0f;
    s.resonance = 0.9f;
    s.drive = 0.4f;
    s.bits = 0.3f;
    Settings off = s;
    off.on = 0.0f;

    const auto first = sine (3000, 300.0, 48000.0, 0.5f);
    const auto meanwhile = sine (2000, 5000.0, 48000.0, 0.3f);
    const auto after = sine (3000, 700.0, 48000.0, 0.4f);

    // The reference stage never hears the bypassed passage. Its first render matters only for the
    // state it leaves behind.
    ColorStage continuous;
    continuous.prepare (48000.0);
    auto a = first;
    run (continuous, a, s);
    auto expected = after;
    run (continuous, expected, s);

    ColorStage switched;
    switched.prepare (48000.0);
    auto b = first;
    run (switched, b, s);
    auto bypassed = meanwhile;
    run (switched, bypassed, off);
    // While off, the bus must come back bit for bit, although the other controls are set.
    EXPECT_EQ (bypassed, meanwhile);
    auto resumed = after;
    run (switched, resumed, s);

    // Holds only if the bypassed 5 kHz tone left the filter and the crusher's hold untouched.
    // Settings are equal throughout, so no glide can blur the comparison.
    EXPECT_EQ (resumed, expected);
}

TEST (ColorStage, SettingsGlideOver20msEvenWhileOff)
{
    for (float on : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (testing::Message() << "COLOR " << on);
        ColorStage stage;
        stage.prepare (48000.0);
        Stereo bus (64);
        // The first block after prepare takes its settings at once, which gives the later glide an
        // exact starting point.
        stage.process (bus.left.data(), bus.right.data(), 64, on, 1000.0f, 0.2f, 0.1f, 0.0f);
        EXPECT_EQ (stage.getSmoothed()[ColorStage::tone], 1000.0f);

        // Fifteen blocks of 64 are 20 ms at 48 kHz: one time constant.
        for (int i = 0; i < 15; ++i)
            stage.process (bus.left.data(), bus.right.data(), 64, on, 2000.0f, 1.0f, 0.1f, 0.5f);

        // One time constant covers 1 - 1/e, about 0.632, of the way: TONE gets from 1000 to about
        // 1632 and RESONANCE from 0.2 to about 0.706. DRIVE keeps its target and must not move.
        const double moved = 1.0 - std::exp (-1.0);
        EXPECT_NEAR (stage.getSmoothed()[ColorStage::tone], 1000.0 + 1000.0 * moved, 0.05);
        EXPECT_NEAR (stage.getSmoothed()[ColorStage::resonance], 0.2 + 0.8 * moved, 1e-5);
        EXPECT_NEAR (stage.getSmoothed()[ColorStage::drive], 0.1, 1e-6);
        EXPECT_NEAR (stage.getSmoothed()[ColorStage::bits], 0.5 * moved, 1e-5);
    }
}

TEST (ColorStage, ResetStartsLikeANewStage)
{
    Settings before;
    before.tone = 600.0f;
    before.resonance = 0.8f;
    before.drive = 0.7f;
    before.bits = 0.45f;
    Settings now;
    now.tone = 4000.0f;
    now.resonance = 0.3f;
    now.drive = 0.2f;
    now.bits = 0.6f;
    const auto input = sine (4000, 220.0, 48000.0, 0.6f);

    ColorStage used;
    used.prepare (48000.0);
    auto warm = input;
    // Blocks of 50 and other settings give this stage a past that differs from the next render in
    // filter state, hold and smoothing.
    run (used, warm, before, 0, SIZE_MAX, 50);
    used.reset();
    // A negative TONE marks that no settings have been taken since the reset.
    EXPECT_LT (used.getSmoothed()[ColorStage::tone], 0.0f);
    auto afterReset = input;
    run (used, afterReset, now);

    EXPECT_EQ (afterReset, render (48000.0, input, now));
    // TONE jumps straight to 4000 in the first block; a glide from 600 would still be short of it
    // and break the exact match above.
    EXPECT_EQ (used.getSmoothed()[ColorStage::tone], now.tone);
}

TEST (ColorStage, ProcessDoesNotAllocate)
{
    ColorStage stage;
    stage.prepare (48000.0);
    auto bus = sine (256, 440.0, 48000.0, 0.5f);
    // Set up after prepare and after the bus is built, so their allocations are not counted. The
    // two calls cover the stage both on and off.
    vorn::test::ScopedAllocationTrap trap;
    stage.process (bus.left.data(), bus.right.data(), 256, 1.0f, 2000.0f, 0.5f, 0.5f, 0.5f);
    stage.process (bus.left.data(), bus.right.data(), 256, 0.0f, 2000.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (trap.count(), 0u);
}

} // namespace
