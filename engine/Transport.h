#pragma once

namespace vorn::tessiva
{

// The song clock as the block processing sees it for one chunk. Read only by the engine.
struct Transport
{
    bool hosted = false;      // running inside a plug-in host
    bool playing = false;     // the host's transport is playing
    double bpm = 120.0;       // used only when greater than 1, else 120
    double ppq = 0.0;         // song position in quarter notes at the chunk's first sample
    int beatsPerBar = 4;      // not read by the engine
};

} // namespace vorn::tessiva
