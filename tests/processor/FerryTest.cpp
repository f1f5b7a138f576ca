// The VAIVÉN crossing: where the ferry stands and what the rows take from the shores around it.
#include "processor/Ferry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn::tessiva;
using vorn::vaiven::Ferry;

namespace
{

constexpr int blendedRow = row::spray;     // continuous
constexpr int switchedRow = row::echoType; // a choice
constexpr float knob = 0.2f;               // every knob, normalised

struct FerryTest : ::testing::Test
{
    Ferry ferry;
    ParamValues values {};
    std::array<float, kNumParams> knobs {};
    std::array<float, kNumParams> crossed {};
    vorn::vaiven::Song song;

    FerryTest()
    {
        for (int i = 0; i < kNumParams; ++i)
            values[(size_t) i] = getParamSpec (i).def;
        values[row::vaivenOn] = 1.0f;
        values[row::vaivenCrossing] = 0.0f; // CUT
        knobs.fill (knob);
        song.samples = 480;                 // 10 ms blocks
        song.sampleRate = 48000.0;
    }

    // Shore k (1..7) holds `value` on every row.
    void store (int k, float value)
    {
        std::array<float, kNumParams> shore;
        shore.fill (value);
        ferry.handOver (k, shore.data());
    }

    void cross() { ferry.cross (values, song, knobs.data(), crossed.data()); }

    void runSeconds (double seconds)
    {
        for (int block = 0; block < (int) std::lround (seconds * 100.0); ++block)
            cross();
    }

    // The tide at fraction f of its cycle, locked to a playing host's song position.
    void tideAt (float f)
    {
        values[row::vaivenTide] = 1.0f;
        values[row::vaivenTideRate] = 0.0f; // one cycle per quarter note
        song.hosted = song.playing = song.hasPpq = true;
        song.ppq = 16.0 + f;
        cross();
    }
};

} // namespace

TEST_F (FerryTest, RowsThatNeverCrossAreTheMixerTheFreezeVaivenTempoAndLfos)
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const bool never = i == row::freeze || (i >= row::mix && i <= row::lfo3Depth);
        const int expected = never ? vorn::vaiven::never
                                   : (getParamSpec (i).kind == ParamKind::real ? vorn::vaiven::blended
                                                                               : vorn::vaiven::switched);
        EXPECT_EQ (ferry.kind[(size_t) i], expected) << getParamSpec (i).id;
    }

    for (int k = 1; k < 8; ++k)
        store (k, 0.9f);
    values[row::vaivenPos] = 0.6f;
    values[row::vaivenRoute] = 6.0f;
    cross();
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (crossed[(size_t) i], ferry.kind[(size_t) i] == vorn::vaiven::never ? knob : 0.9f) << i;
}

TEST_F (FerryTest, WithoutShoresEveryRowStaysOnItsKnob)
{
    values[row::vaivenRoute] = 6.0f;
    for (float position : { 0.0f, 0.37f, 1.0f })
    {
        values[row::vaivenPos] = position;
        cross();
        for (float v : crossed)
            EXPECT_EQ (v, knob);
    }
}

TEST_F (FerryTest, AlongTheLineRowsBlendOrSwitchBetweenTheNeighbouringShores)
{
    struct Case { const char* what; int route; float position; std::vector<std::pair<int, float>> stored; float blended; float switched; };
    const Case cases[] {
        { "2 SHORES, half-way: blended mid-way, switched already on B", 0, 0.5f, { { 1, 0.8f } }, 0.5f, 0.8f },
        { "2 SHORES, at A", 0, 0.0f, { { 1, 0.8f } }, knob, knob },
        { "8 SHORES at the end is H", 6, 1.0f, { { 1, 0.3f }, { 6, 0.5f }, { 7, 0.9f } }, 0.9f, 0.9f },
        { "ROUTE beyond the stored shores: empty ones act as the knobs", 3, 1.0f, { { 1, 0.8f } }, knob, knob },
        { "ROUTE beyond the stored shores, between B and the empty C", 3, 0.375f, { { 1, 0.8f } }, 0.5f, knob },
        { "3 SHORES at 0.7: switched from the nearer B", 1, 0.7f, { { 1, 0.4f }, { 2, 0.9f } }, 0.6f, 0.4f },
        { "3 SHORES at 0.8: switched from the nearer C", 1, 0.8f, { { 1, 0.4f }, { 2, 0.9f } }, 0.7f, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (int k = 1; k < 8; ++k)
            ferry.handOver (k, nullptr);
        for (const auto& [k, v] : c.stored)
            store (k, v);
        values[row::vaivenRoute] = (float) c.route;
        values[row::vaivenPos] = c.position;
        cross();
        EXPECT_NEAR (crossed[blendedRow], c.blended, 1e-6f);
        EXPECT_EQ (crossed[switchedRow], c.switched);
        EXPECT_EQ (ferry.shownPos.load(), c.position);
    }
}

TEST_F (FerryTest, CrossingGlidesOneLegInItsTimeAtTheTempoAndCutJumps)
{
    store (1, 0.8f);
    values[row::vaivenPos] = 1.0f;
    values[row::vaivenCrossing] = 4.0f; // 1 BAR
    song.bpm = 120.0;                   // a bar is 2 s

    runSeconds (1.0);
    EXPECT_NEAR (ferry.shownPos.load(), 0.5f, 1e-4f);
    EXPECT_NEAR (crossed[blendedRow], 0.5f, 1e-4f);
    runSeconds (1.0);
    EXPECT_NEAR (ferry.shownPos.load(), 1.0f, 1e-4f);

    // Across three shores a leg still takes the crossing time: A to C is two bars.
    values[row::vaivenRoute] = 1.0f;
    values[row::vaivenPos] = 0.0f;
    runSeconds (2.0);
    EXPECT_NEAR (ferry.shownPos.load(), 0.5f, 1e-4f);

    values[row::vaivenCrossing] = 0.0f; // CUT
    values[row::vaivenPos] = 0.9f;
    cross();
    EXPECT_EQ (ferry.shownPos.load(), 0.9f);
}

TEST_F (FerryTest, TideShapesOnTheLine)
{
    enum { sine, ramp, step, hold };
    struct Case { int shape; int route; float f; float x; };
    const Case cases[] {
        { sine, 0, 0.0f, 0.0f }, { sine, 0, 0.25f, 0.5f }, { sine, 0, 0.5f, 1.0f }, { sine, 0, 0.75f, 0.5f },
        { ramp, 2, 0.3f, 0.3f }, { ramp, 2, 0.9f, 0.9f },
        // STEP over three shores: a third of the cycle on each of A, B and C.
        { step, 1, 0.1f, 0.0f }, { step, 1, 0.4f, 0.5f }, { step, 1, 0.7f, 1.0f }, { step, 1, 0.99f, 1.0f },
        // HOLD rests on each shore, then slides on smoothly.
        { hold, 1, 0.1f, 0.0f }, { hold, 1, 0.3f, 0.5f }, { hold, 1, 0.5f, 1.0f }, { hold, 1, 0.7f, 0.5f },
        { hold, 1, 0.2f, 0.324f },
        { 7, 0, 0.5f, 1.0f },   // an unknown shape is a SINE
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " route " << c.route << " f " << c.f);
        values[row::vaivenTideShape] = (float) c.shape;
        values[row::vaivenRoute] = (float) c.route;
        tideAt (c.f);
        EXPECT_NEAR (ferry.shownPos.load(), c.x, 1e-5f);
    }
}

TEST_F (FerryTest, AFreeTideRunsAtTheTempoAndALockedOneFollowsTheSong)
{
    values[row::vaivenTide] = 1.0f;
    values[row::vaivenTideRate] = 2.0f;  // 1 BAR: 4 quarter notes
    values[row::vaivenTideShape] = 1.0f; // RAMP
    song.bpm = 120.0;                    // a bar is 2 s

    runSeconds (0.5);
    EXPECT_NEAR (ferry.shownPos.load(), 0.25f, 1e-4f);

    // A stopped host leaves the tide running free; a playing one places it by the song.
    song.hosted = true;
    song.hasPpq = true;
    song.ppq = 3.0;
    cross();
    EXPECT_NEAR (ferry.shownPos.load(), 0.255f, 1e-4f);
    song.playing = true;
    cross();
    EXPECT_NEAR (ferry.shownPos.load(), 0.75f, 1e-6f);
}

TEST_F (FerryTest, PadCornersAndTheirWeights)
{
    values[row::vaivenPad] = 1.0f;
    values[row::vaivenRoute] = 6.0f; // ignored on the pad
    const float A = knob, B = 0.4f, C = 0.6f, D = 0.9f;
    store (1, B);
    store (2, C);
    store (3, D);
    store (4, 0.05f); // E plays no part on the pad

    struct Case { float x, y; float switched; };
    const Case cases[] {
        { 0.0f, 0.0f, A }, { 1.0f, 0.0f, B }, { 0.0f, 1.0f, C }, { 1.0f, 1.0f, D },
        { 0.5f, 0.5f, A },        // four equal weights: the earliest letter
        { 0.25f, 0.75f, C },
        { 0.6f, 0.4f, B },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.x << ", " << c.y);
        values[row::vaivenPadX] = c.x;
        values[row::vaivenPadY] = c.y;
        cross();
        const float wA = (1 - c.x) * (1 - c.y), wB = c.x * (1 - c.y), wC = (1 - c.x) * c.y, wD = c.x * c.y;
        EXPECT_NEAR (crossed[blendedRow], wA * A + wB * B + wC * C + wD * D, 1e-6f);
        EXPECT_EQ (crossed[switchedRow], c.switched);
        EXPECT_EQ (ferry.shownPad[0].load(), c.x);
        EXPECT_EQ (ferry.shownPad[1].load(), c.y);
    }
}

TEST_F (FerryTest, TideShapesOnThePad)
{
    values[row::vaivenPad] = 1.0f;
    values[row::vaivenPadX] = 0.9f;
    values[row::vaivenPadY] = 0.1f;

    enum { sine, ramp, step, hold };
    struct Case { int shape; float f; float x, y; };
    const Case cases[] {
        // SINE circles the target held to 0.3..0.7, here (0.7, 0.3), with radius 0.3.
        { sine, 0.0f, 1.0f, 0.3f }, { sine, 0.25f, 0.7f, 0.6f }, { sine, 0.5f, 0.4f, 0.3f }, { sine, 0.75f, 0.7f, 0.0f },
        // RAMP draws a figure of eight.
        { ramp, 0.125f, 0.7f + 0.3f * std::sin (0.7853982f), 0.48f },
        // STEP visits A, B, D, C, a quarter of the cycle each.
        { step, 0.1f, 0.0f, 0.0f }, { step, 0.3f, 1.0f, 0.0f }, { step, 0.6f, 1.0f, 1.0f }, { step, 0.9f, 0.0f, 1.0f },
        // HOLD rests on a corner, then slides to the next.
        { hold, 0.05f, 0.0f, 0.0f }, { hold, 0.1875f, 0.5f, 0.0f }, { hold, 0.3f, 1.0f, 0.0f }, { hold, 0.6875f, 0.5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " f " << c.f);
        values[row::vaivenTideShape] = (float) c.shape;
        tideAt (c.f);
        EXPECT_NEAR (ferry.shownPad[0].load(), c.x, 1e-5f);
        EXPECT_NEAR (ferry.shownPad[1].load(), c.y, 1e-5f);
    }
}

TEST_F (FerryTest, OnThePadTheFerryGlidesInAStraightLine)
{
    values[row::vaivenPad] = 1.0f;
    values[row::vaivenCrossing] = 2.0f; // 1/4: one side of the square per quarter note
    song.bpm = 120.0;
    values[row::vaivenPadX] = 1.0f;
    values[row::vaivenPadY] = 1.0f;

    runSeconds (0.25);
    EXPECT_NEAR (ferry.shownPad[0].load(), 0.5f / std::sqrt (2.0f), 1e-4f);
    EXPECT_NEAR (ferry.shownPad[1].load(), 0.5f / std::sqrt (2.0f), 1e-4f);
    runSeconds (1.0);
    EXPECT_EQ (ferry.shownPad[0].load(), 1.0f);
    EXPECT_EQ (ferry.shownPad[1].load(), 1.0f);
}

TEST_F (FerryTest, WithVaivenOffTheFerryFollowsItsKnobsAndAdoptsNothing)
{
    store (1, 0.8f);
    values[row::vaivenPos] = 1.7f;
    values[row::vaivenPadX] = 0.25f;
    values[row::vaivenPadY] = -3.0f;
    ferry.follow (values);
    EXPECT_EQ (ferry.shownPos.load(), 1.0f);
    EXPECT_EQ (ferry.shownPad[0].load(), 0.25f);
    EXPECT_EQ (ferry.shownPad[1].load(), 0.0f);
    EXPECT_FALSE (ferry.activePresent[1]);
    EXPECT_NE (ferry.activeVersion, ferry.pendingVersion);
}

TEST_F (FerryTest, TheAudioSideOnlyTriesTheLockAndKeepsWhatItHasWhenBusy)
{
    values[row::vaivenPos] = 1.0f;
    store (1, 0.8f);
    cross();
    EXPECT_EQ (crossed[blendedRow], 0.8f);

    store (1, 0.3f);
    {
        // The message thread holds the lock: the block goes on with the shores it had.
        const juce::SpinLock::ScopedLockType busy (ferry.lock);
        cross();
        EXPECT_EQ (crossed[blendedRow], 0.8f);
    }
    cross();
    EXPECT_EQ (crossed[blendedRow], 0.3f);

    ferry.handOver (1, nullptr);
    cross();
    EXPECT_EQ (crossed[blendedRow], knob);
}
