/*
 * Checks the sound made by makeFactoryThread: its format, level and stereo spread, and that
 * repeated calls give identical data. The fixture builds one Sample before the first test, and the
 * tests share it through a pointer to const. The last test makes further samples at other rates
 * and compares them with the shared one through sameSound.
 */
#include "engine/FactoryThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace vorn::tessiva
{
namespace
{

bool sameSound (const Sample& a, const Sample& b)
{
    // Compared first because memcmp below takes its length from a alone and would read past the
    // end of a shorter b.
    if (a.buffer.getNumChannels() != b.buffer.getNumChannels()
        || a.buffer.getNumSamples() != b.buffer.getNumSamples() || a.peaks != b.peaks)
        return false;

    // Bytes are compared, so even a rounding difference in the last bit of one sample counts as
    // another sound.
    for (int ch = 0; ch < a.buffer.getNumChannels(); ++ch)
        if (std::memcmp (a.buffer.getReadPointer (ch), b.buffer.getReadPointer (ch),
                         sizeof (float) * (size_t) a.buffer.getNumSamples()) != 0)
            return false;

    return true;
}

class FactoryThreadTest : public ::testing::Test
{
protected:
    // Runs once for the suite, not before each test, so the sound is made a single time.
    static void SetUpTestSuite() { tirsa = makeFactoryThread (48000.0); }
    static void TearDownTestSuite() { tirsa.reset(); }

    static std::shared_ptr<const Sample> tirsa;
};

std::shared_ptr<const Sample> FactoryThreadTest::tirsa;

TEST_F (FactoryThreadTest, IsEightSecondsOfStereoAtFortyEightKilohertz)
{
    ASSERT_NE (tirsa, nullptr);
    EXPECT_EQ (tirsa->buffer.getNumChannels(), 2);
    // 8 s at 48000 samples a second, for each channel.
    EXPECT_EQ (tirsa->buffer.getNumSamples(), 384000);
    EXPECT_EQ (tirsa->sampleRate, 48000.0);
    EXPECT_EQ (tirsa->name, "TIRSA (FACTORY THREAD)");
    EXPECT_TRUE (tirsa->path.isEmpty());
}

TEST_F (FactoryThreadTest, StartsAndEndsInSilenceAndPeaksAtNineTenths)
{
    const auto& buffer = tirsa->buffer;
    const int last = buffer.getNumSamples() - 1;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getSample (ch, 0), 0.0f);
        EXPECT_EQ (buffer.getSample (ch, last), 0.0f);
    }

    // The louder side sets the level, so the other may stay below 0.9.
    const float loudest = std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                                    buffer.getMagnitude (1, 0, buffer.getNumSamples()));
    EXPECT_NEAR (loudest, 0.9f, 1.0e-6);

    // The peaks are relative to the loudest one: it reads 1 although the audio stops at 0.9.
    EXPECT_FLOAT_EQ (*std::max_element (tirsa->peaks.begin(), tirsa->peaks.end()), 1.0f);
    EXPECT_GT (*std::min_element (tirsa->peaks.begin(), tirsa->peaks.end()), 0.0f);
}

TEST_F (FactoryThreadTest, PlucksAreSpreadAcrossTheSides)
{
    // The drone is common to both sides; plucks, wind and chimes are not.
    const auto& buffer = tirsa->buffer;
    // Left minus right: whatever is equal on both sides cancels, so two identical channels would
    // give a level of 0.
    juce::AudioBuffer<float> difference (1, buffer.getNumSamples());
    difference.copyFrom (0, 0, buffer, 0, 0, buffer.getNumSamples());
    difference.addFrom (0, 0, buffer, 1, 0, buffer.getNumSamples(), -1.0f);
    EXPECT_GT (difference.getRMSLevel (0, 0, buffer.getNumSamples()), 0.01f);
}

TEST_F (FactoryThreadTest, EveryCallMakesTheSameSoundWhateverTheRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto again = makeFactoryThread (rate);
        ASSERT_NE (again, nullptr);
        // A new object is required, so the comparison below never sets a sample against itself.
        EXPECT_NE (again.get(), tirsa.get());
        EXPECT_EQ (again->sampleRate, 48000.0);
        EXPECT_EQ (again->name, tirsa->name);
        EXPECT_TRUE (sameSound (*again, *tirsa)) << "rate " << rate;
    }
}

} // namespace
} // namespace vorn::tessiva
