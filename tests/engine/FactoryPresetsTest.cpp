/*
 * Checks the bank from getFactoryPresets against name and category tables, parameter ranges and
 * totals kept here. Ids are looked up among the rows of getParamSpec, and the row number found
 * indexes the values of a preset, so the checks by id do not depend on row order. The whole-bank
 * test tallies what each preset switches on or moves, then compares the totals. Before counting
 * VOLUME it takes the make-up out again with driveCorrection, so that function must match what the
 * bank adds. Preset numbers in the expectations are positions in kNames.
 */
#include "engine/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace vorn::tessiva
{
namespace
{

int rowOf (const char* id)
{
    for (int i = 0; i < kNumParams; ++i)
        if (getParamSpec (i).id == id)
            return i;

    // ADD_FAILURE marks the test as failed but lets it run on; the ASSERT macros would not compile
    // in a function that returns int. The 0 keeps the caller's array access in range, but the
    // value read is then that of row 0.
    ADD_FAILURE() << "no row " << id;
    return 0;
}

float valueOf (const Preset& preset, const char* id) { return preset.values[(size_t) rowOf (id)]; }
float defaultOf (const char* id) { return getParamSpec (rowOf (id)).def; }
bool isOn (const Preset& preset, const char* id) { return valueOf (preset, id) >= 0.5f; }

// The make-up the bank applies to VOLUME for a COLOR preset with DRIVE d.
double driveCorrection (double d)
{
    // Without this exit a DRIVE of 0 would give h = 1 and still return about 0.62 dB, so an
    // undriven preset would seem to carry make-up.
    if (d <= 0.001)
        return 0.0;
    // h runs from 1 to 8. For d = 0.2 it is 2.4: 0.5 / tanh (1.2) is about 0.600 and 0.15 / tanh
    // (0.36) about 0.435, a ratio of 1.380 or 2.80 dB, which is what preset 28 carries.
    const double h = 1.0 + 7.0 * std::clamp (d, 0.0, 1.0);
    return 20.0 * std::log10 ((0.5 / std::tanh (0.5 * h)) / (0.15 / std::tanh (0.15 * h)));
}

// A name put in the middle shifts every later number in kRuns, in the set of driven presets and in
// the make-up cases, so all of them have to be changed with it.
const char* const kNames[] {
    "INIT",
    "Mirrel On The Wire", "Morning Before Anyone", "Silk Thread", "Breath On The Window", "Held In The Light",
    "Slow Pearl", "Thread Through The Hall", "Dawn Over The Fence", "Wet Grass", "Pearl Necklace Unstrung",
    "Spider Asleep",
    "Fog Off The Fjord", "Stillness Of Snow", "A Long Way Down", "Haze Over Salt", "Cold Breath",
    "Grey Morning Organ", "The Light Moves Slowly", "Under The Ice Shelf", "Water Remembers",
    "Rain On Tin", "First Drops", "Gutter Overflowing", "Drizzle In The Pines", "Hail Of Seeds", "Leaking Roof",
    "Puddles On Concrete", "Storm Behind Glass", "Drops Counting Seconds",
    "Broken Abacus", "Machine Counting Wrong", "Splinters", "Cracked Data", "Teeth Of The Clock", "Tasted Static",
    "Skipping Needle", "Code In The Frost", "Misfiring Relay", "Glass Beads On Concrete", "Little Electric Bites",
    "Choir Of Drops", "Minor Glass Choir", "Five Bells Of Mirrel", "Octaves Of Frost", "Voices In The Thread",
    "Low Monks", "Glass Harmonium", "A Hymn Without Words", "Fifths In The Snow",
    "Rain Falling Up", "Inhale", "Mirror Thread", "Time Unspooling", "Backward Bells", "The Tide Pulls Back",
    "Sucked Through The Glass", "Unwritten Letter",
    "Beads On A String", "Twenty Four Stones", "Pages Of The Thread", "Rosary", "Hand Along The Fence",
    "Keys Of Ice", "Every Key A Moment", "Backwards Index",
    "Swarm Of Glints", "Frost Crickets", "A Thousand Threads", "Static Lights", "Glitter In The Dark",
    "Bees In Winter", "Snow Under Lamplight", "Wires Singing",
    "Drops In Sixteenths", "Ratchets Of Rain", "Triplet Mirrel", "Pendulum Of Pearls", "Machine Under Frost",
    "Water Clock", "Loose Beads Falling", "Slow Ratchet",
    "Under The Floorboards", "Coal Seam", "Black Water Hymn", "Cave Drip", "Rust And Smoke", "Night Under Snow",
    "Engine Room Below", "Lantern In The Mine", "Deep Green",
    "Live Mirrel", "Your Voice In Frost", "Echo Of A Moment Ago", "Live Rain", "Drums Into Glass",
    "Backward Listening", "Guitar Becomes Fog", "Live Choir", "Stutter What I Play", "Live Under Ice",
};

struct Run
{
    const char* category;
    int first;
    int count;
};

// The runs follow on without gap or overlap: each first is the previous first plus its count, as
// in 12 + 9 = 21, and the last ends at 91 + 10 = 101, the size of the bank. A gap would leave
// categories unchecked.
const Run kRuns[] {
    { "INIT", 0, 1 },     { "CLOUD", 1, 11 },   { "MIST", 12, 9 },  { "RAIN", 21, 9 },
    { "GLITCH", 30, 11 }, { "CHOIR", 41, 9 },   { "BACKWARD", 50, 8 }, { "PLACE", 58, 8 },
    { "SWARM", 66, 8 },   { "PULSE", 74, 8 },   { "DARK", 82, 9 },  { "LIVE", 91, 10 },
};

TEST (FactoryPresetsTest, BankHoldsTheNamedPresetsInTheirCategoryRuns)
{
    const auto& bank = getFactoryPresets();
    // This has to stop the test, because the loops below use one index for the bank and the tables
    // and would read past an end if the sizes differed.
    ASSERT_EQ (bank.size(), std::size (kNames));

    for (size_t i = 0; i < bank.size(); ++i)
        EXPECT_EQ (bank[i].name, juce::String (kNames[i])) << "preset " << i;

    for (const auto& run : kRuns)
        for (int i = run.first; i < run.first + run.count; ++i)
            EXPECT_EQ (bank[(size_t) i].category, run.category) << "preset " << i;
}

TEST (FactoryPresetsTest, InitIsExactlyTheTableDefaults)
{
    const auto& init = getFactoryPresets().front();
    // Compared exactly, with no tolerance, so INIT has to hold the very same float as the table.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (init.values[(size_t) i], getParamSpec (i).def) << getParamSpec (i).id;
}

TEST (FactoryPresetsTest, EveryValueLiesInItsRowsRange)
{
    for (const auto& preset : getFactoryPresets())
    {
        for (int i = 0; i < kNumParams; ++i)
        {
            const auto& row = getParamSpec (i);
            const float value = preset.values[(size_t) i];
            SCOPED_TRACE (preset.name + " / " + row.id);
            ASSERT_TRUE (std::isfinite (value));
            EXPECT_GE (value, row.min);
            EXPECT_LE (value, row.max);
            // Toggles and choices are stored as floats but stand for whole numbers, so 2.5 fails
            // here even where the range allows it.
            if (row.kind != ParamKind::real)
            {
                EXPECT_EQ (value, std::round (value));
            }
        }
    }
}

// What the text says of the whole bank: how many presets switch each module on, that a module
// switched off keeps all of its settings at their defaults, and which rows no preset touches.
TEST (FactoryPresetsTest, WholeBankKeepsItsCountsAndInvariants)
{
    const auto& bank = getFactoryPresets();
    // These rows must equal their defaults, which need not be zero: dryOn is on by default and so
    // has to be on in each preset. lfo2Depth is also in the lfo2On group below; listing it here
    // holds it at its default even when LFO 2 is on.
    const char* const neverSet[] {
        "freeze", "lowCut", "mixLock", "vaivenOn", "vaivenPos", "vaivenRoute", "vaivenTide", "vaivenTideRate",
        "vaivenTideShape", "vaivenCrossing", "vaivenPad", "vaivenPadX", "vaivenPadY", "tempo",
        "lfo3On", "lfo3Wave", "lfo3Rate", "lfo3Target", "lfo3Depth", "thread",
        "thread1Level", "thread2Level", "thread3Level", "thread4Level", "thread5Level", "weave",
        "dryOn", "lfo2Depth",
    };

    struct Group
    {
        const char* toggle;
        std::vector<const char*> settings;
        int expectedOn;
        int counted = 0;
    };

    Group groups[] {
        { "spaceOn", { "spaceType", "spaceSize", "spaceDecay", "spaceMix" }, 87 },
        { "keysOn", { "keysMode", "keysAttack", "keysRelease" }, 38 },
        { "colorOn", { "tone", "resonance", "drive", "bits" }, 33 },
        { "echoOn", { "echoType", "echoTime", "echoFeedback", "echoWow", "echoMix" }, 17 },
        { "lfo1On", { "lfo1Wave", "lfo1Rate", "lfo1Target", "lfo1Depth" }, 7 },
        { "lfo2On", { "lfo2Wave", "lfo2Rate", "lfo2Target", "lfo2Depth" }, 1 },
    };

    struct Single
    {
        const char* id;
        int expected;
        int counted = 0;
    };

    Single singles[] { { "grid", 24 }, { "scan", 6 }, { "fine", 3 }, { "width", 3 }, { "output", 48 } };

    std::set<int> driven;
    std::map<juce::String, int> gridsByCategory;

    // Starts at 1 to leave INIT out of the totals. SPACE is on by default, so counting INIT would
    // turn the expected 87 into 88.
    for (size_t i = 1; i < bank.size(); ++i)
    {
        const auto& preset = bank[i];
        SCOPED_TRACE (preset.name);

        for (const char* id : neverSet)
            EXPECT_EQ (valueOf (preset, id), defaultOf (id)) << id;

        for (auto& group : groups)
        {
            if (isOn (preset, group.toggle))
            {
                ++group.counted;
                continue;
            }
            for (const char* id : group.settings)
                EXPECT_EQ (valueOf (preset, id), defaultOf (id)) << group.toggle << " off, " << id;
        }

        const bool live = preset.category == "LIVE";
        EXPECT_EQ (valueOf (preset, "source"), live ? 1.0f : 0.0f);
        // Only a LIVE preset may move MIX from its default, and it must leave KEYS off.
        if (live)
        {
            EXPECT_FALSE (isOn (preset, "keysOn"));
        }
        else
        {
            EXPECT_EQ (valueOf (preset, "mix"), defaultOf ("mix"));
        }

        const bool colour = isOn (preset, "colorOn");
        // DRIVE alone does not tell, since its default is 0.2 and a preset with COLOR off still
        // shows that value. The threshold is the one in driveCorrection, so the set holds just the
        // presets that get make-up.
        if (colour && valueOf (preset, "drive") > 0.001f)
            driven.insert ((int) i);

        // VOLUME as voiced, before the drive make-up was added.
        const double voiced = valueOf (preset, "output") - (colour ? driveCorrection (valueOf (preset, "drive")) : 0.0);

        for (auto& single : singles)
        {
            // The stored VOLUME would also count a driven preset voiced at the default, because
            // its make-up alone moves it. Preset 38, for instance, is stored at 3.0419 but voiced
            // at -3.
            const double value = juce::String (single.id) == "output" ? voiced : valueOf (preset, single.id);
            // Taking the make-up out mixes a stored float with a double worked out here, so a
            // preset voiced at 0 dB can miss it by a rounding error. The tolerance keeps that from
            // being counted.
            if (std::abs (value - defaultOf (single.id)) > 1.0e-4)
                ++single.counted;
        }

        if (valueOf (preset, "grid") != defaultOf ("grid"))
            ++gridsByCategory[preset.category];
    }

    for (const auto& group : groups)
        EXPECT_EQ (group.counted, group.expectedOn) << group.toggle;

    for (const auto& single : singles)
        EXPECT_EQ (single.counted, single.expected) << single.id;

    // Of the 33 presets with COLOR on, these 17 also have drive. A set comparison fails on a
    // missing number as well as on an extra one.
    EXPECT_EQ (driven, (std::set<int> { 28, 31, 33, 35, 37, 38, 39, 40, 63, 69, 71, 78, 82, 83, 86, 88, 89 }));
    EXPECT_TRUE (isOn (bank[48], "lfo2On"));
    // The figures add up to the 24 expected for grid. A category is entered only when a preset in
    // it moves the grid, so the others must be absent rather than 0.
    EXPECT_EQ (gridsByCategory, (std::map<juce::String, int> { { "GLITCH", 11 }, { "PULSE", 8 }, { "PLACE", 2 },
                                                               { "LIVE", 2 }, { "DARK", 1 } }));
}

// The volumes are literals, not results of driveCorrection, so a formula changed both in the bank
// and in that helper would still fail here.
TEST (FactoryPresetsTest, DriveMakeUpRaisesVolumeOfDrivenColourPresets)
{
    struct Case
    {
        int index;
        float drive;
        float volume;
    };

    const Case cases[] {
        { 4, 0.0f, 1.0f },        // COLOR on, no drive: VOLUME as voiced
        { 28, 0.2f, 1.7996f },    // -1 dB + 2.7996
        { 38, 0.5f, 3.0419f },    // -3 dB + 6.0419
        { 71, 0.3f, 0.9935f },    // -3 dB + 3.9935
        { 89, 0.25f, 6.4041f },   // +3 dB + 3.4041
        { 17, 0.2f, 0.0f },       // COLOR off: untouched even with the default DRIVE
    };

    const auto& bank = getFactoryPresets();
    for (const auto& c : cases)
    {
        const auto& preset = bank[(size_t) c.index];
        SCOPED_TRACE (preset.name);
        EXPECT_FLOAT_EQ (valueOf (preset, "drive"), c.drive);
        EXPECT_NEAR (valueOf (preset, "output"), c.volume, 1.0e-4);
    }
}

TEST (FactoryPresetsTest, EveryPresetChangesTheSound)
{
    // Choosing another program always changes some value: no preset repeats another or INIT.
    const auto& bank = getFactoryPresets();
    // Starting j after i compares each pair once and no preset with itself, 5050 pairs for 101
    // presets. One differing row is enough to pass.
    for (size_t i = 0; i < bank.size(); ++i)
        for (size_t j = i + 1; j < bank.size(); ++j)
            EXPECT_NE (bank[i].values, bank[j].values) << bank[i].name << " and " << bank[j].name;
}

} // namespace
} // namespace vorn::tessiva
