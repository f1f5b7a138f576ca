#pragma once

#include <array>

namespace vorn::tessiva
{

/** COLOR, the light through the drops: a normalised tanh drive, a resonant state-variable
    low-pass and a sample-and-hold bit-crusher, applied in place to a stereo bus. Off bypasses it
    at once and leaves the filter where it was, so switching back on continues without a click. */
class ColorStage
{
public:
    enum Smoothed
    {
        tone,
        resonance,
        drive,
        bits
    };

    /** Takes the rate (0 or less means 48000) and clears the state. Not for the audio thread. */
    void prepare (double sampleRate);

    /** Clears the filter, the hold counter and the held samples; the next call takes its settings
        without gliding. */
    void reset() noexcept;

    /** One sub-block of n samples. The settings glide over 20 ms even while COLOR is off (on below
        0.5), so they are current when it comes on. */
    void process (float* left, float* right, int n,
                  float on, float toneHz, float resonanceAmount, float driveAmount, float bitsAmount) noexcept;

    /** TONE, RESONANCE, DRIVE and BITS as smoothed; a TONE below 0 means not yet set. */
    const std::array<float, 4>& getSmoothed() const noexcept { return colorSmoothed; }

private:
    struct Channel
    {
        float s1 = 0.0f, s2 = 0.0f;
        float held = 0.0f;
    };

    struct Shape
    {
        float g, a1;
        bool driven;
        float driveGain, driveNorm;
        bool crushed;
        float levels, hold;
    };

    Shape shapeFromSmoothed() const noexcept;
    static float colorSample (Channel& c, const Shape& s, float x, bool fresh) noexcept;

    double rate = 48000.0;
    std::array<float, 4> colorSmoothed { -1.0f, 0.0f, 0.0f, 0.0f };
    std::array<Channel, 2> channels {};
    float holdCounter = 0.0f;
};

} // namespace vorn::tessiva
