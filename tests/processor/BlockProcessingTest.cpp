/*
 * Drives whole blocks through the processor and reads back what the audio side publishes: shown
 * values, LFO values, engine state and the pad engine's song data. The fixture prepares one
 * processor and keeps one MIDI buffer, which its helpers feed to processBlock; small play heads
 * stand in for hosts that report more or less of their transport. A long test then runs a series
 * of scenarios under an allocation trap, and the last two tests build their own processors,
 * because wrapper type and bus layout must be settled before preparation.
 */
#include "processor/VornTessivaProcessor.h"

#include "engine/BeatTables.h"
#include "engine/LfoShapes.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace vorn::tessiva;

namespace
{

// A host whose transport plays from a given song position.
struct FixedPlayHead : juce::AudioPlayHead
{
    // The fields are public so that a test can move the transport between blocks; getPosition
    // reads them afresh on each call.
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

// A host that plays and gives a tempo but no song position.
struct PositionlessPlayHead : juce::AudioPlayHead
{
    // The song position stays unset in the returned info, which is a different answer from a
    // position of 0: the caller can tell that the host plays but does not say where.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};

struct BlockProcessingTest : ::testing::Test
{
    static constexpr double rate = 48000.0;
    VornTessivaProcessor processor;
    juce::MidiBuffer midi;

    // Preparation comes first, as in a host, so each test starts with an engine set up for 48 kHz
    // and blocks of up to 512 samples.
    BlockProcessingTest() { processor.prepareToPlay (rate, 512); }

    // Takes the value in the parameter's own units and converts it to the 0..1 range that a host
    // notification expects, so the change travels the same way as host automation.
    void set (int row, float value)
    {
        auto* parameter = processor.params[(size_t) row];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Fills both channels with one constant, processes them together with the fixture's MIDI
    // buffer and returns the processed audio. Events added to midi beforehand are therefore part
    // of the next run.
    juce::AudioBuffer<float> run (int samples, float input = 0.0f)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, input);
        processor.processBlock (buffer, midi);
        return buffer;
    }
};

} // namespace

// A host may send a block of zero samples, for instance to flush parameters. The shown values, the
// time of the last audio and the MIDI clearing must not be skipped along with the rendering.
TEST_F (BlockProcessingTest, AnEmptyBlockStillPublishesAndClearsTheMidi)
{
    set (row::output, -6.0f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    run (0);
    EXPECT_FLOAT_EQ (processor.shown[row::output].load(), -6.0f);
    EXPECT_NE (processor.lastAudioMs.load(), 0u);
    EXPECT_TRUE (midi.isEmpty());
}

// LFOs are evaluated once per chunk of at most 64 samples, so the value left after a block belongs
// to the start of its last chunk, not to the block's start or end.
TEST_F (BlockProcessingTest, LfosMoveInSixtyFourSampleChunksOnTheHostsClock)
{
    FixedPlayHead head;
    head.ppq = 3.0;
    processor.setPlayHead (&head);
    set (row::lfo1On, 1.0f); // LFO 1 on, DRIFT at 4 BARS on POSITION by default
    set (row::lfo1Wave, 0.0f); // SINE
    set (row::lfo1Rate, 0.0f); // 1/32, so the swing shows within a chunk's time

    run (150); // chunks of 64, 64 and 22: the last one starts 128 samples in

    const double cycle = getLfoRateBeats (0, 4);
    // 128 samples at 120 BPM are 128 * 2 / 48000 = 0.00533 beats, so the last chunk is expected at
    // beat 3.00533.
    const double lastChunkClock = 3.0 + 128.0 * 120.0 / 60.0 / rate;
    const float v = lfoValue (0, lastChunkClock / cycle, 7919);
    EXPECT_FLOAT_EQ (processor.lfoValues[0].load(), v);
    const float knob = getParamSpec (row::position).def;
    // The shown position is the knob plus the scaled LFO value, held within 0..1; the limit is
    // repeated here so that the expectation also holds near either end.
    EXPECT_NEAR (processor.shown[row::position].load(), juce::jlimit (0.0f, 1.0f, knob + 0.5f * 0.25f * v), 1.0e-6f);
    // The play head is a local that dies before the fixture's processor, so the processor must let
    // go of its pointer first.
    processor.setPlayHead (nullptr);
}

// Without a song position the processor has to count beats itself, carrying its clock from block
// to block. Three blocks are needed to tell a running clock from one that starts again at zero
// each time.
TEST_F (BlockProcessingTest, AHostThatPlaysWithoutASongPositionLeavesTheClockRunning)
{
    PositionlessPlayHead head;
    processor.setPlayHead (&head);
    set (53, 1.0f); // LFO 1 on
    set (54, 0.0f); // SINE
    set (55, 0.0f); // 1/32: a restart at every block would saw at the block rate

    const double cycle = getLfoRateBeats (0, 4);
    for (int block = 0; block < 3; ++block)
    {
        run (150);
        // The clock advances by the full 150 samples per block: in block 1 the last chunk starts
        // at sample 150 + 128 = 278, which is 278 * 2 / 48000 = 0.01158 beats.
        const double lastChunkClock = (150.0 * block + 128.0) * 120.0 / 60.0 / rate;
        EXPECT_FLOAT_EQ (processor.lfoValues[0].load(), lfoValue (0, lastChunkClock / cycle, 7919)) << "block " << block;
    }
    processor.setPlayHead (nullptr);
}

// The stored 0.123 is a marker that no calculation here would yield. If it survives the block, the
// LFO values were not written, and the shown position equals its plain default without modulation.
TEST_F (BlockProcessingTest, LfoValuesStayPutWhileAllLfosAreOff)
{
    processor.lfoValues[0].store (0.123f);
    run (256);
    EXPECT_FLOAT_EQ (processor.lfoValues[0].load(), 0.123f);
    EXPECT_FLOAT_EQ (processor.shown[row::position].load(), getParamSpec (row::position).def);
}

TEST_F (BlockProcessingTest, AValueThatIsNotANumberIsHeardAsItsDefault)
{
    // Written straight into the atomic the audio side reads, so the conversion and limits of the
    // parameter's normal path cannot catch it first.
    processor.raw[row::output]->store (std::numeric_limits<float>::quiet_NaN());
    auto out = run (128, 0.25f);
    EXPECT_FLOAT_EQ (processor.shown[row::output].load(), getParamSpec (row::output).def);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
}

// Each step puts the scan phase at 0.5 and sees whether the block brings it back to zero. The
// steps run in order and depend on one another, since a move is judged against the position of the
// block before.
TEST_F (BlockProcessingTest, PositionMovesRestartScanExceptOnTheFirstBlock)
{
    struct Step { float position; bool restarts; };
    // The first block has nothing to compare with, a change of 0.000005 is too small to count, the
    // jump to 0.5 restarts the scan, and repeating 0.5 leaves it alone.
    const Step steps[] { { 0.35f, false }, { 0.350005f, false }, { 0.5f, true }, { 0.5f, false } };
    for (const auto& step : steps)
    {
        set (row::position, step.position);
        processor.engine.scanPhase = 0.5;
        run (64);
        EXPECT_EQ (processor.engine.scanPhase == 0.0, step.restarts) << "position " << step.position;
    }
}

// The two levels lie on either side of the threshold: 0.00005 is too quiet to set the flag and
// 0.001 sets it. The silent block afterwards shows that the flag is not cleared by a later quiet
// input.
TEST_F (BlockProcessingTest, InputIsHeardOnlyAboveTheThreshold)
{
    run (256, 0.00005f);
    EXPECT_FALSE (processor.inputHeard.load());
    run (256, 0.001f);
    EXPECT_TRUE (processor.inputHeard.load());
    run (256, 0.0f);
    EXPECT_TRUE (processor.inputHeard.load()); // latched
}

// Three notes go in and one may sound. Note 60 is on channel 5 while the processor listens to 3,
// and note 67 is stamped at sample 600 of a 256-sample block.
TEST_F (BlockProcessingTest, NotesReachTheKeysVoicesThroughTheListenChannel)
{
    processor.midiChannel.store (3);
    midi.addEvent (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), 100);
    midi.addEvent (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100), 600); // past the block's end
    run (256);

    // Collecting the notes of all voices that are not idle, rather than looking for 64 alone,
    // makes the test fail on an extra voice too.
    std::vector<int> notes;
    for (const auto& voice : processor.engine.voices)
        if (voice.state != envelope::idle)
            notes.push_back (voice.note);
    EXPECT_EQ (notes, std::vector<int> { 64 });
}

#include "support/AllocationCounter.h"
#include "support/SyntheticSound.h"

// Runs each scenario for 40 blocks and counts heap allocations in the last 20. Settings are not
// reset between scenarios, so their order matters: INIT has to come first, and the COLOR scenario
// sets the source back to 0 after LIVE. The checks after the loop also rely on the song scenario
// being last.
TEST_F (BlockProcessingTest, ABlockAllocatesNothing)
{
    {
        // The slot is replaced under the engine's lock, and the inner scope releases it before any
        // block is processed.
        const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
        processor.engine.slots[0] = vorn::test::makeSyntheticThread();
    }

    // With `song`, a host transport plays and the pad's X axis moves inside each block, as a
    // MIDI link moves it on the audio thread. With `shores`, new shores arrive between blocks.
    struct Scenario { const char* what; std::vector<std::pair<int, float>> settings; bool notes; bool song = false; bool midiLinks = false; bool shores = false; };
    const Scenario scenarios[] {
        { "INIT", {}, false },
        { "dense, LFOs on", { { row::density, 120.0f }, { row::size, 2000.0f }, { row::scatter, 24.0f }, { row::reverse, 0.5f },
                              { row::lfo1On, 1.0f }, { row::lfo2On, 1.0f }, { row::lfo3On, 1.0f } }, false },
        { "KEYS with eight notes", { { row::keysOn, 1.0f }, { row::density, 120.0f } }, true },
        { "SOURCE LIVE", { { row::source, 1.0f } }, false },
        { "COLOR, ECHO and SPACE", { { row::source, 0.0f }, { row::colorOn, 1.0f }, { row::bits, 0.5f }, { row::echoOn, 1.0f },
                                     { row::echoType, 3.0f }, { row::spaceType, 3.0f } }, false },
        { "MIDI links moving parameters, learning and firing actions", {}, false, false, true },
        { "VAIVÉN gliding along eight shores as they change",
          { { row::vaivenOn, 1.0f }, { row::vaivenRoute, 6.0f }, { row::vaivenCrossing, 1.0f }, { row::vaivenPos, 1.0f } },
          false, false, false, true },
        { "VAIVÉN on the pad with a tide",
          { { row::vaivenPad, 1.0f }, { row::vaivenTide, 1.0f }, { row::vaivenTideShape, 3.0f }, { row::vaivenTideRate, 0.0f } },
          false, false, false, true },
        { "host playing, pad axis moved", {}, false, true },
    };
    // Declared outside the loop because the processor keeps a pointer to it across the blocks of
    // the song scenario.
    FixedPlayHead head;
    auto* padX = processor.padEngine->axes[0];

    // Every kind of link, and blocks full of MIDI for them, filtered by a listen channel.
    auto links = juce::parseXML (R"(<MIDI_MAP>
        <LINK cc="7" param="mix"/><LINK cc="8" param="size" pickup="1"/><LINK cc="1" param="spray" mode="14bit"/>
        <LINK cc="21" param="position" mode="relative-twos"/><LINK cc="22" param="freeze" mode="relative-offset"/>
        <LINK cc="20" action="1"/><LINK cc="9" param="padX" min="0.9" max="0.1" invert="1"/>
        <NOTES><LINK cc="60" param="keysMode"/><LINK cc="61" action="5"/><LINK cc="62" param="tone"/></NOTES>
        <NRPNS><LINK cc="300" param="tone"/><LINK cc="301" action="3"/></NRPNS></MIDI_MAP>)");
    // Refills the buffer with 24 rounds of 16 messages, 384 in all, so that the links are
    // exercised many times within one block. The offsets count up from 0 to 383 and stay inside
    // the 512 samples.
    const auto fillMidi = [this] (int block) {
        midi.clear();
        int t = 0;
        auto add = [&] (int a, int b, int c) { midi.addEvent (juce::MidiMessage (a, b, c), (t++) % 512); };
        for (int k = 0; k < 24; ++k)
        {
            // Varies with both block and round so that linked parameters keep moving: block 20,
            // round 3 gives (740 + 33) % 128 = 5.
            const int v = (block * 37 + k * 11) % 128;
            add (0xb0, 7, v);
            add (0xb0, 8, 127 - v);
            add (0xb0, 1, v);
            // Controller 33 is the fine half of controller 1, since the 14-bit pairs lie 32 apart.
            // Both halves are needed to feed the 14-bit link on spray.
            add (0xb0, 33, 127 - v);
            // In two's complement form 1 is a step up and 127 a step down, so the position swings
            // back and forth instead of running into its limit.
            add (0xb0, 21, k % 2 ? 1 : 127);
            // Offset form counts from 64, which makes 65 a single step up.
            add (0xb0, 22, 65);
            add (0xb0, 20, v);
            add (0xb0, 9, v);
            // Controllers 99 and 98 select an NRPN from two 7-bit halves: 2 * 128 + 44 = 300 and 2
            // * 128 + 45 = 301, the two numbers linked in the map. The selection must come before
            // the data entry messages 6, 38 and 96, which act on it.
            add (0xb0, 99, 2);
            add (0xb0, 98, k % 2 ? 44 : 45);
            add (0xb0, 6, v);
            add (0xb0, 38, v);
            add (0xb0, 96, 1);
            // Rounds cycle through notes 60, 61 and 62, which covers the three note links, and the
            // note-off follows at the next sample.
            add (0x90, 60 + k % 3, 100);
            add (0x80, 60 + k % 3, 0);
            midi.addEvent (juce::MidiMessage::programChange (1, k), (t++) % 512);
        }
        // A learn armed on the message thread is completed inside the block.
        if (block % 4 == 0)
            processor.midiMap->startLearning (block % 8 == 0 ? 36 : 8);
    };

    // A fixed seed gives the same noise on each run, so a failing block can be reproduced.
    juce::Random noise (7);
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.what);
        for (const auto& [which, value] : scenario.settings)
            set (which, value);
        // Scenarios without a song get no play head at all, which also detaches one set earlier.
        processor.setPlayHead (scenario.song ? &head : nullptr);
        if (scenario.midiLinks)
        {
            processor.midiMap->fromTree (juce::ValueTree::fromXml (*links), false);
            processor.midiChannel = 1;
        }

        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, noise.nextFloat() * 0.2f - 0.1f);
            // New shores are handed over between blocks, so the audio side adopts them while trapped.
            if (scenario.shores && (block == 20 || block == 30))
            {
                // Entry 0 is left unset and entries 1 to 7 are filled.
                VornTessivaProcessor::Shores shores;
                for (int k = 1; k < 8; ++k)
                {
                    VornTessivaProcessor::Shore shore;
                    // Works in the normalised range first, where adding 0, 0.25 or 0.5 means a
                    // comparable move for parameters of very different units. For entry 1, block
                    // 20 adds 0 and block 30 adds 0.25, so the second set really differs from the
                    // first.
                    for (int i = 0; i < kNumParams; ++i)
                        shore.values[(size_t) i] = getParamSpec (i).toNormalised (0.0f) + (float) ((k + block) % 3) * 0.25f;
                    // Shores hold values in the parameters' own units, hence the way back from the
                    // normalised range.
                    for (int i = 0; i < kNumParams; ++i)
                        shore.values[(size_t) i] = getParamSpec (i).fromNormalised (shore.values[(size_t) i]);
                    shores[(size_t) k] = shore;
                }
                processor.putShores (shores);
            }
            // The eight notes start at the first trapped block, so that starting voices is
            // measured as well; the last one falls on sample 420, inside the block.
            if (scenario.notes && block == 20)
                for (int n = 0; n < 8; ++n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), n * 60);
            if (scenario.midiLinks)
                fillMidi (block);

            const bool trapped = block >= 20; // after a warm-up
            std::size_t allocations = 0;
            {
                // The optional lets the warm-up blocks run through the same code without a trap.
                // Its scope ends before the expectation, because a failing gtest check allocates
                // for its message and must not be counted.
                std::optional<vorn::test::ScopedAllocationTrap> trap;
                if (trapped)
                    trap.emplace();
                if (scenario.song)
                {
                    // At 120 BPM two beats pass per second, so block 20 starts at 20 * 512 * 2 /
                    // 48000 = 0.427 beats.
                    head.ppq = block * 512 * 2.0 / rate;
                    // Done while the trap is active, so the work that the parameter's listeners do
                    // on this thread counts towards the block's allocations.
                    padX->setValueNotifyingHost ((float) (block % 10) / 10.0f);
                }
                processor.processBlock (buffer, midi);
                // The count has to be taken here, while the trap still exists.
                if (trap)
                    allocations = trap->count();
            }
            EXPECT_EQ (allocations, 0u) << "block " << block;
        }
    }
    // These two guard against an empty pass: a block that ignored the transport and the axis would
    // allocate nothing either.
    EXPECT_TRUE (processor.padEngine->songPlaying.load());
    EXPECT_TRUE (processor.padEngine->dirty[0].load()) << "the axis moves reached the pad engine";
    processor.setPlayHead (nullptr);

    // The MIDI blocks did their work: links learned, parameters moved, actions posted.
    EXPECT_GT (processor.midiMap->midiBlocks.load(), 30);
    EXPECT_NE (processor.midiMap->learnedLink.load(), 0);
    EXPECT_NE (processor.midiMap->pendingAction.load(), -1);
}

namespace
{

// A host that may leave out its tempo or its song position.
struct SparsePlayHead : juce::AudioPlayHead
{
    // An empty optional means the host does not report the value, which the cases keep apart from
    // reporting a low or zero one.
    std::optional<double> bpm, ppq;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

} // namespace

// Each case builds a fresh processor, runs a single block and compares the tempo, position and
// playing flag that arrive in the pad engine with the table.
TEST (BlockSongHandOver, ThePadEngineGetsTheBlocksTempoPositionAndPlaying)
{
    struct Case
    {
        const char* what;
        bool standalone, head;
        std::optional<double> bpm, ppq;
        bool playing;
        double tempo, position;
        bool playingSeen;
    };
    const std::optional<double> none;
    // Three tempos tell the sources apart: 133 comes from the host, 90 from the TEMPO parameter
    // and 120 is the fallback. Host tempos of 1 and 0.5 count as unusable and give 120. Playing is
    // reported only when the host also gives a position, and never in the standalone.
    const Case cases[] {
        { "standalone: TEMPO, never playing", true, true, 133.0, 6.0, true, 90.0, 6.0, false },
        { "host tempo and position", false, true, 133.0, 6.0, true, 133.0, 6.0, true },
        { "host stopped", false, true, 133.0, 6.0, false, 133.0, 6.0, false },
        { "host plays without a position", false, true, 133.0, none, true, 133.0, 0.0, false },
        { "host tempo of 1", false, true, 1.0, 2.0, true, 120.0, 2.0, true },
        { "host tempo below 1", false, true, 0.5, 2.0, true, 120.0, 2.0, true },
        { "host without a tempo", false, true, none, 2.0, true, 120.0, 2.0, true },
        { "no play head", false, false, none, none, false, 120.0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // JUCE hands this type to the next processor constructed, so it has to be set before the
        // constructor runs.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                   : juce::AudioProcessor::wrapperType_Undefined);
        VornTessivaProcessor processor;
        // Put back at once, or processors built later on this thread would take the standalone
        // type too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (48000.0, 64);
        auto* tempo = processor.params[row::tempo];
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (90.0f));

        SparsePlayHead head;
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        head.playing = c.playing;
        processor.setPlayHead (c.head ? &head : nullptr);

        auto& pad = *processor.padEngine;
        // Starts from values that no case expects, with the playing flag inverted, so a check can
        // pass only if the block wrote the field.
        pad.songBpm = -1.0;
        pad.songPpq = -1.0;
        pad.songPlaying = ! c.playingSeen;

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // The tempo gets a tolerance because the parameter's trip through 0..1 rounds it; the
        // position is passed on unchanged and is compared exactly.
        EXPECT_NEAR (pad.songBpm.load(), c.tempo, 1.0e-3);
        EXPECT_EQ (pad.songPpq.load(), c.position);
        EXPECT_EQ (pad.songPlaying.load(), c.playingSeen);
        processor.setPlayHead (nullptr);
    }
}

// Plays the built-in sound through a mono layout and a layout without input. The buffer holds
// exactly the layout's channels, so processing that assumed two channels would reach past the mono
// one.
TEST (BlockLayouts, MonoAndInputlessLayoutsPlayTheirChannelsOnly)
{
    struct Case { juce::AudioChannelSet input; juce::AudioChannelSet output; int channels; };
    const Case cases[] { { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), 1 },
                         { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), 2 } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        VornTessivaProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        // The second input bus is the side chain. A layout must list an entry for each bus, so a
        // disabled one is added rather than left out.
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (c.output);
        // The layout has to be accepted before prepareToPlay, which sets the processor up for the
        // channels then in force.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000.0, 512);

        double energy = 0.0;
        juce::MidiBuffer midi;
        // 100 blocks of 512 samples are 51,200, a little over a second at 48 kHz, which leaves
        // time for quiet or late grains to be heard.
        for (int block = 0; block < 100; ++block)
        {
            juce::AudioBuffer<float> buffer (c.channels, 512);
            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                    // The buffer is cleared before each block, so whatever energy adds up here was
                    // produced by the processor.
                    energy += buffer.getSample (ch, i) * buffer.getSample (ch, i);
                }
        }
        EXPECT_GT (energy, 0.0) << "the factory sound plays on " << c.channels << " channel(s)";
    }
}
