/*
 * Builds the factory preset bank once and hands it out as a constant list. A Builder starts with
 * every parameter at its row's default, its chained calls overwrite chosen rows, and the finished
 * Preset is appended to the bank. One function per category does this, and build() runs them in a
 * fixed order, which is the order of the list. When all presets are in, correctDrive adjusts the
 * volume of those that use drive, so a volume written in a chain is not always the one stored.
 */
#include "engine/FactoryPresets.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{
namespace
{

// Choice indices, named after the rows' choice lists.
enum Grid { gridFree, grid32, grid16T, grid16, grid8T, grid8, grid4 };
// The position in the list is the stored value: octaves is the third name, so a preset keeps 2.0f.
// Adding a name in the middle, or reordering, changes what every later name selects, so the order
// must stay that of the row's choices.
enum Steps { anyPitch, semitones, octaves, fifths, minorScale, pentatonic };
// These enums are unscoped, so all their names share one scope and a new name must not repeat one
// from another list. The enum types still help: passing a Shape where drops() expects a Steps does
// not compile.
enum Shape { soft, drop, swell, glass };
// Selects what keys() writes to its mode row: pitchKeys stores 0 and placeKeys stores 1. Whether
// keys are on at all is a separate row.
enum KeysMode { pitchKeys, placeKeys };
enum EchoType { tape, digital, bucket, backward };
// Used only together with an EchoType in echo(). The two are different types, so swapping them in
// a call is a compile error, unlike swapping two of the plain numbers.
enum EchoTime { echo16, echo8T, echo8, echo316, echo4T, echo4, echo38, echo2 };
enum SpaceType { hall, room, plate, spring, shimmer, cloud };
enum LfoWave { sine, triangle, square, saw, ramp, randomWave, drift };
enum LfoRate { rate32, rate16, rate8T, rate8, rate4T, rate4, rate2, rate1Bar, rate2Bars, rate4Bars, rate8Bars, rate16Bars };
// These are positions in the target row's own choice list, not parameter row numbers: toTone
// stores 11, whatever number row::tone has. Never pass a row:: index where a target is expected.
enum LfoTarget { toPosition, toSpray, toSize, toDensity, toChaos, toScan, toPitch, toFine, toScatter, toReverse,
                 toSpread, toTone, toResonance, toDrive, toBits, toEchoFeedback, toEchoSend, toSpaceSize,
                 toSpaceSend, toLowCut, toWidth, toThread, toWeave };

// A preset under construction: every value starts at its row's default, and each optional
// module is switched on together with all of its settings.
struct Builder
{
    // The result of a chain. The chained methods return an lvalue reference, so push_back copies
    // this member out before the temporary Builder dies at the end of the statement.
    Preset preset;

    // Loads a complete set of defaults first, so a chain needs to name only what differs. A
    // changed default in the parameter table therefore also changes each preset that leaves that
    // row alone.
    Builder (const char* name, const char* category)
    {
        // fromUTF8 decodes the bytes as UTF-8, so a preset name may hold letters outside ASCII.
        preset.name = juce::String::fromUTF8 (name);
        preset.category = category;
        for (int i = 0; i < kNumParams; ++i)
            preset.values[(size_t) i] = getParamSpec (i).def;
    }

    // The single point through which the chained methods write. The value is stored as given, with
    // no range check or clamp, so callers must use the row's own unit and limits. When two calls
    // in a chain write the same row, the later one wins. The returned reference must not be kept
    // beyond the statement that creates the Builder.
    Builder& set (int index, float value)
    {
        preset.values[(size_t) index] = value;
        return *this;
    }

    // Writes eleven rows at once. Nine of the arguments are plain floats, so the compiler cannot
    // notice two of them swapped; follow the column heading above the first preset in addCloud.
    // The spread argument goes to row::pan. Grid, scan, fine, width and volume are not touched
    // here and keep their defaults unless the chain sets them.
    Builder& drops (float position, float spray, float size, float density, float chaos, float pitch,
                    float scatter, Steps steps, float reverse, Shape shape, float spread)
    {
        return set (row::position, position).set (row::spray, spray).set (row::size, size)
                  .set (row::density, density).set (row::chaos, chaos).set (row::pitch, pitch)
                  .set (row::scatter, scatter).set (row::steps, (float) steps).set (row::reverse, reverse)
                  .set (row::shape, (float) shape).set (row::pan, spread);
    }

    // Switches the module on and fills all its settings, so no default of a space setting shows
    // through. The send argument is stored in row::spaceMix.
    Builder& space (SpaceType type, float size, float decay, float send)
    {
        return set (row::spaceOn, 1.0f).set (row::spaceType, (float) type).set (row::spaceSize, size)
                  .set (row::spaceDecay, decay).set (row::spaceMix, send);
    }

    // Clears only the switch; type, size, decay and mix stay at their defaults. Every preset in
    // the bank except INIT calls either this or space(), so none of them depends on the default of
    // the switch.
    Builder& noSpace() { return set (row::spaceOn, 0.0f); }

    // Sets the switch to on as well as the mode and the two times. A preset that leaves this call
    // out keeps the row defaults for keys, including the default of the switch.
    Builder& keys (KeysMode mode, float attack, float release)
    {
        return set (row::keysOn, 1.0f).set (row::keysMode, (float) mode).set (row::keysAttack, attack)
                  .set (row::keysRelease, release);
    }

    // Turning color on also makes the preset eligible for correctDrive, which raises the volume
    // when drive is above 0.001. Changing drive here therefore changes the final volume too.
    Builder& color (float tone, float resonance, float drive, float bits)
    {
        return set (row::colorOn, 1.0f).set (row::tone, tone).set (row::resonance, resonance)
                  .set (row::drive, drive).set (row::bits, bits);
    }

    // The send argument is stored in row::echoMix, as space() does with its own. The feedback, wow
    // and send arguments are all plain floats, so their order needs care.
    Builder& echo (EchoType type, EchoTime time, float feedback, float wow, float send)
    {
        return set (row::echoOn, 1.0f).set (row::echoType, (float) type).set (row::echoTime, (float) time)
                  .set (row::echoFeedback, feedback).set (row::echoWow, wow).set (row::echoMix, send);
    }

    // The row names used are those of the first LFO; row::lfo turns each of them, with n, into the
    // row to write. Presets go through lfo1 and lfo2, so n is 1 or 2.
    Builder& lfo (int n, LfoWave wave, LfoRate rate, LfoTarget target, float depth)
    {
        return set (row::lfo (n, row::lfo1On), 1.0f).set (row::lfo (n, row::lfo1Wave), (float) wave)
                  .set (row::lfo (n, row::lfo1Rate), (float) rate).set (row::lfo (n, row::lfo1Target), (float) target)
                  .set (row::lfo (n, row::lfo1Depth), depth);
    }

    // Fixes n, so a call reads as wave, rate, target and depth with no bare number in front.
    Builder& lfo1 (LfoWave wave, LfoRate rate, LfoTarget target, float depth) { return lfo (1, wave, rate, target, depth); }
    Builder& lfo2 (LfoWave wave, LfoRate rate, LfoTarget target, float depth) { return lfo (2, wave, rate, target, depth); }

    // The live presets play the input against itself; notes would only get in the way.
    Builder& live (float mix)
    {
        // The order of the chain matters here: a keys() call after live() would write row::keysOn
        // again and turn the notes back on. None of the live presets calls keys().
        return set (row::source, 1.0f).set (row::keysOn, 0.0f).set (row::mix, mix).set (row::dryOn, 1.0f);
    }

    Builder& keysOff() { return set (row::keysOn, 0.0f); }
    // Sets one row and returns the Builder, like the setters below it, so these can stand anywhere
    // in a chain.
    Builder& grid (Grid division) { return set (row::grid, (float) division); }
    Builder& scan (float speed) { return set (row::scan, speed); }
    Builder& fine (float cents) { return set (row::fine, cents); }
    Builder& width (float amount) { return set (row::width, amount); }
    // In decibels, but not final for presets with drive: correctDrive adds its gain to this number
    // after the bank is built. To reach a given stored volume, subtract that gain first; at drive
    // 0.5 it is about 6 dB.
    Builder& volume (float decibels) { return set (row::output, decibels); }
};

// The bank was voiced on the older drive stage, whose make-up gain held a level of 0.5 where the
// present one holds 0.15; VOLUME takes up the difference, as it does for migrated states.
void correctDrive (Preset& preset)
{
    // Must be a reference: the corrected volume is written back through it, and a copy would lose
    // it.
    auto& values = preset.values;
    // Switches are stored as floats, 0 for off and 1 for on, so 0.5 separates them. With color off
    // the volume stays exactly as the chain left it, whatever the drive row holds.
    if (values[row::colorOn] < 0.5f)
        return;

    // Worked in double and narrowed to float only when the volume is stored.
    const double drive = values[row::drive];
    double gain = 0.0;
    // Without this test a preset with drive 0 would still be raised: the formula below gives about
    // 0.6 dB at h = 1. Presets that use color only for tone or bits keep their volume.
    if (drive > 0.001)
    {
        // Maps drive 0..1 to a factor of 1..8 inside the tanh; the clamp keeps a drive outside
        // that range from leaving it. A drive of 0.3 gives h = 3.1.
        const double h = 1.0 + 7.0 * std::clamp (drive, 0.0, 1.0);
        // Each bracket is the factor that brings a level, once shaped by tanh (level · h), back to
        // that level: for 0.5 in the older stage and for 0.15 in the present one. At h = 3.1 they
        // are about 0.547 and 0.346, so the ratio is 1.58. Over h = 1..8 the ratio stays above 1
        // and grows with h, so the correction only raises the volume.
        const double ratio = (0.5 / std::tanh (0.5 * h)) / (0.15 / std::tanh (0.15 * h));
        // Converts the ratio to decibels, with -100 as the floor so that the logarithm never gets
        // zero. A ratio of 1.58 gives about 4.0 dB, and full drive about 8.9 dB.
        gain = ratio > 0.0 ? std::max (-100.0, 20.0 * std::log10 (ratio)) : -100.0;
    }

    // The gain is added to the volume already there, so running this twice on a preset would
    // correct it twice. For example, a volume of -3 with drive 0.3 ends near +1. The clamp keeps
    // the sum within -24..12 dB.
    values[row::output] = (float) std::clamp ((double) values[row::output] + gain, -24.0, 12.0);
}

// Presets are appended, so their order here is their order in the list; inserting one shifts the
// index of every preset after it. The whole numbers among the arguments convert to float.
void addCloud (std::vector<Preset>& bank)
{
    //                                            position spray size density chaos pitch scatter steps reverse shape spread
    bank.push_back (Builder ("Mirrel On The Wire", "CLOUD")
                        .drops (0.3f, 0.15f, 180, 18, 0.4f, 0, 0, octaves, 0, soft, 0.5f)
                        .space (cloud, 0.7f, 5, 0.3f).preset);
    bank.push_back (Builder ("Morning Before Anyone", "CLOUD")
                        .drops (0.25f, 0.1f, 260, 10, 0.3f, 0, 12, octaves, 0, soft, 0.6f)
                        .keys (pitchKeys, 300, 3000).space (cloud, 0.75f, 7, 0.35f).preset);
    bank.push_back (Builder ("Silk Thread", "CLOUD")
                        .drops (0.4f, 0.06f, 400, 16, 0.25f, 0, 0, octaves, 0, soft, 0.4f)
                        .space (hall, 0.7f, 5, 0.3f).preset);
    // Color is on but drive is 0, so correctDrive leaves the volume at 1.
    bank.push_back (Builder ("Breath On The Window", "CLOUD")
                        .drops (0.5f, 0.2f, 220, 20, 0.45f, 0, 0, octaves, 0.1f, swell, 0.6f)
                        .color (3500, 0.2f, 0, 0).space (cloud, 0.6f, 4, 0.3f).volume (1).preset);
    bank.push_back (Builder ("Held In The Light", "CLOUD")
                        .drops (0.55f, 0.08f, 600, 8, 0.2f, 0, 7, fifths, 0, soft, 0.5f)
                        .keys (pitchKeys, 800, 5000).space (shimmer, 0.8f, 8, 0.35f)
                        .lfo1 (drift, rate8Bars, toPosition, 0.15f).preset);
    bank.push_back (Builder ("Slow Pearl", "CLOUD")
                        .drops (0.35f, 0.12f, 900, 5, 0.3f, 0, 12, octaves, 0, swell, 0.7f)
                        .keys (pitchKeys, 1500, 6000).space (cloud, 0.9f, 10, 0.4f).volume (3).preset);
    bank.push_back (Builder ("Thread Through The Hall", "CLOUD")
                        .drops (0.3f, 0.2f, 300, 14, 0.4f, 0, 0, octaves, 0.15f, soft, 0.8f)
                        .width (1.4f).space (hall, 1.0f, 9, 0.4f).preset);
    // scan() is a separate call because drops() does not cover that row; without it the preset
    // would keep the default scan speed.
    bank.push_back (Builder ("Dawn Over The Fence", "CLOUD")
                        .drops (0.1f, 0.05f, 350, 12, 0.3f, 0, 7, pentatonic, 0, soft, 0.6f)
                        .scan (0.25f).keys (pitchKeys, 200, 2500).space (plate, 0.7f, 6, 0.3f).preset);
    bank.push_back (Builder ("Wet Grass", "CLOUD")
                        .drops (0.6f, 0.3f, 120, 24, 0.5f, 0, 0, octaves, 0.2f, drop, 0.7f)
                        .space (cloud, 0.65f, 5, 0.3f).preset);
    bank.push_back (Builder ("Pearl Necklace Unstrung", "CLOUD")
                        .drops (0.45f, 0.35f, 90, 30, 0.6f, 12, 12, octaves, 0, glass, 0.8f)
                        .keys (pitchKeys, 10, 1800).space (cloud, 0.7f, 6, 0.35f).preset);
    // No color() in this chain, so the volume of 4 is governed by the default of the color switch
    // and, if that is on, of drive.
    bank.push_back (Builder ("Spider Asleep", "CLOUD")
                        .drops (0.7f, 0.04f, 700, 4, 0.15f, -12, 0, octaves, 0, soft, 0.3f)
                        .space (cloud, 0.85f, 9, 0.35f).volume (4).preset);
}

// Sizes here run from 450 to 1500 and densities from 3 to 12, so these presets use fewer and
// longer drops than those in addRain.
void addMist (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Fog Off The Fjord", "MIST")
                        .drops (0.4f, 0.25f, 800, 9, 0.35f, -12, 0, octaves, 0, swell, 0.7f)
                        .color (1800, 0.1f, 0, 0).space (hall, 0.9f, 10, 0.4f).volume (3).preset);
    bank.push_back (Builder ("Stillness Of Snow", "MIST")
                        .drops (0.5f, 0.02f, 1500, 3, 0.1f, 0, 0, octaves, 0, soft, 0.5f)
                        .space (cloud, 1.0f, 14, 0.45f).volume (4).preset);
    bank.push_back (Builder ("A Long Way Down", "MIST")
                        .drops (0.3f, 0.15f, 500, 8, 0.3f, -12, 12, octaves, 0.1f, swell, 0.6f)
                        .keys (pitchKeys, 600, 5000).echo (tape, echo2, 0.55f, 0.35f, 0.25f)
                        .space (hall, 0.85f, 12, 0.35f).preset);
    bank.push_back (Builder ("Haze Over Salt", "MIST")
                        .drops (0.2f, 0.3f, 650, 10, 0.4f, 0, 7, fifths, 0, soft, 0.7f)
                        .scan (0.15f).keys (pitchKeys, 900, 4500).space (cloud, 0.8f, 8, 0.4f).preset);
    bank.push_back (Builder ("Cold Breath", "MIST")
                        .drops (0.6f, 0.1f, 450, 12, 0.3f, 0, 0, octaves, 0.3f, swell, 0.5f)
                        .color (2600, 0.3f, 0, 0).space (plate, 0.75f, 7, 0.35f).preset);
    // The LFO target is the scatter row that drops() has just set to 12; the depth of 0.2 is
    // stored beside it and does not change that 12.
    bank.push_back (Builder ("Grey Morning Organ", "MIST")
                        .drops (0.45f, 0.04f, 1100, 6, 0.1f, 0, 12, octaves, 0, soft, 0.9f)
                        .keys (pitchKeys, 500, 4000).space (plate, 0.8f, 6, 0.3f)
                        .lfo1 (sine, rate8Bars, toScatter, 0.2f).preset);
    bank.push_back (Builder ("The Light Moves Slowly", "MIST")
                        .drops (0.35f, 0.05f, 1000, 6, 0.15f, 0, 12, octaves, 0, soft, 0.6f)
                        .scan (0.1f).keys (pitchKeys, 1000, 6000).space (cloud, 0.9f, 11, 0.4f)
                        .lfo1 (sine, rate16Bars, toPosition, 0.3f).preset);
    bank.push_back (Builder ("Under The Ice Shelf", "MIST")
                        .drops (0.45f, 0.1f, 1200, 5, 0.2f, -24, 12, octaves, 0, swell, 0.6f)
                        .keys (pitchKeys, 1500, 7000).color (900, 0.35f, 0, 0).space (hall, 1.0f, 16, 0.4f)
                        .volume (5).preset);
    bank.push_back (Builder ("Water Remembers", "MIST")
                        .drops (0.55f, 0.2f, 550, 10, 0.35f, 0, 5, minorScale, 0.15f, soft, 0.7f)
                        .keys (pitchKeys, 400, 4000).space (cloud, 0.8f, 9, 0.35f).preset);
}

// Sizes stay at 80 or below, and every preset uses the drop shape except one with glass.
void addRain (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Rain On Tin", "RAIN")
                        .drops (0.5f, 0.8f, 25, 60, 0.9f, 0, 12, octaves, 0, drop, 0.8f)
                        .space (room, 0.4f, 1.2f, 0.2f).volume (-2).preset);
    bank.push_back (Builder ("First Drops", "RAIN")
                        .drops (0.4f, 0.6f, 40, 6, 0.9f, 12, 12, octaves, 0, drop, 0.9f)
                        .echo (digital, echo316, 0.3f, 0.1f, 0.25f).space (plate, 0.6f, 3, 0.25f).preset);
    bank.push_back (Builder ("Gutter Overflowing", "RAIN")
                        .drops (0.6f, 0.7f, 60, 80, 0.8f, -12, 12, octaves, 0.2f, drop, 0.7f)
                        .space (hall, 0.6f, 3, 0.25f).volume (-3).preset);
    bank.push_back (Builder ("Drizzle In The Pines", "RAIN")
                        .drops (0.45f, 0.9f, 20, 45, 1.0f, 0, 24, octaves, 0, drop, 1.0f)
                        .color (5000, 0.2f, 0, 0).space (hall, 0.7f, 4, 0.3f).preset);
    // noSpace() is stated outright, so the preset stays dry of space even if the default of that
    // switch is on.
    bank.push_back (Builder ("Hail Of Seeds", "RAIN")
                        .drops (0.5f, 1.0f, 12, 110, 1.0f, 12, 12, octaves, 0, glass, 0.9f)
                        .noSpace().volume (-4).preset);
    bank.push_back (Builder ("Leaking Roof", "RAIN")
                        .drops (0.3f, 0.4f, 50, 3, 0.8f, 0, 7, fifths, 0, drop, 0.6f)
                        .echo (tape, echo38, 0.5f, 0.3f, 0.3f).space (room, 0.5f, 2, 0.25f).preset);
    bank.push_back (Builder ("Puddles On Concrete", "RAIN")
                        .drops (0.65f, 0.5f, 80, 20, 0.7f, -12, 12, octaves, 0.3f, drop, 0.6f)
                        .color (3000, 0.3f, 0, 0).space (room, 0.5f, 1.5f, 0.3f).preset);
    // Drive is 0.2 here, which adds about 2.8 dB, so the stored volume is about +1.8 and not -1.
    bank.push_back (Builder ("Storm Behind Glass", "RAIN")
                        .drops (0.5f, 0.9f, 30, 120, 1.0f, 0, 24, octaves, 0.4f, drop, 0.5f)
                        .color (2200, 0.15f, 0.2f, 0).space (hall, 0.8f, 5, 0.35f).volume (-1).preset);
    bank.push_back (Builder ("Drops Counting Seconds", "RAIN")
                        .drops (0.5f, 0.3f, 70, 1, 0.2f, 0, 0, octaves, 0, drop, 0.5f)
                        .keys (pitchKeys, 1, 800).space (plate, 0.6f, 4, 0.3f).volume (4).preset);
}

// Every preset in this group sets a grid and a bits value above 0. Many also use drive, so their
// low volumes are starting points that correctDrive raises.
void addGlitch (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Broken Abacus", "GLITCH")
                        .drops (0.3f, 0.3f, 35, 24, 0.6f, 0, 12, octaves, 0.2f, glass, 0.5f)
                        .grid (grid16).color (6000, 0.3f, 0, 0.5f).noSpace().volume (-2).preset);
    bank.push_back (Builder ("Machine Counting Wrong", "GLITCH")
                        .drops (0.5f, 0.4f, 30, 32, 0.7f, 0, 7, fifths, 0.3f, drop, 0.6f)
                        .grid (grid32).color (5000, 0.35f, 0.3f, 0.3f).space (room, 0.3f, 0.8f, 0.15f)
                        .volume (-3).preset);
    bank.push_back (Builder ("Splinters", "GLITCH")
                        .drops (0.6f, 0.7f, 10, 60, 0.9f, 12, 24, octaves, 0.5f, glass, 0.9f)
                        .grid (grid32).color (8000, 0.2f, 0, 0.6f).space (plate, 0.4f, 1.5f, 0.2f)
                        .volume (-3).preset);
    bank.push_back (Builder ("Cracked Data", "GLITCH")
                        .drops (0.4f, 0.5f, 18, 40, 0.8f, 0, 12, semitones, 0.4f, glass, 0.7f)
                        .grid (grid16T).color (4500, 0.4f, 0.4f, 0.7f).noSpace().volume (-4).preset);
    bank.push_back (Builder ("Teeth Of The Clock", "GLITCH")
                        .drops (0.25f, 0.2f, 40, 16, 0.4f, 0, 0, octaves, 0, drop, 0.6f)
                        .grid (grid16).color (7000, 0.25f, 0, 0.3f).echo (digital, echo16, 0.45f, 0, 0.3f)
                        .space (room, 0.4f, 1, 0.15f).preset);
    // The strongest drive in this group: 0.6 gives h = 5.2 and a gain of about 6.8 dB, so the
    // volume of -5 is stored as about +1.8.
    bank.push_back (Builder ("Tasted Static", "GLITCH")
                        .drops (0.5f, 0.6f, 15, 70, 0.9f, 0, 12, octaves, 0.3f, glass, 0.8f)
                        .grid (grid32).color (3500, 0.5f, 0.6f, 0.8f).space (room, 0.3f, 0.7f, 0.15f)
                        .volume (-5).preset);
    bank.push_back (Builder ("Skipping Needle", "GLITCH")
                        .drops (0.45f, 0.1f, 60, 8, 0.5f, 0, 0, octaves, 0.5f, drop, 0.5f)
                        .grid (grid8).color (4000, 0.3f, 0, 0.2f).echo (tape, echo16, 0.6f, 0.5f, 0.35f)
                        .noSpace().preset);
    bank.push_back (Builder ("Code In The Frost", "GLITCH")
                        .drops (0.7f, 0.3f, 25, 30, 0.6f, 12, 12, octaves, 0.2f, glass, 0.7f)
                        .grid (grid16).color (9000, 0.3f, 0.1f, 0.5f).space (shimmer, 0.6f, 4, 0.25f)
                        .volume (-1).preset);
    bank.push_back (Builder ("Misfiring Relay", "GLITCH")
                        .drops (0.35f, 0.5f, 22, 50, 0.7f, -12, 12, octaves, 0.4f, glass, 0.5f)
                        .grid (grid32).color (4000, 0.5f, 0.5f, 0.4f).noSpace().volume (-3)
                        .lfo1 (randomWave, rate16, toPosition, 0.4f).preset);
    bank.push_back (Builder ("Glass Beads On Concrete", "GLITCH")
                        .drops (0.55f, 0.5f, 20, 36, 0.7f, 12, 12, octaves, 0, glass, 0.8f)
                        .grid (grid16T).color (6500, 0.4f, 0.2f, 0.2f).space (room, 0.5f, 1.2f, 0.2f)
                        .volume (-2).preset);
    // Drive 0.4 adds about 5.1 dB, which nearly cancels the -5: the stored volume is close to 0.
    bank.push_back (Builder ("Little Electric Bites", "GLITCH")
                        .drops (0.4f, 0.8f, 8, 90, 1.0f, 0, 24, semitones, 0.5f, glass, 1.0f)
                        .grid (grid32).color (5500, 0.6f, 0.4f, 0.6f).noSpace().volume (-5).preset);
}

void addChoir (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Choir Of Drops", "CHOIR")
                        .drops (0.5f, 0.15f, 350, 20, 0.4f, 0, 12, octaves, 0, swell, 0.6f)
                        .keys (pitchKeys, 300, 3000).space (hall, 0.8f, 7, 0.35f).preset);
    bank.push_back (Builder ("Minor Glass Choir", "CHOIR")
                        .drops (0.55f, 0.2f, 250, 24, 0.5f, 12, 12, minorScale, 0, glass, 0.6f)
                        .keys (pitchKeys, 150, 2500).space (plate, 0.75f, 6, 0.3f).volume (1).preset);
    bank.push_back (Builder ("Five Bells Of Mirrel", "CHOIR")
                        .drops (0.6f, 0.2f, 160, 28, 0.6f, 12, 12, pentatonic, 0, drop, 0.5f)
                        .keys (pitchKeys, 20, 2500).space (plate, 0.7f, 5, 0.3f).volume (3).preset);
    bank.push_back (Builder ("Octaves Of Frost", "CHOIR")
                        .drops (0.45f, 0.1f, 400, 18, 0.35f, 12, 24, octaves, 0, soft, 0.7f)
                        .keys (pitchKeys, 400, 4000).space (shimmer, 0.8f, 8, 0.35f).preset);
    bank.push_back (Builder ("Voices In The Thread", "CHOIR")
                        .drops (0.4f, 0.1f, 500, 14, 0.3f, 0, 7, fifths, 0, swell, 0.5f)
                        .keys (pitchKeys, 600, 4000).space (hall, 0.85f, 8, 0.35f).preset);
    bank.push_back (Builder ("Low Monks", "CHOIR")
                        .drops (0.5f, 0.08f, 800, 10, 0.25f, -12, 12, octaves, 0, swell, 0.4f)
                        .keys (pitchKeys, 800, 5000).space (hall, 0.9f, 10, 0.35f).volume (3).preset);
    // fine() writes its own row beside the pitch of 12 from drops(), so the two offsets are kept
    // apart and can be changed separately.
    bank.push_back (Builder ("Glass Harmonium", "CHOIR")
                        .drops (0.6f, 0.05f, 450, 16, 0.2f, 12, 0, octaves, 0, glass, 0.5f)
                        .fine (6).keys (pitchKeys, 250, 3500).space (plate, 0.7f, 7, 0.3f).preset);
    // Uses the second LFO alone; the rows of the first one stay at their defaults. It is the only
    // preset in the bank that calls lfo2().
    bank.push_back (Builder ("A Hymn Without Words", "CHOIR")
                        .drops (0.58f, 0.2f, 700, 12, 0.4f, 0, 12, minorScale, 0, soft, 0.5f)
                        .keys (pitchKeys, 1200, 6000).space (cloud, 1.0f, 12, 0.4f)
                        .lfo2 (sine, rate8Bars, toScatter, 0.3f).preset);
    bank.push_back (Builder ("Fifths In The Snow", "CHOIR")
                        .drops (0.5f, 0.15f, 600, 12, 0.3f, 0, 14, fifths, 0, swell, 0.6f)
                        .keys (pitchKeys, 700, 5000).space (cloud, 0.9f, 10, 0.4f).preset);
}

// Two separate settings can turn sound around here: the reverse amount in drops(), from 0.5 to 1
// in this group, and the echo type named backward. Some presets use just the first.
void addBackward (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Rain Falling Up", "BACKWARD")
                        .drops (0.5f, 0.7f, 40, 50, 0.8f, 0, 12, octaves, 1, drop, 0.8f)
                        .echo (backward, echo8, 0.4f, 0.2f, 0.3f).space (hall, 0.7f, 5, 0.3f).preset);
    bank.push_back (Builder ("Inhale", "BACKWARD")
                        .drops (0.4f, 0.1f, 900, 6, 0.2f, 0, 0, octaves, 1, swell, 0.5f)
                        .keys (pitchKeys, 500, 3000).space (cloud, 0.8f, 7, 0.35f).volume (2).preset);
    bank.push_back (Builder ("Mirror Thread", "BACKWARD")
                        .drops (0.5f, 0.2f, 300, 16, 0.4f, 0, 0, octaves, 0.5f, soft, 0.7f)
                        .space (hall, 0.7f, 5, 0.3f).preset);
    // Scan takes negative values as well; set() stores the sign unchanged.
    bank.push_back (Builder ("Time Unspooling", "BACKWARD")
                        .drops (0.8f, 0.1f, 400, 12, 0.3f, 0, 0, octaves, 0.9f, swell, 0.6f)
                        .scan (-1).echo (backward, echo4, 0.45f, 0.3f, 0.3f).space (cloud, 0.8f, 8, 0.35f).preset);
    bank.push_back (Builder ("Backward Bells", "BACKWARD")
                        .drops (0.6f, 0.3f, 160, 20, 0.5f, 12, 12, pentatonic, 1, swell, 0.5f)
                        .echo (backward, echo4, 0.4f, 0.2f, 0.25f).space (hall, 0.7f, 5, 0.3f).volume (3).preset);
    // Scan gets both a fixed value of -0.5 and an LFO aimed at it, stored in different rows, so
    // changing one leaves the other as it is.
    bank.push_back (Builder ("The Tide Pulls Back", "BACKWARD")
                        .drops (0.6f, 0.15f, 500, 10, 0.3f, 0, 7, fifths, 0.8f, swell, 0.6f)
                        .scan (-0.5f).echo (tape, echo2, 0.5f, 0.4f, 0.25f).space (hall, 0.85f, 9, 0.35f)
                        .lfo1 (sine, rate4Bars, toScan, 0.4f).preset);
    bank.push_back (Builder ("Sucked Through The Glass", "BACKWARD")
                        .drops (0.5f, 0.3f, 200, 24, 0.6f, 12, 12, octaves, 1, glass, 0.8f)
                        .space (plate, 0.7f, 4, 0.3f).preset);
    bank.push_back (Builder ("Unwritten Letter", "BACKWARD")
                        .drops (0.35f, 0.1f, 700, 7, 0.25f, 0, 5, minorScale, 0.85f, swell, 0.5f)
                        .keys (pitchKeys, 900, 5000).space (cloud, 0.85f, 10, 0.4f).volume (3).preset);
}

// Every preset here uses placeKeys, and all keep scatter at 0 and spray at 0.05 or less. A new
// preset for this group should keep the mode, since leaving out keys() would fall back to the
// default one.
void addPlace (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Beads On A String", "PLACE")
                        .drops (0.5f, 0.02f, 120, 12, 0.1f, 0, 0, octaves, 0, drop, 0.5f)
                        .keys (placeKeys, 2, 400).space (room, 0.5f, 1.5f, 0.2f).preset);
    // Position and spray are both 0, written as whole numbers; they are the first two arguments,
    // not switches.
    bank.push_back (Builder ("Twenty Four Stones", "PLACE")
                        .drops (0, 0, 90, 16, 0.1f, 0, 0, octaves, 0, glass, 0.5f)
                        .grid (grid16).keys (placeKeys, 1, 200).noSpace().preset);
    bank.push_back (Builder ("Pages Of The Thread", "PLACE")
                        .drops (0.25f, 0.01f, 250, 8, 0.1f, 0, 0, octaves, 0, soft, 0.4f)
                        .keys (placeKeys, 10, 1200).noSpace().preset);
    bank.push_back (Builder ("Rosary", "PLACE")
                        .drops (0.5f, 0.03f, 140, 10, 0.15f, 0, 0, octaves, 0, drop, 0.5f)
                        .grid (grid8).keys (placeKeys, 5, 600).space (hall, 0.6f, 4, 0.25f).preset);
    bank.push_back (Builder ("Hand Along The Fence", "PLACE")
                        .drops (0.3f, 0.05f, 180, 14, 0.2f, 0, 0, octaves, 0, soft, 0.6f)
                        .scan (0.5f).keys (placeKeys, 20, 900).space (room, 0.5f, 2, 0.25f).preset);
    // Drive 0.15 adds about 2.2 dB, so the -1 written here becomes about +1.2.
    bank.push_back (Builder ("Keys Of Ice", "PLACE")
                        .drops (0.6f, 0.04f, 100, 18, 0.2f, 12, 0, octaves, 0, glass, 0.6f)
                        .keys (placeKeys, 1, 700).color (7000, 0.3f, 0.15f, 0).space (shimmer, 0.7f, 6, 0.3f)
                        .volume (-1).preset);
    bank.push_back (Builder ("Every Key A Moment", "PLACE")
                        .drops (0.5f, 0, 300, 10, 0.1f, 0, 0, octaves, 0, swell, 0.5f)
                        .keys (placeKeys, 60, 2000).space (hall, 0.75f, 6, 0.3f).volume (1).preset);
    bank.push_back (Builder ("Backwards Index", "PLACE")
                        .drops (0.5f, 0.02f, 200, 12, 0.15f, 0, 0, octaves, 1, swell, 0.5f)
                        .keys (placeKeys, 30, 1500).space (plate, 0.6f, 4, 0.25f).preset);
}

// Most volumes here are lowered, alongside densities from 70 to 120. Only the two presets with
// drive have theirs raised again afterwards.
void addSwarm (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Swarm Of Glints", "SWARM")
                        .drops (0.5f, 0.6f, 25, 110, 0.9f, 12, 12, octaves, 0.2f, glass, 1.0f)
                        .width (1.6f).space (cloud, 0.7f, 5, 0.3f).volume (-3).preset);
    bank.push_back (Builder ("Frost Crickets", "SWARM")
                        .drops (0.65f, 0.5f, 15, 90, 0.8f, 24, 0, octaves, 0, glass, 0.9f)
                        .space (room, 0.4f, 1, 0.2f).volume (-4).preset);
    bank.push_back (Builder ("A Thousand Threads", "SWARM")
                        .drops (0.4f, 1.0f, 60, 120, 1.0f, 0, 0, octaves, 0.3f, soft, 1.0f)
                        .fine (-8).space (hall, 0.8f, 6, 0.3f).volume (-4).preset);
    // Drive 0.3 adds about 4.0 dB, so the stored volume is about -2.
    bank.push_back (Builder ("Static Lights", "SWARM")
                        .drops (0.5f, 0.8f, 12, 100, 1.0f, 12, 24, octaves, 0.3f, glass, 1.0f)
                        .color (6000, 0.3f, 0.3f, 0.4f).noSpace().volume (-6).preset);
    bank.push_back (Builder ("Glitter In The Dark", "SWARM")
                        .drops (0.6f, 0.7f, 20, 80, 0.9f, 12, 24, pentatonic, 0.2f, glass, 0.9f)
                        .keys (pitchKeys, 50, 1500).space (cloud, 0.8f, 7, 0.35f).preset);
    // The only preset that uses anyPitch, with a scatter of just 1. Its drive of 0.3 moves the
    // volume from -3 to about +1.
    bank.push_back (Builder ("Bees In Winter", "SWARM")
                        .drops (0.3f, 0.4f, 70, 100, 0.5f, 0, 1, anyPitch, 0, soft, 0.5f)
                        .fine (12).color (3000, 0.4f, 0.3f, 0).space (room, 0.5f, 1.5f, 0.25f).volume (-3)
                        .lfo1 (drift, rate2, toTone, 0.3f).preset);
    bank.push_back (Builder ("Snow Under Lamplight", "SWARM")
                        .drops (0.55f, 0.9f, 40, 70, 0.8f, 12, 12, octaves, 0.1f, soft, 1.0f)
                        .space (shimmer, 0.8f, 8, 0.35f).preset);
    bank.push_back (Builder ("Wires Singing", "SWARM")
                        .drops (0.45f, 0.4f, 80, 90, 0.7f, 0, 7, fifths, 0, soft, 0.8f)
                        .keys (pitchKeys, 200, 2000).space (plate, 0.7f, 5, 0.3f).preset);
}

// Every preset here sets a grid. Density is still given in drops() and stored in its own row, so
// both must be chosen when a rhythm is changed.
void addPulse (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Drops In Sixteenths", "PULSE")
                        .drops (0.5f, 0.1f, 70, 16, 0.2f, 0, 0, octaves, 0, drop, 0.5f)
                        .grid (grid16).echo (digital, echo8, 0.3f, 0, 0.2f).noSpace().preset);
    bank.push_back (Builder ("Ratchets Of Rain", "PULSE")
                        .drops (0.45f, 0.4f, 35, 32, 0.6f, 0, 12, octaves, 0.2f, drop, 0.7f)
                        .grid (grid32).echo (digital, echo16, 0.35f, 0.05f, 0.25f).space (room, 0.5f, 1.5f, 0.2f).preset);
    bank.push_back (Builder ("Triplet Mirrel", "PULSE")
                        .drops (0.6f, 0.15f, 90, 12, 0.3f, 0, 7, fifths, 0, drop, 0.5f)
                        .grid (grid8T).echo (tape, echo4T, 0.4f, 0.2f, 0.25f).space (plate, 0.5f, 3, 0.2f)
                        .volume (4).preset);
    bank.push_back (Builder ("Pendulum Of Pearls", "PULSE")
                        .drops (0.5f, 0.05f, 150, 4, 0.2f, 12, 12, octaves, 0, glass, 0.9f)
                        .grid (grid4).keys (pitchKeys, 5, 1500).space (plate, 0.6f, 4, 0.25f).volume (2).preset);
    bank.push_back (Builder ("Machine Under Frost", "PULSE")
                        .drops (0.4f, 0.15f, 45, 20, 0.4f, -12, 0, octaves, 0, drop, 0.4f)
                        .grid (grid16).color (2500, 0.45f, 0.4f, 0.2f).noSpace().volume (-3).preset);
    bank.push_back (Builder ("Water Clock", "PULSE")
                        .drops (0.55f, 0.2f, 90, 8, 0.3f, 0, 7, fifths, 0, drop, 0.6f)
                        .grid (grid8).echo (tape, echo38, 0.45f, 0.25f, 0.25f).space (room, 0.6f, 2, 0.25f).preset);
    bank.push_back (Builder ("Loose Beads Falling", "PULSE")
                        .drops (0.5f, 0.5f, 50, 24, 0.7f, 12, 12, pentatonic, 0, glass, 0.8f)
                        .grid (grid16T).space (plate, 0.5f, 2.5f, 0.2f).preset);
    bank.push_back (Builder ("Slow Ratchet", "PULSE")
                        .drops (0.45f, 0.1f, 220, 6, 0.2f, 0, 0, octaves, 0.2f, drop, 0.5f)
                        .grid (grid4).space (hall, 0.7f, 5, 0.3f).volume (1).preset);
}

// All presets here pitch down by 12 or 24 and switch color on with a tone from 600 to 1800. Those
// with drive end louder than the volume in their chain.
void addDark (std::vector<Preset>& bank)
{
    bank.push_back (Builder ("Under The Floorboards", "DARK")
                        .drops (0.4f, 0.2f, 300, 12, 0.4f, -12, 0, octaves, 0.1f, soft, 0.5f)
                        .color (800, 0.3f, 0.3f, 0).space (room, 0.6f, 2.5f, 0.3f).volume (-1).preset);
    // Drive 0.5 gives h = 4.5 and a ratio of about 2.0, which is 6.0 dB: the volume of -3 is
    // stored as about +3.
    bank.push_back (Builder ("Coal Seam", "DARK")
                        .drops (0.5f, 0.15f, 450, 10, 0.3f, -24, 12, octaves, 0, swell, 0.4f)
                        .color (600, 0.4f, 0.5f, 0.1f).space (hall, 0.8f, 7, 0.3f).volume (-3).preset);
    bank.push_back (Builder ("Black Water Hymn", "DARK")
                        .drops (0.45f, 0.1f, 700, 8, 0.3f, -12, 12, minorScale, 0, swell, 0.4f)
                        .keys (pitchKeys, 600, 5000).color (1200, 0.25f, 0, 0).width (0.6f)
                        .space (hall, 0.9f, 10, 0.35f).volume (3).preset);
    bank.push_back (Builder ("Cave Drip", "DARK")
                        .drops (0.5f, 0.3f, 60, 3, 0.6f, -12, 12, octaves, 0, drop, 0.7f)
                        .color (1500, 0.5f, 0, 0).echo (tape, echo38, 0.5f, 0.2f, 0.3f)
                        .space (hall, 1.0f, 9, 0.4f).volume (4).preset);
    bank.push_back (Builder ("Rust And Smoke", "DARK")
                        .drops (0.55f, 0.3f, 200, 18, 0.5f, -12, 7, fifths, 0.3f, drop, 0.6f)
                        .color (1800, 0.35f, 0.6f, 0.3f).space (room, 0.6f, 3, 0.25f).volume (-5).preset);
    bank.push_back (Builder ("Night Under Snow", "DARK")
                        .drops (0.4f, 0.05f, 1100, 5, 0.2f, -12, 0, octaves, 0, soft, 0.5f)
                        .keys (pitchKeys, 1200, 6000).color (1000, 0.2f, 0, 0).space (cloud, 1.0f, 14, 0.4f)
                        .volume (5).preset);
    bank.push_back (Builder ("Engine Room Below", "DARK")
                        .drops (0.5f, 0.2f, 90, 24, 0.4f, -24, 0, octaves, 0, drop, 0.4f)
                        .grid (grid8).color (700, 0.5f, 0.4f, 0.2f).noSpace().volume (-2).preset);
    // Drive 0.25 adds about 3.4 dB on top of a volume that is already positive, so 3 becomes about
    // 6.4, still below the limit of 12.
    bank.push_back (Builder ("Lantern In The Mine", "DARK")
                        .drops (0.48f, 0.2f, 350, 12, 0.4f, -12, 0, octaves, 0.2f, drop, 0.5f)
                        .keys (pitchKeys, 40, 2500).color (1400, 0.4f, 0.25f, 0)
                        .echo (bucket, echo38, 0.5f, 0.2f, 0.25f).space (hall, 0.8f, 6, 0.3f).volume (3).preset);
    bank.push_back (Builder ("Deep Green", "DARK")
                        .drops (0.5f, 0.15f, 500, 10, 0.35f, -12, 7, fifths, 0, swell, 0.6f)
                        .keys (pitchKeys, 500, 4000).color (1600, 0.45f, 0, 0).space (hall, 0.85f, 8, 0.35f)
                        .lfo1 (drift, rate4Bars, toTone, 0.3f).preset);
}

// Every chain here calls live() after drops() and none calls keys(), so the keys stay off.
void addLive (std::vector<Preset>& bank)
{
    // Positions near 1 stay close to the write head, so the drops follow what is being played.
    bank.push_back (Builder ("Live Mirrel", "LIVE")
                        .drops (0.85f, 0.1f, 160, 16, 0.4f, 0, 0, octaves, 0, soft, 0.5f)
                        .live (0.6f).space (cloud, 0.7f, 5, 0.3f).preset);
    bank.push_back (Builder ("Your Voice In Frost", "LIVE")
                        .drops (0.8f, 0.1f, 250, 14, 0.3f, 12, 0, octaves, 0, soft, 0.6f)
                        .live (0.5f).space (shimmer, 0.8f, 8, 0.35f).preset);
    bank.push_back (Builder ("Echo Of A Moment Ago", "LIVE")
                        .drops (0.5f, 0.2f, 200, 12, 0.4f, 0, 0, octaves, 0, soft, 0.6f)
                        .live (0.5f).echo (tape, echo4, 0.55f, 0.3f, 0.35f).space (hall, 0.7f, 5, 0.25f).preset);
    bank.push_back (Builder ("Live Rain", "LIVE")
                        .drops (0.7f, 0.6f, 30, 60, 0.9f, 0, 12, octaves, 0.2f, drop, 0.8f)
                        .live (0.6f).space (room, 0.5f, 1.5f, 0.25f).volume (-2).preset);
    bank.push_back (Builder ("Drums Into Glass", "LIVE")
                        .drops (0.9f, 0.05f, 60, 16, 0.3f, 12, 12, octaves, 0, glass, 0.7f)
                        .grid (grid16).live (0.5f).space (plate, 0.6f, 3, 0.25f).preset);
    bank.push_back (Builder ("Backward Listening", "LIVE")
                        .drops (0.75f, 0.15f, 350, 10, 0.3f, 0, 0, octaves, 1, swell, 0.6f)
                        .live (0.6f).space (hall, 0.7f, 5, 0.3f).preset);
    bank.push_back (Builder ("Guitar Becomes Fog", "LIVE")
                        .drops (0.7f, 0.3f, 800, 8, 0.4f, 0, 12, octaves, 0, swell, 0.7f)
                        .live (0.7f).color (2500, 0.15f, 0, 0).space (cloud, 0.9f, 12, 0.4f).volume (1).preset);
    bank.push_back (Builder ("Live Choir", "LIVE")
                        .drops (0.8f, 0.15f, 400, 16, 0.4f, 0, 12, fifths, 0, swell, 0.6f)
                        .live (0.6f).space (hall, 0.85f, 8, 0.35f).preset);
    // Spray is 0 and chaos 0.1, so the position of 0.95 is stored with almost no variation around
    // it; the grid and the echo carry the rest.
    bank.push_back (Builder ("Stutter What I Play", "LIVE")
                        .drops (0.95f, 0, 60, 16, 0.1f, 0, 0, octaves, 0, drop, 0.4f)
                        .grid (grid32).live (0.5f).echo (digital, echo16, 0.4f, 0, 0.3f).noSpace().preset);
    bank.push_back (Builder ("Live Under Ice", "LIVE")
                        .drops (0.75f, 0.2f, 600, 8, 0.3f, -12, 0, octaves, 0, soft, 0.5f)
                        .live (0.6f).color (1100, 0.3f, 0, 0).space (hall, 1.0f, 12, 0.4f).volume (2).preset);
}

// The order of the calls below fixes each preset's index. Code that keeps an index into the list
// would point to another preset if a group moved or grew.
std::vector<Preset> build()
{
    std::vector<Preset> bank;
    // INIT plus the 100 presets of the eleven groups. A wrong number here would do no harm beyond
    // extra memory or a reallocation, but it should follow the bank when presets are added.
    bank.reserve (101);
    // No chained calls, so this preset is purely the rows' defaults, and it comes first in the
    // list.
    bank.push_back (Builder ("INIT", "INIT").preset);
    addCloud (bank);
    addMist (bank);
    addRain (bank);
    addGlitch (bank);
    addChoir (bank);
    addBackward (bank);
    addPlace (bank);
    addSwarm (bank);
    addPulse (bank);
    addDark (bank);
    addLive (bank);

    // Runs once, after every group is in, and over INIT too. It must change the presets in place,
    // hence the reference, and must not be repeated, because each pass would add the gain again.
    for (auto& preset : bank)
        correctDrive (preset);

    return bank;
}

} // namespace

const std::vector<Preset>& getFactoryPresets()
{
    // Built on the first call; threads that arrive meanwhile wait until build() has finished, and
    // later calls just return the same list. The first call allocates memory and strings, so it
    // should not come from the audio thread. The returned reference stays valid until the
    // program's static objects are destroyed.
    static const std::vector<Preset> bank = build();
    return bank;
}

} // namespace vorn::tessiva
