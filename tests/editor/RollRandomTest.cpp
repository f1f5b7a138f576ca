/*
 * Checks rollRandom, which rewrites the ticked parts of a set of values from an amount and a
 * juce::Random. One test holds a whole roll against a stored table, two sweep many seeds for the
 * limits and for what lies beyond the low amounts, and the last two watch how much of the
 * generator is used. Those rest on the generator's seed moving with each draw, so equal seeds
 * afterwards mean equal use. The long sweeps pass their counter through spread() before seeding.
 */
#include "editor/RollRandom.h"

#include "engine/ParamTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn::tessiva;

namespace
{
ParamValues defaults()
{
    ParamValues v {};
    for (int i = 0; i < kNumParams; ++i)
        v[(size_t) i] = getParamSpec (i).def;
    return v;
}

// The order matters: the test that rolls the parts one by one walks this list and matches a full
// roll only while it agrees with the order rollRandom itself uses.
const juce::StringArray allParts { "THREAD", "DROPS", "KEYS", "COLOR", "ECHO", "SPACE", "MIXER", "LFO" };

// How many values a roll drew: every draw moves the generator's seed one step on.
int drawsBetween (juce::int64 seed, const juce::Random& after)
{
    juce::Random reference (seed);
    // Steps a second generator from the same start until the seeds meet: after three draws it
    // returns 3, after none 0. If they have not met within 999 draws it gives -1, which is below
    // every minimum used here.
    for (int n = 0; n < 1000; ++n)
    {
        if (reference.getSeed() == after.getSeed())
            return n;
        reference.nextInt();
    }
    return -1;
}
// Seeds spread over the generator's range: neighbouring small seeds give nearly the same first draw.
juce::int64 spread (int n)
{
    juce::Random r (n);
    for (int i = 0; i < 4; ++i)
        r.nextInt();
    return r.getSeed();
}
} // namespace

TEST (RollRandom, AFixedSeedGivesTheSameSound)
{
    // Reviewed once by hand: every value inside its row, the caps held, nothing outside the parts moved.
    static const float golden[kNumParams] = {
        0, 0, 0.575608f, 0.475958f, 68.1992f, 1.01793f, 0.278876f, 6,
        0, 0, 0, 0, 1, 0.0435626f, 0, 0.457299f,
        0, 0, 205.265f, 8000, 0, 759.091f, 0.414669f, 0,
        0, 0, 2, 3, 0.668774f, 0.711287f, 0.488388f, 1,
        5, 0.0801707f, 10.0444f, 0.593037f, 1, 1, 20.1773f, 0.827255f,
        0, 0, 0, 0, 0, 0, 4, 0,
        4, 0, 0, 0, 100, 1, 2, 8,
        9, -0.208789f, 0, 1, 2, 2, 0.0585829f, 0,
        3, 0, 15, -0.703949f, 0, 0.8f, 0.8f, 0.8f,
        0.8f, 0.8f, 0,
    };

    auto values = defaults();
    juce::Random random (20261226);
    rollRandom (values, allParts, 0.5f, random);
    // The allowance is 0.00001 up to a magnitude of 1 and scales above it, so the row at 8000 may
    // differ by 0.08.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR (values[(size_t) i], golden[i], 1e-5f * std::max (1.0f, std::abs (golden[i]))) << getParamSpec (i).name;
}

TEST (RollRandom, OverManySeedsAndAmountsTheRulesHold)
{
    // Rows no roll may write: SOURCE, ESCARCHA, KEYS on/off, MIX, DRY, VOLUME, MIX LOCK, VAIVÉN,
    // TEMPO, the thread levels and WEAVE.
    std::vector<int> untouchable { row::source, row::freeze, row::keysOn, row::mix, row::dryOn, row::output };
    // Both loops take in their last row and rely on the rows between the two names staying next to
    // each other in the table.
    for (int r = row::mixLock; r <= row::tempo; ++r)
        untouchable.push_back (r);
    for (int r = row::thread1Level; r <= row::weave; ++r)
        untouchable.push_back (r);

    const std::set<float> nearPitches { 0.0f, 12.0f, -12.0f };
    // The amounts sit on and around the two thresholds, 0.6 and 0.7, so a comparison that includes
    // or leaves out the wrong end shows up.
    for (float a : { 0.0f, 0.3f, 0.59f, 0.6f, 0.7f, 0.71f, 1.0f })
        for (int seed = 0; seed < 400; ++seed)
        {
            SCOPED_TRACE ("amount " + std::to_string (a) + " seed " + std::to_string (seed));
            // Start off the defaults too, so that a row "staying" is not an accident of them.
            auto start = defaults();
            juce::Random scramble (seed + 100000);
            for (int r : { (int) row::pitch, (int) row::steps, (int) row::lfo1Target, (int) row::density })
                start[(size_t) r] = getParamSpec (r).min + scramble.nextFloat() * (getParamSpec (r).max - getParamSpec (r).min);
            // STEPS and the LFO target hold whole numbers, so the scrambled starts are rounded to
            // values these rows can really have.
            start[row::steps] = std::round (start[row::steps]);
            start[row::lfo1Target] = std::round (start[row::lfo1Target]);
            // Replaces the scrambled pitch with 5, which is not one of the near pitches, so a
            // pitch that was left alone can be told from one that was drawn.
            start[row::pitch] = 5.0f;

            auto v = start;
            juce::Random random (spread (seed));
            rollRandom (v, allParts, a, random);

            for (int r : untouchable)
                ASSERT_EQ (v[(size_t) r], start[(size_t) r]) << getParamSpec (r).name;
            for (int r = 0; r < kNumParams; ++r)
            {
                ASSERT_GE (v[(size_t) r], getParamSpec (r).min) << getParamSpec (r).name;
                ASSERT_LE (v[(size_t) r], getParamSpec (r).max) << getParamSpec (r).name;
            }

            if (a <= 0.7f)
            {
                ASSERT_LE (v[row::density], 60.0f);
            }
            ASSERT_LE (v[row::density], 120.0f);
            if (a <= 0.6f && v[row::pitch] != start[row::pitch])
            {
                ASSERT_TRUE (nearPitches.count (v[row::pitch]) == 1) << v[row::pitch];
            }
            if (a < 0.6f)
            {
                // Unlike the pitch, this has no exception for a row that stayed: even a start that
                // was scrambled to 0 has to be replaced.
                ASSERT_NE (v[row::steps], 0.0f) << "FREE below 0.6";
            }
            ASSERT_GE (v[row::tone], 500.0f);
            ASSERT_LE (v[row::resonance], 0.8f);
            // The cap rises with the amount: 0.2 at 0, 0.5 at 0.5 and 0.8 at 1. The last term only
            // absorbs float rounding.
            ASSERT_LE (v[row::bits], 0.6f * a + 0.2f + 1e-6f);
            ASSERT_LE (v[row::echoFeedback], 0.85f);
            ASSERT_LE (v[row::echoMix], 0.6f);
            ASSERT_LE (v[row::spaceDecay], 12.0f);
            ASSERT_LE (v[row::spaceMix], 0.6f);
            ASSERT_LE (v[row::lowCut], 300.0f);
            for (int k = 1; k <= 3; ++k)
            {
                // The first row of one LFO's block; the checks reach its other rows by offset,
                // with the target at 3.
                const int r = row::lfoOn (k);
                if (v[(size_t) r + 3] != start[(size_t) r + 3])
                {
                    ASSERT_LT (v[(size_t) r + 3], 19.0f) << "a drawn target stops before LOW CUT";
                }
                ASSERT_LE (std::abs (v[(size_t) r + 4]), 1.0f);
                ASSERT_EQ (v[(size_t) r + 2], std::round (v[(size_t) r + 2]));
            }
        }
}

TEST (RollRandom, TheHighAmountsReachWhatTheLowOnesCannot)
{
    // No single seed has to show these, so each flag stays set once any of the 2000 rolls has got
    // there.
    bool wideDensity = false, farPitch = false, freeSteps = false;
    for (int seed = 0; seed < 2000; ++seed)
    {
        auto v = defaults();
        juce::Random random (spread (seed));
        rollRandom (v, allParts, 1.0f, random);
        wideDensity = wideDensity || v[row::density] > 60.0f;
        farPitch = farPitch || v[row::pitch] == 24.0f || v[row::pitch] == -24.0f || v[row::pitch] == 7.0f;
        freeSteps = freeSteps || v[row::steps] == 0.0f;
    }
    EXPECT_TRUE (wideDensity);
    EXPECT_TRUE (farPitch);
    EXPECT_TRUE (freeSteps);
}

TEST (RollRandom, PartsRollInOneOrderAndAPartNotTickedDrawsNothing)
{
    for (int seed = 0; seed < 50; ++seed)
    {
        SCOPED_TRACE (seed);
        auto a = defaults(), b = defaults();
        juce::Random ra (seed), rb (seed);
        rollRandom (a, { "LFO", "THREAD" }, 0.4f, ra);
        rollRandom (b, { "THREAD", "LFO" }, 0.4f, rb);
        EXPECT_EQ (a, b);
        EXPECT_EQ (ra.getSeed(), rb.getSeed());

        // Rolling every part at once draws exactly what rolling them one after another does.
        auto whole = defaults(), piece = defaults();
        juce::Random rw (seed), rp (seed);
        rollRandom (whole, allParts, 0.8f, rw);
        // The generator rp is not reseeded between parts, so each part picks up where the one
        // before it stopped.
        for (const auto& part : allParts)
            rollRandom (piece, { part }, 0.8f, rp);
        EXPECT_EQ (whole, piece);
        EXPECT_EQ (rw.getSeed(), rp.getSeed());
    }

    auto v = defaults();
    juce::Random random (7);
    rollRandom (v, { "SHORES", "thread", "" }, 1.0f, random);
    EXPECT_EQ (v, defaults()) << "names match exactly, and no other name rolls anything";
    EXPECT_EQ (drawsBetween (7, random), 0);
}

TEST (RollRandom, DrawsPerPart)
{
    // The draws a part takes: fixed nudges plus a draw per chance; a chance that wins may draw more.
    struct Case { const char* part; int least, most; };
    const Case cases[] {
        { "THREAD", 8, 12 }, { "DROPS", 7, 13 }, { "KEYS", 3, 4 }, { "COLOR", 5, 6 }, { "ECHO", 6, 8 },
        { "SPACE", 5, 6 }, { "MIXER", 2, 2 }, { "LFO", 15, 27 },
    };
    for (const auto& c : cases)
    {
        std::set<int> seen;
        // The fewest draws come at amount 0, the most at 1.
        for (int seed = 0; seed < 1000; ++seed)
        {
            auto v = defaults();
            juce::Random random (spread (seed));
            // Even seeds roll at amount 0 and odd ones at 1, so each extreme gets 500 tries.
            rollRandom (v, { c.part }, seed % 2 == 0 ? 0.0f : 1.0f, random);
            const int draws = drawsBetween (spread (seed), random);
            ASSERT_GE (draws, c.least) << c.part;
            ASSERT_LE (draws, c.most) << c.part;
            seen.insert (draws);
        }
        // The extremes must actually be reached, which makes the table exact: a bound set too wide
        // fails just as one set too narrow does.
        EXPECT_EQ (*seen.begin(), c.least) << c.part;
        EXPECT_EQ (*seen.rbegin(), c.most) << c.part;
    }
}
