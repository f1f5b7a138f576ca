/*
 * Checks how prepareBlockInput folds a side chain into the main channels of one block, in place.
 * The first test builds a buffer per table row, runs the function on it and compares the output
 * channels; the second gives it a side buffer that is too short for the block.
 */
#include "processor/BlockInput.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorn::tessiva;

namespace
{

// Gives each channel one constant value, so a single sample read back tells what happened to its
// whole channel.
juce::AudioBuffer<float> filled (std::initializer_list<float> channelValues, int samples = 32)
{
    juce::AudioBuffer<float> buffer ((int) channelValues.size(), samples);
    int c = 0;
    for (float v : channelValues)
    {
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, v);
        ++c;
    }
    return buffer;
}

} // namespace

TEST (BlockInput, AddsTheSideChainClearsOutputsWithoutInputAndCleansNonNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        std::vector<float> in;
        // The cases read as main input, output and side chain channel counts, with the side
        // chain's channels placed after the main ones in the buffer.
        BusChannels buses;
        std::vector<float> out; // the output channels afterwards
    };
    // In the first row 0.1 + 0.3 gives 0.4 on the left and 0.2 + 0.4 gives 0.6 on the right.
    const Case cases[] {
        { "stereo in, stereo side", { 0.1f, 0.2f, 0.3f, 0.4f }, { 2, 2, 2 }, { 0.4f, 0.6f } },
        { "mono side feeds both sides", { 0.1f, 0.2f, 0.5f }, { 2, 2, 1 }, { 0.6f, 0.7f } },
        { "no main input: the side chain stands in", { 0.25f, 0.5f }, { 0, 2, 2 }, { 0.25f, 0.5f } },
        { "mono in, mono out", { 0.3f }, { 1, 1, 0 }, { 0.3f } },
        { "side chain missing from the buffer", { 0.1f, 0.2f }, { 2, 2, 2 }, { 0.1f, 0.2f } },
        { "non-finite input becomes silence", { nan, inf }, { 2, 2, 0 }, { 0.0f, 0.0f } },
        { "non-finite side chain is skipped", { 0.1f, 0.2f, nan, -inf }, { 2, 2, 2 }, { 0.1f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> buffer ((int) c.in.size(), 32);
        for (size_t ch = 0; ch < c.in.size(); ++ch)
            for (int i = 0; i < 32; ++i)
                buffer.setSample ((int) ch, i, c.in[ch]);
        juce::AudioBuffer<float> side (2, 8192);

        prepareBlockInput (buffer, c.buses, side);

        // The first and last samples are compared, which catches a sum that stops short of the
        // block's end.
        for (size_t ch = 0; ch < c.out.size(); ++ch)
            for (int i : { 0, 31 })
                EXPECT_FLOAT_EQ (buffer.getSample ((int) ch, i), c.out[ch]) << "channel " << ch;
    }
}

TEST (BlockInput, ABlockLongerThanTheSideBufferGoesWithoutItsSideChain)
{
    auto buffer = filled ({ 0.1f, 0.1f, 0.5f, 0.5f }, 600);
    juce::AudioBuffer<float> side (2, 512);
    // 600 samples do not fit into 512, so channel 0 must stay at 0.1 instead of becoming 0.6, even
    // at the last sample.
    prepareBlockInput (buffer, { 2, 2, 2 }, side);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 599), 0.1f);
}
