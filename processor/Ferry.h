#pragma once

#include "engine/ParamTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace vorn::vaiven
{

// How a row crosses between shores.
enum Kind : int
{
    never = 0,      // stays on its knob
    blended = 1,    // glides in its normalised range
    switched = 2    // takes the nearest (or heaviest) shore's setting
};

// What the crossing needs of the song for one block.
struct Song
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool hasPpq = false;
    bool playing = false;
    bool hosted = false;
    int samples = 0;
    double sampleRate = 0.0;
};

// The hand-over of shores B to H to the audio thread, and the ferry that carries the sound
// between them. The message thread writes the pending side under `lock`; the audio thread only
// tries that lock once a block and otherwise keeps the shores it has. Everything else belongs to
// the audio thread, apart from the shown positions (atomics) and `kind` (fixed once built).
class Ferry
{
public:
    static constexpr int kShores = 8;

    Ferry();

    // Message thread: shore 1..7 takes `count` normalised values, or is emptied when null. The
    // lock is entered (spinning) for one copy only.
    void handOver (int shore, const float* normalised);

    // Audio thread, VAIVÉN off: the ferry follows its knobs, so a glide starts from them.
    void follow (const tessiva::ParamValues& values) noexcept;
    // Audio thread, VAIVÉN on: blends the shores around the ferry into `crossed01` for every
    // row; rows that never cross keep `knobs01`. Both arrays hold `count` normalised values.
    void cross (const tessiva::ParamValues& values, const Song& song, const float* knobs01, float* crossed01) noexcept;

    std::vector<int> kind;
    int count = tessiva::kNumParams;
    juce::SpinLock lock;
    std::array<std::vector<float>, kShores> pending;   // index 0 is never written
    std::array<bool, kShores> pendingPresent {};
    int pendingVersion = 0;
    std::array<std::vector<float>, kShores> active;
    std::array<bool, kShores> activePresent {};
    int activeVersion = 0;
    float linePos = 0.0f;
    std::array<float, 2> padPos {};
    double tidePhase = 0.0;
    std::atomic<float> shownPos { 0.0f };
    std::array<std::atomic<float>, 2> shownPad {};

private:
    void adopt() noexcept;
    float tideFraction (const tessiva::ParamValues& values, const Song& song, double blockBeats) noexcept;
    void moveOnLine (const tessiva::ParamValues& values, int route, bool tide, float f, double blockBeats) noexcept;
    void moveOnPad (const tessiva::ParamValues& values, bool tide, float f, double blockBeats) noexcept;
    void blendLine (int route, const float* const* sources, const float* knobs01, float* crossed01) const noexcept;
    void blendPad (const float* const* sources, const float* knobs01, float* crossed01) const noexcept;
};

// The kind of each table row: ESCARCHA, the mixer, MIX LOCK, VAIVÉN's own rows, TEMPO and the LFO
// rows never cross; other continuous rows blend, switches and choices are switched.
std::vector<int> crossingKinds();

} // namespace vorn::vaiven
