// Each SPACE type against an open reverb of its kind, loaded as a LADSPA plug-in: zita-rev1
// (Debian's rev-plugins) for HALL, ROOM, SPRING, SHIMMER and CLOUD, the caps plate (caps,
// PlateX2) for PLATE. Both take turns on the same stereo noise in 64-sample calls, one second of
// audio at a time, timed by this thread's CPU clock, once on the AVX2 level and once on AVX-512
// (what a CPU without AVX-512 takes, and what one with it takes). Counters: rtf of each side, and
// vs_twin, the median over the turns of how many times faster ours ran (above 1: ours is
// faster). Skipped with a message when a plug-in is not installed or the CPU lacks the level.
#include "StereoNoise.h"
#include "engine/SpaceReverb.h"
#include "engine/VectorPath.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#if __has_include(<ladspa.h>) && __has_include(<dlfcn.h>)
 #include <dlfcn.h>
 #include <ladspa.h>
 // Both headers are needed: one describes the plug-in interface, the other loads the library.
 // Without them the benchmark still builds and reports itself as skipped.
 #define VORN_HAVE_LADSPA 1
#else
 #define VORN_HAVE_LADSPA 0
#endif

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

// Counts only the CPU time of the calling thread, so time spent waiting while other threads run is
// left out.
double threadSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

#if VORN_HAVE_LADSPA
// One plug-in instance with every control port at a chosen or default value.
class Twin
{
public:
    // Any step that fails returns early and leaves handle null, which ready() reports, so the
    // caller must ask before calling run().
    Twin (const char* file, const char* label, const std::vector<std::pair<std::string, float>>& settings)
    {
        // The first folder from which the library loads wins. RTLD_NOW makes unresolved symbols
        // fail here instead of in the middle of a run, and RTLD_LOCAL keeps the plug-in's symbols
        // out of later lookups.
        for (const std::string& folder : searchPath())
            if ((library = dlopen ((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (library == nullptr)
            return;
        auto descriptorOf = (LADSPA_Descriptor_Function) dlsym (library, "ladspa_descriptor");
        // The plug-in answers null past its last index, so after the loop descriptor is either the
        // one with the wanted label or null.
        for (unsigned long i = 0; descriptorOf != nullptr && (descriptor = descriptorOf (i)) != nullptr; ++i)
            if (std::string (descriptor->Label) == label)
                break;
        if (descriptor == nullptr)
            return;
        handle = descriptor->instantiate (descriptor, (unsigned long) kRate);
        if (handle == nullptr)
            return;
        // Sized once, before any port is connected: the plug-in keeps the address of each element,
        // and a later resize could leave it pointing at freed memory.
        controls.resize (descriptor->PortCount, 0.0f);
        for (unsigned long p = 0; p < descriptor->PortCount; ++p)
        {
            const auto kind = descriptor->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL (kind))
            {
                // The port's own default goes in first, then a setting whose name matches exactly
                // replaces it. A name the plug-in does not have is passed over silently. Control
                // outputs are connected too, since the plug-in writes to them.
                controls[p] = defaultOf (descriptor->PortRangeHints[p]);
                for (const auto& [name, value] : settings)
                    if (name == descriptor->PortNames[p])
                        controls[p] = value;
                descriptor->connect_port (handle, p, &controls[p]);
            }
            else
            {
                (LADSPA_IS_PORT_INPUT (kind) ? audioIn : audioOut).push_back (p);
            }
        }
        // LADSPA lets a plug-in leave activate and deactivate null, hence the checks here and in
        // the destructor.
        if (descriptor->activate != nullptr)
            descriptor->activate (handle);
    }

    // The library is closed last, because the descriptor and the functions called here live inside
    // it. A copied Twin would release the same handle twice, so the benchmark builds its one Twin
    // in place.
    ~Twin()
    {
        if (handle != nullptr)
        {
            if (descriptor->deactivate != nullptr)
                descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        if (library != nullptr)
            dlclose (library);
    }

    // run() uses the first two entries of each list, so a mono plug-in or one with extra audio
    // ports is refused.
    bool ready() const { return handle != nullptr && audioIn.size() == 2 && audioOut.size() == 2; }

    void run (float* inL, float* inR, float* outL, float* outR, int n)
    {
        // The input moves on through the noise with every block, so the audio ports are connected
        // again before each run.
        descriptor->connect_port (handle, audioIn[0], inL);
        descriptor->connect_port (handle, audioIn[1], inR);
        descriptor->connect_port (handle, audioOut[0], outL);
        descriptor->connect_port (handle, audioOut[1], outR);
        descriptor->run (handle, (unsigned long) n);
    }

private:
    static std::vector<std::string> searchPath()
    {
        std::vector<std::string> folders;
        if (const char* env = std::getenv ("LADSPA_PATH"))
        {
            std::string s (env);
            // Splits at colons and drops empty pieces: "/a::/b" gives "/a" and "/b". When no colon
            // is left, to becomes the string's length, and from then passes it and ends the loop.
            for (size_t from = 0; from <= s.size();)
            {
                const size_t to = std::min (s.find (':', from), s.size());
                if (to > from)
                    folders.push_back (s.substr (from, to - from));
                from = to + 1;
            }
        }
        // These come after the folders from LADSPA_PATH, so the user's own choice is tried first.
        for (const char* f : { "/usr/lib/ladspa", "/usr/local/lib/ladspa", "/usr/lib/x86_64-linux-gnu/ladspa" })
            folders.push_back (f);
        return folders;
    }

    static float defaultOf (const LADSPA_PortRangeHint& hint)
    {
        const auto h = hint.HintDescriptor;
        const float lo = hint.LowerBound, hi = hint.UpperBound;
        const bool log = LADSPA_IS_HINT_LOGARITHMIC (h);
        // Blends the bounds by weight w, on a logarithmic scale if the port asks for one. Between
        // 10 and 1000 with w = 0.5 that gives 100, where the linear blend gives 505.
        auto between = [&] (float w) { return log ? std::exp (std::log (lo) * (1 - w) + std::log (hi) * w) : lo * (1 - w) + hi * w; };
        switch (h & LADSPA_HINT_DEFAULT_MASK)
        {
            case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
            case LADSPA_HINT_DEFAULT_LOW:     return between (0.25f);
            case LADSPA_HINT_DEFAULT_MIDDLE:  return between (0.5f);
            case LADSPA_HINT_DEFAULT_HIGH:    return between (0.75f);
            case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
            case LADSPA_HINT_DEFAULT_0:       return 0.0f;
            case LADSPA_HINT_DEFAULT_1:       return 1.0f;
            case LADSPA_HINT_DEFAULT_100:     return 100.0f;
            case LADSPA_HINT_DEFAULT_440:     return 440.0f;
            // The port names no default, so its lower bound is used if it has one, otherwise 0.
            default:                          return LADSPA_IS_HINT_BOUNDED_BELOW (h) ? lo : 0.0f;
        }
    }

    void* library = nullptr;
    const LADSPA_Descriptor* descriptor = nullptr;
    LADSPA_Handle handle = nullptr;
    std::vector<float> controls;
    // Port numbers in the plug-in's own order; the first of each pair is taken as left.
    std::vector<unsigned long> audioIn, audioOut;
};
#endif

void spaceVersusTwin (benchmark::State& state)
{
#if ! VORN_HAVE_LADSPA
    state.SkipWithError ("no LADSPA header (Debian package ladspa-sdk)");
#else
    const int type = (int) state.range (0);
    const auto path = (vorn::VectorPath) state.range (1);
    static const char* names[] = { "HALL", "ROOM", "PLATE", "SPRING", "SHIMMER", "CLOUD" };
    const bool plate = type == 2;
    const vorn::ScopedVectorPath chosen (path);
    // Checked before the plug-in is loaded, so an unavailable level ends the run without any
    // measurement.
    if (chosen.path() != path)
    {
        state.SkipWithError ((std::string ("this CPU lacks ") + vorn::nameOf (path)).c_str());
        return;
    }
    // Full wet and a four-second decay, as ours below.
    Twin twin = plate ? Twin ("caps.so", "PlateX2", { { "tail", 0.75f }, { "blend", 1.0f } })
                      : Twin ("zita-reverbs.so", "zita-reverb", { { "RT-low", 4.0f }, { "RT-mid", 4.0f }, { "Output mix", 1.0f } });
    state.SetLabel (std::string (names[type]) + (plate ? " vs caps PlateX2" : " vs zita-rev1") + " on " + vorn::nameOf (path));
    if (! twin.ready())
    {
        state.SkipWithError (plate ? "the caps plate is not installed (Debian package caps)"
                                   : "zita-rev1 is not installed (Debian package rev-plugins)");
        return;
    }

    // A power of two for the mask in turn, and a multiple of kBlock so that each block lies wholly
    // inside the noise.
    constexpr int noiseLength = 1 << 16;
    vorn::bench::StereoNoise noise (noiseLength);
    auto& left = noise.left;
    auto& right = noise.right;
    std::vector<float> outL (kBlock), outR (kBlock);

    vorn::SpaceReverb reverb;
    reverb.prepare (kRate);
    vorn::SpaceReverb::Params params;
    params.type = type;
    params.size = 0.6f;
    params.decay = 4.0f;
    params.level = 1.0f;

    juce::ScopedNoDenormals noDenormals;
    // 48000 / 64 = 750 blocks, exactly one second of audio, which the rtf counters below rely on.
    const int turnBlocks = (int) kRate / kBlock;
    // Returns the CPU seconds one side needs for a second of audio. Each turn starts at the
    // beginning of the noise, so both sides hear the same samples, and the clock is read only
    // twice per 750 blocks.
    auto turn = [&] (auto&& processBlock)
    {
        int at = 0;
        const double t0 = threadSeconds();
        for (int b = 0; b < turnBlocks; ++b)
        {
            processBlock (left.data() + at, right.data() + at);
            benchmark::DoNotOptimize (outL.data());
            benchmark::ClobberMemory();
            at = (at + kBlock) & (noiseLength - 1);
        }
        return threadSeconds() - t0;
    };
    auto ours = [&] (float* l, float* r) { reverb.process (l, r, outL.data(), outR.data(), kBlock, params); };
    auto theirs = [&] (float* l, float* r) { twin.run (l, r, outL.data(), outR.data(), kBlock); };
    turn (ours); // warm-up: rings and caches filled
    turn (theirs);

    std::vector<double> ratios;
    double ourSeconds = 0.0, theirSeconds = 0.0;
    for (auto _ : state)
    {
        // The sides alternate within each iteration, so a slow change in the machine's speed
        // touches both about equally.
        const double a = turn (ours);
        const double b = turn (theirs);
        ourSeconds += a;
        theirSeconds += b;
        // If theirs takes 0.02 s and ours 0.01 s, the ratio is 2. The small floor prevents a
        // division by zero.
        ratios.push_back (b / std::max (a, 1e-12));
    }
    std::sort (ratios.begin(), ratios.end());
    // One ratio stands for one second of audio on each side, so their number is also the seconds
    // rendered.
    const double audio = (double) ratios.size();
    state.counters["rtf"] = audio / std::max (ourSeconds, 1e-12);
    state.counters["rtf_twin"] = audio / std::max (theirSeconds, 1e-12);
    // With nine turns this is index 4, the middle of the sorted ratios, so a single disturbed turn
    // hardly moves it.
    state.counters["vs_twin"] = ratios[ratios.size() / 2];
#endif
}

} // namespace

// Runs each type on both levels. The fixed, odd number of iterations gives the median a true
// middle value.
BENCHMARK (spaceVersusTwin)
    ->Name ("SpaceVersusTwin")
    ->ArgNames ({ "type", "path" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, vorn::SpaceReverb::numTypes - 1, 1),
                     { (int) vorn::VectorPath::avx2, (int) vorn::VectorPath::avx512 } })
    ->Iterations (9)
    ->Unit (benchmark::kMillisecond);
