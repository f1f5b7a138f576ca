/*
 * Blends stored sets of normalised parameter values into one set per block, at a position that the
 * knobs or a tide move along a line or over a square. The message thread fills a pending copy, and
 * cross adopts it when the lock is free, so the audio thread does not wait. cross then moves the
 * position and blends the sets around it, each row by its kind. Shore 0 is the live knobs, and a
 * shore that holds nothing stands in as the knobs too.
 */
#include "processor/Ferry.h"

#include <algorithm>
#include <cmath>

namespace vorn::vaiven
{
namespace row = tessiva::row;

namespace
{

constexpr float kTwoPi = 6.2831855f;
constexpr float kFourPi = 12.566371f;

// TIDE RATE: one cycle in quarter notes ("1/4" to "64 BARS").
constexpr std::array<double, 9> kTideCycles { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 256.0 };
// CROSSING: one leg in quarter notes; 0 is "CUT".
constexpr std::array<double, 9> kCrossingBeats { 0.0, 0.25, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };

enum Shape { sine = 0, ramp = 1, step = 2, hold = 3 };

// Pad corners in path order A, B, D, C: the pad's shores 0, 1, 3, 2.
constexpr std::array<std::array<float, 2>, 4> kCorners { { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } } };

float unit (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

// Keeps a table index in range: 2.9 gives 2, a value past the end gives last, and one that is not
// finite gives 0, since converting it to int is undefined.
int choiceOf (float value, int last) noexcept
{
    return std::isfinite (value) ? juce::jlimit (0, last, (int) value) : 0;
}

float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

} // namespace

std::vector<int> crossingKinds()
{
    std::vector<int> kinds ((size_t) tessiva::kNumParams, never);
    for (int i = 0; i < tessiva::kNumParams; ++i)
    {
        // The test counts on the table keeping mix to lfo3Depth as one run: a row inserted between
        // them will not cross either.
        if (i == row::freeze || (i >= row::mix && i <= row::lfo3Depth))
            continue;
        kinds[(size_t) i] = tessiva::getParamSpec (i).kind == tessiva::ParamKind::real ? blended : switched;
    }
    return kinds;
}

// Sizes the shores up front, so the copies in handOver and adopt need no allocation, the latter on
// the audio thread.
Ferry::Ferry() : kind (crossingKinds())
{
    for (auto* side : { &pending, &active })
        for (auto& shore : *side)
            shore.assign ((size_t) count, 0.0f);
}

void Ferry::handOver (int shore, const float* normalised)
{
    if (shore < 1 || shore >= kShores)
        return;

    const juce::SpinLock::ScopedLockType hold (lock);
    if (normalised != nullptr)
        std::copy (normalised, normalised + count, pending[(size_t) shore].begin());
    pendingPresent[(size_t) shore] = normalised != nullptr;
    ++pendingVersion;
}

void Ferry::follow (const tessiva::ParamValues& values) noexcept
{
    linePos = unit (values[row::vaivenPos]);
    padPos = { unit (values[row::vaivenPadX]), unit (values[row::vaivenPadY]) };
    shownPos.store (linePos, std::memory_order_relaxed);
    shownPad[0].store (padPos[0], std::memory_order_relaxed);
    shownPad[1].store (padPos[1], std::memory_order_relaxed);
}

void Ferry::adopt() noexcept
{
    const juce::SpinLock::ScopedTryLockType tried (lock);
    // The lock is tested first because pendingVersion may only be read while holding it. A missed
    // try loses nothing: the versions still differ at the next block, which tries again.
    if (! tried.isLocked() || pendingVersion == activeVersion)
        return;

    for (size_t k = 1; k < (size_t) kShores; ++k)
    {
        activePresent[k] = pendingPresent[k];
        if (pendingPresent[k])
            std::copy (pending[k].begin(), pending[k].end(), active[k].begin());
    }
    activeVersion = pendingVersion;
}

void Ferry::cross (const tessiva::ParamValues& values, const Song& song, const float* knobs01, float* crossed01) noexcept
{
    adopt();

    const double bpm = juce::jlimit (20.0, 999.0, song.bpm > 0.0 ? song.bpm : 120.0);
    // 480 samples at 48 kHz and 120 BPM are 0.02 quarter notes. Without a sample rate the block
    // counts as no time, and a glide stands still.
    const double blockBeats = song.sampleRate > 0.0 ? song.samples / song.sampleRate * bpm / 60.0 : 0.0;

    std::array<const float*, kShores> sources {};
    sources[0] = knobs01;
    for (size_t k = 1; k < (size_t) kShores; ++k)
        sources[k] = activePresent[k] ? active[k].data() : knobs01;

    const bool tide = values[row::vaivenTide] >= 0.5f;
    const float f = tide ? tideFraction (values, song, blockBeats) : 0.0f;

    if (values[row::vaivenPad] >= 0.5f)
    {
        moveOnPad (values, tide, f, blockBeats);
        blendPad (sources.data(), knobs01, crossed01);
        return;
    }

    const int route = choiceOf (values[row::vaivenRoute], 6);
    moveOnLine (values, route, tide, f, blockBeats);
    blendLine (route, sources.data(), knobs01, crossed01);
}

float Ferry::tideFraction (const tessiva::ParamValues& values, const Song& song, double blockBeats) noexcept
{
    const double cycle = kTideCycles[(size_t) choiceOf (values[row::vaivenTideRate], 8)];
    // In a playing host the tide is locked to the song; elsewhere it runs free at the tempo.
    tidePhase = song.hosted && song.playing && song.hasPpq ? song.ppq / cycle : tidePhase + blockBeats / cycle;
    // Floor rather than truncation keeps positions before the song's start right: ppq -1 in a
    // cycle of 4 gives 0.75. The cast can round up to 1.0, which is why the step shapes cap their
    // index.
    return (float) (tidePhase - std::floor (tidePhase));
}

void Ferry::moveOnLine (const tessiva::ParamValues& values, int route, bool tide, float f, double blockBeats) noexcept
{
    const float legs = (float) (route + 1);

    if (tide)
    {
        switch ((int) values[row::vaivenTideShape])
        {
            case ramp:
                linePos = f;
                break;
            case step:
                // The cycle is shared equally among route + 2 shores: with route 2 and f 0.6,
                // trunc (2.4) is 2, and 2 / 3 is the third of four shores.
                linePos = std::min (std::trunc ((float) (route + 2) * f), legs) / legs;
                break;
            case hold:
            {
                // Rests on each shore for half of its share of the cycle, then slides on.
                const float u = legs * (1.0f - std::abs (2.0f * f - 1.0f));
                // u climbs to legs at mid-cycle and falls back, so the ferry goes out and returns.
                // With route 1 and f 0.4, u is 1.6, k 1, t 0.2, eased to 0.104, and linePos 0.552.
                const float k = std::min (std::floor (u), (float) route);
                const float t = juce::jlimit (0.0f, 1.0f, 2.0f * (u - k - 0.5f));
                linePos = (k + smooth (t)) / legs;
                break;
            }
            default:
                linePos = 0.5f - 0.5f * std::cos (kTwoPi * f);
                break;
        }
    }
    else
    {
        const float target = unit (values[row::vaivenPos]);
        const double beats = kCrossingBeats[(size_t) choiceOf (values[row::vaivenCrossing], 8)];
        if (beats <= 0.0)
        {
            linePos = target;
        }
        else
        {
            // One leg, from a shore to its neighbour, takes the crossing time.
            const float stepSize = (float) (blockBeats / beats) / legs;
            // linePos spans the whole route, hence the division by legs: 0.02 beats of a 4-beat
            // crossing over two legs move it by 0.0025. min and max stop it on the target without
            // overshoot.
            linePos = linePos < target ? std::min (target, linePos + stepSize) : std::max (target, linePos - stepSize);
        }
    }

    shownPos.store (linePos, std::memory_order_relaxed);
}

void Ferry::moveOnPad (const tessiva::ParamValues& values, bool tide, float f, double blockBeats) noexcept
{
    const std::array<float, 2> target { unit (values[row::vaivenPadX]), unit (values[row::vaivenPadY]) };

    if (tide)
    {
        // Holding the centre to 0.3..0.7 keeps a circle of radius 0.3 inside the square instead of
        // flattening it against an edge.
        const float cx = juce::jlimit (0.3f, 0.7f, target[0]);
        const float cy = juce::jlimit (0.3f, 0.7f, target[1]);
        std::array<float, 2> point {};
        switch ((int) values[row::vaivenTideShape])
        {
            case ramp:   // a figure of eight
                point = { cx + 0.3f * std::sin (kTwoPi * f), cy + 0.18f * std::sin (kFourPi * f) };
                break;
            case step:
                point = kCorners[(size_t) std::min ((int) std::trunc (4.0f * f), 3)];
                break;
            case hold:
            {
                const float u = 4.0f * f;
                // With f 0.6875, u is 2.75, k 2 and s 0.5, halfway from (1, 1) to (0, 1). The
                // remainder below leads the last corner back to the first.
                const int k = std::min ((int) std::trunc (u), 3);
                const float s = smooth (juce::jlimit (0.0f, 1.0f, 2.0f * (u - (float) k - 0.5f)));
                const auto& from = kCorners[(size_t) k];
                const auto& to = kCorners[(size_t) ((k + 1) % 4)];
                point = { from[0] + s * (to[0] - from[0]), from[1] + s * (to[1] - from[1]) };
                break;
            }
            default:   // a circle
                point = { cx + 0.3f * std::cos (kTwoPi * f), cy + 0.3f * std::sin (kTwoPi * f) };
                break;
        }
        padPos = { unit (point[0]), unit (point[1]) };
    }
    else
    {
        const double beats = kCrossingBeats[(size_t) choiceOf (values[row::vaivenCrossing], 8)];
        if (beats <= 0.0)
        {
            padPos = target;
        }
        else
        {
            // A straight line, one side of the square per crossing time.
            const float stepSize = (float) (blockBeats / beats);
            const float dx = target[0] - padPos[0];
            const float dy = target[1] - padPos[1];
            const float distance = std::sqrt (dx * dx + dy * dy);
            // This also catches a distance of 0, which would otherwise be divided by. The
            // diagonal, about 1.414 long, takes 1.414 crossing times.
            if (stepSize >= distance)
                padPos = target;
            else
                padPos = { padPos[0] + dx / distance * stepSize, padPos[1] + dy / distance * stepSize };
        }
    }

    shownPad[0].store (padPos[0], std::memory_order_relaxed);
    shownPad[1].store (padPos[1], std::memory_order_relaxed);
}

void Ferry::blendLine (int route, const float* const* sources, const float* knobs01, float* crossed01) const noexcept
{
    const float a = (float) (route + 1) * unit (linePos);
    // Capped at route so that k + 1 is still a shore: at the end of route 2, a is 3, k is held at
    // 2 and t becomes 1, which gives the last shore in full.
    const int k = juce::jlimit (0, route, (int) std::floor (a));
    const float t = unit (a - (float) k);
    const float* from = sources[k];
    const float* to = sources[k + 1];

    for (int i = 0; i < count; ++i)
    {
        switch (kind[(size_t) i])
        {
            case blended:  crossed01[i] = from[i] + t * (to[i] - from[i]); break;
            case switched: crossed01[i] = t < 0.5f ? from[i] : to[i]; break;
            default:       crossed01[i] = knobs01[i]; break;
        }
    }
}

void Ferry::blendPad (const float* const* sources, const float* knobs01, float* crossed01) const noexcept
{
    const float x = unit (padPos[0]);
    const float y = unit (padPos[1]);
    // The four weights add up to 1. At x 0.25 and y 0.5 they are 0.375, 0.125, 0.375 and 0.125, so
    // A and C tie and the strict comparisons below leave the switches to A.
    const float wA = (1.0f - x) * (1.0f - y);
    const float wB = x * (1.0f - y);
    const float wC = (1.0f - x) * y;
    const float wD = x * y;
    const float* A = sources[0];
    const float* B = sources[1];
    const float* C = sources[2];
    const float* D = sources[3];

    // The heaviest shore gives the switches; ties keep the earlier letter.
    const float* heaviest = wB > wA ? B : A;
    float heaviestWeight = std::max (wA, wB);
    if (wC > heaviestWeight) { heaviest = C; heaviestWeight = wC; }
    if (wD > heaviestWeight) heaviest = D;

    for (int i = 0; i < count; ++i)
    {
        switch (kind[(size_t) i])
        {
            case blended:  crossed01[i] = ((wB * B[i] + wA * A[i]) + wC * C[i]) + wD * D[i]; break;
            case switched: crossed01[i] = heaviest[i]; break;
            default:       crossed01[i] = knobs01[i]; break;
        }
    }
}

} // namespace vorn::vaiven
