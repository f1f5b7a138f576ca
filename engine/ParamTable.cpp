#include "engine/ParamTable.h"

#include <cmath>
#include <vector>

namespace vorn::tessiva
{

const std::array<LfoTarget, kNumLfoTargets> kLfoTargets { {
    { "POSITION", 1 },       { "SPRAY", 3 },      { "SIZE", 4 },        { "DENSITY", 5 },
    { "CHAOS", 6 },          { "SCAN", 2 },       { "PITCH", 9 },       { "FINE", 10 },
    { "SCATTER", 11 },       { "REVERSE", 13 },   { "SPREAD", 15 },     { "TONE", 21 },
    { "RESONANCE", 22 },     { "DRIVE", 23 },     { "BITS", 24 },       { "ECHO FEEDBACK", 28 },
    { "ECHO SEND", 30 },     { "SPACE SIZE", 33 }, { "SPACE SEND", 35 }, { "LOW CUT", 38 },
    { "WIDTH", 39 },         { "THREAD", 68 },    { "WEAVE", 74 },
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
    std::vector<ParamSpec> t (kNumParams);

    t[0] = choice ("source", "SOURCE", { "SAMPLE", "LIVE" }, 0);
    t[1] = real ("position", "POSITION", 0.0f, 1.0f, 0.35f, "%");
    t[2] = real ("scan", "SCAN", -2.0f, 2.0f, 0.0f, "x");
    t[3] = real ("spray", "SPRAY", 0.0f, 1.0f, 0.12f, "%");
    t[4] = real ("size", "SIZE", 5.0f, 2000.0f, 140.0f, "ms", 140.0f);
    t[5] = real ("density", "DENSITY", 0.5f, 120.0f, 14.0f, "/s", 14.0f);
    t[6] = real ("chaos", "CHAOS", 0.0f, 1.0f, 0.35f, "%");
    t[7] = choice ("grid", "GRID", { "FREE", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4" }, 0);
    t[8] = toggle ("freeze", "ESCARCHA", 0.0f);
    t[9] = real ("pitch", "PITCH", -24.0f, 24.0f, 0.0f, "st");
    t[10] = real ("fine", "FINE", -100.0f, 100.0f, 0.0f, "ct");
    t[11] = real ("scatter", "SCATTER", 0.0f, 24.0f, 0.0f, "st");
    t[12] = choice ("steps", "STEPS", { "FREE", "SEMI", "OCTAVE", "FIFTH", "MINOR", "PENTA" }, 2);
    t[13] = real ("reverse", "REVERSE", 0.0f, 1.0f, 0.0f, "%");
    t[14] = choice ("shape", "SHAPE", { "SOFT", "DROP", "SWELL", "GLASS" }, 0);
    t[15] = real ("pan", "SPREAD", 0.0f, 1.0f, 0.5f, "%");
    t[16] = toggle ("keysOn", "KEYS", 0.0f);
    t[17] = choice ("keysMode", "KEYS MODE", { "PITCH", "PLACE" }, 0);
    t[18] = real ("keysAttack", "ATTACK", 1.0f, 4000.0f, 30.0f, "ms", 120.0f);
    t[19] = real ("keysRelease", "RELEASE", 10.0f, 8000.0f, 900.0f, "ms", 600.0f);
    t[20] = toggle ("colorOn", "COLOR", 0.0f);
    t[21] = real ("tone", "TONE", 200.0f, 20000.0f, 9000.0f, "Hz", 2500.0f);
    t[22] = real ("resonance", "RESONANCE", 0.0f, 1.0f, 0.15f, "%");
    t[23] = real ("drive", "DRIVE", 0.0f, 1.0f, 0.2f, "%");
    t[24] = real ("bits", "BITS", 0.0f, 1.0f, 0.0f, "%");
    t[25] = toggle ("echoOn", "ECHO", 0.0f);
    t[26] = choice ("echoType", "ECHO TYPE", { "TAPE", "DIGITAL", "BUCKET", "REVERSE" }, 0);
    t[27] = choice ("echoTime", "ECHO TIME", { "1/16", "1/8T", "1/8", "3/16", "1/4T", "1/4", "3/8", "1/2" }, 3);
    t[28] = real ("echoFeedback", "FEEDBACK", 0.0f, 1.0f, 0.45f, "%");
    t[29] = real ("echoWow", "WOW", 0.0f, 1.0f, 0.2f, "%");
    t[30] = real ("echoMix", "ECHO SEND", 0.0f, 1.0f, 0.3f, "%");
    t[31] = toggle ("spaceOn", "SPACE", 1.0f);
    t[32] = choice ("spaceType", "SPACE TYPE", { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" }, 5);
    t[33] = real ("spaceSize", "SPACE SIZE", 0.0f, 1.0f, 0.6f, "%");
    t[34] = real ("spaceDecay", "DECAY", 0.2f, 20.0f, 4.0f, "s", 3.0f);
    t[35] = real ("spaceMix", "SPACE SEND", 0.0f, 1.0f, 0.25f, "%");
    t[36] = real ("mix", "MIX", 0.0f, 1.0f, 1.0f, "%");
    t[37] = toggle ("dryOn", "DRY", 1.0f);
    t[38] = real ("lowCut", "LOW CUT", 20.0f, 1000.0f, 30.0f, "Hz", 150.0f);
    t[39] = real ("width", "WIDTH", 0.0f, 2.0f, 1.0f, "%");
    t[40] = real ("output", "VOLUME", -24.0f, 12.0f, 0.0f, "dB");
    t[41] = toggle ("mixLock", "MIX LOCK", 0.0f);
    t[42] = toggle ("vaivenOn", "VAIVÉN", 0.0f);
    t[43] = real ("vaivenPos", "VAIVÉN POSITION", 0.0f, 1.0f, 0.0f);
    t[44] = choice ("vaivenRoute", "ROUTE",
                    { "2 SHORES", "3 SHORES", "4 SHORES", "5 SHORES", "6 SHORES", "7 SHORES", "8 SHORES" }, 0);
    t[45] = toggle ("vaivenTide", "TIDE", 0.0f);
    t[46] = choice ("vaivenTideRate", "TIDE RATE",
                    { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS", "32 BARS", "64 BARS" }, 4);
    t[47] = choice ("vaivenTideShape", "TIDE SHAPE", { "SINE", "RAMP", "STEP", "HOLD" }, 0);
    t[48] = choice ("vaivenCrossing", "CROSSING",
                    { "CUT", "1/16", "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 4);
    t[49] = toggle ("vaivenPad", "PAD", 0.0f);
    t[50] = real ("vaivenPadX", "PAD X", 0.0f, 1.0f, 0.0f);
    t[51] = real ("vaivenPadY", "PAD Y", 0.0f, 1.0f, 0.0f);
    t[52] = real ("tempo", "TEMPO", 40.0f, 240.0f, 100.0f, "BPM", 110.0f);

    const juce::StringArray waves { "SINE", "TRIANGLE", "SQUARE", "SAW", "RAMP", "RANDOM", "DRIFT" };
    const juce::StringArray rates { "1/32", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2",
                                    "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" };
    const juce::StringArray targets = getLfoTargetNames();
    constexpr int defaultWaves[] { 6, 1, 5 };
    constexpr int defaultRates[] { 9, 8, 3 };
    constexpr int defaultTargets[] { 0, 2, 6 };
    constexpr float defaultDepths[] { 0.25f, 0.30f, 0.15f };

    for (int n = 1; n <= 3; ++n)
    {
        const int first = 53 + (n - 1) * 5;
        const auto id = "lfo" + juce::String (n);
        const auto name = "LFO " + juce::String (n);
        t[(size_t) first + 0] = toggle ((id + "On").toRawUTF8(), name.toRawUTF8(), 0.0f);
        t[(size_t) first + 1] = choice ((id + "Wave").toRawUTF8(), (name + " WAVE").toRawUTF8(), waves, defaultWaves[n - 1]);
        t[(size_t) first + 2] = choice ((id + "Rate").toRawUTF8(), (name + " RATE").toRawUTF8(), rates, defaultRates[n - 1]);
        t[(size_t) first + 3] = choice ((id + "Target").toRawUTF8(), (name + " TARGET").toRawUTF8(), targets, defaultTargets[n - 1]);
        t[(size_t) first + 4] = real ((id + "Depth").toRawUTF8(), (name + " DEPTH").toRawUTF8(), -1.0f, 1.0f,
                                      defaultDepths[n - 1], "%");
    }

    t[68] = real ("thread", "THREAD", 0.0f, 4.0f, 0.0f, "thread");
    for (int n = 1; n <= 5; ++n)
        t[(size_t) 68 + (size_t) n] = real (("thread" + juce::String (n) + "Level").toRawUTF8(),
                                            ("THREAD " + juce::String (n) + " LEVEL").toRawUTF8(),
                                            0.0f, 1.0f, 0.8f, "%");
    t[74] = real ("weave", "WEAVE", 0.0f, 1.0f, 0.0f, "%");
    return t;
}

const std::vector<ParamSpec>& table()
{
    static const std::vector<ParamSpec> rows = buildTable();
    return rows;
}

} // namespace

const ParamSpec& getParamSpec (int index)
{
    return table()[(size_t) juce::jlimit (0, kNumParams - 1, index)];
}

float ParamSpec::skewExponent() const noexcept
{
    if (! isSkewed())
        return 1.0f;
    return (float) (std::log (0.5) / std::log ((double) (centre - min) / (double) (max - min)));
}

float ParamSpec::toNormalised (float value) const noexcept
{
    if (max <= min)
        return 0.0f;
    const auto proportion = juce::jlimit (0.0, 1.0, ((double) value - min) / ((double) max - min));
    if (! isSkewed())
        return (float) proportion;
    return (float) std::pow (proportion, (double) skewExponent());
}

float ParamSpec::fromNormalised (float position) const noexcept
{
    const auto p = juce::jlimit (0.0, 1.0, (double) position);
    const auto proportion = isSkewed() ? std::pow (p, 1.0 / (double) skewExponent()) : p;
    return (float) (min + ((double) max - min) * proportion);
}

juce::String partOf (int index)
{
    if ((index >= 1 && index <= 8) || (index >= 68 && index <= 74)) return "THREAD";
    if (index >= 9 && index <= 15) return "DROPS";
    if (index >= 16 && index <= 19) return "KEYS";
    if (index >= 20 && index <= 24) return "COLOR";
    if (index >= 25 && index <= 30) return "ECHO";
    if (index >= 31 && index <= 35) return "SPACE";
    if (index >= 36 && index <= 40) return "MIXER";
    if (index >= 53 && index <= 67) return "LFO";
    return {};
}

} // namespace vorn::tessiva
