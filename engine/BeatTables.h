#pragma once

namespace vorn::tessiva
{

// Tempo-synced lengths in quarter notes. Every index is clamped into its table.
double getGridBeats (int choice) noexcept;                 // GRID (row::grid): 0 for FREE
double getEchoTimeBeats (int choice) noexcept;             // ECHO TIME (row::echoTime)
double getLfoRateBeats (int rate, int beatsPerBar) noexcept; // an LFO RATE choice

} // namespace vorn::tessiva
