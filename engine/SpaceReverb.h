#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vorn
{

/** The SPACE reverb: folds two inputs to mono and adds a stereo wet signal, scaled by a level,
    into two outputs. HALL, ROOM, PLATE, SHIMMER and CLOUD share a pre-delay, four diffusers and an
    eight-line feedback network; SPRING has its own algorithm (SpaceReverbSpring.cpp). */
class SpaceReverb
{
public:
    struct Params
    {
        float size = 0.6f;        // 0..1
        float decay = 4.0f;       // seconds
        float damping = 0.45f;    // 0..1
        float preDelayMs = 12.0f;
        bool freeze = false;
        float level = 0.25f;
        int type = 0;             // 0 HALL, 1 ROOM, 2 PLATE, 3 SPRING, 4 SHIMMER, 5 CLOUD
    };

    static constexpr int numTypes = 6;

    /** Sizes every ring for the rate (0 or less means 44100) and clears it. Not for the audio thread. */
    void prepare (double sampleRate);

    /** Clears every line, filter, position and phase; keeps the sizes, the smoothed size,
        the random state and the current type. Never allocates. */
    void reset();

    /** Adds n samples of wet signal into outL and outR; a null input is silence. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params);

private:
    struct Shape
    {
        double sizeBase, sizeSlope;
        float diffusion, modDepth, dampScale, maxDecay;
    };

    static const std::array<Shape, numTypes> shapes;
    static const std::array<double, 8> lineMs;

    // Trapezoidal state-variable filter at Butterworth damping; the tuning is fixed per rate.
    struct SvfTuning
    {
        float g = 0.0f, gPlusK = 0.0f, norm = 1.0f;
    };

    struct Svf
    {
        float s1 = 0.0f, s2 = 0.0f;

        float highPass (const SvfTuning& t, float x) noexcept { return tick (t, x).high; }
        float lowPass (const SvfTuning& t, float x) noexcept { return tick (t, x).low; }

    private:
        struct Outputs { float high, low; };

        Outputs tick (const SvfTuning& t, float x) noexcept
        {
            const float hp = (x - t.gPlusK * s1 - s2) * t.norm;
            const float bp = t.g * hp + s1;
            const float lp = t.g * bp + s2;
            s1 = bp + t.g * hp;
            s2 = lp + t.g * bp;
            return { hp, lp };
        }
    };

    // A high-pass, then two low-passes in series.
    struct SvfChain
    {
        Svf highPass, lowPassA, lowPassB;

        float run (const SvfTuning& high, const SvfTuning& low, float x) noexcept
        {
            return lowPassB.lowPass (low, lowPassA.lowPass (low, highPass.highPass (high, x)));
        }
    };

    struct SpringLine
    {
        int start = 0;      // where the line's ring begins in springStore
        int write = 0;
        int mask = 0;
        float feedbackState = 0.0f;
        float wanderOffset = 0.0f;
        float wanderStep = 0.0f;
        int wanderCountdown = 0;
    };

    // Per-call values of SPRING that only move with decay, size, level and freeze.
    struct SpringGains
    {
        double decayTime = -1.0;
        float sizeFactor = -1.0f;
        float level = 0.0f;
        bool freeze = false;
        std::array<float, 4> line {};
        float output = 0.0f;
        float chirp = 0.0f;
    };

    static constexpr int dispersionStages = 80;
    static constexpr int dispersionSlots = 32;
    static constexpr int springLines = 4;
    static constexpr int chirpStages = 16;
    static constexpr int wideChunk = 64;

    // Limits without letting a NaN through: it lands on the low end.
    template <typename T>
    static T limit (T v, T lo, T hi) noexcept
    {
        if (! (v > lo))
            return lo;
        return v < hi ? v : hi;
    }

    static float onePole (double frequency, double sampleRate) noexcept;

    // Passes +-3 as +-1 and bounds everything fed back.
    static float softClip (float x) noexcept
    {
        x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
        const float x2 = x * x;
        return x * (27.0f + x2) / (27.0f + 9.0f * x2);
    }

    static SvfTuning svfTuning (double frequency, double sampleRate) noexcept;
    double nextRandom() noexcept;

    int preDelaySamples (float preDelayMs) const noexcept;
    float preDelayStep (float x, int delay) noexcept;
    float shimmerStep (double window, double phaseStep) noexcept;
    void processNetwork (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params);
    void processSpring (const float* inL, const float* inR, float* outL, float* outR, int n, const Params& params);
    void updateSpringGains (const Params& params, float sizeFactor);
    void disperse (std::array<float, springLines>* values, int count) noexcept;

    // A whole chunk of SPRING a stage at a time: the serial recursions per sample, the rest
    // across the chunk. Only where the CPU has AVX-512 (or, the Pairs forms, AVX2) and every tap
    // reaches behind the chunk.
    struct SpringChunk;
    void springChunkIn (const float* inL, const float* inR, int count, int delay, bool freeze, float targetSize,
                        const std::array<float, springLines>& secondTaps, SpringChunk& chunk) noexcept;
    void springChunkOut (float* outL, float* outR, int count, bool freeze, SpringChunk& chunk) noexcept;
    void springChunkInPairs (const float* inL, const float* inR, int count, int delay, bool freeze, float targetSize,
                             const std::array<float, springLines>& secondTaps, SpringChunk& chunk) noexcept;
    void springChunkMiddlePairs (int count, SpringChunk& chunk) noexcept;
    void springChunkOutPairs (float* outL, float* outR, int count, bool freeze, SpringChunk& chunk) noexcept;

    double rate = 44100.0;

    std::vector<float> preDelay;
    int preDelayWrite = 0;

    std::array<std::vector<float>, 4> diffusers;
    std::array<int, 4> diffuserPos {};
    std::array<int, 4> diffuserLength {};

    // The eight lines share one allocation, so a vector pass reads all eight with one gather.
    std::vector<float> lineStore;
    std::array<int, 8> lineStart {}, lineLength {};
    std::array<int, 8> lineWrite {};
    std::array<float, 8> lineDamp {};
    double modPhase = 0.0;

    float smoothedSize = 0.5f;

    // The four springs' rings share one allocation, so a vector pass reads all four with one gather.
    std::vector<float> springStore;
    std::array<SpringLine, springLines> springs;

    std::vector<float> dispersionIn, dispersionOut;
    int dispersionSlot = 0;
    // Whole chunks carry the last eight samples of every stage from one chunk to the next here,
    // compact, and leave the rings behind until a pass needs them.
    std::vector<float> dispersionEdge;
    bool dispersionEdgeCurrent = false;

    std::vector<float> chirpRing;
    int chirpWrite = 0;
    int chirpMask = 0;
    std::array<float, chirpStages> chirpX1 {}, chirpY1 {};
    float chirpLow2k = 0.0f, chirpLow7k = 0.0f;

    SvfChain springInput;
    std::array<SvfChain, 2> springOutput;

    std::uint64_t randomState = 11;

    std::vector<float> shimmerRing;
    int shimmerWrite = 0;
    double shimmerPhase = 0.0;
    float lastWetMono = 0.0f;
    float shimmerHighPass = 0.0f;
    float lastShimmerOut = 0.0f;

    int currentType = 0;

    // Derived from the rate in prepare, so no call pays for them.
    float sizeCoef = 0.0f, shimmerCoef = 0.0f;
    float chirpCoef2k = 0.0f, chirpCoef7k = 0.0f;
    SvfTuning inputHigh, inputLow, outputHigh, outputLow;
    int dispersionDelay = 1;

    // Line lengths in samples at size factor 1, and the decay gains at the last anchoring length.
    std::array<double, 8> lineSamples {};
    std::array<double, 8> gainAnchorDelay {};
    std::array<double, 8> gainAnchor {};
    double gainFactor = -1.0, gainDecayTime = -1.0;

    float springDampingValue = -1.0f;
    float springFeedbackCoef = 0.0f;
    SpringGains springGains;
};

} // namespace vorn
