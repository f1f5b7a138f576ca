#pragma once

#include <array>
#include <vector>

namespace vorn::tessiva
{

/** ECHO: a tempo-synced stereo ping-pong delay with four characters. It reads the drops and adds
    its repeats, scaled by the send, into the effects bus; the drops are left alone. Switching it
    on or off fades the repeats over 20 ms, and once faded out the lines are cleared. */
class Echo
{
public:
    enum Type
    {
        tape,
        digital,
        bucket,
        reverse
    };

    static constexpr int numTypes = 4;

    struct Params
    {
        bool on = false;
        int type = tape;          // limited to 0..3
        int timeChoice = 3;       // an ECHO TIME choice, limited to 0..7
        float feedback = 0.45f;   // 0..1
        float wow = 0.2f;         // 0..1
        float send = 0.3f;
        double bpm = 120.0;       // used when above 1, else 120
    };

    /** Sizes both lines to four seconds (0 or less means 48000) and clears them and the echo
        state. Not for the audio thread. */
    void prepare (double sampleRate);

    /** Clears the lines and the echo state; the next call sets the fade from ECHO's on/off
        without a ramp. Keeps the last type and ECHO's on/off memory. Never allocates. */
    void reset() noexcept;

    /** One sub-block of n samples: adds the repeats into effectsLeft and effectsRight. */
    void process (const float* dropLeft, const float* dropRight, float* effectsLeft, float* effectsRight,
                  int n, const Params& params) noexcept;

    /** Whether ECHO was on or still fading out at the last call, i.e. whether it added anything. */
    bool isActive() const noexcept { return active; }

    /** The output fade 0..1; below 0 before the first call after construction or reset(). */
    float getFade() const noexcept { return echoFade; }

private:
    // What the type makes of the repeats, derived from the rate once per change of type.
    struct Character
    {
        float lowPass = 0.0f, highPass = 0.0f;   // one-pole coefficients
        double glide = 0.0;
        double slowWowStep = 0.0, fastWowStep = 0.0;
        float wowScale = 0.0f;                   // depth factor per unit of WOW
        float saturation = 1.0f;
    };

    struct LineFilter
    {
        float lowPass = 0.0f, lowPass2 = 0.0f, highPass = 0.0f;
    };

    void updateCharacter() noexcept;
    void clearLines() noexcept;
    void advanceFade (bool on, int n) noexcept;
    double limitTarget (double target, int type) const noexcept;

    template <int type>
    void run (const float* dropLeft, const float* dropRight, float* effectsLeft, float* effectsRight,
              int n, double target, float feedback, float send, float wowDepth, bool on) noexcept;

    struct Head
    {
        double distance;
        float gain;
    };

    template <int type>
    static float feedBack (LineFilter& filter, const Character& c, float y, float feedback, float& tap) noexcept;

    static float readCubic (const float* line, int length, double position) noexcept;
    static float readReversed (const float* line, int length, int write, const Head& head1, const Head& head2) noexcept;

    double rate = 48000.0;
    float fadeStep = 1.0f / 960.0f;
    Character character;

    std::vector<float> echoLeft, echoRight;
    int writeIndex = 0;

    // The echo state.
    double glidedDelay = 0.0;
    double slowWowPhase = 0.0, fastWowPhase = 0.0;
    std::array<LineFilter, 2> filters {};
    double reversePhase = 0.0;

    int lastType = tape;
    float echoFade = -1.0f;
    bool echoWasOn = false;
    bool active = false;

    // Lines and echo state untouched since the last clear: clearing again would be a wasted memset.
    bool clean = true;
};

} // namespace vorn::tessiva
