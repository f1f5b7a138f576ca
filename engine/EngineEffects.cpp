// ECHO and SPACE for one sub-block: the repeats, then the room over the drops and the repeats,
// into the effects bus. Each fades over 20 ms when switched; the reverb is cleared once it has
// faded out, and again only after it has sounded.
#include "engine/Engine.h"

#include <algorithm>

namespace vorn::tessiva
{

bool Engine::processEffects (const ParamValues& v, const CallValues& cv, int n) noexcept
{
    auto* effectsL = effectsBus[0].data();
    auto* effectsR = effectsBus[1].data();
    std::fill (effectsL, effectsL + n, 0.0f);
    std::fill (effectsR, effectsR + n, 0.0f);

    Echo::Params echoParams;
    echoParams.on = v[row::echoOn] >= 0.5f;
    echoParams.type = (int) v[row::echoType];
    echoParams.timeChoice = (int) v[row::echoTime];
    echoParams.feedback = v[row::echoFeedback];
    echoParams.wow = v[row::echoWow];
    echoParams.send = v[row::echoMix];
    echoParams.bpm = cv.bpm;
    echo.process (dropBus[0].data(), dropBus[1].data(), effectsL, effectsR, n, echoParams);

    const bool spaceOn = v[row::spaceOn] >= 0.5f;
    if (spaceFade < 0.0f)
        spaceFade = spaceOn ? 1.0f : 0.0f;
    if (spaceOn && ! spaceWasOn && spaceFade <= 0.0f && ! spaceClean)
    {
        space.reset();
        spaceClean = true;
    }
    spaceWasOn = spaceOn;

    const bool spaceActive = spaceOn || spaceFade > 0.0f;
    if (spaceActive)
    {
        auto* inL = spaceInput[0].data();
        auto* inR = spaceInput[1].data();
        for (int j = 0; j < n; ++j)
        {
            inL[j] = dropBus[0][(size_t) j] + effectsL[j];
            inR[j] = dropBus[1][(size_t) j] + effectsR[j];
        }

        vorn::SpaceReverb::Params room;
        room.size = v[row::spaceSize];
        room.decay = v[row::spaceDecay];
        room.damping = 0.45f;
        room.preDelayMs = 12.0f;
        room.freeze = false;
        room.level = v[row::spaceMix];
        room.type = std::clamp ((int) v[row::spaceType], 0, 5);
        spaceClean = false;

        if (spaceOn && spaceFade >= 1.0f)
        {
            space.process (inL, inR, effectsL, effectsR, n, room);
        }
        else
        {
            auto* scratchL = spaceScratch[0].data();
            auto* scratchR = spaceScratch[1].data();
            std::fill (scratchL, scratchL + n, 0.0f);
            std::fill (scratchR, scratchR + n, 0.0f);
            space.process (inL, inR, scratchL, scratchR, n, room);

            const float step = (float) (1.0 / (0.02 * sampleRate));
            for (int j = 0; j < n; ++j)
            {
                spaceFade = spaceOn ? std::min (spaceFade + step, 1.0f) : std::max (spaceFade - step, 0.0f);
                effectsL[j] += scratchL[j] * spaceFade;
                effectsR[j] += scratchR[j] * spaceFade;
            }
        }
    }

    // Faded out: cleared once, then left alone until SPACE sounds again.
    if (! spaceOn && spaceFade <= 0.0f && ! spaceClean)
    {
        space.reset();
        spaceClean = true;
    }

    return echo.isActive() || spaceActive;
}

} // namespace vorn::tessiva
