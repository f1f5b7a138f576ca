// The audio block: the glue between the host, the parameters, the LFOs, the KEYS voices and the
// engine, run in chunks of at most 64 samples.
#include "processor/VornTessivaProcessor.h"

#include "processor/BlockInput.h"
#include "processor/LfoStep.h"
#include "processor/MidiFilter.h"
#include "processor/NoteStep.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{
constexpr int kChunk = 64;
constexpr float kHeardThreshold = 0.0001f;
} // namespace

void VornTessivaProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    midiScratch.ensureSize (8192);

    for (int i = 0; i < kNumParams; ++i)
    {
        blockValues[(size_t) i] = raw[(size_t) i]->load();
        shown[(size_t) i].store (blockValues[(size_t) i]);
    }

    engine.prepare (sampleRate);

    // Room for twice the announced block, at least 8192 samples: 512 gives 8192, 6000 gives 12000.
    // prepareBlockInput leaves the side chain out of a block longer than this.
    const int sideLength = juce::jmax (8192, 2 * samplesPerBlock);
    if (sideBuffer.getNumChannels() != 2 || sideBuffer.getNumSamples() != sideLength)
        sideBuffer.setSize (2, sideLength);
    sideBuffer.clear();

    setLatencySamples (0);
}

// The order matters: the snapshot fills blockValues, crossShores rewrites them in place, and
// renderChunks takes the result as the base its LFOs move. The input is readied before the engine
// renders over the same buffer, and publish comes last to show what was heard.
void VornTessivaProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    takeParameterSnapshot();
    filterMidi (midi, midiScratch, midiChannel.load (std::memory_order_relaxed),
                programChange.load (std::memory_order_relaxed));
    // Parameters moved by MIDI links are heard from the next block's snapshot.
    midiMap->processMidi (midi);

    const float position = blockValues[row::position];
    // Compared before the crossing and the LFOs touch the values, so only the parameter itself
    // restarts the scan. A negative lastPosition means there is no earlier position to compare
    // with. Smaller moves leave lastPosition alone and add up until they pass the threshold.
    if (std::abs (position - lastPosition) > 0.00001f)
    {
        if (lastPosition >= 0.0f)
            engine.scanPhase = 0.0;
        lastPosition = position;
    }

    const auto song = readSong();
    padEngine->songBpm.store (song.tempo, std::memory_order_relaxed);
    padEngine->songPpq.store (song.ppq, std::memory_order_relaxed);
    padEngine->songPlaying.store (song.hosted && song.playing && song.hasPpq, std::memory_order_relaxed);
    crossShores (song, buffer.getNumSamples());
    prepareInput (buffer);
    renderChunks (buffer, midi, song);
    publish();

    // The system produces no MIDI.
    midi.clear();
}

void VornTessivaProcessor::takeParameterSnapshot() noexcept
{
    // A value that is not a number, from whatever source, would reset the engine on every sample.
    for (int i = 0; i < kNumParams; ++i)
    {
        const float value = raw[(size_t) i]->load (std::memory_order_relaxed);
        blockValues[(size_t) i] = std::isfinite (value) ? value : getParamSpec (i).def;
    }
}

VornTessivaProcessor::Song VornTessivaProcessor::readSong() const noexcept
{
    Song song;
    song.hosted = wrapperType != wrapperType_Standalone;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                song.bpm = *bpm;
            if (const auto ppq = position->getPpqPosition())
            {
                song.ppq = *ppq;
                song.hasPpq = true;
            }
            if (const auto signature = position->getTimeSignature())
                song.beatsPerBar = juce::jmax (1, signature->numerator);
            song.playing = position->getIsPlaying();
        }
    }

    // The tempo row rules in the standalone program, whatever its play head reported.
    if (! song.hosted)
        song.bpm = blockValues[row::tempo];
    // Beat arithmetic here uses tempo, which is above 1 even when the host reports 0; the raw bpm
    // still goes to the ferry and the engine.
    song.tempo = song.bpm > 1.0 ? song.bpm : 120.0;
    return song;
}

// Replaces the snapshot with the crossed values by way of the 0..1 range. Rows that never cross
// skip the way back and keep their snapshot value free of rounding.
void VornTessivaProcessor::crossShores (const Song& song, int samples) noexcept
{
    if (blockValues[row::vaivenOn] < 0.5f)
    {
        ferry.follow (blockValues);
        return;
    }

    for (int i = 0; i < kNumParams; ++i)
        knobs01[(size_t) i] = params[(size_t) i]->convertTo0to1 (blockValues[(size_t) i]);

    vorn::vaiven::Song crossingSong;
    crossingSong.bpm = song.bpm;
    crossingSong.ppq = song.ppq;
    crossingSong.hasPpq = song.hasPpq;
    crossingSong.playing = song.playing;
    crossingSong.hosted = song.hosted;
    crossingSong.samples = samples;
    crossingSong.sampleRate = getSampleRate();
    ferry.cross (blockValues, crossingSong, knobs01.data(), crossed01.data());

    // Through each row's own range, so choices and switches come out whole.
    for (int i = 0; i < kNumParams; ++i)
        if (ferry.kind[(size_t) i] != vorn::vaiven::never)
            blockValues[(size_t) i] = params[(size_t) i]->convertFrom0to1 (crossed01[(size_t) i]);
}

void VornTessivaProcessor::prepareInput (juce::AudioBuffer<float>& buffer) noexcept
{
    BusChannels buses;
    if (auto* bus = getBus (true, 0)) buses.mainIn = bus->getNumberOfChannels();
    if (auto* bus = getBus (false, 0)) buses.mainOut = bus->getNumberOfChannels();
    if (auto* bus = getBus (true, 1)) buses.side = bus->getNumberOfChannels();
    prepareBlockInput (buffer, buses, sideBuffer);

    // While the flag is up, blocks skip the scan. The peak is taken after the side chain is mixed
    // in, so a signal there counts too.
    if (inputHeard.load (std::memory_order_relaxed))
        return;
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    if (peak > kHeardThreshold)
        inputHeard.store (true, std::memory_order_relaxed);
}

void VornTessivaProcessor::renderChunks (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                         const Song& song) noexcept
{
    const int samples = buffer.getNumSamples();
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    auto* mainOutBus = getBus (false, 0);
    // Side-chain channels past the main output stay out of the engine's view.
    const int outputs = juce::jmin (buffer.getNumChannels(), mainOutBus != nullptr ? mainOutBus->getNumberOfChannels() : 0);
    const bool followHost = song.hosted && song.playing;
    const bool lfoAny = anyLfoOn (blockValues);

    // A host that plays without a song position leaves the clock to run on from where it is.
    if (followHost && song.hasPpq)
        beatClock = song.ppq;
    // Each chunk starts again from these values, so LFO offsets do not pile up from chunk to
    // chunk.
    const ParamValues base = blockValues;
    std::array<float, 3> shapes {};

    for (int offset = 0; offset < samples; offset += kChunk)
    {
        const int length = juce::jmin (kChunk, samples - offset);
        blockValues = base;
        if (lfoAny)
        {
            applyLfos (base, blockValues, beatClock, song.beatsPerBar, shapes);
            for (int n = 0; n < 3; ++n)
                lfoValues[(size_t) n].store (shapes[(size_t) n], std::memory_order_relaxed);
        }

        // A view of the block's own samples: no copy.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), outputs, offset, length);

        Transport transport;
        transport.hosted = song.hosted;
        transport.playing = song.playing;
        transport.bpm = song.bpm;
        // At 120 BPM and 48 kHz the second chunk starts 64 * 120 / 60 / 48000, about 0.00267
        // quarter notes, after the first.
        transport.ppq = song.ppq + offset * song.tempo / 60.0 / rate;
        transport.beatsPerBar = song.beatsPerBar;

        // A chunk's events are fed before it is rendered and without their sample position: one at
        // sample 70 goes in ahead of the chunk that starts at 64. One at offset + length waits for
        // the next chunk.
        for (auto it = midi.findNextSamplePosition (offset); it != midi.cend(); ++it)
        {
            const auto event = *it;
            if (event.samplePosition >= offset + length)
                break;
            feedNote (engine, event.data, event.numBytes);
        }

        engine.process (blockValues, chunk, transport);

        // The clock that drives the LFOs runs on with a playing host and takes the engine's own
        // count in the standalone program. With a stopped host neither branch applies, and it
        // stands still.
        if (followHost)
            beatClock += length * song.tempo / 60.0 / rate;
        else if (! song.hosted)
            beatClock = engine.clockPpq;
    }
}

// blockValues still hold the last chunk's values, crossing and LFO movement included, so that is
// what the shown copies get.
void VornTessivaProcessor::publish() noexcept
{
    for (int i = 0; i < kNumParams; ++i)
        shown[(size_t) i].store (blockValues[(size_t) i], std::memory_order_relaxed);
    lastAudioMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}
