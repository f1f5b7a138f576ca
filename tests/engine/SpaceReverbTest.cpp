#include "engine/SpaceReverb.h"
#include "engine/VectorPath.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

using vorn::SpaceReverb;

// The levels above scalar that this CPU runs (one it lacks runs as the one below, held already).
std::vector<vorn::VectorPath> widerPaths()
{
    std::vector<vorn::VectorPath> paths;
    for (const auto path : vorn::vectorPaths)
        if (path != vorn::VectorPath::scalar && path <= vorn::widestVectorPath())
            paths.push_back (path);
    return paths;
}

const char* typeName (int type)
{
    static const char* names[] = { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" };
    return names[type];
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0, float fill = 0.0f) : left (n, fill), right (n, fill) {}
    size_t size() const { return left.size(); }
};

Stereo impulse (size_t n)
{
    Stereo s (n);
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

Stereo noise (size_t n, float amplitude, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = dist (gen);
        s.right[i] = dist (gen);
    }
    return s;
}

SpaceReverb::Params paramsFor (int type, float decay)
{
    SpaceReverb::Params p;
    p.type = type;
    p.decay = decay;
    p.damping = 0.0f;
    p.level = 1.0f;
    p.size = 0.5f;
    return p;
}

// Runs the reverb in 64-sample calls, as the engine does, adding into `out`.
void run (SpaceReverb& reverb, const Stereo* input, Stereo& out, const SpaceReverb::Params& p,
          size_t from = 0, size_t to = SIZE_MAX)
{
    juce::ScopedNoDenormals noDenormals;
    to = std::min (to, out.size());
    for (size_t i = from; i < to; i += 64)
    {
        const int n = (int) std::min<size_t> (64, to - i);
        reverb.process (input != nullptr ? input->left.data() + i : nullptr,
                        input != nullptr ? input->right.data() + i : nullptr,
                        out.left.data() + i, out.right.data() + i, n, p);
    }
}

Stereo render (double rate, const Stereo& input, const SpaceReverb::Params& p)
{
    SpaceReverb reverb;
    reverb.prepare (rate);
    Stereo out (input.size());
    run (reverb, &input, out, p);
    return out;
}

bool identical (const Stereo& a, const Stereo& b)
{
    return a.size() == b.size()
        && std::memcmp (a.left.data(), b.left.data(), a.size() * sizeof (float)) == 0
        && std::memcmp (a.right.data(), b.right.data(), a.size() * sizeof (float)) == 0;
}

double rms (const Stereo& s, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, s.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    return to > from ? std::sqrt (sum / (2.0 * (double) (to - from))) : 0.0;
}

// Power of one frequency in a signal, by the Goertzel recurrence.
double goertzel (const std::vector<float>& x, size_t from, size_t to, double frequency, double rate)
{
    const double coeff = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = (double) (to - from);
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n * n);
}

// Decay time from the Schroeder backward integral: a straight-line fit of the energy decay
// curve between -5 and -35 dB, extrapolated to 60 dB. The response is first low-passed at
// 1 kHz: the lines' fractional reads dull the highs a little on every pass, and the decay
// time belongs to the band where they do not.
double schroederT60 (const Stereo& ir, double rate)
{
    const double c = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / rate);
    std::vector<double> energy (ir.size());
    double l1 = 0.0, l2 = 0.0, r1 = 0.0, r2 = 0.0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        l1 += (ir.left[i] - l1) * c;
        l2 += (l1 - l2) * c;
        r1 += (ir.right[i] - r1) * c;
        r2 += (r1 - r2) * c;
        energy[i] = l2 * l2 + r2 * r2;
    }

    std::vector<double> edc (ir.size() + 1, 0.0);
    for (size_t i = ir.size(); i-- > 0;)
        edc[i] = edc[i + 1] + energy[i];

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / edc[0]);
        if (db > -5.0)
            continue;
        if (db < -35.0)
            break;
        const double t = (double) i / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        count += 1.0;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

//==============================================================================
struct DecayCase
{
    int type;
    float decay;
};

class SpaceReverbDecay : public ::testing::TestWithParam<DecayCase> {};

// Every line loses 60 dB in DECAY whatever its length, so the whole reverb does too, within a
// few percent: the diffusers' smear and SHIMMER's pitch-shifted feedback move it only a little,
// and SPRING's loop gains count the dispersion chain into each spring's length.
TEST_P (SpaceReverbDecay, ImpulseDecaysInDecayTime)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    const auto ir = render (rate, impulse ((size_t) (rate * c.decay * 2.5)), paramsFor (c.type, c.decay));
    EXPECT_NEAR (schroederT60 (ir, rate), c.decay, 0.04 * c.decay) << typeName (c.type);
}

INSTANTIATE_TEST_SUITE_P (EveryType, SpaceReverbDecay,
                          ::testing::Values (DecayCase { 0, 2.0f }, DecayCase { 0, 6.0f }, DecayCase { 1, 1.0f },
                                             DecayCase { 2, 2.0f }, DecayCase { 3, 1.0f }, DecayCase { 3, 4.0f },
                                             DecayCase { 4, 2.0f }, DecayCase { 5, 2.0f }, DecayCase { 5, 6.0f }),
                          [] (const auto& info)
                          {
                              return std::string (typeName (info.param.type)) + "_" + std::to_string ((int) info.param.decay) + "s";
                          });

//==============================================================================
// DECAY beyond a type's range behaves exactly as its limit.
TEST (SpaceReverb, DecayLimitsAreExact)
{
    struct Case { int type; float decay; float limit; };
    const Case cases[] = {
        { 1, 20.0f, 2.5f }, { 3, 20.0f, 6.0f }, { 0, 40.0f, 30.0f },
        { 0, 0.0f, 0.2f }, { 1, 0.0f, 0.2f }, { 2, 0.0f, 0.2f },
        { 3, 0.0f, 0.2f }, { 4, 0.0f, 0.2f }, { 5, 0.0f, 0.2f },
    };
    const auto input = noise (9600, 0.5f, 7);
    for (const auto& c : cases)
    {
        const auto beyond = render (48000.0, input, paramsFor (c.type, c.decay));
        const auto atLimit = render (48000.0, input, paramsFor (c.type, c.limit));
        EXPECT_TRUE (identical (beyond, atLimit)) << typeName (c.type) << " decay " << c.decay;
        EXPECT_GT (rms (atLimit), 1.0e-3) << typeName (c.type);
    }
}

TEST (SpaceReverb, FreshInstancesAreBitIdentical)
{
    const auto input = noise (48000, 0.5f, 3);
    for (int type = 0; type < SpaceReverb::numTypes; ++type)
    {
        auto p = paramsFor (type, 3.0f);
        p.size = 0.8f;
        EXPECT_TRUE (identical (render (48000.0, input, p), render (48000.0, input, p))) << typeName (type);
    }
}

// The lines read side by side (and SHIMMER's heads over the chunk) give the one-at-a-time loop's
// bits at every rate, in the engine's 64-sample calls and in calls of uneven lengths: while the
// size holds (it starts where the glide rests), frozen there, gliding down, frozen mid-glide,
// thawed, frozen again, and gliding up with a short decay.
TEST (SpaceReverb, SideBySideLinesGiveTheSameBits)
{
    const std::vector<int> engineCalls { 64 };
    const std::vector<int> unevenCalls { 64, 37, 5, 1, 63, 13, 64, 2, 30, 64, 200, 7 };
    struct Case { double rate; const std::vector<int>* calls; };
    const Case cases[] = { { 48000.0, &engineCalls }, { 44100.0, &unevenCalls }, { 48000.0, &unevenCalls },
                           { 96000.0, &unevenCalls } };
    for (const auto& c : cases)
    {
        const size_t length = (size_t) c.rate;
        const auto input = noise (length, 0.5f, 5);
        auto renderWith = [&] (vorn::VectorPath path, int type)
        {
            juce::ScopedNoDenormals noDenormals;
            const vorn::ScopedVectorPath chosen (path);
            SpaceReverb reverb;
            reverb.prepare (c.rate);
            Stereo out (length);
            auto p = paramsFor (type, 3.0f);
            for (size_t i = 0, k = 0; i < length; ++k)
            {
                const double at = (double) i / (double) length;
                p.size = at < 0.25 ? 0.5f : (at < 0.8 ? 0.0f : 1.0f);
                p.freeze = (at >= 0.2 && at < 0.25) || (at >= 0.6 && at < 0.7) || (at >= 0.75 && at < 0.8);
                p.decay = at < 0.8 ? 3.0f : 0.2f;
                const int n = (int) std::min<size_t> ((size_t) (*c.calls)[k % c.calls->size()], length - i);
                reverb.process (input.left.data() + i, input.right.data() + i, out.left.data() + i,
                                out.right.data() + i, n, p);
                i += (size_t) n;
            }
            return out;
        };
        for (int type = 0; type < SpaceReverb::numTypes; ++type)
        {
            const auto reference = renderWith (vorn::VectorPath::scalar, type);
            for (const auto path : widerPaths())
                EXPECT_TRUE (identical (reference, renderWith (path, type)))
                    << typeName (type) << " at " << c.rate << (c.calls == &unevenCalls ? " in uneven calls" : "")
                    << " on " << vorn::nameOf (path);
            EXPECT_GT (rms (reference), 1.0e-3) << typeName (type) << " at " << c.rate;
        }
    }
}

// SPRING over whole chunks gives the short passes' bits at every rate, with calls of any length:
// groups of four that straddle the stages' ring of slots, chunks that leave a rest, and what a
// player does mid-run: a size glide, freeze and release, decay and damping moves, a drive hot
// enough to saturate, silent inputs, and outputs that are the inputs.
TEST (SpaceReverb, SpringChunksGiveThePassesBits)
{
    enum class Move { size, freeze, decayAndDamping, hotDrive, silentInputs, inPlace };
    struct Case
    {
        const char* name;
        Move move;
    };
    const Case cases[] = {
        { "size glide", Move::size },
        { "freeze and release", Move::freeze },
        { "decay and damping", Move::decayAndDamping },
        { "hot drive", Move::hotDrive },
        { "silent inputs", Move::silentInputs },
        { "in place", Move::inPlace },
    };
    const int lengths[] = { 64, 37, 5, 1, 63, 13, 64, 2, 30, 64 };

    // 44.1 and 48 kHz give the dispersion a delay of 5 samples, 96 kHz too long a one for whole
    // chunks; the others the rest of the delays whole chunks take (4, 6, 7 and 8 samples).
    for (const double rate : { 44100.0, 48000.0, 96000.0, 32000.0, 52800.0, 61600.0, 70400.0 })
    {
        for (const auto& c : cases)
        {
            const auto input = noise ((size_t) rate / 2, c.move == Move::hotDrive ? 8.0f : 0.5f, 7);
            auto renderWith = [&] (vorn::VectorPath path)
            {
                juce::ScopedNoDenormals noDenormals;
                const vorn::ScopedVectorPath chosen (path);
                SpaceReverb reverb;
                reverb.prepare (rate);
                Stereo out (input.size());
                Stereo in = c.move == Move::inPlace ? input : Stereo();
                auto p = paramsFor (3, 3.0f);
                for (size_t i = 0, k = 0; i < input.size(); ++k)
                {
                    const int n = (int) std::min<size_t> ((size_t) lengths[k % std::size (lengths)], input.size() - i);
                    const bool late = i >= input.size() / 2;
                    p.size = c.move == Move::size && late ? 0.1f : 0.9f;
                    p.freeze = c.move == Move::freeze && i >= input.size() / 4 && ! late;
                    if (c.move == Move::decayAndDamping)
                    {
                        p.decay = late ? 0.2f : 6.0f;
                        p.damping = late ? 1.0f : 0.3f;
                    }
                    const bool silent = c.move == Move::silentInputs && late;
                    float* left = out.left.data() + i;
                    float* right = out.right.data() + i;
                    if (c.move == Move::inPlace)
                    {
                        left = in.left.data() + i;
                        right = in.right.data() + i;
                    }
                    reverb.process (silent ? nullptr : (c.move == Move::inPlace ? left : input.left.data() + i),
                                    silent ? nullptr : (c.move == Move::inPlace ? right : input.right.data() + i),
                                    left, right, n, p);
                    i += (size_t) n;
                }
                return c.move == Move::inPlace ? in : out;
            };
            const auto reference = renderWith (vorn::VectorPath::scalar);
            for (const auto path : widerPaths())
                EXPECT_TRUE (identical (reference, renderWith (path))) << rate << " " << c.name << " on " << vorn::nameOf (path);
            EXPECT_GT (rms (reference), 1.0e-3) << rate << " " << c.name;
        }
    }
}

// The reverb keeps running under level 0, so a later level reveals a tail already in progress.
TEST (SpaceReverb, LevelZeroLeavesOutputsUntouchedButKeepsRinging)
{
    const double rate = 48000.0;
    const size_t half = 24000;
    const auto input = impulse (2 * half);
    for (int type = 0; type < SpaceReverb::numTypes; ++type)
    {
        SpaceReverb reverb;
        reverb.prepare (rate);
        Stereo out (2 * half, 0.25f);
        auto p = paramsFor (type, 3.0f);
        p.level = 0.0f;
        run (reverb, &input, out, p, 0, half);

        const Stereo untouched (half, 0.25f);
        Stereo firstHalf (half);
        std::copy (out.left.begin(), out.left.begin() + (long) half, firstHalf.left.begin());
        std::copy (out.right.begin(), out.right.begin() + (long) half, firstHalf.right.begin());
        EXPECT_TRUE (identical (firstHalf, untouched)) << typeName (type);

        p.level = 1.0f;
        Stereo tail (2 * half);
        run (reverb, nullptr, tail, p, half, 2 * half);
        EXPECT_GT (rms (tail, half, 2 * half), 1.0e-4) << typeName (type);
    }
}

TEST (SpaceReverb, UnpreparedReverbLeavesOutputsUntouched)
{
    SpaceReverb reverb;
    const auto input = noise (256, 1.0f, 1);
    Stereo out (256, 0.5f);
    for (int type = 0; type < SpaceReverb::numTypes; ++type)
        run (reverb, &input, out, paramsFor (type, 2.0f));
    EXPECT_TRUE (identical (out, Stereo (256, 0.5f)));
}

// A null channel is a silent channel; with both null the tail still rings out.
TEST (SpaceReverb, NullInputsAreSilenceAndTheTailRingsOn)
{
    const double rate = 48000.0;
    const size_t total = 24000;
    const auto input = noise (total, 0.5f, 11);
    const std::vector<float> zeros (total, 0.0f);

    // A channel is null when its case says so, and both are null once the burst is over.
    struct Case { bool nullLeft, nullRight; size_t burst; };
    for (const Case c : { Case { true, false, total }, Case { false, true, total }, Case { false, false, 4800 } })
    {
        for (int type = 0; type < SpaceReverb::numTypes; ++type)
        {
            const auto p = paramsFor (type, 2.0f);
            SpaceReverb withNull, withZeros;
            withNull.prepare (rate);
            withZeros.prepare (rate);
            Stereo outNull (total), outZeros (total);

            juce::ScopedNoDenormals noDenormals;
            for (size_t i = 0; i < total; i += 64)
            {
                const bool heard = i < c.burst;
                const bool leftNull = c.nullLeft || ! heard, rightNull = c.nullRight || ! heard;
                withNull.process (leftNull ? nullptr : input.left.data() + i, rightNull ? nullptr : input.right.data() + i,
                                  outNull.left.data() + i, outNull.right.data() + i, 64, p);
                withZeros.process (leftNull ? zeros.data() : input.left.data() + i, rightNull ? zeros.data() : input.right.data() + i,
                                   outZeros.left.data() + i, outZeros.right.data() + i, 64, p);
            }

            EXPECT_TRUE (identical (outNull, outZeros)) << typeName (type) << " null left " << c.nullLeft << " right " << c.nullRight;
            EXPECT_GT (rms (outNull, total - 4800, total), 1.0e-4) << typeName (type);
        }
    }
}

// Left silent, a reset reverb adds exactly nothing: no line, filter or pitch shifter holds on.
TEST (SpaceReverb, ResetAndTypeChangeClearTheTail)
{
    const double rate = 48000.0;
    const auto input = noise (9600, 1.0f, 5);
    for (int type = 0; type < SpaceReverb::numTypes; ++type)
    {
        const auto p = paramsFor (type, 10.0f);
        SpaceReverb reverb;
        reverb.prepare (rate);
        Stereo out (input.size());
        run (reverb, &input, out, p);
        reverb.reset();

        Stereo after (9600);
        run (reverb, nullptr, after, p);
        EXPECT_EQ (rms (after), 0.0) << typeName (type) << " after reset";

        run (reverb, &input, out, p);
        const int next = (type + 1) % SpaceReverb::numTypes;
        Stereo switched (9600);
        run (reverb, nullptr, switched, paramsFor (next, 10.0f));
        EXPECT_EQ (rms (switched), 0.0) << typeName (type) << " to " << typeName (next);
    }
}

// Power in the 1 Hz bins from `low` to `high`: the shifter's cross-fades spread the octave into
// sidebands 22 Hz apart, so a single bin would miss most of it.
double bandPower (const std::vector<float>& x, size_t from, size_t to, double low, double high, double rate)
{
    double sum = 0.0;
    for (double f = low; f <= high; f += 1.0)
        sum += goertzel (x, from, to, f, rate);
    return sum;
}

// SHIMMER feeds its tail back an octave up; HALL, linear, adds nothing at twice the tone.
TEST (SpaceReverb, ShimmerAddsTheOctave)
{
    const double rate = 48000.0, tone = 440.0;
    const size_t n = 96000, from = n - 48000;
    Stereo input (n);
    for (size_t i = 0; i < n; ++i)
        input.left[i] = input.right[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * tone * (double) i / rate);

    struct Case { int type; double minOctaveDb; double maxOctaveDb; };
    for (const Case c : { Case { 4, -15.0, 15.0 }, Case { 0, -300.0, -50.0 } })
    {
        const auto out = render (rate, input, paramsFor (c.type, 4.0f));
        const double fundamental = bandPower (out.left, from, n, tone - 60.0, tone + 60.0, rate);
        const double octave = bandPower (out.left, from, n, 2.0 * tone - 120.0, 2.0 * tone + 120.0, rate);
        const double octaveDb = 10.0 * std::log10 (octave / fundamental);
        EXPECT_GT (octaveDb, c.minOctaveDb) << typeName (c.type);
        EXPECT_LT (octaveDb, c.maxOctaveDb) << typeName (c.type);
    }
}

//==============================================================================
struct StabilityCase
{
    int type;
    double rate;
};

class SpaceReverbStability : public ::testing::TestWithParam<StabilityCase> {};

// A minute of full-scale noise at the largest size and the longest decay, its last quarter
// frozen (lossless loops): the soft clips and the per-line gains keep every output finite and
// bounded. The loudest type peaks near 1.5.
TEST_P (SpaceReverbStability, MinuteOfFullScaleNoiseStaysBounded)
{
    const auto c = GetParam();
    const size_t block = 64;
    const size_t total = (size_t) (60.0 * c.rate);
    auto p = paramsFor (c.type, 30.0f);
    p.size = 1.0f;

    SpaceReverb reverb;
    reverb.prepare (c.rate);
    const auto input = noise (1 << 16, 1.0f, 13);
    Stereo out (block);
    juce::ScopedNoDenormals noDenormals;

    float peak = 0.0f;
    bool finite = true;
    for (size_t i = 0; i < total; i += block)
    {
        const size_t at = i & ((1 << 16) - 1);
        p.freeze = i >= total - total / 4;
        std::fill (out.left.begin(), out.left.end(), 0.0f);
        std::fill (out.right.begin(), out.right.end(), 0.0f);
        reverb.process (input.left.data() + at, input.right.data() + at, out.left.data(), out.right.data(), (int) block, p);
        for (size_t k = 0; k < block; ++k)
        {
            finite = finite && std::isfinite (out.left[k]) && std::isfinite (out.right[k]);
            peak = std::max ({ peak, std::abs (out.left[k]), std::abs (out.right[k]) });
        }
    }
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 4.0f);
    EXPECT_GT (peak, 0.05f);
}

std::vector<StabilityCase> stabilityCases()
{
    std::vector<StabilityCase> cases;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (int type = 0; type < SpaceReverb::numTypes; ++type)
            cases.push_back ({ type, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EveryTypeAndRate, SpaceReverbStability, ::testing::ValuesIn (stabilityCases()),
                          [] (const auto& info)
                          {
                              return std::string (typeName (info.param.type)) + "_" + std::to_string ((int) info.param.rate);
                          });

} // namespace
