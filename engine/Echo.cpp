/*
 * Adds a tempo-synced ping-pong echo of the drops to the effects buffers. prepare sizes the two
 * delay lines for the sample rate; process then turns each block's settings into a delay in
 * samples and hands the block to the run loop of the chosen type. There both lines are read, and
 * each read is filtered, limited and written into the opposite line. Write position, glided delay,
 * phases and filters carry over between blocks until clearLines resets them together.
 */
#include "engine/Echo.h"

#include "engine/BeatTables.h"
#include "engine/Phase.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

namespace
{

constexpr double twoPi = 2.0 * 3.14159265358979323846;

struct TypeShape
{
    double lowPassHz, highPassHz, glideSeconds, slowWowHz;
    float wowScale, saturation;
};

// DIGITAL clips hard instead of saturating, and neither it nor REVERSE wanders.
constexpr std::array<TypeShape, Echo::numTypes> typeShapes { {
    { 4500.0, 90.0, 0.12, 0.55, 1.0f, 1.1f },    // TAPE
    { 4500.0, 30.0, 0.01, 0.0, 0.0f, 1.0f },     // DIGITAL
    { 3000.0, 140.0, 0.12, 0.9, 0.35f, 1.8f },   // BUCKET
    { 4500.0, 90.0, 0.12, 0.0, 0.0f, 1.1f },     // REVERSE
} };

constexpr double fastWowHz = 6.3;
constexpr double slowWowSeconds = 0.0035, fastWowSeconds = 0.0006;

// Keeps the last frames clear of the cubic read's neighbours.
constexpr double lineMargin = 8.0;

// REVERSE never plays a window shorter than this, however short the delay.
constexpr double shortestReverse = 64.0;

// Limits without letting a NaN through: it lands on the low end.
template <typename T>
T limit (T v, T lo, T hi) noexcept
{
    if (! (v > lo))
        return lo;
    return v < hi ? v : hi;
}

float onePole (double frequency, double rate) noexcept
{
    // Share of the remaining distance a one-pole filter covers per sample: 4500 Hz at a rate of
    // 48000 gives 1 - exp(-0.589), about 0.445.
    return (float) (1.0 - std::exp (-twoPi * frequency / rate));
}

} // namespace

void Echo::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    fadeStep = (float) (1.0 / (0.02 * rate));
    // Four seconds plus 16 spare frames: 192016 at 48000. REVERSE, limited to half the line less
    // 8, still reaches 96000 samples, or two seconds.
    const auto frames = (size_t) (int) (4.0 * rate) + 16;
    echoLeft.assign (frames, 0.0f);
    echoRight.assign (frames, 0.0f);
    clean = true;
    clearLines();
    updateCharacter();
}

void Echo::reset() noexcept
{
    clearLines();
    // Below 0 means undecided: the next process call jumps straight to full or silent instead of
    // ramping.
    echoFade = -1.0f;
    active = false;
}

void Echo::updateCharacter() noexcept
{
    const auto& shape = typeShapes[(size_t) lastType];
    character.lowPass = onePole (shape.lowPassHz, rate);
    character.highPass = onePole (shape.highPassHz, rate);
    character.glide = 1.0 - std::exp (-1.0 / (shape.glideSeconds * rate));
    character.slowWowStep = shape.slowWowHz / rate;
    character.fastWowStep = fastWowHz / rate;
    character.wowScale = shape.wowScale;
    character.saturation = shape.saturation;
}

void Echo::clearLines() noexcept
{
    writeIndex = 0;
    // A delay of 0 marks it as unset, so process takes its target at once instead of gliding up to
    // it.
    glidedDelay = 0.0;
    slowWowPhase = fastWowPhase = 0.0;
    filters = {};
    reversePhase = 0.0;
    if (clean)
        return;

    std::fill (echoLeft.begin(), echoLeft.end(), 0.0f);
    std::fill (echoRight.begin(), echoRight.end(), 0.0f);
    clean = true;
}

// Moves the fade as run would, for when prepare has not yet given the lines any frames to index.
void Echo::advanceFade (bool on, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        echoFade = on ? std::min (echoFade + fadeStep, 1.0f) : std::max (echoFade - fadeStep, 0.0f);
}

double Echo::limitTarget (double target, int type) const noexcept
{
    const double length = (double) echoLeft.size();
    // The REVERSE heads reach back up to twice the delay, so that delay may use only half the
    // line.
    const double longest = type == reverse ? length / 2.0 - lineMargin : length - lineMargin;
    return limit (target, 1.0, longest);
}

void Echo::process (const float* dropLeft, const float* dropRight, float* effectsLeft, float* effectsRight,
                    int n, const Params& params) noexcept
{
    const bool on = params.on;
    if (echoFade < 0.0f)
        echoFade = on ? 1.0f : 0.0f;

    // Switched on after fading out: start from silence, with the delay at its target.
    if (on && ! echoWasOn && echoFade <= 0.0f)
        clearLines();

    echoWasOn = on;
    active = on || echoFade > 0.0f;
    if (! active || n <= 0)
        return;

    const double bpm = params.bpm > 1.0 ? params.bpm : 120.0;
    // Choice 3 is 3/4 of a beat: at 120 bpm and 48000 that is 0.375 s, or 18000 samples.
    const double target = rate * (getEchoTimeBeats (std::clamp (params.timeChoice, 0, 7)) * 60.0 / bpm);
    const float feedback = limit (params.feedback, 0.0f, 1.0f);

    // No cross-fade between characters: the old repeats stop at once.
    const int type = std::clamp (params.type, 0, numTypes - 1);
    if (type != lastType)
    {
        // lastType must change first, because updateCharacter picks its row by it. clearLines also
        // unsets the glided delay, so the new type starts at its own target.
        lastType = type;
        updateCharacter();
        clearLines();
    }

    if (echoLeft.empty())
    {
        advanceFade (on, n);
        return;
    }

    const double limited = limitTarget (target, type);
    if (glidedDelay <= 0.0)
        glidedDelay = limited;

    const float wowDepth = limit (params.wow, 0.0f, 1.0f) * character.wowScale;
    switch (type)
    {
        case tape:    run<tape> (dropLeft, dropRight, effectsLeft, effectsRight, n, limited, feedback, params.send, wowDepth, on); break;
        case digital: run<digital> (dropLeft, dropRight, effectsLeft, effectsRight, n, limited, feedback, params.send, wowDepth, on); break;
        case bucket:  run<bucket> (dropLeft, dropRight, effectsLeft, effectsRight, n, limited, feedback, params.send, wowDepth, on); break;
        default:      run<reverse> (dropLeft, dropRight, effectsLeft, effectsRight, n, limited, feedback, params.send, wowDepth, on); break;
    }

    // Wiping the lines as soon as the fade ends means that clearLines finds them clean, and skips
    // the fill, when the echo comes back on.
    if (! on && echoFade <= 0.0f)
        clearLines();
}

float Echo::readCubic (const float* line, int length, double position) noexcept
{
    int k = (int) position;
    const float t = (float) (position - (double) k);
    // Adding the length to a tiny negative position can round to exactly length, which must wrap
    // to frame 0.
    if (k >= length)
        k -= length;

    const int before = k == 0 ? length - 1 : k - 1;
    const int next = k + 1 == length ? 0 : k + 1;
    const int after = next + 1 == length ? 0 : next + 1;
    const float xm1 = line[before], x0 = line[k], x1 = line[next], x2 = line[after];

    // Catmull-Rom through the four frames around the position.
    return x0 + t * (0.5f * (x1 - xm1)
                     + t * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2
                            + t * (1.5f * (x0 - x1) + 0.5f * (x2 - xm1))));
}

float Echo::readReversed (const float* line, int length, int write, const Head& head1, const Head& head2) noexcept
{
    double position1 = (double) write - head1.distance;
    double position2 = (double) write - head2.distance;
    if (position1 < 0.0)
        position1 += (double) length;
    if (position2 < 0.0)
        position2 += (double) length;
    return head1.gain * readCubic (line, length, position1) + head2.gain * readCubic (line, length, position2);
}

// Turns one line's read into what the other line will store, and sets tap to what is heard. Except
// for BUCKET the tap is the raw read, so the filters are first heard on the second repeat; BUCKET
// is heard through them from the start.
template <int type>
float Echo::feedBack (LineFilter& filter, const Character& c, float y, float feedback, float& tap) noexcept
{
    filter.lowPass += (y - filter.lowPass) * c.lowPass;
    float z = filter.lowPass;
    if constexpr (type == bucket)
    {
        filter.lowPass2 += (filter.lowPass - filter.lowPass2) * c.lowPass;
        z = filter.lowPass2;
    }

    // This follows the slow part of the signal; subtracting it leaves a high-pass that keeps a
    // constant offset from circulating.
    filter.highPass += (z - filter.highPass) * c.highPass;
    const float h = z - filter.highPass;
    tap = type == bucket ? h : y;

    const float x = feedback * h;
    if constexpr (type == digital)
        return limit (x, -2.0f, 2.0f);

    // A rational tanh: unity slope at rest, 1/A at the clamp, so the loop stays bounded.
    const float a = c.saturation;
    const float q = limit (a * x, -3.0f, 3.0f);
    // At q = 3 this is 3 * 36 / 108 = 1 before the division by a, so TAPE returns at most 1 / 1.1,
    // about 0.91.
    return q * (27.0f + q * q) / (27.0f + 9.0f * q * q) / a;
}

template <int type>
void Echo::run (const float* dropLeft, const float* dropRight, float* effectsLeft, float* effectsRight,
                int n, double target, float feedback, float send, float wowDepth, bool on) noexcept
{
    constexpr bool wanders = type == tape || type == bucket;
    clean = false;

    // The state lives in locals for the loop: the line writes could otherwise alias it.
    const Character c = character;
    const float step = fadeStep;
    const int length = (int) echoLeft.size();
    const double longest = (double) length - lineMargin;
    // Peak wander in samples: at 48000 with full wow, TAPE swings by 168 slowly and 28.8 quickly.
    const double slowDepth = slowWowSeconds * rate * wowDepth;
    const double fastDepth = fastWowSeconds * rate * wowDepth;
    float* const line1 = echoLeft.data();
    float* const line2 = echoRight.data();
    int write = writeIndex;
    double glided = glidedDelay;
    double slowPhase = slowWowPhase, fastPhase = fastWowPhase, phase = reversePhase;
    float fade = echoFade;
    LineFilter filter1 = filters[0], filter2 = filters[1];

    for (int j = 0; j < n; ++j)
    {
        glided += (target - glided) * c.glide;

        float y1, y2;
        if constexpr (type == reverse)
        {
            // Two heads half a cycle apart, each sweeping back over the last D samples at normal
            // speed; their triangular gains always sum to 1.
            const double d = std::max (glided, shortestReverse);
            const double q1 = phase;
            const double q2 = fractionalPart (phase + 0.5);
            // The distance grows by 2 per sample while the write position advances by 1, so the
            // head moves back one frame per sample. Its gain is 0 where the phase wraps and the
            // head jumps, and 1 halfway; at a phase of 0.25 both heads play at 0.5.
            const Head head1 { limit (1.0 + 2.0 * d * q1, 1.0, longest), (float) (1.0 - std::abs (2.0 * q1 - 1.0)) };
            const Head head2 { limit (1.0 + 2.0 * d * q2, 1.0, longest), (float) (1.0 - std::abs (2.0 * q2 - 1.0)) };
            y1 = readReversed (line1, length, write, head1, head2);
            y2 = readReversed (line2, length, write, head1, head2);
            phase = fractionalPart (phase + 1.0 / d);
        }
        else
        {
            double delay = glided;
            if constexpr (wanders)
                delay += std::sin ((float) (twoPi * slowPhase)) * slowDepth
                       + std::sin ((float) (twoPi * fastPhase)) * fastDepth;

            // Limited after the wander, which could push a short delay below 1 or a long one past
            // the end of the line.
            double position = (double) write - limit (delay, 1.0, longest);
            if (position < 0.0)
                position += (double) length;
            y1 = readCubic (line1, length, position);
            y2 = readCubic (line2, length, position);
        }

        float tap1, tap2;
        const float p1 = feedBack<type> (filter1, c, y1, feedback, tap1);
        const float p2 = feedBack<type> (filter2, c, y2, feedback, tap2);

        // Ping-pong: the drops enter line 1, each line feeds the other.
        line1[write] = 0.5f * (dropLeft[j] + dropRight[j]) + p2;
        line2[write] = p1;
        if (++write == length)
            write = 0;

        // Only the output fades; the lines keep taking input and feedback at full level.
        fade = on ? std::min (fade + step, 1.0f) : std::max (fade - step, 0.0f);
        effectsLeft[j] += tap1 * send * fade;
        effectsRight[j] += tap2 * send * fade;

        if constexpr (wanders)
        {
            slowPhase = fractionalPart (slowPhase + c.slowWowStep);
            fastPhase = fractionalPart (fastPhase + c.fastWowStep);
        }
    }

    writeIndex = write;
    glidedDelay = glided;
    slowWowPhase = slowPhase;
    fastWowPhase = fastPhase;
    reversePhase = phase;
    echoFade = fade;
    filters = { filter1, filter2 };
}

} // namespace vorn::tessiva
