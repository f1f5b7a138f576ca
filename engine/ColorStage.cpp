#include "engine/ColorStage.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

namespace
{

constexpr double pi = 3.14159265358979323846;

// Settings moved less than this are treated as off, so a knob at its stop costs nothing.
constexpr float engaged = 0.001f;

// The drive is normalised so this level passes unchanged at any drive.
constexpr float driveUnity = 0.15f;

} // namespace

void ColorStage::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    reset();
}

void ColorStage::reset() noexcept
{
    channels = {};
    holdCounter = 0.0f;
    colorSmoothed[tone] = -1.0f;
}

ColorStage::Shape ColorStage::shapeFromSmoothed() const noexcept
{
    const double cutoff = std::min (0.45 * rate, (double) colorSmoothed[tone]);
    const double g = std::tan (pi * cutoff / rate);
    const double k = 2.0 - 1.85 * (double) colorSmoothed[resonance];
    const float d = colorSmoothed[drive];
    const float b = colorSmoothed[bits];
    const float driveGain = 1.0f + 7.0f * std::clamp (d, 0.0f, 1.0f);

    Shape s;
    s.g = (float) g;
    s.a1 = (float) (1.0 / (1.0 + g * (g + k)));
    s.driven = d > engaged;
    s.driveGain = driveGain;
    s.driveNorm = driveUnity / std::tanh (driveUnity * driveGain);
    s.crushed = b > engaged;
    s.levels = (float) std::exp2 (16.0 - 12.5 * (double) b);
    s.hold = 1.0f + 14.0f * b * b;
    return s;
}

float ColorStage::colorSample (Channel& c, const Shape& s, float x, bool fresh) noexcept
{
    if (s.driven)
        x = std::tanh (s.driveGain * x) * s.driveNorm;

    // Trapezoidal (topology-preserving) state-variable filter, low-pass output.
    const float band = s.a1 * (c.s1 + s.g * (x - c.s2));
    const float low = c.s2 + s.g * band;
    c.s1 = 2.0f * band - c.s1;
    c.s2 = 2.0f * low - c.s2;

    if (! s.crushed)
        return low;

    // The filter keeps running while the crusher holds, so a new hold starts from the current sound.
    if (fresh)
        c.held = std::round (low * s.levels) / s.levels;
    return c.held;
}

void ColorStage::process (float* left, float* right, int n,
                          float on, float toneHz, float resonanceAmount, float driveAmount, float bitsAmount) noexcept
{
    const std::array<float, 4> rows { toneHz, resonanceAmount, driveAmount, bitsAmount };
    if (colorSmoothed[tone] < 0.0f)
        colorSmoothed = rows;

    const float a = (float) (1.0 - std::exp (-(double) std::max (n, 0) / (0.02 * rate)));
    for (size_t i = 0; i < rows.size(); ++i)
        colorSmoothed[i] += (rows[i] - colorSmoothed[i]) * a;

    if (on < 0.5f)
        return;

    // The state lives in locals for the loop: the bus writes could otherwise alias it.
    const Shape s = shapeFromSmoothed();
    Channel l = channels[0], r = channels[1];
    float counter = holdCounter;
    for (int j = 0; j < n; ++j)
    {
        counter += 1.0f;
        const bool fresh = counter >= s.hold;
        if (fresh)
            counter -= s.hold;

        left[j] = colorSample (l, s, left[j], fresh);
        right[j] = colorSample (r, s, right[j], fresh);
    }
    channels = { l, r };
    holdCounter = counter;
}

} // namespace vorn::tessiva
