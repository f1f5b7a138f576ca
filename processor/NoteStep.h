#pragma once

#include "engine/Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vorn::tessiva
{

// Turns one MIDI event into changes of the KEYS voices: notes, sustain, all-notes-off and pitch
// bend. The channel filter has already run, so the channel is ignored.
void feedNote (Engine& engine, const juce::uint8* data, int size) noexcept;

// The voice a new note takes: the same note still sounding, else an idle voice, else the oldest
// releasing note, else the oldest note.
int chooseVoice (const Engine& engine, int note) noexcept;

} // namespace vorn::tessiva
