#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace vorn::tessiva
{

constexpr int kNumParams = 75;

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
