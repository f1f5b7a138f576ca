/*
 * Applies one MIDI message at a time to the engine's voices. feedNote parses the bytes and hands
 * notes, pedal and all-off messages to small handlers, which change voice fields and envelope
 * states; chooseVoice picks the voice a note-on takes over. A voice is held while its key is down
 * and sustained when the pedal keeps it after the key is let go.
 */
#include "processor/NoteStep.h"

#include "midimap/ShortMessage.h"

namespace vorn::tessiva
{
namespace
{

void noteOn (Engine& engine, int note, int velocity) noexcept
{
    auto& voice = engine.voices[(size_t) chooseVoice (engine, note)];
    voice.note = note;
    // Velocity 127 gives 1.0 and 64 about 0.5; velocities of 6 and below get the floor of 0.05.
    voice.gain = juce::jlimit (0.05f, 1.0f, (float) velocity * (1.0f / 127.0f));
    voice.held = true;
    voice.sustained = false;
    voice.state = envelope::attack;
    voice.countdown = 0.0;
    voice.burstLeft = 0;
    // The rising number records age, and chooseVoice takes the lowest as the oldest.
    voice.order = ++engine.noteCounter;
}

void noteOff (Engine& engine, int note) noexcept
{
    for (auto& voice : engine.voices)
    {
        // The held test keeps a repeated note-off from disturbing a voice that is already
        // sustained or releasing.
        if (voice.note != note || ! voice.held)
            continue;
        voice.held = false;
        if (engine.sustainPedal)
            voice.sustained = true;
        else
            voice.state = envelope::release;
    }
}

void allNotesOff (Engine& engine) noexcept
{
    for (auto& voice : engine.voices)
    {
        voice.held = false;
        voice.sustained = false;
        // Idle voices stay idle, so chooseVoice still finds them free.
        if (voice.state != envelope::idle)
            voice.state = envelope::release;
    }
    engine.sustainPedal = false;
}

void pedal (Engine& engine, int value) noexcept
{
    if (value >= 64)
    {
        engine.sustainPedal = true;
        return;
    }
    engine.sustainPedal = false;
    for (auto& voice : engine.voices)
    {
        if (! voice.sustained)
            continue;
        voice.sustained = false;
        voice.state = envelope::release;
    }
}

} // namespace

int chooseVoice (const Engine& engine, int note) noexcept
{
    const auto& voices = engine.voices;
    const int count = (int) voices.size();

    // A note struck again while it sounds reuses its voice instead of taking a second one.
    for (int i = 0; i < count; ++i)
        if (voices[(size_t) i].note == note && voices[(size_t) i].state != envelope::idle)
            return i;

    for (int i = 0; i < count; ++i)
        if (voices[(size_t) i].state == envelope::idle)
            return i;

    int oldest = -1;
    for (int i = 0; i < count; ++i)
        if (voices[(size_t) i].state == envelope::release && (oldest < 0 || voices[(size_t) i].order < voices[(size_t) oldest].order))
            oldest = i;
    if (oldest >= 0)
        return oldest;

    oldest = 0;
    for (int i = 1; i < count; ++i)
        if (voices[(size_t) i].order < voices[(size_t) oldest].order)
            oldest = i;
    return oldest;
}

// Messages that do not parse change nothing. Pitch bend joins two 7-bit halves, the second byte
// being the high one: 8192 gives 0, 0 gives -2 and 16383 just under 2.
void feedNote (Engine& engine, const juce::uint8* data, int size) noexcept
{
    const auto m = vorn::readShortMessage (data, size);
    if (! m.valid)
        return;

    if (m.isNoteOn())
        noteOn (engine, m.first, m.second);
    else if (m.isNoteOff())
        noteOff (engine, m.first);
    else if (m.isController() && (m.first == 123 || m.first == 120))
        allNotesOff (engine);
    else if (m.isController() && m.first == 64)
        pedal (engine, m.second);
    else if (m.isPitchBend())
        engine.pitchBend = (float) ((m.second * 128 + m.first) - 8192) / 8192.0f * 2.0f;
}

} // namespace vorn::tessiva
