#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace vorn::tessiva
{

constexpr int kNumParams = 75;

// Rows of the parameter table, named after their IDs; every caller addresses a row by these names.
namespace row
{
    enum Row : int
    {
        source = 0, position = 1, scan = 2, spray = 3, size = 4, density = 5, chaos = 6, grid = 7,
        freeze = 8, pitch = 9, fine = 10, scatter = 11, steps = 12, reverse = 13, shape = 14, pan = 15,
        keysOn = 16, keysMode = 17, keysAttack = 18, keysRelease = 19, colorOn = 20, tone = 21,
        resonance = 22, drive = 23, bits = 24, echoOn = 25, echoType = 26, echoTime = 27,
        echoFeedback = 28, echoWow = 29, echoMix = 30, spaceOn = 31, spaceType = 32, spaceSize = 33,
        spaceDecay = 34, spaceMix = 35, mix = 36, dryOn = 37, lowCut = 38, width = 39, output = 40,
        mixLock = 41, vaivenOn = 42, vaivenPos = 43, vaivenRoute = 44, vaivenTide = 45,
        vaivenTideRate = 46, vaivenTideShape = 47, vaivenCrossing = 48, vaivenPad = 49, vaivenPadX = 50,
        vaivenPadY = 51, tempo = 52, lfo1On = 53, lfo1Wave = 54, lfo1Rate = 55, lfo1Target = 56,
        lfo1Depth = 57, lfo2On = 58, lfo2Wave = 59, lfo2Rate = 60, lfo2Target = 61, lfo2Depth = 62,
        lfo3On = 63, lfo3Wave = 64, lfo3Rate = 65, lfo3Target = 66, lfo3Depth = 67, thread = 68,
        thread1Level = 69, thread2Level = 70, thread3Level = 71, thread4Level = 72, thread5Level = 73,
        weave = 74
    };

    // LFO n's (1..3) row of a kind, named by LFO 1's: lfo (n, lfo1Rate) is LFO n's RATE.
    // A thread's level row is threadLevel (slot).
    constexpr int lfoStride = lfo2On - lfo1On;
    constexpr int lfo (int n, Row lfo1Row) noexcept { return lfo1Row + (n - 1) * lfoStride; }
    constexpr int lfoOn (int n) noexcept { return lfo (n, lfo1On); }
    constexpr int threadLevel (int slot) noexcept { return thread1Level + slot; }
}

static_assert (row::weave == kNumParams - 1, "the row names cover the table");

// The 75 values of the sound, in table order and in each row's own units.
using ParamValues = std::array<float, kNumParams>;

enum class ParamKind : std::int32_t
{
    real = 0,
    integer = 1,
    toggle = 2,
    choice = 3
};

struct ParamSpec
{
    juce::String id;
    juce::String name;
    juce::String unit;
    ParamKind kind = ParamKind::real;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    float centre = 0.0f;
    juce::StringArray choices;

    // A centre of 0 means linear, even on a range around zero (PITCH, VOLUME, the LFO depths);
    // any other centre skews the range only when it lies strictly inside it.
    bool isSkewed() const noexcept { return centre != 0.0f && min < centre && centre < max; }
    float skewExponent() const noexcept;

    // The normalised, skewed position of a value, and back; values are limited to the range.
    float toNormalised(float value) const noexcept;
    float fromNormalised(float position) const noexcept;
};

// Row by index; the index is clamped into 0..74. Safe to call from any thread once built.
const ParamSpec& getParamSpec(int index);

struct LfoTarget
{
    const char* label;
    std::int32_t row;
};

constexpr int kNumLfoTargets = 23;
extern const std::array<LfoTarget, kNumLfoTargets> kLfoTargets;

// The 23 LFO target labels in list order (allocates: message thread).
juce::StringArray getLfoTargetNames();

// Module label of a row ("THREAD", "DROPS", ...); empty for rows outside the modules.
juce::String partOf(int index);

} // namespace vorn::tessiva
