/*
 * Checks the tempo-synced echo by sending impulses, bursts, tones and noise through it and looking
 * at when, where and how loud the repeats return. The signal to be echoed is only read; repeats
 * land on a separate effects bus that is cleared before each sub-block. Tests that change a
 * setting midway call run on adjoining ranges with one Echo, so its lines, fade and glide continue
 * across the change. Most timings rest on a quarter note at 120 BPM, which is 24000 samples at 48
 * kHz.
 */
#include "engine/Echo.h"
#include "support/Goertzel.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{

using vorn::tessiva::Echo;

constexpr double pi = 3.14159265358979323846;
// The signal generators and the filter model use this rate. Only the first-repeat test prepares an
// Echo at another one, and it sends an impulse, which has no rate.
constexpr double rate = 48000.0;
constexpr int block = 64;

// Names a type for failure messages. The table follows the numeric order of the types and has no
// range check, so type must lie in 0 to 3.
const char* typeName (int type)
{
    static const char* names[] = { "TAPE", "DIGITAL", "BUCKET", "REVERSE" };
    return names[type];
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
    bool operator== (const Stereo& other) const { return left == other.left && right == other.right; }
};

Stereo impulse (size_t n)
{
    // The buffer starts silent and needs at least one sample, because index 0 is written without a
    // check.
    Stereo s (n);
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

// The seed makes the noise repeatable, so separate renders can be compared exactly. The channels
// get different samples, and beyond length the buffer stays silent.
Stereo noise (size_t n, float amplitude, unsigned seed, size_t length = SIZE_MAX)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Stereo s (n);
    for (size_t i = 0; i < std::min (n, length); ++i)
    {
        s.left[i] = dist (gen);
        s.right[i] = dist (gen);
    }
    return s;
}

// A Hann-windowed sine burst at the start of the drops.
Stereo burst (size_t n, size_t length, double frequency, float amplitude)
{
    Stereo s (n);
    // length must not exceed n, since the loop is bounded by length alone.
    for (size_t i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length);
        s.left[i] = s.right[i] = amplitude * (float) (window * std::sin (2.0 * pi * frequency * (double) i / rate));
    }
    return s;
}

Stereo sine (size_t n, double frequency, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (2.0 * pi * frequency * (double) i / rate);
    return s;
}

// Baseline for the tests: switched on, no wow, and a delay of half a second.
Echo::Params echoParams (int type, float feedback, float send = 1.0f)
{
    Echo::Params p;
    p.on = true;
    p.type = type;
    p.timeChoice = 5;   // 1/4
    p.feedback = feedback;
    p.wow = 0.0f;
    p.send = send;
    p.bpm = 120.0;
    return p;
}

// Runs [from, to) in 64-sample sub-blocks; the effects bus is zeroed first, as the engine does.
void run (Echo& echo, const Stereo& drops, Stereo& effects, const Echo::Params& p, size_t from = 0, size_t to = SIZE_MAX)
{
    juce::ScopedNoDenormals noDenormals;
    to = std::min (to, drops.size());
    // The range is limited by drops only, so effects must be at least as long. Ranges index both
    // buffers from the same origin, which keeps expected positions absolute.
    for (size_t i = from; i < to; i += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, to - i);
        std::fill_n (effects.left.data() + i, n, 0.0f);
        std::fill_n (effects.right.data() + i, n, 0.0f);
        echo.process (drops.left.data() + i, drops.right.data() + i, effects.left.data() + i, effects.right.data() + i, n, p);
    }
}

// sampleRate reaches only prepare; the drops must already suit it.
Stereo render (const Stereo& drops, const Echo::Params& p, double sampleRate = rate)
{
    Echo echo;
    echo.prepare (sampleRate);
    Stereo effects (drops.size());
    run (echo, drops, effects, p);
    return effects;
}

// Returns an index, not a level. The strict comparison keeps the earliest of equal peaks, and a
// silent range yields from.
size_t loudest (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

// An empty range gives 0, so a silence check over an empty range passes.
float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// Needs from < to, as the sum is divided by the length of the range.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}


// Gain of the repeat filters of a type at a frequency: one-pole low-pass (two for BUCKET), one-pole high-pass.
double loopFilterGain (int type, double frequency)
{
    const double lowHz = type == Echo::bucket ? 3000.0 : 4500.0;
    const double highHz = type == Echo::bucket ? 140.0 : (type == Echo::digital ? 30.0 : 90.0);
    // z1 is a delay of one sample at this frequency, so the expressions below are the filters'
    // complex responses.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / rate);
    // The high-pass is one minus this low-pass. For TAPE at 1 kHz the two together pass about 0.97
    // of the level per trip round the loop.
    auto onePole = [&] (double hz) {
        const double c = 1.0 - std::exp (-2.0 * pi * hz / rate);
        return c / (1.0 - (1.0 - c) * z1);
    };
    auto low = onePole (lowHz);
    if (type == Echo::bucket)
        low *= onePole (lowHz);
    return std::abs (low * (1.0 - onePole (highHz)));
}

TEST (Echo, FirstRepeatComesBackOnTheLeftAfterTheDelay)
{
    struct Case
    {
        int type;
        double sampleRate, bpm;
        int timeChoice;
        // Both are in samples. A level of 0 means that the height of the repeat is not checked,
        // because reading between frames or filtering spreads the impulse.
        size_t lag, tolerance;
        float level;
    };

    // REVERSE plays its window backwards, so an impulse returns at the window's far end, one
    // sample early; its window is at most half the line less 8 (96000 at 48 kHz).
    const Case cases[] {
        { Echo::digital, 48000.0, 120.0, 5, 24000, 0, 1.0f },    // 1/4 at 120 BPM
        { Echo::digital, 48000.0, 40.0, 7, 144000, 0, 1.0f },    // 1/2 at 40 BPM: 3 s
        { Echo::digital, 44100.0, 120.0, 2, 11025, 0, 1.0f },    // 1/8
        { Echo::digital, 48000.0, 0.0, 5, 24000, 0, 1.0f },      // no tempo: 120
        { Echo::digital, 48000.0, 90.0, 1, 10667, 1, 0.0f },     // 1/8T: 10666.7, read between frames
        { Echo::tape, 48000.0, 120.0, 5, 24000, 0, 1.0f },
        { Echo::bucket, 48000.0, 120.0, 5, 24002, 2, 0.0f },     // filtered: smeared
        { Echo::reverse, 48000.0, 120.0, 5, 23999, 0, 1.0f },
        { Echo::reverse, 48000.0, 40.0, 7, 95999, 0, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << typeName (c.type) << " at " << c.sampleRate << " Hz, " << c.bpm
                                         << " BPM, ECHO TIME " << c.timeChoice);
        // Without feedback there is a single repeat, so the loudest sample is the one looked for.
        auto p = echoParams (c.type, 0.0f);
        p.bpm = c.bpm;
        p.timeChoice = c.timeChoice;
        // Leaves 3000 samples after the expected lag, so a late repeat is found as a wrong
        // position and not lost off the end.
        const auto out = render (impulse (c.lag + 3000), p, c.sampleRate);

        const size_t at = loudest (out.left);
        EXPECT_NEAR ((double) at, (double) c.lag, (double) c.tolerance);
        // Stops ten samples short of the lag to leave room for a smeared onset.
        EXPECT_LT (peak (out.left, 0, c.lag - 10), 1e-6f);
        if (c.level > 0.0f)
        {
            EXPECT_NEAR (out.left[at], c.level, 0.01f);
        }
        EXPECT_EQ (peak (out.right), 0.0f) << "without feedback nothing reaches the right";
    }
}

TEST (Echo, NewTimeGlidesWithTheTypesTimeConstant)
{
    struct Case
    {
        int type;
        double seconds;
    };

    const Case cases[] { { Echo::tape, 0.12 }, { Echo::digital, 0.01 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (typeName (c.type));
        // An impulse sent at 1/4 (24000) comes back while the delay glides towards 1/8 (12000) from
        // the second block on: where t - delay (t) = 0.
        const double tau = c.seconds * rate;
        // Solves t = 12000 + 12000 exp (-(t - 63) / tau) by repeated substitution, 63 being the
        // last sample of the first block. TAPE, with tau 5760, settles near 13222; DIGITAL, with
        // tau 480, is practically at 12000.
        double expected = 12000.0;
        for (int i = 0; i < 50; ++i)
            expected = 12000.0 + 12000.0 * std::exp (-(expected - (block - 1)) / tau);

        const auto drops = impulse (30000);
        auto p = echoParams (c.type, 0.0f);
        Echo echo;
        echo.prepare (rate);
        Stereo out (drops.size());
        // The first block sends the impulse and fixes the starting delay at 1/4; only then does
        // the target change.
        run (echo, drops, out, p, 0, block);
        p.timeChoice = 2;
        run (echo, drops, out, p, block, drops.size());
        EXPECT_NEAR ((double) loudest (out.left), expected, 3.0);
    }
}

TEST (Echo, RepeatsPingPongAndShrinkByTheFeedbackThroughTheFilters)
{
    // The burst is far shorter than the delay, so repeats are separated by silence and can be
    // measured one at a time.
    constexpr size_t delay = 24000, length = 2400;
    constexpr double frequency = 1000.0;

    for (int type : { Echo::tape, Echo::digital, Echo::bucket })
        for (float feedback : { 0.3f, 0.7f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << typeName (type) << ", FEEDBACK " << feedback);
            // An amplitude of 0.05 keeps the loop in the nearly linear part of its saturation; a
            // louder burst would shrink by more than the filters and feedback explain.
            const auto out = render (burst (4 * delay, length, frequency, 0.05f), echoParams (type, feedback));

            // Repeat r sounds from r delays on: odd ones on the left, even ones on the right.
            auto level = [&] (const std::vector<float>& x, size_t r) {
                // The extra 400 samples take in the tail the filters add behind the burst.
                return vorn::test::goertzel (x, r * delay, r * delay + length + 400, frequency, rate);
            };
            const double first = level (out.left, 1);
            // Rules out a silent render, for which the relative limits below would mean nothing.
            ASSERT_GT (first, 1.0);
            EXPECT_LT (level (out.right, 1), 1e-6 * first);
            EXPECT_LT (level (out.left, 2), 1e-6 * first);
            EXPECT_LT (level (out.right, 3), 1e-6 * first);

            // Ratios of neighbouring repeats cancel the burst's own level. Both trips must lose
            // the same factor; at FEEDBACK 0.7 TAPE's is about 0.68.
            const double expected = feedback * loopFilterGain (type, frequency);
            EXPECT_NEAR (level (out.right, 2) / first, expected, 0.01 * expected);
            EXPECT_NEAR (level (out.left, 3) / level (out.right, 2), expected, 0.01 * expected);
        }
}

TEST (Echo, FeedbackSaturatesTheSecondRepeat)
{
    struct Case
    {
        int type;
        // For TAPE, 1.5 / 1.1 gives q = 1.5 and 1.5 * 29.25 / 47.25 / 1.1 = 0.844. With 5 / 1.1, q
        // is limited to 3, where the curve reaches exactly 1, so the peak is 1 / 1.1.
        double drive;      // the loop's peak before shaping, fb h
        double expected;   // its peak after
        // At 1 kHz a period has 48 samples, so the nearest sample can miss a sine's peak by about
        // 0.2 percent. A flat limit has no such error and gets the tighter bound.
        double tolerance;  // relative: a sampled sine peak, or exact at the limit
    };

    // TAPE: q (27 + q^2) / (27 + 9 q^2) / A with q = A x limited to +-3; DIGITAL clips at +-2.
    const Case cases[] {
        { Echo::tape, 0.5 / 1.1, 0.5 * 27.25 / 29.25 / 1.1, 3e-3 },
        { Echo::tape, 1.5 / 1.1, 1.5 * 29.25 / 47.25 / 1.1, 3e-3 },
        { Echo::tape, 5.0 / 1.1, 1.0 / 1.1, 1e-5 },
        { Echo::digital, 1.5, 1.5, 3e-3 },
        { Echo::digital, 3.0, 2.0, 1e-5 },
    };
    constexpr double frequency = 1000.0;
    constexpr size_t delay = 24000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << typeName (c.type) << ", into the loop at " << c.drive);
        // The second repeat (on the right) is the first pass through the loop, read back unfiltered.
        const auto amplitude = (float) (c.drive / loopFilterGain (c.type, frequency));
        auto drops = sine (3 * delay, frequency, amplitude);
        // Cuts the tone after 0.1 s, well before its first repeat is due at 24000.
        std::fill (drops.left.begin() + 4800, drops.left.end(), 0.0f);
        std::fill (drops.right.begin() + 4800, drops.right.end(), 0.0f);
        const auto out = render (drops, echoParams (c.type, 1.0f));
        // Skips the first 1000 samples of the repeat, while the filters settle, and ends where the
        // tone ends.
        EXPECT_NEAR (peak (out.right, 2 * delay + 1000, 2 * delay + 4800), c.expected, c.tolerance * c.expected);
    }
}

TEST (Echo, ReverseRepeatPlaysARampBackwards)
{
    // The ramp fills only the first 480 samples of the window, so reversed it must fill the last
    // 480, from 23520 to 23999.
    constexpr size_t window = 24000, length = 480;
    Stereo ramp (window + 2000);
    for (size_t i = 0; i < length; ++i)
        ramp.left[i] = ramp.right[i] = (float) (i + 1) / (float) length;

    const auto out = render (ramp, echoParams (Echo::reverse, 0.0f));

    EXPECT_LT (peak (out.left, 0, window - length - 1), 1e-6f);
    // Ramp sample 0 comes back last, at 23999, and sample 479 first, at 23520. The tolerance is
    // relative, so the quiet start of the ramp is held as closely as the loud end.
    for (size_t i = 0; i < length; ++i)
        ASSERT_NEAR (out.left[window - 1 - i], ramp.left[i], 0.05f * ramp.left[i]) << "ramp sample " << i;
    EXPECT_LT (peak (out.left, window, window + 2000), 1e-6f);
}

TEST (Echo, FullFeedbackStaysFiniteAndBoundedForAMinute)
{
    // The loop's saturation caps each recirculated sample at 1/A (DIGITAL clips at 2); the cubic
    // read may overshoot by a quarter, and BUCKET's high-passed taps may swing twice as far.
    constexpr float inputPeak = 0.5f;
    // Indexed by type, in the order TAPE, DIGITAL, BUCKET, REVERSE. TAPE's bound, for example, is
    // 1.25 * (0.5 + 0.909), about 1.76.
    const float bounds[] { 1.25f * (inputPeak + 1.0f / 1.1f), 1.25f * (inputPeak + 2.0f),
                           2.5f * (inputPeak + 1.0f / 1.8f), 1.25f * (inputPeak + 1.0f / 1.1f) };
    const auto drops = noise ((size_t) (60.0 * rate), inputPeak, 7);

    for (int type = 0; type < Echo::numTypes; ++type)
    {
        SCOPED_TRACE (typeName (type));
        auto p = echoParams (type, 1.0f);
        p.wow = 1.0f;
        // At 120 BPM a sixteenth is 6000 samples, so a minute holds 480 delay times, enough for a
        // slow build-up to show.
        p.timeChoice = 0;   // 1/16: many trips round the loop
        const auto out = render (drops, p);

        float largest = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Checked before the maximum is taken, because a NaN could slip through std::max
            // unnoticed.
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "at " << i;
            largest = std::max ({ largest, std::abs (out.left[i]), std::abs (out.right[i]) });
        }
        EXPECT_LE (largest, bounds[type]);
        // The bound alone would also accept silence; the last second must still carry repeats on
        // the right, which only feedback can bring there.
        EXPECT_GT (rms (out.right, out.size() - 48000, out.size()), 0.01);
    }
}

TEST (Echo, SwitchingFadesOver20msAndClearsOnceSilent)
{
    struct Case
    {
        size_t offAt, onAt;
    };

    // A fade of 960 samples: back on halfway keeps the repeats; back on after it starts afresh.
    const Case cases[] { { 29952, 60000 }, { 29952, 30464 }, { 29952, 31232 } };
    constexpr size_t total = 60000, delay = 24000;
    const auto drops = sine (total, 500.0, 0.3f);
    const auto p = echoParams (Echo::digital, 0.5f);
    auto off = p;
    off.on = false;
    // The reference render is never switched; while the lines survive, the output must equal it
    // times the fade.
    const auto always = render (drops, p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "off at " << c.offAt << ", on at " << c.onAt);
        Echo echo;
        echo.prepare (rate);
        Stereo out (total);
        run (echo, drops, out, p, 0, c.offAt);
        run (echo, drops, out, off, c.offAt, c.onAt);
        run (echo, drops, out, p, c.onAt, total);

        // From 960 samples off, the fade has reached zero and the lines are expected to be
        // emptied.
        const bool cleared = c.onAt - c.offAt >= 960;
        double fade = 1.0;
        for (size_t i = c.offAt; i < total; ++i)
        {
            // Models the fade sample by sample, moving by 1/960 and turning round from wherever it
            // stands.
            fade = i < c.onAt ? std::max (fade - 1.0 / 960.0, 0.0) : std::min (fade + 1.0 / 960.0, 1.0);
            // After clearing, the left stays silent for one delay and then returns the input sent
            // since switching on, starting at 31232 + 24000 = 55232. By then the fade is long
            // complete, so no factor is needed.
            const float expected = cleared && i >= c.onAt ? (i >= c.onAt + delay ? drops.left[i - delay] : 0.0f)
                                                          : (float) (always.left[i] * fade);
            ASSERT_NEAR (out.left[i], expected, 1e-5f) << "at " << i;
        }
        // On the right, exact zero shows that nothing from before the switch is left in the lines.
        for (size_t i = c.offAt + 960; cleared && i < std::min (total, c.onAt + delay); ++i)
            ASSERT_EQ (out.right[i], 0.0f) << "at " << i;
    }
}

TEST (Echo, ReportsActivityAndFade)
{
    Echo echo;
    echo.prepare (rate);
    // A negative fade marks that no block has been processed since prepare.
    EXPECT_LT (echo.getFade(), 0.0f);
    const auto drops = noise (4096, 0.3f, 3);
    Stereo out (drops.size());

    auto off = echoParams (Echo::tape, 0.5f);
    off.on = false;
    // The first block finds the echo off and takes a fade of 0 directly, so the next one starts
    // rising from silence.
    run (echo, drops, out, off, 0, 64);
    EXPECT_FALSE (echo.isActive());
    EXPECT_EQ (echo.getFade(), 0.0f);
    EXPECT_EQ (peak (out.left), 0.0f);

    run (echo, drops, out, echoParams (Echo::tape, 0.5f), 64, 128);
    EXPECT_TRUE (echo.isActive());
    EXPECT_NEAR (echo.getFade(), 64.0f / 960.0f, 1e-5f);

    run (echo, drops, out, off, 128, 192);
    // This block undoes the 64 samples of fade-in, but it was still audible at its start and so
    // counts as active. The following blocks are inactive, with the fade at exactly 0.
    EXPECT_TRUE (echo.isActive()) << "fading out";
    EXPECT_NEAR (echo.getFade(), 0.0f, 1e-6f);
    run (echo, drops, out, off, 192, 1152);
    EXPECT_FALSE (echo.isActive());
    EXPECT_EQ (echo.getFade(), 0.0f);

    echo.reset();
    EXPECT_LT (echo.getFade(), 0.0f);
    // Unlike the switch-on above, which reached only 64/960 after one block, the first block after
    // reset has no earlier level to fade from.
    run (echo, drops, out, echoParams (Echo::tape, 0.5f), 1152, 1216);
    EXPECT_EQ (echo.getFade(), 1.0f) << "after reset ECHO starts at full level";
}

TEST (Echo, TypeChangeSilencesTheRepeatsAtOnce)
{
    struct Case
    {
        int from, to;
        size_t changeAt;
    };

    // Mid-repeat of a 0.25 s burst: a repeat at the delay, REVERSE's backwards one before it.
    const Case cases[] { { Echo::tape, Echo::reverse, 25600 }, { Echo::digital, Echo::bucket, 25600 },
                         { Echo::reverse, Echo::tape, 18048 }, { Echo::bucket, Echo::digital, 25600 } };
    constexpr size_t total = 60000;
    const auto drops = noise (total, 0.5f, 11, 12000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << typeName (c.from) << " to " << typeName (c.to));
        const auto before = echoParams (c.from, 0.9f);
        const auto unchanged = render (drops, before);
        // Proves that the old type would have been sounding here; otherwise the silence below
        // would show nothing.
        ASSERT_GT (rms (unchanged.left, c.changeAt, c.changeAt + 4800), 0.01);

        Echo echo;
        echo.prepare (rate);
        Stereo out (total);
        run (echo, drops, out, before, 0, c.changeAt);
        run (echo, drops, out, echoParams (c.to, 0.9f), c.changeAt, total);
        // The input ended at 12000, long before the change, so whatever sounds from here on would
        // be an old repeat.
        EXPECT_EQ (peak (out.left, c.changeAt), 0.0f);
        EXPECT_EQ (peak (out.right, c.changeAt), 0.0f);
    }
}

TEST (Echo, SendZeroIsSilentWhileTheLinesRecirculate)
{
    // Lies between the first repeat at 24000 and the second at 48000, so the first passes unheard
    // and the second falls due after SEND opens.
    constexpr size_t openAt = 30016;
    const auto drops = impulse (52000);
    Echo echo;
    echo.prepare (rate);
    Stereo out (drops.size());
    run (echo, drops, out, echoParams (Echo::digital, 0.5f, 0.0f), 0, openAt);
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (peak (out.right), 0.0f);

    run (echo, drops, out, echoParams (Echo::digital, 0.5f, 1.0f), openAt, drops.size());
    EXPECT_NEAR ((double) loudest (out.right), 48000.0, 2.0);
    // The impulse returns at FEEDBACK 0.5 and is smeared by the filters to a peak of about 0.22,
    // well above this limit.
    EXPECT_GT (peak (out.right), 0.1f) << "the second repeat was kept while unheard";
}

TEST (Echo, WowBendsOnlyTapeAndBucket)
{
    // The noise lasts 6000 samples, so its first repeat, from 24000, fits just within the 30000
    // rendered.
    const auto drops = noise (30000, 0.5f, 5, 6000);
    for (int type = 0; type < Echo::numTypes; ++type)
    {
        SCOPED_TRACE (typeName (type));
        auto still = echoParams (type, 0.5f);
        auto wandering = still;
        wandering.wow = 1.0f;
        const bool wanders = type == Echo::tape || type == Echo::bucket;
        // Demands a difference for the wandering types and exact equality for the others, for
        // which WOW must not alter a single bit.
        EXPECT_EQ (render (drops, still) == render (drops, wandering), ! wanders);
    }
}

TEST (Echo, ResetClearsTheRepeats)
{
    const auto drops = impulse (30000);
    Echo echo;
    echo.prepare (rate);
    Stereo out (drops.size());
    const auto p = echoParams (Echo::tape, 0.8f);
    // Stops before the impulse is due at 24000, so at the reset it is still waiting in the line.
    run (echo, drops, out, p, 0, 12800);
    echo.reset();
    run (echo, drops, out, p, 12800, drops.size());
    // The impulse is not sent again, so exact silence through 24000 shows that the line was
    // emptied.
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (peak (out.right), 0.0f);
}

TEST (Echo, UnpreparedIsSilentAndProcessDoesNotAllocate)
{
    const auto drops = noise (256, 0.5f, 9);
    Stereo out (256);
    for (int type = 0; type < Echo::numTypes; ++type)
    {
        Echo unprepared;
        // Calling process before prepare is allowed for each type and must leave the left bus at
        // zero.
        unprepared.process (drops.left.data(), drops.right.data(), out.left.data(), out.right.data(), 256,
                            echoParams (type, 0.5f));
        EXPECT_EQ (peak (out.left), 0.0f);
    }

    Echo echo;
    echo.prepare (rate);
    // Set up after prepare, so only process is watched. The loop below also changes type between
    // calls on one Echo, which brings the clearing of old repeats under the count.
    vorn::test::ScopedAllocationTrap trap;
    for (int type = 0; type < Echo::numTypes; ++type)
        echo.process (drops.left.data(), drops.right.data(), out.left.data(), out.right.data(), 256,
                      echoParams (type, 0.5f));
    auto off = echoParams (Echo::tape, 0.5f);
    off.on = false;
    // Twenty calls of 256 samples make 5120, well past the 960 of the fade, so the fade-out, the
    // clearing and the idle state are covered.
    for (int i = 0; i < 20; ++i)
        echo.process (drops.left.data(), drops.right.data(), out.left.data(), out.right.data(), 256, off);
    EXPECT_EQ (trap.count(), 0u);
}

} // namespace
