#pragma once

#include <cstdint>

namespace vorn
{

// One MIDI event as the audio thread may trust it. Hosts and tests can put any bytes into a
// MIDI buffer: a channel message shorter than its status needs is not valid, and every data
// byte is held to seven bits before it indexes anything.
struct ShortMessage
{
    bool valid = false;
    int status = 0;    // the whole status byte
    int type = 0;      // status & 0xF0 for channel messages, the status itself for system ones
    int channel = 1;   // 1..16; 1 for system messages
    int first = 0;     // 0..127
    int second = 0;    // 0..127; 0 for two-byte messages

    bool isNoteOn() const noexcept { return type == 0x90 && second > 0; }
    bool isNoteOff() const noexcept { return type == 0x80 || (type == 0x90 && second == 0); }
    bool isController() const noexcept { return type == 0xb0; }
    bool isProgramChange() const noexcept { return type == 0xc0; }
    bool isPitchBend() const noexcept { return type == 0xe0; }
};

inline ShortMessage readShortMessage (const std::uint8_t* data, int size) noexcept
{
    ShortMessage m;
    if (data == nullptr || size < 1 || data[0] < 0x80)
        return m;

    m.status = data[0];
    if (m.status >= 0xf0)
    {
        m.type = m.status;
        m.valid = true;
        return m;
    }

    m.type = m.status & 0xf0;
    m.channel = (m.status & 0x0f) + 1;
    const int needed = (m.type == 0xc0 || m.type == 0xd0) ? 2 : 3;
    if (size < needed)
        return m;

    m.first = data[1] & 0x7f;
    m.second = needed == 3 ? (data[2] & 0x7f) : 0;
    m.valid = true;
    return m;
}

} // namespace vorn
