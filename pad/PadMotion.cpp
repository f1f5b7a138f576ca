// The pad engine's timer: axis changes become moves of the targets, DRIVE moves the dot, a touch
// ends after a rest, and floating windows step back while the application is behind others.
#include "pad/PadEngine.h"

#include "pad/DriveShapes.h"
#include "pad/Unrecorded.h"

#include <algorithm>
#include <cmath>

namespace vorn::pad
{

namespace
{

// Below this an axis counts as not moved: host round trips and float noise are no gesture.
constexpr float kAxisThreshold = 1.0e-6f;
// A touch ends after this long without an axis move (unless DRIVE or the panel holds it).
constexpr juce::uint32 kTouchEndMs = 400;
// A stalled message thread advances the free-running DRIVE by at most this much time per tick.
constexpr double kLongestStepSeconds = 0.25;
// DRIFT legs are numbered into 0..2^30 - 1, so no leg, not even one before the song's start,
// takes the number that means "no leg yet".
constexpr long long kDriftLegWrap = 1LL << 30;
// Turns beyond this are folded back: a wild song position must not overflow the leg count.
constexpr double kLongestTurns = 1.0e6;

double saneTurns (double turns)
{
    return std::isfinite (turns) ? std::fmod (turns, kLongestTurns) : 0.0;
}

} // namespace

void Engine::timerCallback()
{
    if (redirected.exchange (false))
    {
        // A new state came in (restore, preset): no host may be left inside a begun gesture.
        endTouch();
        for (int i = 0; i < kNumAxes; ++i)
        {
            dirty[(size_t) i].store (false);
            movedElsewhere[(size_t) i].store (false);
            last[(size_t) i] = axisValue (i);
        }
        centreX = axisValue (0);
        centreY = axisValue (1);
    }

    ensureSetup();

    std::array<bool, kNumAxes> moved {};
    bool anyMoved = false;
    // Moves that DRIVE made last tick, or that came from elsewhere, are motion no hand began;
    // while the panel holds the dot the moves are the person's.
    bool motion = drove;
    drove = false;
    for (int i = 0; i < kNumAxes; ++i)
    {
        // Flagged elsewhere before dirty, so read after it: a move seen here has its origin too.
        if (! dirty[(size_t) i].exchange (false))
            continue;
        motion = movedElsewhere[(size_t) i].exchange (false) || motion;
        const float v = axisValue (i);
        if (std::abs (v - last[(size_t) i]) > kAxisThreshold)
        {
            last[(size_t) i] = v;
            moved[(size_t) i] = true;
            anyMoved = true;
        }
    }

    if (anyMoved)
    {
        ++changes;
        if (isOn())
        {
            lastTouchMs = surroundings->milliseconds();
            beginTouch();
            if (isCorners())
            {
                if (moved[0] || moved[1])
                    blendCorners (motion && ! held);
            }
            else
            {
                moveAxisTargets (moved, motion && ! held);
            }
        }
    }

    // The clock runs on every tick, so it never jumps when DRIVE starts.
    const double now = surroundings->preciseMilliseconds();
    const double dt = lastTickMs > 0.0 ? juce::jlimit (0.0, kLongestStepSeconds, (now - lastTickMs) / 1000.0) : 0.0;
    lastTickMs = now;

    if (isDriveOn() && ! held && isOn())
        driveStep (dt);
    else if (touching && ! held && surroundings->milliseconds() - lastTouchMs > kTouchEndMs)
        endTouch();

    followForeground();
}

void Engine::beginTouch()
{
    if (touching)
        return;

    touching = true;
    touchX = axisValue (0);
    touchY = axisValue (1);
    touched.clear();

    for (int i = 0; i < kNumAxes; ++i)
    {
        const int t = target (i);
        if (t < 0 || targetable[(size_t) t] == nullptr)
            continue;
        const bool repeat = std::any_of (touched.begin(), touched.end(), [t] (const Touch& k) { return k.target == t; });
        if (repeat)
            continue;
        touched.push_back ({ t, targetable[(size_t) t]->getValue() });
        targetable[(size_t) t]->beginChangeGesture();
    }
}

void Engine::endTouch()
{
    if (! touching)
        return;

    touching = false;
    for (const auto& k : touched)
        targetable[(size_t) k.target]->endChangeGesture();
    touched.clear();
    ++changes;
}

void Engine::write (juce::RangedAudioParameter& parameter, float normalised, bool motion)
{
    if (! motion)
    {
        parameter.setValueNotifyingHost (normalised);
        return;
    }
    moveUnrecorded (apvts, parameter, normalised);
    if (onMotion)
        onMotion (parameter);
}

void Engine::moveAxisTargets (const std::array<bool, kNumAxes>& moved, bool motion)
{
    // Axes sharing a target write in X, Y, Z, W order: the last one wins.
    for (int i = 0; i < kNumAxes; ++i)
    {
        if (! moved[(size_t) i])
            continue;
        const int t = axisTarget (i);
        if (t >= 0 && targetable[(size_t) t] != nullptr)
            write (*targetable[(size_t) t], last[(size_t) i], motion);
    }
}

void Engine::blendCorners (bool motion)
{
    const float x = last[0], y = last[1];
    // Top-left, top-right, bottom-left, bottom-right, with y growing upwards; they sum to 1.
    const std::array<float, kNumAxes> weight { (1.0f - x) * y, x * y, (1.0f - x) * (1.0f - y), x * (1.0f - y) };

    std::array<int, kNumAxes> corner {};
    std::array<float, kNumAxes> goal {};
    for (int k = 0; k < kNumAxes; ++k)
    {
        corner[(size_t) k] = cornerTarget (k);
        goal[(size_t) k] = cornerDown (k) ? 0.0f : 1.0f;
    }

    for (int i = 0; i < kNumAxes; ++i)
    {
        const int t = corner[(size_t) i];
        if (t < 0 || targetable[(size_t) t] == nullptr)
            continue;
        if (std::find (corner.begin(), corner.begin() + i, t) != corner.begin() + i)
            continue;

        float start = targetable[(size_t) t]->getValue();
        for (const auto& k : touched)
            if (k.target == t)
                start = k.start;

        // Pulled from where the touch found it towards each of its corners' goals.
        float v = start;
        for (int k = 0; k < kNumAxes; ++k)
            if (corner[(size_t) k] == t)
                v += weight[(size_t) k] * (goal[(size_t) k] - start);
        write (*targetable[(size_t) t], juce::jlimit (0.0f, 1.0f, v), motion);
    }
}

void Engine::driveStep (double dt)
{
    const double beats = driveBeats (driveRate());
    double turns;
    if (songPlaying.load (std::memory_order_relaxed))
    {
        turns = songPpq.load (std::memory_order_relaxed) / beats;
    }
    else
    {
        const double bpm = songBpm.load (std::memory_order_relaxed);
        phase = saneTurns (phase + dt * (std::isfinite (bpm) && bpm > 1.0 ? bpm : 120.0) / 60.0 / beats);
        turns = phase;
    }
    turns = saneTurns (turns);

    const int shapeIndex = driveShape();
    const double size = driveSize();
    const juce::Point<double> centre { centreX, centreY };
    const auto point = shapeIndex == shape::drift ? driftPoint (turns, size, centre)
                                                  : drivePoint (shapeIndex, turns, size, centre);

    // The next tick moves the targets from these like from any other axis change, as motion.
    if (auto* x = axes[0])
        write (*x, (float) juce::jlimit (0.0, 1.0, point.x), true);
    if (auto* y = axes[1])
        write (*y, (float) juce::jlimit (0.0, 1.0, point.y), true);
    drove = true;
}

juce::Point<double> Engine::driftPoint (double turns, double size, juce::Point<double> centre)
{
    const double q = 4.0 * turns;
    const double k = std::floor (q);
    const int leg = (int) ((((long long) k % kDriftLegWrap) + kDriftLegWrap) % kDriftLegWrap);

    if (leg != driftStep)
    {
        // Each quarter turn glides from the last goal to a new one near the centre.
        driftFrom = driftStep < 0 ? centre.toFloat() : driftTo;
        const float u1 = random.nextFloat();
        const float u2 = random.nextFloat();
        const double half = size / 2.0;
        driftTo = { (float) juce::jlimit (0.0, 1.0, centre.x + half * (2.0 * u1 - 1.0)),
                    (float) juce::jlimit (0.0, 1.0, centre.y + half * (2.0 * u2 - 1.0)) };
        driftStep = leg;
    }

    const float e = driftEase (q - k);
    return (driftFrom + (driftTo - driftFrom) * e).toDouble();
}

void Engine::followForeground()
{
    const bool foreground = surroundings->isForeground();

    if (foreground && lowered)
    {
        lowered = false;
        for (auto& window : loweredWindows)
            if (window != nullptr)
                window->setAlwaysOnTop (true);
        loweredWindows.clear();
    }
    else if (! foreground && ! lowered)
    {
        // Behind another application: menus close and floating windows stop covering it.
        lowered = true;
        surroundings->dismissMenus();
        for (int i = 0; i < surroundings->windowCount(); ++i)
        {
            auto* window = surroundings->window (i);
            if (window == nullptr || ! window->isVisible() || ! window->isAlwaysOnTop())
                continue;
            loweredWindows.emplace_back (window);
            window->setAlwaysOnTop (false);
        }
    }
}

} // namespace vorn::pad
