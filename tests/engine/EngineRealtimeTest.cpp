// No allocation inside Engine::process, over the benchmark scenarios.
#include "engine/EngineFixture.h"
#include "engine/VectorPath.h"
#include "support/AllocationCounter.h"
#include "support/DenseSettings.h"

using namespace vorn::test;

namespace
{
// setUp runs once and may change both engine and values. perChunk runs before each process call,
// outside the allocation trap, and may be left empty.
struct Scenario
{
    const char* name;
    std::function<void (Engine&, ParamValues&)> setUp;
    bool noiseInput = false;
    std::function<void (Engine&, int chunk)> perChunk {};
};

void loadFive (Engine& e)
{
    // Each thread gets its own seed, and the last one is stored at 96 kHz, so one of the five is
    // read at a different rate from the engine's.
    for (int i = 0; i < 5; ++i)
        putOnThread (e, i, makeSyntheticThread (2.0, i == 4 ? 96000.0 : 48000.0, 10u + (unsigned) i));
}
}

TEST (EngineRealtime, NoAllocationInProcess)
{
    const Scenario scenarios[] {
        { "init", [] (Engine& e, ParamValues&) { putOnThread (e, 0, makeSyntheticThread()); } },
        { "dense", [] (Engine& e, ParamValues& v) { loadFive (e); v = withDenseDrops (v); } },
        { "keys", [] (Engine& e, ParamValues& v)
          {
              loadFive (e);
              v = withDenseDrops (v);
              v[row::keysOn] = 1.0f;
              // Eight notes take all eight voices, which is what drives the drop pool to its
              // limit.
              for (int n : { 48, 52, 55, 60, 64, 67, 72, 76 })
                  noteOn (e, n);
          } },
        { "grid", [] (Engine& e, ParamValues& v) { loadFive (e); v = withDenseDrops (v); v[row::grid] = 1.0f; v[row::chaos] = 0.5f; } },
        { "live", [] (Engine& e, ParamValues& v) { v[row::source] = 1.0f; v[row::freeze] = 0.0f; }, true },
        { "shimmer", [] (Engine& e, ParamValues& v) { loadFive (e); v = withDenseDrops (v); v[row::spaceType] = 4.0f; } },
        { "spring", [] (Engine& e, ParamValues& v) { loadFive (e); v = withDenseDrops (v); v[row::spaceType] = 3.0f; } },
        { "hall", [] (Engine& e, ParamValues& v) { loadFive (e); v = withDenseDrops (v); v[row::spaceType] = 0.0f; } },
        { "audition", [] (Engine& e, ParamValues&) { putOnThread (e, 0, makeSyntheticThread()); },
          false, [] (Engine& e, int chunk)
          {
              // Built at the first call, outside the trap, and kept for the engines of later
              // vector levels.
              static auto a = makeSine (700.0, 9000, 44100.0);
              static auto b = makeSyntheticThread (0.5);
              // The first sound lasts about 153 chunks, so the second replaces it while it still
              // plays. The empty hand-over at 200 likewise arrives in the middle of the second, so
              // a replacement and a fade-out both run under the trap.
              if (chunk % 300 == 10) startAudition (e, a);
              if (chunk % 300 == 100) startAudition (e, b);
              if (chunk % 300 == 200) startAudition (e, nullptr);
              if (chunk % 50 == 0) e.releasePendingSounds();
              // Alternates the two kinds of start: chunks 7, 807 and so on use the input, chunks
              // 407, 1207 and so on what is heard. The state is put back to idle at 300 so the
              // next start finds a free recorder.
              if (chunk % 400 == 7) e.recordCommand.store (chunk % 800 == 7 ? take::startInput : take::startHeard);
              if (chunk % 400 == 200) e.recordCommand.store (take::stopAndKeep);
              if (chunk % 400 == 300) e.recordState.store (take::idle);
          } },
    };

    // Every vector level this CPU runs: each takes its own kernels for the drops and SPACE.
    for (const auto path : vorn::vectorPaths)
    {
        if (path > vorn::widestVectorPath())
            continue;
        // Chosen before the engine exists and held until all scenarios of this level are done.
        const vorn::ScopedVectorPath chosen (path);
        for (const auto& s : scenarios)
        {
            Engine e;
            e.prepare (48000.0);
            auto v = defaultValues();
            s.setUp (e, v);
            juce::AudioBuffer<float> io (2, 64);
            Transport t;
            std::uint32_t x = 1;
            std::size_t allocations = 0, frees = 0;
            int maxDrops = 0;
            for (int chunk = 0; chunk < 3000; ++chunk) // 4 s
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                    {
                        x = x * 1664525u + 1013904223u;
                        // The top 24 bits fit a float exactly and give 0 to just under 1, then
                        // -0.25 to 0.25. The first value is 1015568748, which becomes about
                        // -0.132. Each chunk is refilled because process writes its output into
                        // the same buffer.
                        io.setSample (c, i, s.noiseInput ? ((float) (x >> 8) / 16777216.0f - 0.5f) * 0.5f : 0.0f);
                    }
                if (s.perChunk)
                    s.perChunk (e, chunk);
                {
                    // The inner braces confine the trap to process, so buffers, commands and test
                    // messages may allocate freely.
                    ScopedAllocationTrap trap;
                    e.process (v, io, t);
                    allocations += trap.count();
                    frees += trap.frees();
                }
                maxDrops = std::max (maxDrops, e.activeDrops);
            }
            EXPECT_EQ (allocations, 0u) << s.name << " on " << vorn::nameOf (path);
            EXPECT_EQ (frees, 0u) << s.name << " on " << vorn::nameOf (path);
            // Zero allocations would prove little if the scenario had produced no drops.
            EXPECT_GT (maxDrops, 0) << s.name << " on " << vorn::nameOf (path);
            if (std::string (s.name) == "keys")
            {
                // The pool has to be completely full, so that spawning with no free slot is also
                // covered.
                EXPECT_EQ (maxDrops, 192);
            }
            e.releasePendingSounds();
        }
    }
}

TEST (EngineRealtime, TrapCountsAllocations)
{
    struct alignas (64) Wide { float x[16]; };
    // The pointers are volatile so that the compiler has to store them and cannot drop a new and
    // its matching delete as a pair. The 64-byte alignment of Wide selects the aligned form of
    // operator new.
    static int* volatile p;
    static double* volatile q;
    static Wide* volatile w;
    std::size_t allocations = 0, frees = 0;
    {
        ScopedAllocationTrap trap;
        p = new int (3);
        delete p;
        q = new (std::nothrow) double[4];
        delete[] q;
        w = new Wide;
        delete w;
        // Read while the trap is still alive, and before the checks, which may allocate
        // themselves.
        allocations = trap.count();
        frees = trap.frees();
    }
    EXPECT_EQ (allocations, 3u);
    EXPECT_EQ (frees, 3u);
}
