// Fingerprints what the drops render: each engine scenario for 20 s with SPACE off, hashed
// (64-bit FNV-1a over the output's float bits), the light in motion, and each SPACE type alone on
// 20 s of stereo noise, hashed the same way; all of it once per vector level. Equal hashes before
// and after a change mean bit-identical output.
#include "../EngineScenarios.h"
#include "engine/SpaceReverb.h"
#include "engine/VectorPath.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <juce_events/juce_events.h>

namespace
{

struct Fnv
{
    std::uint64_t hash = 14695981039346656037ull;

    void add (const float* d, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, d + i, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
};

std::uint64_t spaceHash (int type, double seconds)
{
    juce::ScopedNoDenormals noDenormals;
    constexpr int block = 64;
    vorn::SpaceReverb reverb;
    reverb.prepare (vorn::bench::kRate);
    vorn::SpaceReverb::Params params;
    params.type = type;
    params.size = 0.6f;
    params.decay = 4.0f;
    params.level = 1.0f;
    float inL[block], inR[block], outL[block], outR[block];
    std::uint32_t noise = 42;
    Fnv fnv;
    const int blocks = (int) (seconds * vorn::bench::kRate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            inL[i] = ((float) (noise >> 8) / 16777216.0f - 0.5f);
            noise = noise * 1664525u + 1013904223u;
            inR[i] = ((float) (noise >> 8) / 16777216.0f - 0.5f);
            outL[i] = outR[i] = 0.0f;
        }
        // the size glides through the second half, so the lines' lengths move; then a frozen stretch
        params.size = b < blocks / 2 ? 0.6f : 0.3f;
        params.freeze = b >= blocks * 3 / 4 && b < blocks * 7 / 8;
        reverb.process (inL, inR, outL, outR, block, params);
        fnv.add (outL, block);
        fnv.add (outR, block);
    }
    return fnv.hash;
}

std::uint64_t renderHash (vorn::bench::Scenario scenario, double seconds)
{
    juce::ScopedNoDenormals noDenormals;
    vorn::bench::ScenarioSetup setup (scenario);
    setup.values[vorn::tessiva::row::spaceOn] = 0.0f;
    juce::AudioBuffer<float> io (2, vorn::bench::kChunk);
    Fnv fnv;
    const int chunks = (int) (seconds * vorn::bench::kRate) / vorn::bench::kChunk;
    for (int c = 0; c < chunks; ++c)
    {
        setup.fill (io);
        setup.engine->process (setup.values, io, {});
        fnv.add (io.getReadPointer (0), io.getNumSamples());
        fnv.add (io.getReadPointer (1), io.getNumSamples());
    }
    return fnv.hash;
}

// SOURCE LIVE on noise with the light moving: SCAN on, ESCARCHA coming and going, KEYS notes
// attacking and releasing, an audition and a take. Hashes the output, the light and the live
// ring's peaks.
std::uint64_t motionHash (double seconds)
{
    namespace row = vorn::tessiva::row;
    juce::ScopedNoDenormals noDenormals;
    vorn::bench::ScenarioSetup setup (vorn::bench::Scenario::live);
    auto& e = *setup.engine;
    auto& v = setup.values;
    v[row::spaceOn] = 0.0f;
    v[row::keysAttack] = 300.0f;
    v[row::keysRelease] = 400.0f;
    juce::AudioBuffer<float> io (2, vorn::bench::kChunk);
    Fnv fnv;
    const int chunks = (int) (seconds * vorn::bench::kRate) / vorn::bench::kChunk;
    for (int c = 0; c < chunks; ++c)
    {
        const double t = (double) c * vorn::bench::kChunk / vorn::bench::kRate;
        const int second = (int) t;
        v[row::scan] = second % 4 == 1 ? 0.35f : 0.0f;
        v[row::freeze] = second % 5 == 2 ? 1.0f : 0.0f;
        v[row::keysOn] = second % 6 >= 3 ? 1.0f : 0.0f;
        const int within = c % (int) (vorn::bench::kRate / vorn::bench::kChunk);
        if (within == 0 && second % 6 == 3)
            vorn::bench::noteOn (e, second % 8, 60 + second % 7);
        if (within == 200)
            for (auto& voice : e.voices)
                if (voice.state == vorn::tessiva::envelope::attack || voice.state == vorn::tessiva::envelope::sustain)
                    voice.state = vorn::tessiva::envelope::release;
        if (within == 0 && second % 7 == 1)
        {
            const juce::SpinLock::ScopedLockType lock (e.slotLock);
            e.audition = e.slots[0];
            e.auditionChanged = true;
        }
        if (within == 0 && second % 9 == 4)
            e.recordCommand.store (2);
        if (within == 0 && second % 9 == 6)
            e.recordCommand.store (3);
        setup.fill (io);
        e.process (v, io, {});
        e.releasePendingSounds();
        fnv.add (io.getReadPointer (0), io.getNumSamples());
        fnv.add (io.getReadPointer (1), io.getNumSamples());
        const juce::SpinLock::ScopedTryLockType lock (e.snapshotLock);
        if (lock.isLocked())
        {
            fnv.add (&e.snapshot.playPosition, 1);
            fnv.add (e.snapshot.livePeaks.data(), (int) e.snapshot.livePeaks.size());
        }
    }
    return fnv.hash;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const struct { vorn::bench::Scenario scenario; const char* name; } scenarios[] {
        { vorn::bench::Scenario::init, "init" }, { vorn::bench::Scenario::dense, "dense" },
        { vorn::bench::Scenario::keys, "keys" }, { vorn::bench::Scenario::live, "live" },
    };
    // Every level by default, or the ones named after the seconds; a level the CPU lacks runs as
    // the nearest one below, and its lines say so.
    std::vector<vorn::VectorPath> paths;
    for (int a = 2; a < argc; ++a)
    {
        const auto path = vorn::vectorPathNamed (argv[a]);
        if (! path)
        {
            std::fprintf (stderr, "unknown path %s (scalar, sse2, avx2 or avx512)\n", argv[a]);
            return 2;
        }
        paths.push_back (*path);
    }
    if (paths.empty())
        paths.assign (vorn::vectorPaths.begin(), vorn::vectorPaths.end());

    const char* types[] { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" };
    for (const auto asked : paths)
    {
        const vorn::ScopedVectorPath chosen (asked);
        char path[40];
        std::snprintf (path, sizeof path, "%s%s%s", vorn::nameOf (asked), chosen.path() != asked ? " as " : "",
                       chosen.path() != asked ? vorn::nameOf (chosen.path()) : "");
        auto line = [&] (const char* what, std::uint64_t hash)
        {
            std::printf ("%-14s %-16s %016llx\n", what, path, (unsigned long long) hash);
            std::fflush (stdout);
        };
        for (const auto& s : scenarios)
            line (s.name, renderHash (s.scenario, seconds));
        line ("motion", motionHash (seconds));
        for (int type = 0; type < vorn::SpaceReverb::numTypes; ++type)
            line ((std::string ("space ") + types[type]).c_str(), spaceHash (type, seconds));
    }
    return 0;
}
