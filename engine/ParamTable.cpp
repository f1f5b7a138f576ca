/*
 * Holds the description of each parameter row and converts between the row's own units and a 0..1
 * position. Small builder functions fill one table, indexed by the row names, on its first use;
 * after that it is only read. getParamSpec hands out references into it, and the two ParamSpec
 * conversions share one skew exponent, so that one inverts the other inside the range. The LFO
 * target list feeds the choices of the target rows, so its order gives the chosen index its
 * meaning.
 */
#include "engine/ParamTable.h"

#include <cmath>
#include <vector>

namespace vorn::tessiva
{

// An LFO's target value is an index into this list, so moving an entry changes what a given index
// selects, including the defaults 0, 2 and 6.
const std::array<LfoTarget, kNumLfoTargets> kLfoTargets { {
    { "POSITION", row::position },   { "SPRAY", row::spray },              { "SIZE", row::size },
    { "DENSITY", row::density },     { "CHAOS", row::chaos },              { "SCAN", row::scan },
    { "PITCH", row::pitch },         { "FINE", row::fine },                { "SCATTER", row::scatter },
    { "REVERSE", row::reverse },     { "SPREAD", row::pan },               { "TONE", row::tone },
    { "RESONANCE", row::resonance }, { "DRIVE", row::drive },              { "BITS", row::bits },
    { "ECHO FEEDBACK", row::echoFeedback }, { "ECHO SEND", row::echoMix }, { "SPACE SIZE", row::spaceSize },
    { "SPACE SEND", row::spaceMix }, { "LOW CUT", row::lowCut },           { "WIDTH", row::width },
    { "THREAD", row::thread },       { "WEAVE", row::weave },
} };

juce::StringArray getLfoTargetNames()
{
    juce::StringArray names;
    for (const auto& target : kLfoTargets)
        names.add (target.label);
    return names;
}

namespace
{

// The strings are copied, so callers may pass pointers into temporaries. Names go through fromUTF8
// because some hold accented letters. Leaving centre at 0 makes the row linear.
ParamSpec real (const char* id, const char* name, float min, float max, float def,
                const char* unit = nullptr, float centre = 0.0f)
{
    ParamSpec row;
    row.id = id;
    row.name = juce::String::fromUTF8 (name);
    row.unit = unit != nullptr ? juce::String (unit) : juce::String();
    row.kind = ParamKind::real;
    row.min = min;
    row.max = max;
    row.def = def;
    row.centre = centre;
    return row;
}

ParamSpec toggle (const char* id, const char* name, float def)
{
    ParamSpec row;
    row.id = id;
    row.name = juce::String::fromUTF8 (name);
    row.kind = ParamKind::toggle;
    row.min = 0.0f;
    row.max = 1.0f;
    row.def = def;
    return row;
}

// The value is the index of the choice, so seven entries give a range of 0..6, and def must be a
// valid index.
ParamSpec choice (const char* id, const char* name, const juce::StringArray& choices, int def)
{
    ParamSpec row;
    row.id = id;
    row.name = juce::String::fromUTF8 (name);
    row.kind = ParamKind::choice;
    row.choices = choices;
    row.min = 0.0f;
    row.max = (float) (choices.size() - 1);
    row.def = (float) def;
    return row;
}

std::vector<ParamSpec> buildTable()
{
    // All rows exist before the assignments, so the order of the lines below does not matter; a
    // row left out would keep an empty ID.
    std::vector<ParamSpec> t (kNumParams);

    t[row::source] = choice ("source", "SOURCE", { "SAMPLE", "LIVE" }, 0);
    // Rows marked % hold fractions, here 0.35, not 35.
    t[row::position] = real ("position", "POSITION", 0.0f, 1.0f, 0.35f, "%");
    t[row::scan] = real ("scan", "SCAN", -2.0f, 2.0f, 0.0f, "x");
    t[row::spray] = real ("spray", "SPRAY", 0.0f, 1.0f, 0.12f, "%");
    // The centre puts 140 ms at the middle of the range; a linear row would have 1002.5 ms there.
    t[row::size] = real ("size", "SIZE", 5.0f, 2000.0f, 140.0f, "ms", 140.0f);
    t[row::density] = real ("density", "DENSITY", 0.5f, 120.0f, 14.0f, "/s", 14.0f);
    t[row::chaos] = real ("chaos", "CHAOS", 0.0f, 1.0f, 0.35f, "%");
    t[row::grid] = choice ("grid", "GRID", { "FREE", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4" }, 0);
    t[row::freeze] = toggle ("freeze", "ESCARCHA", 0.0f);
    t[row::pitch] = real ("pitch", "PITCH", -24.0f, 24.0f, 0.0f, "st");
    t[row::fine] = real ("fine", "FINE", -100.0f, 100.0f, 0.0f, "ct");
    t[row::scatter] = real ("scatter", "SCATTER", 0.0f, 24.0f, 0.0f, "st");
    t[row::steps] = choice ("steps", "STEPS", { "FREE", "SEMI", "OCTAVE", "FIFTH", "MINOR", "PENTA" }, 2);
    t[row::reverse] = real ("reverse", "REVERSE", 0.0f, 1.0f, 0.0f, "%");
    t[row::shape] = choice ("shape", "SHAPE", { "SOFT", "DROP", "SWELL", "GLASS" }, 0);
    t[row::pan] = real ("pan", "SPREAD", 0.0f, 1.0f, 0.5f, "%");
    t[row::keysOn] = toggle ("keysOn", "KEYS", 0.0f);
    t[row::keysMode] = choice ("keysMode", "KEYS MODE", { "PITCH", "PLACE" }, 0);
    t[row::keysAttack] = real ("keysAttack", "ATTACK", 1.0f, 4000.0f, 30.0f, "ms", 120.0f);
    t[row::keysRelease] = real ("keysRelease", "RELEASE", 10.0f, 8000.0f, 900.0f, "ms", 600.0f);
    t[row::colorOn] = toggle ("colorOn", "COLOR", 0.0f);
    t[row::tone] = real ("tone", "TONE", 200.0f, 20000.0f, 9000.0f, "Hz", 2500.0f);
    t[row::resonance] = real ("resonance", "RESONANCE", 0.0f, 1.0f, 0.15f, "%");
    t[row::drive] = real ("drive", "DRIVE", 0.0f, 1.0f, 0.2f, "%");
    t[row::bits] = real ("bits", "BITS", 0.0f, 1.0f, 0.0f, "%");
    t[row::echoOn] = toggle ("echoOn", "ECHO", 0.0f);
    t[row::echoType] = choice ("echoType", "ECHO TYPE", { "TAPE", "DIGITAL", "BUCKET", "REVERSE" }, 0);
    t[row::echoTime] = choice ("echoTime", "ECHO TIME", { "1/16", "1/8T", "1/8", "3/16", "1/4T", "1/4", "3/8", "1/2" }, 3);
    t[row::echoFeedback] = real ("echoFeedback", "FEEDBACK", 0.0f, 1.0f, 0.45f, "%");
    t[row::echoWow] = real ("echoWow", "WOW", 0.0f, 1.0f, 0.2f, "%");
    t[row::echoMix] = real ("echoMix", "ECHO SEND", 0.0f, 1.0f, 0.3f, "%");
    t[row::spaceOn] = toggle ("spaceOn", "SPACE", 1.0f);
    t[row::spaceType] = choice ("spaceType", "SPACE TYPE", { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" }, 5);
    t[row::spaceSize] = real ("spaceSize", "SPACE SIZE", 0.0f, 1.0f, 0.6f, "%");
    t[row::spaceDecay] = real ("spaceDecay", "DECAY", 0.2f, 20.0f, 4.0f, "s", 3.0f);
    t[row::spaceMix] = real ("spaceMix", "SPACE SEND", 0.0f, 1.0f, 0.25f, "%");
    t[row::mix] = real ("mix", "MIX", 0.0f, 1.0f, 1.0f, "%");
    t[row::dryOn] = toggle ("dryOn", "DRY", 1.0f);
    t[row::lowCut] = real ("lowCut", "LOW CUT", 20.0f, 1000.0f, 30.0f, "Hz", 150.0f);
    t[row::width] = real ("width", "WIDTH", 0.0f, 2.0f, 1.0f, "%");
    t[row::output] = real ("output", "VOLUME", -24.0f, 12.0f, 0.0f, "dB");
    t[row::mixLock] = toggle ("mixLock", "MIX LOCK", 0.0f);
    t[row::vaivenOn] = toggle ("vaivenOn", "VAIVÉN", 0.0f);
    t[row::vaivenPos] = real ("vaivenPos", "VAIVÉN POSITION", 0.0f, 1.0f, 0.0f);
    t[row::vaivenRoute] = choice ("vaivenRoute", "ROUTE",
                    { "2 SHORES", "3 SHORES", "4 SHORES", "5 SHORES", "6 SHORES", "7 SHORES", "8 SHORES" }, 0);
    t[row::vaivenTide] = toggle ("vaivenTide", "TIDE", 0.0f);
    t[row::vaivenTideRate] = choice ("vaivenTideRate", "TIDE RATE",
                    { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS", "32 BARS", "64 BARS" }, 4);
    t[row::vaivenTideShape] = choice ("vaivenTideShape", "TIDE SHAPE", { "SINE", "RAMP", "STEP", "HOLD" }, 0);
    t[row::vaivenCrossing] = choice ("vaivenCrossing", "CROSSING",
                    { "CUT", "1/16", "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 4);
    t[row::vaivenPad] = toggle ("vaivenPad", "PAD", 0.0f);
    t[row::vaivenPadX] = real ("vaivenPadX", "PAD X", 0.0f, 1.0f, 0.0f);
    t[row::vaivenPadY] = real ("vaivenPadY", "PAD Y", 0.0f, 1.0f, 0.0f);
    t[row::tempo] = real ("tempo", "TEMPO", 40.0f, 240.0f, 100.0f, "BPM", 110.0f);

    // The order must match the cases of lfoValue, which takes this index as its shape.
    const juce::StringArray waves { "SINE", "TRIANGLE", "SQUARE", "SAW", "RAMP", "RANDOM", "DRIFT" };
    const juce::StringArray rates { "1/32", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2",
                                    "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };
    const juce::StringArray targets = getLfoTargetNames();
    // Indices into the lists above, one per LFO: LFO 1 is DRIFT over 4 BARS on POSITION, LFO 2
    // TRIANGLE over 2 BARS on SIZE, LFO 3 RANDOM at 1/8 on PITCH.
    constexpr int defaultWaves[] { 6, 1, 5 };
    constexpr int defaultRates[] { 9, 8, 3 };
    constexpr int defaultTargets[] { 0, 2, 6 };
    constexpr float defaultDepths[] { 0.25f, 0.30f, 0.15f };

    for (int n = 1; n <= 3; ++n)
    {
        const auto id = "lfo" + juce::String (n);
        const auto name = "LFO " + juce::String (n);
        // Shifts an LFO 1 row by five for each further LFO: for n = 2, lfo1Rate 55 becomes 60.
        const auto at = [n] (row::Row lfo1Row) { return (size_t) row::lfo (n, lfo1Row); };
        t[at (row::lfo1On)] = toggle ((id + "On").toRawUTF8(), name.toRawUTF8(), 0.0f);
        t[at (row::lfo1Wave)] = choice ((id + "Wave").toRawUTF8(), (name + " WAVE").toRawUTF8(), waves, defaultWaves[n - 1]);
        t[at (row::lfo1Rate)] = choice ((id + "Rate").toRawUTF8(), (name + " RATE").toRawUTF8(), rates, defaultRates[n - 1]);
        t[at (row::lfo1Target)] = choice ((id + "Target").toRawUTF8(), (name + " TARGET").toRawUTF8(), targets,
                                          defaultTargets[n - 1]);
        t[at (row::lfo1Depth)] = real ((id + "Depth").toRawUTF8(), (name + " DEPTH").toRawUTF8(), -1.0f, 1.0f,
                                       defaultDepths[n - 1], "%");
    }

    t[row::thread] = real ("thread", "THREAD", 0.0f, 4.0f, 0.0f, "thread");
    // Slots count from 0 but IDs from 1: slot 0 is thread1Level, row 69.
    for (int slot = 0; slot < 5; ++slot)
        t[(size_t) row::threadLevel (slot)] = real (("thread" + juce::String (slot + 1) + "Level").toRawUTF8(),
                                                    ("THREAD " + juce::String (slot + 1) + " LEVEL").toRawUTF8(),
                                                    0.0f, 1.0f, 0.8f, "%");
    t[row::weave] = real ("weave", "WEAVE", 0.0f, 1.0f, 0.0f, "%");
    return t;
}

const std::vector<ParamSpec>& table()
{
    // Built once, by the first caller, with the language guarding against two threads building it
    // together. That call allocates memory; later ones only return the reference.
    static const std::vector<ParamSpec> rows = buildTable();
    return rows;
}

} // namespace

// An index outside the table yields its nearest end: -1 gives SOURCE, 75 gives WEAVE. The
// reference stays valid because the table is not changed after it is built.
const ParamSpec& getParamSpec (int index)
{
    return table()[(size_t) juce::jlimit (0, kNumParams - 1, index)];
}

// Solves proportion ^ exponent = 0.5 at the centre. SIZE has (140 - 5) / 1995 = 0.0677, giving
// about 0.257. isSkewed keeps the proportion strictly between 0 and 1, so its logarithm is neither
// zero nor infinite.
float ParamSpec::skewExponent() const noexcept
{
    if (! isSkewed())
        return 1.0f;
    return (float) (std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min)));
}

// An empty range returns 0 instead of dividing by zero. SIZE at 140 ms gives 0.0677, raised to
// 0.257, which is 0.5.
float ParamSpec::toNormalised (float value) const noexcept
{
    if (max <= min)
        return 0.0f;
    const auto proportion = juce::jlimit (0.0, 1.0, ((double) value - min) / ((double) max - min));
    if (! isSkewed())
        return (float) proportion;
    return (float) std::pow (proportion, (double) skewExponent());
}

// Raises to the inverse exponent: 0.25 on SIZE becomes a proportion of 0.0046, about 14.1 ms.
// Choices and toggles are not rounded, so 0.4 on GRID returns 2.4.
float ParamSpec::fromNormalised (float position) const noexcept
{
    const auto p = juce::jlimit (0.0, 1.0, (double) position);
    const auto proportion = isSkewed() ? std::pow (p, 1.0 / (double) skewExponent()) : p;
    return (float) (min + ((double) max - min) * proportion);
}

// Relies on the rows of a module being neighbours in the enum, so a row inserted between two
// bounds joins that module. THREAD needs two ranges because its later rows sit at the end of the
// table. Unlike getParamSpec this does not clamp: an index outside the table gets an empty label,
// as do SOURCE and rows 41 to 52.
juce::String partOf (int index)
{
    const auto within = [index] (int first, int last) { return index >= first && index <= last; };
    if (within (row::position, row::freeze) || within (row::thread, row::weave)) return "THREAD";
    if (within (row::pitch, row::pan)) return "DROPS";
    if (within (row::keysOn, row::keysRelease)) return "KEYS";
    if (within (row::colorOn, row::bits)) return "COLOR";
    if (within (row::echoOn, row::echoMix)) return "ECHO";
    if (within (row::spaceOn, row::spaceMix)) return "SPACE";
    if (within (row::mix, row::output)) return "MIXER";
    if (within (row::lfo1On, row::lfo3Depth)) return "LFO";
    return {};
}

} // namespace vorn::tessiva
