/*
 * Feeds raw MIDI bytes to feedNote and checks what they leave in the engine's voices, note
 * counter, pedal flag and pitch bend. Each test gets a fresh Engine from the fixture, while
 * messages within a test build on the state left by earlier ones. Voices are found by note number
 * rather than by a fixed index.
 */
#include "processor/NoteStep.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;

namespace
{

struct NoteStepTest : ::testing::Test
{
    Engine engine;

    void send (std::initializer_list<int> bytes)
    {
        std::vector<juce::uint8> data;
        for (int b : bytes)
            data.push_back ((juce::uint8) b);
        feedNote (engine, data.data(), (int) data.size());
    }
    void on (int note, int velocity = 100) { send ({ 0x90, note, velocity }); }
    void off (int note) { send ({ 0x80, note, 0 }); }
    // Skips idle voices, so a note in release is still found. Returns -1 when the note has no
    // voice, so the result is an index only while the note sounds.
    int voiceOf (int note) const
    {
        for (int i = 0; i < Engine::kNumVoices; ++i)
            if (engine.voices[(size_t) i].note == note && engine.voices[(size_t) i].state != envelope::idle)
                return i;
        return -1;
    }
};

} // namespace

TEST_F (NoteStepTest, VelocityBecomesGainWithAFloor)
{
    struct Case { int velocity; float gain; };
    // Velocity 1 would scale to 1/127, about 0.008, so the 0.05 floor applies; 64 gives about
    // 0.504.
    for (const auto& c : { Case { 1, 0.05f }, Case { 64, 64.0f / 127.0f }, Case { 127, 1.0f } })
    {
        on (60, c.velocity);
        EXPECT_FLOAT_EQ (engine.voices[(size_t) voiceOf (60)].gain, c.gain);
    }
}

TEST_F (NoteStepTest, NoteOnStartsAnAttackAndStampsItsOrder)
{
    on (60);
    on (64);
    const auto& first = engine.voices[(size_t) voiceOf (60)];
    const auto& second = engine.voices[(size_t) voiceOf (64)];
    EXPECT_EQ (first.state, envelope::attack);
    EXPECT_TRUE (first.held);
    EXPECT_LT (first.order, second.order);
    EXPECT_EQ (engine.noteCounter, 2);
}

TEST_F (NoteStepTest, TheSameNoteTwiceReusesItsVoice)
{
    on (60);
    const int voice = voiceOf (60);
    on (60);
    EXPECT_EQ (voiceOf (60), voice);
    // voiceOf stops at the first match, so counting the voices that are not idle is what would
    // reveal a second one.
    int sounding = 0;
    for (const auto& v : engine.voices)
        sounding += v.state != envelope::idle ? 1 : 0;
    EXPECT_EQ (sounding, 1);
}

TEST_F (NoteStepTest, ANinthNoteTakesTheOldestVoice)
{
    for (int n = 0; n < 8; ++n)
        on (60 + n);
    // Looked up before the ninth note, because voiceOf (60) finds nothing once that voice is
    // taken.
    const int firstVoice = voiceOf (60);
    on (80);
    EXPECT_EQ (voiceOf (80), firstVoice);
}

TEST_F (NoteStepTest, ANewNoteTakesTheOldestReleasingVoiceWhenAllAreBusy)
{
    for (int n = 0; n < 8; ++n)
        on (60 + n);
    off (65);
    off (62); // released later, but struck earlier
    // Note 62 was struck third and 65 sixth, so 62 counts as older although it was released last.
    // Notes 60 and 61 are older still, but they are held and so passed over.
    const int struckEarlier = voiceOf (62);
    on (80);
    EXPECT_EQ (voiceOf (80), struckEarlier);
    EXPECT_EQ (engine.voices[(size_t) voiceOf (65)].state, envelope::release); // the newer releasing note goes on
}

TEST_F (NoteStepTest, ThePedalHoldsReleasedNotesUntilItLifts)
{
    on (60);
    send ({ 0xb0, 64, 64 }); // 64 counts as down
    off (60);
    auto& voice = engine.voices[(size_t) voiceOf (60)];
    EXPECT_TRUE (voice.sustained);
    EXPECT_NE (voice.state, envelope::release);

    send ({ 0xb0, 64, 63 });
    EXPECT_FALSE (voice.sustained);
    EXPECT_EQ (voice.state, envelope::release);
    EXPECT_FALSE (engine.sustainPedal);
}

TEST_F (NoteStepTest, AllNotesOffReleasesEveryVoiceAndLiftsThePedal)
{
    // Both controllers run on the same engine, so the second pass starts from the state the first
    // one left.
    for (int controller : { 123, 120 })
    {
        on (60);
        on (61);
        send ({ 0xb0, 64, 127 });
        send ({ 0xb0, controller, 0 });
        EXPECT_FALSE (engine.sustainPedal);
        for (const auto& voice : engine.voices)
        {
            EXPECT_FALSE (voice.held);
            EXPECT_TRUE (voice.state == envelope::idle || voice.state == envelope::release);
        }
    }
}

TEST_F (NoteStepTest, PitchBendSpansTwoSemitones)
{
    struct Case { int low, high; float semitones; };
    // The data bytes form low + 128 * high, centred on 8192: 0 and 64 give 8192, no bend, while
    // 127 and 127 give 16383, just under two semitones.
    for (const auto& c : { Case { 0, 64, 0.0f }, Case { 127, 127, 8191.0f / 8192.0f * 2.0f }, Case { 0, 0, -2.0f } })
    {
        send ({ 0xe0, c.low, c.high });
        EXPECT_FLOAT_EQ (engine.pitchBend, c.semitones);
    }
}

TEST_F (NoteStepTest, NoteOnWithVelocityZeroIsANoteOff)
{
    on (60);
    send ({ 0x90, 60, 0 });
    EXPECT_EQ (engine.voices[(size_t) voiceOf (60)].state, envelope::release);
}

TEST_F (NoteStepTest, MalformedMessagesTouchNoVoice)
{
    const juce::uint8 oneByteNoteOn[] { 0x90 };
    feedNote (engine, oneByteNoteOn, 1);
    const juce::uint8 shortNoteOn[] { 0x90, 60 };
    feedNote (engine, shortNoteOn, 2);
    EXPECT_EQ (engine.noteCounter, 0);

    // Only seven bits of each data byte count: this is note 60 at velocity 127.
    const juce::uint8 highDataBytes[] { 0x90, 0xbc, 0xff };
    feedNote (engine, highDataBytes, 3);
    // An assertion that ends the test here, since -1 would index outside the voices below.
    ASSERT_GE (voiceOf (60), 0);
    EXPECT_FLOAT_EQ (engine.voices[(size_t) voiceOf (60)].gain, 1.0f);
}
