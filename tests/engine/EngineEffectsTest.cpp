// COLOR, ECHO and SPACE inside the engine: where they sit in the chain and how they switch.
#include "EngineFixture.h"

using namespace vorn::test;

namespace
{

struct EngineEffectsTest : ::testing::Test
{
    Engine engine;
    ParamValues values = defaultValues();

    EngineEffectsTest()
    {
        engine.prepare (48000.0);
        putOnThread (engine, 0, makeSyntheticThread());
        // With the dry signal off, whatever comes out has passed through the drops and the
        // effects.
        values[row::dryOn] = 0.0f;
    }

    Output play (int samples) { return run (engine, values, samples); }
};

double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    // Each sample is compared with the one before it, so the loop can't begin at index 0.
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max (step, (double) std::abs (x[i] - x[i - 1]));
    return step;
}

double energyAt (const std::vector<float>& x, double frequency)
{
    return toneMagnitude (x.data(), x.size(), frequency, 48000.0);
}

} // namespace

TEST_F (EngineEffectsTest, SpaceFadesOutInTwentyMillisecondsAndStartsAgainFromSilence)
{
    play (48000);
    EXPECT_FLOAT_EQ (engine.spaceFade, 1.0f);

    values[row::spaceOn] = 0.0f;
    play (448); // seven chunks of 64: 448 / 960 of the way down
    EXPECT_NEAR (engine.spaceFade, 1.0f - 448.0f / 960.0f, 1.0e-3f);
    // Together with the 448 frames above this makes 1024, past the 960 of the fade, so the level
    // has reached 0 and the room has been cleared.
    play (576);
    EXPECT_FLOAT_EQ (engine.spaceFade, 0.0f);
    EXPECT_TRUE (engine.spaceClean);

    // With no drops forming, a room switched on again holds nothing of the old tail.
    // (An uncleared four-second tail would still be near -30 dB a second later.)
    values[row::keysOn] = 1.0f;
    // KEYS without a held note starts no drops, and this second lets the sounding ones run out
    // before the room returns.
    play (48000);
    values[row::spaceOn] = 1.0f;
    const auto out = play (4800);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_LT (std::abs (out.left[i]), 1.0e-6f) << "sample " << i;
}

TEST_F (EngineEffectsTest, SwitchingEchoOrSpaceMakesNoClick)
{
    struct Case { const char* what; int row; float from, to; };
    const Case cases[] { { "SPACE off", row::spaceOn, 1.0f, 0.0f }, { "SPACE on", row::spaceOn, 0.0f, 1.0f },
                         { "ECHO on", row::echoOn, 0.0f, 1.0f }, { "ECHO off", row::echoOn, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Engine e;
        e.prepare (48000.0);
        putOnThread (e, 0, makeSyntheticThread());
        auto v = values;
        v[row::echoMix] = 1.0f;
        v[row::spaceMix] = 1.0f;
        v[(size_t) c.row] = c.from;
        const auto before = run (e, v, 48000);
        v[(size_t) c.row] = c.to;
        const auto after = run (e, v, 4800);

        // The second half of the run gives the normal step size once the sound has settled. The
        // 1920 samples after the switch are 40 ms, twice the length of the SPACE fade, so a click
        // anywhere in it would show.
        const double steady = largestStep (before.left, 24000, 48000);
        const double atSwitch = largestStep (after.left, 0, 1920);
        EXPECT_LE (atSwitch, 1.5 * steady + 1.0e-4);
    }
}

TEST_F (EngineEffectsTest, ColorDarkensTheDropsBeforeTheRoom)
{
    values[row::spaceOn] = 0.0f;
    const auto open = play (48000);

    Engine dark;
    dark.prepare (48000.0);
    putOnThread (dark, 0, makeSyntheticThread());
    auto v = values;
    v[row::colorOn] = 1.0f;
    v[row::tone] = 300.0f;
    v[row::resonance] = 0.0f;
    v[row::drive] = 0.0f;
    const auto shut = run (dark, v, 48000);

    // The first half second is left out so that the start of the sound doesn't count. 6000 Hz lies
    // more than four octaves above the 300 Hz TONE, where the filter must leave less than a
    // twentieth of the magnitude.
    const std::vector<float> openTail (open.left.begin() + 24000, open.left.end());
    const std::vector<float> shutTail (shut.left.begin() + 24000, shut.left.end());
    EXPECT_LT (energyAt (shutTail, 6000.0), 0.05 * energyAt (openTail, 6000.0));
}
