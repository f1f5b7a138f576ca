/*
 * Turns a menu choice into a length in quarter notes through fixed tables, which the caller then
 * scales by the tempo.
 */
#include "engine/BeatTables.h"

#include <algorithm>

namespace vorn::tessiva
{

double getGridBeats (int choice) noexcept
{
    static constexpr double table[] { 0.0, 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 1.0 };
    return table[std::clamp (choice, 0, 6)];
}

double getEchoTimeBeats (int choice) noexcept
{
    // Not ascending: "1/4T" (2/3) follows "3/16" (3/4).
    static constexpr double table[] { 1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 3.0 / 4.0, 2.0 / 3.0, 1.0, 3.0 / 2.0, 2.0 };
    return table[std::clamp (choice, 0, 7)];
}

double getLfoRateBeats (int rate, int beatsPerBar) noexcept
{
    static constexpr double notes[] { 1.0 / 8.0, 1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0, 1.0, 2.0 };
    static constexpr double bars[] { 1.0, 2.0, 4.0, 8.0, 16.0 };
    rate = std::clamp (rate, 0, 11);
    if (rate < 7)
        return notes[rate];
    // Choices 7 to 11 count whole bars: rate 9 with 4 beats per bar reads bars[2] and gives 4 * 4
    // = 16 quarter notes.
    return bars[rate - 7] * (double) beatsPerBar;
}

} // namespace vorn::tessiva
