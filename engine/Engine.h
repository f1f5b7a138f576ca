#pragma once

// vorn::tessiva::Engine: the whole audio signal path.
//
// Files: Engine.cpp (construction, prepare, reset, the order of work in process),
// EngineDrops.cpp (scheduling and spawning), EngineRender.cpp (the light, KEYS envelopes and drop
// rendering), EngineEffects.cpp (ECHO and SPACE), EngineMixer.cpp (mixer, live ring, limiter),
// EngineAudition.cpp (the audition voice), EngineRecorder.cpp (the take recorder) and
// EngineDisplay.cpp (the display block). COLOR, ECHO and SPACE are units of their own.

#include "engine/ColorStage.h"
#include "engine/Echo.h"
#include "engine/ParamTable.h"
#include "engine/Sample.h"
#include "engine/SpaceReverb.h"
#include "engine/Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vorn::tessiva
{

// The take recorder's handshake: the message thread writes a command, the audio thread answers
// with a state; both words are atomics of the engine.
namespace take
{
    enum State : int { idle = 0, waiting = 1, recording = 2, finished = 3 };
    enum Command : int { none = 0, startInput = 1, startHeard = 2, stopAndKeep = 3, discard = 4 };
}

// Where a stream's envelope stands (Engine::Stream::state): KEYS voices move through all four;
// the main stream stays idle, its level follows mainLevel.
namespace envelope
{
    enum State : int { idle = 0, attack = 1, sustain = 2, release = 3 };
}

class Engine
{
public:
    static constexpr int kNumSlots = 5;
    static constexpr int kNumDrops = 192;
    static constexpr int kNumVoices = 8;
    static constexpr int kSubBlock = 256;
    static constexpr int kWindowSize = 1024;
    static constexpr int kNumPeaks = 512;
    static constexpr int kSnapshotDrops = 64;
    static constexpr int kPendingReleases = 8;
    static constexpr int kMaxRecordFrames = 5760000;

    // One source of drops: a KEYS voice or the main stream.
    struct Stream
    {
        int note = -1;
        float gain = 1.0f;
        bool held = false;
        bool sustained = false;
        int state = envelope::idle; // an envelope::State
        float level = 0.0f;
        double countdown = 0.0;
        int burstLeft = 0;
        double burstInterval = 1.0;
        std::int64_t order = 0;
    };

    // One sounding drop.
    struct Drop
    {
        bool active = false;
        bool live = false;
        int slot = 0;
        // Read position in source frames, kept wrapped into 0..source length (the renderer reads
        // frame positions modulo the length anyway). Within one sub-block sample i reads at
        // readPos + i·step (EngineRender.cpp).
        double readPos = 0.0;
        double step = 1.0;
        int length = 1;
        int age = 0;
        float gainLeft = 0.0f, gainRight = 0.0f;
        int shape = 0;
        int stream = 0;
        float pitch = 0.0f;
        float startFraction = 0.0f;
        float spanFraction = 0.0f;
        float pan = 0.5f;
        bool reversed = false;
        int startOffset = 0;
    };

    // The display block: what the editor and the views draw from, copied under snapshotLock.
    struct Snapshot
    {
        struct Drop
        {
            float position = 0.0f;      // read position as a fraction of the source (live: 1 = head)
            float start = 0.0f;         // startFraction
            float length = 0.0f;        // spanFraction
            float level = 0.0f;
            float pitch = 0.0f;
            float pan = 0.5f;
            bool reversed = false;
            int thread = 0;             // slot 0..4
        };

        std::array<Drop, kSnapshotDrops> drops {};
        int dropCount = 0;
        std::array<float, kNumPeaks> livePeaks {};
        float liveWrite = 0.0f;
        float playPosition = 0.35f;     // the light
        float spray = 0.0f;
        float sizeFraction = 0.0f;      // SIZE as a fraction of the source
        float freeze = 0.0f;            // ESCARCHA's frost 0..1
        float outputPeak = 0.0f;
        float inputPeak = 0.0f;
        float tone = 1.0f;
        int live = 0;
        int keyVoices = 0;              // KEYS voices sounding
        int sounding = 0;               // the number of sounding drops
        int activeDrops = 0;            // the same count, under the engine's own name
        bool forming = false;           // a KEYS voice plays / the main stream is on
        bool hasSound = false;          // a source of drops exists
        double seconds = 0.0;           // length of the source in seconds
        float thread = 0.0f;
        std::array<bool, kNumSlots> loaded {};
        int recordState = take::idle;   // a take::State
        float recordSeconds = 0.0f;
        float recordPeak = 0.0f;
        bool auditioning = false;
        std::uint64_t dropsSpawned = 0;
    };

    Engine();
    ~Engine();

    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // The prepare step: message thread, before audio runs. Allocates every buffer.
    void prepare (double newSampleRate);

    // One chunk (audio thread). io holds the input and receives the output in place.
    void process (const ParamValues& values, juce::AudioBuffer<float>& io, const Transport& transport);

    // Back to silence; called by prepare and by process after a non-finite output sample.
    void reset();

    // Message thread: drops the audition sounds the audio thread handed back (called by the
    // processor's timer). Never call it on the audio thread.
    void releasePendingSounds();

    // Window s (0..3) at x in 0..1, computed analytically (display block, tests).
    static float windowValue (int shape, float x) noexcept;

    // ---- rate
    double sampleRate = 48000.0;

    // ---- slots (message thread inside slotLock; the audio thread only tries it)
    juce::SpinLock slotLock;
    std::array<std::shared_ptr<const Sample>, kNumSlots> slots;
    std::array<std::shared_ptr<const Sample>, kNumSlots> activeSlots;

    // ---- audition
    std::shared_ptr<const Sample> audition;
    bool auditionChanged = false;
    std::shared_ptr<const Sample> auditionCurrent, auditionPrevious;
    double auditionPosition = 0.0, auditionPreviousPosition = 0.0;
    float auditionFade = 1.0f;

    // ---- recording
    std::vector<float> recordLeft, recordRight;
    std::atomic<int> recordState { take::idle };     // a take::State
    std::atomic<int> recordCommand { take::none };   // a take::Command, taken by the audio thread
    std::atomic<int> recordCount { 0 };
    bool recordInput = true;
    float recordPeak = 0.0f;

    // ---- live ring
    std::vector<float> liveLeft, liveRight;
    int liveLength = 1;
    int liveWrite = 0;
    std::array<float, kNumPeaks> livePeaks {};
    std::int64_t liveWritten = 0;
    // The peak bin the write position is in, and the positions where it starts and ends.
    int liveBin = 0, liveBinStart = 0, liveBinEnd = 0;

    // ---- drops
    std::array<Drop, kNumDrops> drops {};
    int activeDrops = 0;
    std::uint64_t dropsSpawned = 0;
    double effectiveDensity = 14.0;
    float windows[4][kWindowSize + 1] {};

    // ---- streams (voices, noteCounter, sustainPedal and pitchBend are written by the block
    // processing on the audio thread before each process call)
    std::array<Stream, kNumVoices> voices {};
    std::int64_t noteCounter = 0;
    bool sustainPedal = false;
    float pitchBend = 0.0f;
    Stream mainStream {};
    float mainLevel = 0.0f;

    // ---- clock and light
    double clockPpq = 0.0;
    std::int64_t lastGridStep = std::numeric_limits<std::int64_t>::min();
    double scanPhase = 0.0;
    float frost = 0.0f;
    double frozenPosition = 0.0;
    float position = 0.35f;
    std::uint64_t random = 16801;

    // ---- the light through the drops, the repeats and the room
    ColorStage color;
    Echo echo;
    vorn::SpaceReverb space;
    float spaceFade = -1.0f;    // SPACE's output fade 0..1; -1 = not yet set
    bool spaceWasOn = false;
    bool spaceClean = true;     // the reverb has been cleared since it last sounded

    // ---- mixer (-1 = not yet set)
    float mixSmoothed = -1.0f;
    float gainSmoothed = -1.0f;
    float widthSmoothed = -1.0f;
    float lowCutLeft = 0.0f, lowCutRight = 0.0f;

    // ---- work buffers: [0] left, [1] right, 256 floats each after prepare
    std::array<std::vector<float>, 2> dropBus, effectsBus, inputCopy, spaceInput, spaceScratch;

    // ---- display
    juce::SpinLock snapshotLock;
    Snapshot snapshot;
    float outputPeak = 0.0f, inputPeak = 0.0f;
    // reset() calls since construction. It stays public because a reset sounds like silence: this
    // count is the only way a caller tells a non-finite sample's reset from a quiet passage.
    std::uint64_t resetCount = 0;

    // Frees on the message thread: the audio thread's audition releases.
    struct PendingRelease
    {
        std::shared_ptr<const Sample> sample;
        std::atomic<bool> full { false };
    };
    std::array<PendingRelease, kPendingReleases> pendingReleases;

    // Starts at most one drop; only process calls it.
    void spawn (const ParamValues& values, Stream& stream, int streamIndex, float lightPosition,
                bool live, int startOffset);

private:
    // Values worked out once per process call.
    struct CallValues
    {
        double bpm = 120.0;
        int gridIndex = 0;
        double gridBeats = 0.0;
        int burstCount = 1;
        double burstInterval = 1.0;
        double freeBase = 1.0;
        double skipThreshold = 0.0;
        bool hasSource = false;
        bool live = false;
        bool keysOn = false;
        bool escarcha = false;
        float mainStep = 0.0f;
        float attackStep = 1.0f;
        float releaseStep = 1.0f;
        float frostStep = 0.0f;
        double scanLength = 1.0;
        double ppqIncrement = 0.0;
        float chaos = 0.0f;
        float scan = 0.0f;
        float positionRow = 0.0f;
    };

    bool prepared() const noexcept { return ! liveLeft.empty() && ! dropBus[0].empty(); }

    double nextRandom() noexcept;
    bool handBack (std::shared_ptr<const Sample>& sample) noexcept;

    void handOver() noexcept;
    CallValues computeCallValues (const ParamValues& values, const Transport& transport) const noexcept;

    // EngineDrops.cpp
    void checkGridStep (const CallValues& cv, double ppq) noexcept;
    void startDueDrops (const ParamValues& values, const CallValues& cv, int sampleIndex) noexcept;
    void runStream (const ParamValues& values, const CallValues& cv, Stream& stream, int streamIndex,
                    int sampleIndex) noexcept;
    int chooseThread (const ParamValues& values) noexcept;

    // EngineRender.cpp
    void moveLight (const CallValues& cv) noexcept;
    // Fills the level curves of the voices whose level holds for the sub-block and returns the
    // others (bit i for voice i); advanceEnvelopes moves only those, one sample at a time.
    std::uint32_t holdSteadyEnvelopes (int n) noexcept;
    void advanceEnvelopes (const CallValues& cv, int sampleIndex, std::uint32_t moving) noexcept;
    void renderDrops (int n) noexcept;
    void endDrop (Drop& drop) noexcept;

    // EngineEffects.cpp: ECHO and SPACE into the effects bus; false when neither plays a part.
    bool processEffects (const ParamValues& values, const CallValues& cv, int n) noexcept;

    // EngineMixer.cpp
    void writeLiveRing (float left, float right) noexcept;
    // Mixer to output for one sub-block; a non-finite sample resets the engine (rest silent).
    void mixAndOutput (const ParamValues& values, juce::AudioBuffer<float>& io, int offset, int n,
                       float& blockOutputPeak) noexcept;
    static float limit (float x) noexcept;

    // EngineAudition.cpp
    void auditionPair (float& left, float& right) noexcept;

    // EngineRecorder.cpp
    void takeRecordCommand() noexcept;
    void recordSample (float inLeft, float inRight, float auditionLeft, float auditionRight) noexcept;

    // EngineDisplay.cpp
    void fillSnapshot (const ParamValues& values, const CallValues& cv) noexcept;

    // Level curves of this sub-block: voices 0..7, then the main stream at index 8.
    alignas (32) float levelCurves[kNumVoices + 1][kSubBlock] {};
};

} // namespace vorn::tessiva
