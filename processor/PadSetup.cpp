/*
 * Builds the setup handed to the pad engine: the parameters it may move, a section name for each
 * and the factory templates. makePadSetup gathers the parts: padTargetRows filters the parameter
 * table, padSectionOfRow groups its rows, and padTemplates turns rows into parameter ids. The
 * filters and groups test ranges of rows, so moving or inserting a row in the table can change
 * what the pad may target and under which heading.
 */
#include "processor/PadSetup.h"

#include "engine/ProductFolder.h"

namespace vorn::tessiva
{

namespace
{

juce::String idOf (int tableRow)
{
    // A row outside the table gives the id of the nearest end row instead of reading out of
    // bounds.
    return getParamSpec (juce::jlimit (0, kNumParams - 1, tableRow)).id;
}

vorn::pad::Template axes (const char* name, int x, int y, int z, int w)
{
    vorn::pad::Template t;
    t.name = name;
    t.corners = false;
    t.t = { idOf (x), idOf (y), idOf (z), idOf (w) };
    return t;
}

// One corner of a corner template: the row it moves, and whether it pulls that row down instead of
// up.
struct Pull
{
    int row;
    bool down;
};

// The fourth corner of every factory corner template pulls up.
vorn::pad::Template corners (const char* name, Pull topLeft, Pull topRight, Pull bottomLeft, int bottomRight)
{
    vorn::pad::Template t;
    t.name = name;
    t.corners = true;
    // Ids and directions both run top left, top right, bottom left, bottom right, so a corner's
    // two entries share an index.
    t.c = { idOf (topLeft.row), idOf (topRight.row), idOf (bottomLeft.row), idOf (bottomRight) };
    t.d = { topLeft.down, topRight.down, bottomLeft.down, false };
    return t;
}

// Values for Pull::down, which is why up is false.
constexpr bool up = false;
constexpr bool down = true;

bool isLfoDepth (int tableRow)
{
    // The LFOs repeat the same rows every lfoStride, so a depth is recognised by its distance from
    // lfo1On modulo the stride. If the stride were 5 and the depth 4 rows in, distances 4, 9 and
    // 14 would match.
    return tableRow >= row::lfo1On && tableRow <= row::lfo3Depth
           && (tableRow - row::lfo1On) % row::lfoStride == row::lfo1Depth - row::lfo1On;
}

} // namespace

std::vector<vorn::pad::Template> padTemplates()
{
    using namespace row;
    return {
        axes ("THE THREAD", position, size, spray, density),
        axes ("THE WIND", spray, chaos, pan, density),
        axes ("THE DROPS", size, pitch, scatter, reverse),
        axes ("THE LIGHT", tone, resonance, drive, bits),
        axes ("RAIN", density, chaos, size, spray),
        axes ("THE ROOM", spaceMix, spaceSize, echoMix, echoFeedback),
        axes ("TRAVEL", scan, position, spray, size),
        axes ("PITCH AND PLACE", pitch, position, scatter, fine),
        corners ("THAW", { size, up }, { density, down }, { spray, down }, spaceMix),
        corners ("SHATTER", { size, down }, { density, up }, { bits, up }, reverse),
        corners ("SINK", { pitch, down }, { tone, down }, { spaceDecay, up }, size),
        corners ("SCATTER", { scatter, up }, { spray, up }, { chaos, up }, pan),
    };
}

std::vector<int> padTargetRows()
{
    std::vector<int> rows;
    for (int r = 0; r < kNumParams; ++r)
    {
        const auto kind = getParamSpec (r).kind;
        if (kind != ParamKind::real && kind != ParamKind::integer)
            continue;
        // The whole block from mixLock to tempo is skipped, so a row added between them would be
        // left out too.
        if (r >= row::mixLock && r <= row::tempo)
            continue;
        if (r >= row::lfo1On && r <= row::lfo3Depth && ! isLfoDepth (r))
            continue;
        rows.push_back (r);
    }
    return rows;
}

juce::String padSectionOfRow (int r)
{
    // Both ends of a range belong to it, and a row in no range falls through to the empty text.
    if (r >= row::source && r <= row::freeze) return "THE THREAD";
    if (r >= row::pitch && r <= row::pan) return "THE DROPS";
    if (r >= row::keysOn && r <= row::keysRelease) return "KEYS";
    if (r >= row::colorOn && r <= row::bits) return "COLOR";
    if (r >= row::echoOn && r <= row::echoMix) return "ECHO";
    if (r >= row::spaceOn && r <= row::spaceMix) return "SPACE";
    if (r >= row::mix && r <= row::output) return "THE MIXER";
    if (r >= row::lfo1On && r <= row::lfo3Depth) return "LFO";
    return {};
}

vorn::pad::Engine::Setup makePadSetup (const std::array<juce::RangedAudioParameter*, kNumParams>& params)
{
    vorn::pad::Engine::Setup setup;
    const auto rows = padTargetRows();
    // The pointers are passed on without ownership and in the order of rows, which the section
    // lookup below relies on.
    for (const int r : rows)
        setup.targetable.push_back (params[(size_t) r]);

    // The index counts targetable parameters, not table rows: with rows 1, 2 and 5, index 2 asks
    // for row 5. The list is captured by copy because the function outlives this call.
    setup.sectionName = [rows] (int index) {
        return juce::isPositiveAndBelow (index, (int) rows.size()) ? padSectionOfRow (rows[(size_t) index]) : juce::String();
    };
    setup.factoryTemplates = padTemplates();
    setup.templatesFile = productFolder().getChildFile ("Pad Templates.xml");
    setup.offerRandom = true;
    setup.idPrefix = "pad";
    return setup;
}

} // namespace vorn::tessiva
