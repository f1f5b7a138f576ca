// VAIVÉN KEEP: the blend as a pure function over the knobs and the shores, and the KEEP key.
#include "MenusFixture.h"

#include "editor/KeepBlend.h"
#include "processor/Ferry.h"

using namespace vorn::tessiva;
using vorn::vaiven::keepBlend;
using vorn::vaiven::KeepInput;
using vorn::test::MenusFixture;

namespace
{
ParamValues filled (float v)
{
    ParamValues p {};
    p.fill (v);
    return p;
}

constexpr int continuous = row::tone, aSwitch = row::colorOn, stays = row::mix;
// Worked out during static initialisation, before a test or fixture runs, so crossingKinds() must
// not rely on anything a fixture sets up.
const std::vector<int> kinds = vorn::vaiven::crossingKinds();
} // namespace

TEST (KeepBlend, AlongTheLine)
{
    // The knobs are A and have no place in `shores`, so index 0 is B and index 6 is H. Route 0 has
    // one stretch, A to B, and route 6 has seven, so position 1 there gives q = 7 * 1 = 7.
    KeepInput in;
    in.knobs = filled (0.2f);
    in.shores[0] = filled (0.6f);   // B
    in.shores[6] = filled (0.9f);   // H

    struct Case { int route; float pos; float cont, sw; };
    const Case cases[] {
        { 0, 0.25f, 0.2f + (0.6f - 0.2f) * 0.25f, 0.2f },   // t below 0.5: switches keep the knobs
        { 0, 0.75f, 0.2f + (0.6f - 0.2f) * 0.75f, 0.6f },
        { 0, 1.0f, 0.6f, 0.6f },
        { 6, 1.0f, 0.9f, 0.9f },                             // q = 7: shore H exactly
        { 6, 2.5f / 7.0f, 0.2f, 0.2f },                      // between C and D, both absent: the knobs
        { 9, -1.0f, 0.2f, 0.2f },                            // limited: route 6, position 0
    };
    for (const auto& c : cases)
    {
        in.route = c.route;
        in.position = c.pos;
        const auto out = keepBlend (in, kinds);
        EXPECT_NEAR (out[continuous], c.cont, 1e-5f) << c.route << " " << c.pos;
        // Compared exactly, since a switch takes one end's value unmixed: at route 0, position
        // 0.75, the continuous row is at 0.5 while the switch is already at B's 0.6.
        EXPECT_EQ (out[aSwitch], c.sw) << c.route << " " << c.pos;
        EXPECT_EQ (out[stays], 0.2f) << "kind 0 stays on the knob";
    }
}

TEST (KeepBlend, OnThePad)
{
    KeepInput in;
    in.pad = true;
    in.knobs = filled (0.0f);
    in.shores[0] = filled (0.4f);   // B
    in.shores[1] = filled (0.8f);   // C
    in.shores[2] = filled (1.0f);   // D

    struct Case { float x, y; float cont, sw; };
    // The corners weigh (1-x)(1-y) for A, x(1-y) for B, (1-x)y for C and xy for D, and a switch
    // follows the heaviest. At 0.7, 0.2 the weights are 0.24, 0.56, 0.06 and 0.14: the continuous
    // row comes to 0.412, the switch to B's 0.4.
    const Case cases[] {
        { 0.5f, 0.5f, 0.25f * (0.0f + 0.4f + 0.8f + 1.0f), 0.0f },   // a four-way tie goes to A
        { 1.0f, 0.0f, 0.4f, 0.4f },
        { 0.0f, 1.0f, 0.8f, 0.8f },
        { 2.0f, 2.0f, 1.0f, 1.0f },                                     // limited to the corner D
        { 0.7f, 0.2f, 0.24f * 0.0f + 0.56f * 0.4f + 0.06f * 0.8f + 0.14f * 1.0f, 0.4f },
    };
    for (const auto& c : cases)
    {
        in.padX = c.x;
        in.padY = c.y;
        const auto out = keepBlend (in, kinds);
        EXPECT_NEAR (out[continuous], c.cont, 1e-5f) << c.x << "," << c.y;
        EXPECT_EQ (out[aSwitch], c.sw) << c.x << "," << c.y;
        EXPECT_EQ (out[stays], 0.0f);
    }
}

class Keep : public MenusFixture {};

TEST_F (Keep, KeepIsOneStepThatRestsTheFerry)
{
    auto& e = openRecorded();
    e.keep();
    EXPECT_EQ (e.status(), juce::String (juce::CharPointer_UTF8 ("VAIV\xc3\x89N IS OFF  |  NOTHING TO KEEP")));

    setRaw (row::tone, 1234.0f);
    // The ferry's rows are set away from 0 here, so the zeros expected after keep() cannot be
    // left-overs.
    setRaw (row::vaivenOn, 1.0f);
    setRaw (row::vaivenPos, 0.6f);
    setRaw (row::vaivenTide, 1.0f);
    setRaw (row::vaivenPadX, 0.3f);
    setRaw (row::vaivenPadY, 0.7f);
    setRaw (row::vaivenRoute, 3.0f);
    processor.original = ParamValues {};
    processor.showingOriginal = true;

    e.keep();
    for (int r : { (int) row::vaivenOn, (int) row::vaivenPos, (int) row::vaivenTide, (int) row::vaivenPadX, (int) row::vaivenPadY })
        EXPECT_EQ (processor.raw[(size_t) r]->load(), 0.0f) << getParamSpec (r).name;
    EXPECT_EQ (processor.raw[row::vaivenRoute]->load(), 3.0f) << "the route stays";
    EXPECT_NEAR (processor.raw[row::tone]->load(), 1234.0f, 0.5f) << "no shores: the blend is the knobs";
    EXPECT_FALSE (processor.original.has_value());
    EXPECT_FALSE (processor.showingOriginal);
    EXPECT_EQ (lastStep(), juce::String (juce::CharPointer_UTF8 ("VAIV\xc3\x89N  KEEP")));
    EXPECT_EQ (e.status(), juce::String (juce::CharPointer_UTF8 ("VAIV\xc3\x89N  |  KEPT  |  THE KNOBS ARE THE BLEND NOW (UNDO TAKES IT BACK)")));

    // A single undo brings back both the switch and the position, which shows that keep() was one
    // step. It also turns vaivenOn on again for the second keep() below; while off, keep() reports
    // that there is nothing to keep.
    processor.undoManager.undo();
    EXPECT_EQ (processor.raw[row::vaivenOn]->load(), 1.0f);
    EXPECT_NEAR (processor.raw[row::vaivenPos]->load(), 0.6f, 1e-4f);

    // Shore B on a two-shore route, the ferry last crossed at its end: the knobs become B.
    VornTessivaProcessor::Shores shores;
    VornTessivaProcessor::Shore b { "B", {} };
    // B starts as a copy of the current knobs, so tone and mix are its sole differences.
    for (int r = 0; r < kNumParams; ++r)
        b.values[(size_t) r] = processor.raw[(size_t) r]->load();
    b.values[row::tone] = 700.0f;
    b.values[row::mix] = 0.1f;
    // B sits at index 1 here, but at index 0 in KeepInput.
    shores[1] = b;
    processor.putShores (shores);
    setRaw (row::vaivenRoute, 0.0f);
    // vaivenPos is back at 0.6, yet the tone expected below is B's own 700: the blend has to be
    // taken at shownPos, as 0.6 would stop short of B.
    processor.ferry.shownPos = 1.0f;
    const float mix = processor.raw[row::mix]->load();
    e.keep();
    EXPECT_NEAR (processor.raw[row::tone]->load(), 700.0f, 0.5f);
    EXPECT_NEAR (processor.raw[row::mix]->load(), mix, 1e-4f) << "the mixer never crosses";
    EXPECT_TRUE (processor.shores[1].has_value()) << "the shores stay";
}
