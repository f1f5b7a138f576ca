/*
 * Renders one fixed stereo sound into memory. Four layers are added on top of each other in the
 * same two cleared channels: a drone, filtered noise, plucked strings and struck bars. The last
 * three draw from one generator passed by reference, so an extra draw, or a change in their order,
 * alters everything drawn after it. Fading, scaling and peak computation follow once the layers
 * are complete, in that order.
 */
#include "engine/FactoryThread.h"

#include "engine/SamplePeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tessiva
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kFrames = 384000;
constexpr double kTwoPi = 6.283185307179586;

// Note numbers on the scale where 69 is 440 Hz. pluck multiplies its draw by 10, the number of
// entries, so that factor must follow any change in length.
constexpr float kNotes[] { 38, 41, 45, 48, 50, 52, 53, 57, 60, 62 };
constexpr double kChimeLow = 7380.606658315659;    // 2 pi x 1174.66 Hz
constexpr double kChimeHigh = 11070.90998747349;   // 2 pi x 1761.99 Hz

// The drand48 recurrence, restarted on every call so the sound never changes.
class Lcg48
{
public:
    std::uint32_t nextBits() noexcept
    {
        // The 64-bit product may wrap, but the mask keeps only the low 48 bits, which wrapping
        // leaves exact.
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        return (std::uint32_t) (state >> 16);
    }

    double uniform() noexcept { return std::min ((double) nextBits() * 0x1p-32, 0.9999999); }

private:
    std::uint64_t state = 1976;
};

struct Stereo
{
    float* left;
    float* right;
};

void addDrone (Stereo out)
{
    for (int i = 0; i < kFrames; ++i)
    {
        const double t = i / kRate;
        // One cycle of 0.125 Hz fills the eight seconds, swelling between 0.1 and 1.0 and
        // returning to its starting level.
        const float amplitude = 0.55f + 0.45f * std::sin ((float) (kTwoPi * 0.125 * t));
        const float tone = 0.1f * std::sin ((float) (230.65573904514312 * t))
                         + 0.05f * std::sin ((float) (345.57520151138306 * t + 0.4))
                         + 0.025f * std::sin ((float) (461.31147809028624 * t + 1.1));
        out.left[i] += amplitude * tone;
        out.right[i] += amplitude * tone;
    }
}

// Trapezoidal state-variable filter with damping 1.2; only its band output is heard.
struct BandPass
{
    float s1 = 0.0f, s2 = 0.0f;

    float process (float input, float g) noexcept
    {
        // Dividing by the denominator solves the feedback for the current sample, and each state
        // is updated only after band and low have used its old value.
        const float band = (s1 + g * (input - s2)) / (1.0f + g * (g + 1.2f));
        const float low = s2 + g * band;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return band;
    }
};

void addWind (Stereo out, Lcg48& random)
{
    BandPass left, right;
    const float pi = (float) (kTwoPi / 2.0);

    for (int i = 0; i < kFrames; ++i)
    {
        const double t = i / kRate;
        // Sweeps between 120 and 880 Hz, far below half the sample rate, where tan would blow up.
        const float centre = 500.0f + 380.0f * std::sin ((float) (kTwoPi * t / 5.3));
        const float g = std::tan (pi * centre / (float) kRate);
        const float noiseLeft = (float) (2.0 * random.uniform() - 1.0);
        const float noiseRight = (float) (2.0 * random.uniform() - 1.0);
        out.left[i] += 0.05f * left.process (noiseLeft, g);
        out.right[i] += 0.05f * right.process (noiseRight, g);
    }
}

// One Karplus-Strong string, losing 0.4 % per pass around its ring.
void pluck (Stereo out, Lcg48& random, double startSeconds)
{
    // The 64-bit product maps 32 random bits onto 0..9: 0x80000000 times 10, shifted, gives 5,
    // which is note 52.
    const auto note = kNotes[((std::uint64_t) random.nextBits() * 10u) >> 32];
    const double frequency = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    auto period = (int) std::lround (kRate / frequency);
    if (period < 3)
        period = 2;

    std::vector<float> ring ((size_t) period);
    // One draw per slot, so the note decides how many are consumed: note 57 is 220 Hz, a ring of
    // 218.
    for (auto& value : ring)
        value = (float) (2.0 * random.uniform() - 1.0);

    const auto pan = (float) (0.2 + 0.6 * random.uniform());
    const auto amplitude = (float) (0.22 + 0.18 * random.uniform());
    const auto start = (int) (startSeconds * kRate);
    // At most 2.6 s, cut short where the buffer ends.
    const int length = std::min (kFrames - start, 124800);

    float previous = 0.0f;
    for (int j = 0; j < length; ++j)
    {
        auto& slot = ring[(size_t) (j % period)];
        const float y = slot;
        // Writes back the damped average of this sample and the one before it; y was copied first
        // because slot refers to the ring itself.
        slot = 0.996f * (previous + y) / 2.0f;
        previous = y;

        const float attack = j < 32 ? (float) j / 32.0f : 1.0f;
        out.left[start + j] += (1.0f - pan) * amplitude * y * attack;
        out.right[start + j] += pan * amplitude * y * attack;
    }
}

void addPlucks (Stereo out, Lcg48& random)
{
    double time = 0.05;
    do
    {
        pluck (out, random, time);
        // Gaps run from 0.32 to 0.87 s, and the one that ends the loop is drawn too.
        time += 0.32 + 0.55 * random.uniform();
    }
    while (time < 7.4);
}

// A struck bar: partials at 1, 2.76 and 5.4 times the fundamental, the higher ones dying faster.
void addChimes (Stereo out, Lcg48& random)
{
    constexpr double startSeconds[] { 1.7, 4.1, 6.3 };
    constexpr int longest = 86400;

    for (double seconds : startSeconds)
    {
        const double omega = random.uniform() < 0.5 ? kChimeLow : kChimeHigh;
        const auto start = (int) (seconds * kRate);
        const int length = std::min (longest, kFrames - start);

        for (int j = 0; j < length; ++j)
        {
            const double tau = j / kRate;
            const float bar = (float) (std::sin (omega * tau) * std::exp (-2.0 * tau))
                            + (float) (0.5 * std::sin (2.76 * omega * tau) * std::exp (-4.5 * tau))
                            + (float) (std::sin (5.4 * omega * tau) * std::exp (-7.0 * tau) / 3.0);
            out.left[start + j] += 0.05f * bar;
            out.right[start + j] += 0.04f * bar;
        }
    }
}

// 20 ms in and out, so the loop point of a thread never clicks.
void fadeEnds (juce::AudioBuffer<float>& buffer)
{
    constexpr int fadeFrames = 960;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);
        for (int j = 0; j < fadeFrames; ++j)
        {
            const float gain = (float) j / (float) fadeFrames;
            data[j] *= gain;
            data[kFrames - 1 - j] *= gain;
        }
    }
}

// One gain serves both channels, which keeps their balance: a peak of 0.6 is multiplied by 1.5. At
// 0.05 or less the gain stays at 18, which is 0.9 / 0.05, so silence causes no division by zero.
void normalise (juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    buffer.applyGain (peak > 0.05f ? 0.9f / peak : 18.0f);
}

} // namespace

std::shared_ptr<const Sample> makeFactoryThread (double)
{
    auto sample = std::make_shared<Sample>();
    sample->buffer.setSize (2, kFrames);
    sample->buffer.clear();
    sample->sampleRate = kRate;
    sample->name = "TIRSA (FACTORY THREAD)";
    sample->factory = true;

    const Stereo out { sample->buffer.getWritePointer (0), sample->buffer.getWritePointer (1) };
    Lcg48 random;
    addDrone (out);
    addWind (out, random);
    addPlucks (out, random);
    addChimes (out, random);

    fadeEnds (sample->buffer);
    normalise (sample->buffer);
    computePeaks (*sample);
    return sample;
}

} // namespace vorn::tessiva
