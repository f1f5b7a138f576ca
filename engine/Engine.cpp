// Engine construction, prepare step, reset and the order of work in process.
#include "engine/Engine.h"
#include "engine/BeatTables.h"
#include "engine/Phase.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva
{

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    double dropShape (double x) noexcept
    {
        return (1.0 - x * x * x) * std::exp (-4.5 * x) * std::min (x / 0.04, 1.0);
    }

    template <typename Vector>
    void resizeZeroed (Vector& v, size_t size)
    {
        v.assign (size, 0.0f);
    }
}

Engine::Engine()
{
    for (int i = 0; i < kWindowSize; ++i)
    {
        const double x = (double) i / (double) kWindowSize;
        windows[0][i] = (float) (0.5 - 0.5 * std::cos (2.0 * kPi * x));
        windows[1][i] = (float) dropShape (x);
        windows[2][i] = (float) dropShape (1.0 - x);
        double glass = 1.0;
        if (x < 0.03)
            glass = 0.5 - 0.5 * std::cos (kPi * x / 0.03);
        else if (x > 0.97)
            glass = 0.5 - 0.5 * std::cos (kPi * (1.0 - x) / 0.03);
        windows[3][i] = (float) glass;
    }
    for (auto& table : windows)
        table[kWindowSize] = 0.0f;
}

Engine::~Engine()
{
    releasePendingSounds();
}

float Engine::windowValue (int shape, float x) noexcept
{
    const double v = std::clamp ((double) x, 0.0, 1.0);
    switch (std::clamp (shape, 0, 3))
    {
        case 0: return (float) (0.5 - 0.5 * std::cos (2.0 * kPi * v));
        case 1: return (float) dropShape (v);
        case 2: return (float) dropShape (1.0 - v);
        default:
            if (v < 0.03) return (float) (0.5 - 0.5 * std::cos (kPi * v / 0.03));
            if (v > 0.97) return (float) (0.5 - 0.5 * std::cos (kPi * (1.0 - v) / 0.03));
            return 1.0f;
    }
}

void Engine::prepare (double newSampleRate)
{
    const double previousRate = sampleRate;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    liveLength = std::max (1024, (int) (8.0 * sampleRate));
    resizeZeroed (liveLeft, (size_t) liveLength);
    resizeZeroed (liveRight, (size_t) liveLength);

    // Record buffers: one minute, at most 5,760,000 frames. An unchanged size and rate keep the
    // buffers (and a take in them); a new size discards the take so nothing reads past the new
    // end, and a new rate discards it because its frames would be kept at the wrong rate (the
    // cap gives 96, 176.4 and 192 kHz one size).
    const auto recordSize = (size_t) std::min (60.0 * sampleRate, (double) kMaxRecordFrames);
    const bool resized = recordLeft.size() != recordSize || recordRight.size() != recordSize;
    if (resized || sampleRate != previousRate)
    {
        recordState.store (take::idle, std::memory_order_release);
        recordCount.store (0, std::memory_order_release);
        recordPeak = 0.0f;
    }
    if (resized)
    {
        resizeZeroed (recordLeft, recordSize);
        resizeZeroed (recordRight, recordSize);
    }

    for (auto* bus : { &dropBus, &effectsBus, &inputCopy, &spaceInput, &spaceScratch })
        for (auto& channel : *bus)
            resizeZeroed (channel, (size_t) kSubBlock);

    color.prepare (sampleRate);
    echo.prepare (sampleRate);
    space.prepare (sampleRate);
    spaceClean = true;

    reset();
}

void Engine::reset()
{
    ++resetCount;
    for (auto& d : drops)
    {
        d.active = false;
        d.startOffset = 0;
    }
    activeDrops = 0;
    dropsSpawned = 0;

    std::fill (liveLeft.begin(), liveLeft.end(), 0.0f);
    std::fill (liveRight.begin(), liveRight.end(), 0.0f);
    livePeaks.fill (0.0f);
    liveWrite = 0;
    liveWritten = 0;
    liveBin = liveBinStart = liveBinEnd = 0; // worked out again for the ring's length

    for (auto& v : voices)
        v = Stream {};
    mainStream = Stream {};
    mainLevel = 0.0f;

    color.reset();

    mixSmoothed = gainSmoothed = widthSmoothed = -1.0f;
    lowCutLeft = lowCutRight = 0.0f;

    echo.reset();
    space.reset();
    spaceClean = true;

    lastGridStep = std::numeric_limits<std::int64_t>::min();
    scanPhase = 0.0;
    spaceFade = -1.0f;

    if (! handBack (auditionCurrent))
        auditionPosition = std::numeric_limits<double>::max(); // kept, but past its end: silent
    if (! handBack (auditionPrevious))
        auditionPreviousPosition = std::numeric_limits<double>::max();

    outputPeak = inputPeak = 0.0f;
}

double Engine::nextRandom() noexcept
{
    random = (random * 25214903917ull + 11ull) & ((1ull << 48) - 1ull);
    const auto bits = (std::uint32_t) (random >> 16);
    return std::min ((double) bits * (1.0 / 4294967296.0), 0.9999999);
}

bool Engine::handBack (std::shared_ptr<const Sample>& sample) noexcept
{
    if (sample == nullptr)
        return true;
    for (auto& entry : pendingReleases)
    {
        if (! entry.full.load (std::memory_order_acquire))
        {
            entry.sample = std::move (sample);
            entry.full.store (true, std::memory_order_release);
            return true;
        }
    }
    return false; // list full: the caller keeps the reference
}

void Engine::releasePendingSounds()
{
    for (auto& entry : pendingReleases)
    {
        if (entry.full.load (std::memory_order_acquire))
        {
            entry.sample.reset();
            entry.full.store (false, std::memory_order_release);
        }
    }
}

void Engine::handOver() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (slotLock);
    if (! lock.isLocked())
        return;

    for (int i = 0; i < kNumSlots; ++i)
    {
        if (activeSlots[(size_t) i] == slots[(size_t) i])
            continue;
        // The processor's keep-alive list holds every thread sound, so this
        // assignment never drops a last reference.
        activeSlots[(size_t) i] = slots[(size_t) i];
        for (auto& d : drops)
            if (d.active && ! d.live && d.slot == i)
                endDrop (d);
    }

    if (auditionChanged)
    {
        // The sound fading out is handed back first; with the hand-back list full the adoption
        // waits for a later call.
        if (handBack (auditionPrevious))
        {
            auditionPrevious = std::move (auditionCurrent);
            auditionPreviousPosition = auditionPosition;
            auditionCurrent = audition;
            auditionPosition = 0.0;
            auditionFade = 0.0f;
            auditionChanged = false;
        }
    }
}

Engine::CallValues Engine::computeCallValues (const ParamValues& v, const Transport& transport) const noexcept
{
    CallValues cv;
    const double sr = sampleRate;
    cv.bpm = transport.bpm > 1.0 ? transport.bpm : 120.0;
    cv.gridIndex = std::clamp ((int) v[row::grid], 0, 6);
    cv.gridBeats = getGridBeats (cv.gridIndex);
    const double density = v[row::density];
    const double beatSeconds = 60.0 / cv.bpm;
    if (cv.gridIndex > 0)
    {
        const double count = std::round (cv.gridBeats * density * beatSeconds);
        cv.burstCount = (int) std::clamp (count, 1.0, 8.0);
        const double stepSamples = cv.gridBeats * beatSeconds * sr;
        cv.burstInterval = stepSamples / cv.burstCount;
    }
    cv.freeBase = sr / std::max (density, 0.1);
    cv.chaos = v[row::chaos];
    cv.skipThreshold = 0.7 * (double) cv.chaos;

    cv.live = (int) v[row::source] == 1;
    bool anyThread = false;
    for (const auto& s : activeSlots)
        anyThread = anyThread || holdsSound (s);
    cv.hasSource = cv.live || anyThread;
    cv.keysOn = v[row::keysOn] >= 0.5f;
    cv.escarcha = v[row::freeze] >= 0.5f;

    const bool mainWanted = cv.hasSource && ! cv.keysOn
                            && (cv.live || ! transport.hosted || transport.playing);
    cv.mainStep = (float) ((mainWanted ? 1.0 : -1.0) / (0.03 * sr));

    const double attack = (double) v[row::keysAttack] * 0.001 * sr;
    const double release = (double) v[row::keysRelease] * 0.001 * sr;
    cv.attackStep = attack > 1.0 ? (float) (1.0 / attack) : 1.0f;
    cv.releaseStep = release > 1.0 ? (float) (1.0 / release) : 1.0f;
    cv.frostStep = (float) ((cv.escarcha ? 1.0 : -1.0) / (0.25 * sr));

    cv.scanLength = 1.0;
    if (cv.live)
    {
        cv.scanLength = (double) liveLength;
    }
    else
    {
        const double thread = v[row::thread];
        double best = std::numeric_limits<double>::max();
        for (int i = 0; i < kNumSlots; ++i)
        {
            const auto& s = activeSlots[(size_t) i];
            if (! holdsSound (s))
                continue;
            const double distance = std::abs ((double) i - thread);
            if (distance < best)
            {
                best = distance;
                cv.scanLength = (double) s->buffer.getNumSamples() * sr / s->sampleRate;
            }
        }
    }

    cv.ppqIncrement = cv.bpm / 60.0 / sr;
    cv.scan = v[row::scan];
    cv.positionRow = v[row::position];
    return cv;
}

void Engine::process (const ParamValues& values, juce::AudioBuffer<float>& io, const Transport& transport)
{
    const int numSamples = io.getNumSamples();
    const int numChannels = io.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;
    if (! prepared())
    {
        io.clear();
        return;
    }

    // New sounds and a new take command are taken before anything reads a slot or the recorder.
    handOver();
    takeRecordCommand();

    effectiveDensity = values[row::density];
    const CallValues cv = computeCallValues (values, transport);
    if (cv.gridIndex > 0)
        effectiveDensity = cv.burstCount / (cv.gridBeats * 60.0 / cv.bpm);

    const float* inL = io.getReadPointer (0);
    const float* inR = io.getReadPointer (numChannels > 1 ? 1 : 0);

    double ppq = (transport.hosted && transport.playing) ? transport.ppq : clockPpq;

    for (int offset = 0; offset < numSamples; offset += kSubBlock)
    {
        const int n = std::min (kSubBlock, numSamples - offset);
        float* copyL = inputCopy[0].data();
        float* copyR = inputCopy[1].data();
        float blockInputPeak = 0.0f;

        // What holds for the whole sub-block is set once: ESCARCHA resting at 0, a SCAN of 0 (the
        // phase stays where it is, so the light does too), the main stream's level at either end,
        // the voices outside attack and release. Each gives the bits the sample loop would.
        const bool frostResting = frost <= 0.0f && cv.frostStep <= 0.0f;
        const double scanStep = (double) cv.scan / cv.scanLength;
        const bool scanResting = cv.scan == 0.0f && scanPhase >= 0.0 && scanPhase < 1.0 && ! std::signbit (scanPhase);
        const bool lightResting = frostResting && scanResting;
        if (lightResting)
            moveLight (cv);
        const bool mainResting = (mainLevel >= 1.0f && cv.mainStep >= 0.0f) || (mainLevel <= 0.0f && cv.mainStep <= 0.0f);
        if (mainResting)
            std::fill (levelCurves[kNumVoices], levelCurves[kNumVoices] + n, mainLevel);
        const std::uint32_t movingEnvelopes = holdSteadyEnvelopes (n);

        // Clock, light, envelopes and drop starts move sample by sample, so a drop starts on
        // its own sample; the rendering then runs over the whole sub-block.
        for (int j = 0; j < n; ++j)
        {
            float l = inL[offset + j], r = inR[offset + j];
            if (! std::isfinite (l)) l = 0.0f;
            if (! std::isfinite (r)) r = 0.0f;
            copyL[j] = l;
            copyR[j] = r;

            if (! frostResting)
                frost = std::clamp (frost + cv.frostStep, 0.0f, 1.0f);
            if (! cv.escarcha)
            {
                writeLiveRing (l, r);
                if (! scanResting)
                    scanPhase = fractionalPart (scanPhase + scanStep);
            }
            if (! lightResting)
                moveLight (cv);
            if (movingEnvelopes != 0)
                advanceEnvelopes (cv, j, movingEnvelopes);

            if (! mainResting)
            {
                mainLevel = std::clamp (mainLevel + cv.mainStep, 0.0f, 1.0f);
                levelCurves[kNumVoices][j] = mainLevel;
            }

            if (cv.gridIndex > 0)
                checkGridStep (cv, ppq);
            startDueDrops (values, cv, j);

            blockInputPeak = std::max ({ blockInputPeak, std::abs (l), std::abs (r) });
            ppq += cv.ppqIncrement;
        }

        renderDrops (n);

        color.process (dropBus[0].data(), dropBus[1].data(), n, values[row::colorOn], values[row::tone],
                       values[row::resonance], values[row::drive], values[row::bits]);

        // The wet signal is the drops, plus the repeats and the room while either sounds.
        if (processEffects (values, cv, n))
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::add (dropBus[(size_t) c].data(), effectsBus[(size_t) c].data(), n);

        float blockOutputPeak = 0.0f;
        mixAndOutput (values, io, offset, n, blockOutputPeak);

        // The meters fall by a tenth each sub-block, so a peak stays visible for a moment.
        outputPeak = std::max (0.9f * outputPeak, blockOutputPeak);
        inputPeak = std::max (0.9f * inputPeak, blockInputPeak);
    }

    // The own clock follows the host while it plays and otherwise runs on by this call's length.
    const double startPpq = (transport.hosted && transport.playing) ? transport.ppq : clockPpq;
    clockPpq = startPpq + (double) numSamples * cv.bpm / 60.0 / sampleRate;

    fillSnapshot (values, cv);
}

} // namespace vorn::tessiva
