// The audition voice: the MAP sound being previewed, crossfaded from the one before.
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

namespace
{
    // Linear read of frames i and i + 1 of a sound; false when the position is outside.
    inline bool readAudition (const Sample& s, double pos, float& left, float& right) noexcept
    {
        const int frames = s.buffer.getNumSamples();
        // The negated comparison also turns away a NaN position, before it can reach the cast to
        // int.
        if (! (pos >= 0.0) || pos >= (double) frames)
            return false;
        const int i = (int) pos;
        // Interpolation needs a following frame, so in a sound of 100 frames positions from 99 up
        // to 100 read as false and add nothing.
        if (i + 1 >= frames)
            return false;
        const float t = (float) (pos - (double) i);
        const float* l = s.buffer.getReadPointer (0);
        const float* r = s.buffer.getReadPointer (s.buffer.getNumChannels() > 1 ? 1 : 0);
        left = l[i] + t * (l[i + 1] - l[i]);
        right = r[i] + t * (r[i + 1] - r[i]);
        return true;
    }
}

void Engine::auditionPair (float& left, float& right) noexcept
{
    left = right = 0.0f;
    const bool currentOn = holdsSound (auditionCurrent);
    const bool previousOn = holdsSound (auditionPrevious);
    if (! currentOn && ! previousOn)
        return;

    // One fade serves both sounds, rising linearly over 15 ms: at 48000 Hz each call adds 1/720.
    // The current sound is weighted by it and the previous one by its complement, so the two
    // weights sum to 1.
    auditionFade = std::min (auditionFade + (float) (1.0 / (0.015 * sampleRate)), 1.0f);

    if (currentOn)
    {
        const Sample& s = *auditionCurrent;
        float l, r;
        if (readAudition (s, auditionPosition, l, r))
        {
            left += l * auditionFade;
            right += r * auditionFade;
        }
        // The step converts between rates: a 44100 Hz sound in a 48000 Hz engine moves 0.91875
        // frames per call.
        if (auditionPosition < (double) s.buffer.getNumSamples())
            auditionPosition += s.sampleRate / sampleRate;
        // The reference s is taken through auditionCurrent, so the sound is handed back only after
        // its last use.
        if (auditionPosition >= (double) s.buffer.getNumSamples())
            handBack (auditionCurrent);
    }

    if (previousOn)
    {
        const Sample& s = *auditionPrevious;
        float l, r;
        if (readAudition (s, auditionPreviousPosition, l, r))
        {
            left += l * (1.0f - auditionFade);
            right += r * (1.0f - auditionFade);
        }
        if (auditionPreviousPosition < (double) s.buffer.getNumSamples())
            auditionPreviousPosition += s.sampleRate / sampleRate;
        // At a full fade the previous sound's weight is zero, so it can go even with frames left
        // to play.
        if (auditionFade >= 1.0f || auditionPreviousPosition >= (double) s.buffer.getNumSamples())
            handBack (auditionPrevious);
    }
}

} // namespace vorn::tessiva
