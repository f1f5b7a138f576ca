/*
 * Rolls new values straight into the caller's ParamValues: rollRandom clamps the amount, wraps
 * values and generator in a Roll and runs one method for each ticked part. Continuous rows are
 * nudged from where they stand, many then held to a limit, while choices and switches are
 * re-picked or flipped by chance. Some draws happen only when an earlier one succeeds, so adding,
 * removing or reordering a draw changes what the same seed gives from there on.
 */
#include "editor/RollRandom.h"

#include "engine/Nudge.h"

#include <algorithm>

namespace vorn::tessiva
{

namespace
{
// One roll over the values, every draw from the one generator in the order written.
struct Roll
{
    ParamValues& v;
    float a;
    juce::Random& random;

    float u() { return random.nextFloat(); }
    int n (int k) { return random.nextInt (k); }
    float nudged (int r, float amount) { return nudge (v[(size_t) r], r, amount, random); }
    // Assumes a choice row counts in whole steps from 0: a max of 6 gives 7 choices, and n (7)
    // picks 0 to 6.
    static int choices (int r) { return (int) getParamSpec (r).max + 1; }
    void set (int r, float value) { v[(size_t) r] = value; }
    void flip (int r) { set (r, v[(size_t) r] > 0.5f ? 0.0f : 1.0f); }
    // The pick costs a second draw, made only when the first passes. A chance of 0.7 * a + 0.3
    // makes it certain at full amount, though it may land on the present value.
    void pickIf (int r, float chance)
    {
        if (u() <= chance)
            set (r, (float) n (choices (r)));
    }

    void thread()
    {
        set (row::position, nudged (row::position, a));
        if (u() < 0.55f - 0.3f * a)
            set (row::scan, 0.0f);
        else
            set (row::scan, juce::jlimit (-1.0f, 1.0f, nudged (row::scan, 0.5f * a)));
        set (row::spray, nudged (row::spray, a));
        set (row::size, nudged (row::size, a));
        // The cap applies after the nudge: a result of 90 becomes 60 at amount 0.5 and stays 90 at
        // 0.8.
        set (row::density, std::min (nudged (row::density, a), a > 0.7f ? 120.0f : 60.0f));
        set (row::chaos, nudged (row::chaos, a));
        // The shift reaches 2 * a either way: at amount 0.5 a draw of 0.75 adds 0.5.
        if (u() < 0.3f * a)
            set (row::thread, juce::jlimit (0.0f, 4.0f, v[row::thread] + (2.0f * u() - 1.0f) * 2.0f * a));
        if (u() < 0.5f * a + 0.25f)
            set (row::grid, u() < 0.5f ? 0.0f : (float) (1 + n (6)));
    }

    void drops()
    {
        static constexpr float pitches[] { 0, 0, 0, 12, -12, 7, -5, 24, -24, 5 };
        // Up to 0.6 only the first five entries are in reach, 0 and the two 12s; the repeated
        // zeros weight the draw, three in five there and three in ten over the whole table.
        if (u() < 0.5f * a + 0.3f)
            set (row::pitch, pitches[n (a > 0.6f ? 10 : 5)]);
        if (u() >= 0.7f)
            set (row::fine, nudged (row::fine, 0.3f * a));
        if (u() < 0.4f)
            set (row::scatter, 0.0f);
        else
            set (row::scatter, nudged (row::scatter, a));
        pickIf (row::steps, 0.7f * a + 0.3f);
        // Below 0.6 the scatter always lands on a scale: FREE becomes SEMI.
        if (a < 0.6f && v[row::steps] == 0.0f)
            set (row::steps, 2.0f);
        if (u() < 0.5f)
            set (row::reverse, 0.0f);
        else
            set (row::reverse, nudged (row::reverse, a));
        pickIf (row::shape, 0.7f * a + 0.3f);
        set (row::pan, nudged (row::pan, a));
    }

    void keys()
    {
        pickIf (row::keysMode, 0.35f * a + 0.3f);
        set (row::keysAttack, nudged (row::keysAttack, a));
        set (row::keysRelease, nudged (row::keysRelease, a));
    }

    void color()
    {
        if (u() < 0.35f * a + 0.2f)
            flip (row::colorOn);
        const float tone = nudged (row::tone, a);
        const float resonance = nudged (row::resonance, a);
        set (row::tone, std::max (tone, 500.0f));
        set (row::resonance, std::min (resonance, 0.8f));
        set (row::drive, nudged (row::drive, a));
        // Half the rolls clear the row; the others stay under a ceiling that grows with the
        // amount, 0.5 at amount 0.5.
        if (u() < 0.5f)
            set (row::bits, 0.0f);
        else
            set (row::bits, std::min (nudged (row::bits, a), 0.6f * a + 0.2f));
    }

    void echo()
    {
        if (u() < 0.35f * a + 0.2f)
            flip (row::echoOn);
        pickIf (row::echoType, 0.7f * a + 0.3f);
        pickIf (row::echoTime, 0.7f * a + 0.3f);
        set (row::echoFeedback, std::min (nudged (row::echoFeedback, a), 0.85f));
        set (row::echoWow, nudged (row::echoWow, a));
        set (row::echoMix, std::min (nudged (row::echoMix, a), 0.6f));
    }

    void space()
    {
        if (u() < 0.3f * a + 0.15f)
            flip (row::spaceOn);
        pickIf (row::spaceType, 0.7f * a + 0.3f);
        set (row::spaceSize, nudged (row::spaceSize, a));
        set (row::spaceDecay, std::min (nudged (row::spaceDecay, a), 12.0f));
        set (row::spaceMix, std::min (nudged (row::spaceMix, a), 0.6f));
    }

    void mixer()
    {
        set (row::lowCut, std::min (nudged (row::lowCut, 0.6f * a), 300.0f));
        set (row::width, nudged (row::width, 0.6f * a));
    }

    void lfos()
    {
        // Only targets before LOW CUT: an LFO on the mixer or the threads is no sound to roll.
        const int reachable = std::max (1, getLfoTargetNames().indexOf ("LOW CUT"));
        for (int k = 1; k <= 3; ++k)
        {
            // The LFO's other rows are reached as offsets from its switch, r + 1 to r + 4, so
            // these five must stay adjacent and in this order in the table.
            const int r = row::lfoOn (k);
            if (u() < 0.35f * a + 0.2f)
                flip (r);
            pickIf (r + 1, 0.7f * a + 0.3f);
            if (u() < 0.7f * a + 0.3f)
            {
                // Slow picks 5 to 9, otherwise anything from 0 to 11; the odds of slow fall from
                // 0.7 to 0.3 as the amount rises.
                const bool slow = u() < 0.7f - 0.4f * a;
                set (r + 2, slow ? (float) (5 + n (5)) : (float) n (12));
            }
            if (u() < 0.6f * a + 0.3f)
                set (r + 3, (float) n (reachable));
            // The nudged depth is also scaled down below full amount: 0.8 at amount 0.5 becomes
            // 0.6.
            set (r + 4, juce::jlimit (-1.0f, 1.0f, nudged (r + 4, a) * (0.5f * a + 0.5f)));
        }
    }
};
} // namespace

void rollRandom (ParamValues& values, const juce::StringArray& parts, float amount, juce::Random& random)
{
    Roll roll { values, juce::jlimit (0.0f, 1.0f, amount), random };
    // Part names match by exact case; a name not tested here is ignored.
    if (parts.contains ("THREAD", false)) roll.thread();
    if (parts.contains ("DROPS", false)) roll.drops();
    if (parts.contains ("KEYS", false)) roll.keys();
    if (parts.contains ("COLOR", false)) roll.color();
    if (parts.contains ("ECHO", false)) roll.echo();
    if (parts.contains ("SPACE", false)) roll.space();
    if (parts.contains ("MIXER", false)) roll.mixer();
    if (parts.contains ("LFO", false)) roll.lfos();
}

} // namespace vorn::tessiva
