// The shapes DRIVE moves the dot along, at known points of a turn.
#include "pad/DriveShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn::pad;

// Beats double with each rate: 0 gives 1, 2 gives 4 and 5 gives 32. Rates outside 0 to 5 take the
// nearest end, so -1 gives 1 and 6 gives 32. The table is shifted by one to hold the entry for -1.
TEST (DriveShapes, BeatsPerTurnByRate)
{
    const int expected[] { 1, 1, 2, 4, 8, 16, 32, 32 };
    for (int rate = -1; rate <= 6; ++rate)
        EXPECT_EQ (driveBeats (rate), expected[rate + 1]) << rate;
}

TEST (DriveShapes, PointsAlongEachShape)
{
    struct Case { const char* what; int shape; double turns; double size; double cx, cy; double x, y; };
    // Size is the full width, so 0.7 gives a radius of 0.35 and a circle starts at 0.5 + 0.35 =
    // 0.85. Y grows upwards. FIGURE 8 is half as tall as wide: at size 0.8 it reaches 0.4 sideways
    // and 0.2 up. SQUARE gives each corner a quarter turn and glides during the first 0.05 of it.
    // Negative turns wrap, so -0.3 equals 0.7.
    const Case cases[] {
        { "CIRCLE starts to the right", shape::circle, 0.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "CIRCLE a quarter on is at the top", shape::circle, 0.25, 0.7, 0.5, 0.5, 0.5, 0.85 },
        { "CIRCLE turns whole", shape::circle, 1.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "FIGURE 8 at an eighth", shape::figure8, 0.125, 0.8, 0.5, 0.5, 0.5 + 0.4 * std::sqrt (0.5), 0.7 },
        { "FIGURE 8 at a quarter", shape::figure8, 0.25, 0.8, 0.5, 0.5, 0.9, 0.5 },
        { "SWEEP stays on its line", shape::sweep, 0.75, 0.8, 0.5, 0.3, 0.1, 0.3 },
        { "BOUNCE starts left, mid height", shape::bounce, 0.0, 1.0, 0.5, 0.5, 0.0, 0.5 },
        { "BOUNCE at a quarter", shape::bounce, 0.25, 1.0, 0.5, 0.5, 0.5, 0.75 },
        { "BOUNCE at a half", shape::bounce, 0.5, 1.0, 0.5, 0.5, 1.0, 0.0 },
        { "SQUARE starts at bottom-left", shape::square, 0.0, 1.0, 0.5, 0.5, 0.0, 0.0 },
        { "SQUARE half way through its glide", shape::square, 0.025, 1.0, 0.5, 0.5, 0.0, 0.5 },
        { "SQUARE rests at top-left", shape::square, 0.2, 1.0, 0.5, 0.5, 0.0, 1.0 },
        { "SQUARE then top-right", shape::square, 0.45, 1.0, 0.5, 0.5, 1.0, 1.0 },
        { "SQUARE then bottom-right", shape::square, 0.7, 1.0, 0.5, 0.5, 1.0, 0.0 },
        { "SQUARE then bottom-left", shape::square, 0.95, 1.0, 0.5, 0.5, 0.0, 0.0 },
        { "SQUARE before the song's start", shape::square, -0.05, 1.0, 0.5, 0.5, 0.0, 0.0 },
        { "SQUARE two quarters before the start", shape::square, -0.3, 1.0, 0.5, 0.5, 1.0, 0.0 },
        { "an unknown shape is a CIRCLE", 9, 0.25, 0.7, 0.5, 0.5, 0.5, 0.85 },
        { "DRIFT is traced as a CIRCLE", shape::drift, 0.0, 0.7, 0.5, 0.5, 0.85, 0.5 },
        { "held inside the pad", shape::circle, 0.0, 1.0, 0.9, 0.05, 1.0, 0.05 },
        { "held inside the pad below", shape::circle, 0.75, 1.0, 0.9, 0.05, 0.9, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto p = drivePoint (c.shape, c.turns, c.size, { c.cx, c.cy });
        // The tolerance leaves room only for rounding in sine and cosine, which aren't exact at
        // quarter turns.
        EXPECT_NEAR (p.x, c.x, 1.0e-9) << c.what;
        EXPECT_NEAR (p.y, c.y, 1.0e-9) << c.what;
    }
}

// The ease must meet 0 and 1 exactly, or the dot would jump where one leg hands over to the next.
TEST (DriveShapes, DriftEasesFromLegToLeg)
{
    EXPECT_FLOAT_EQ (driftEase (0.0), 0.0f);
    EXPECT_FLOAT_EQ (driftEase (0.5), 0.5f);
    EXPECT_FLOAT_EQ (driftEase (1.0), 1.0f);
    EXPECT_LT (driftEase (0.1), 0.1f) << "slow out of the last goal";
}
