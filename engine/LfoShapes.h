#pragma once

namespace vorn::tessiva
{

// The LFO wave `shape` (WAVE choice, clamped into 0..6) at `phase` cycles, for a per-LFO `seed`.
// Pure, allocation-free: safe on the audio thread. Result in -1..1.
float lfoValue (int shape, double phase, int seed) noexcept;

// The per-cycle hash H(k) of RANDOM and DRIFT, in -1..1 (exposed for tests).
float lfoCycleHash (long long cycle, int seed) noexcept;

} // namespace vorn::tessiva
