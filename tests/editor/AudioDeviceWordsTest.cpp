// The standalone application's word on its audio device: while no device runs the status and hint
// lines say so and point to the ports; once one runs the words go. A plug-in host says nothing.
#include "EditorFixture.h"

#include "editor/CanvasText.h"
#include "look/LookAndFeel.h"

using namespace vorn::tessiva;

namespace
{
const juce::String noDevice = VornTessivaEditor::noAudioDeviceText;
const juce::String stopped = VornTessivaEditor::audioStoppedText;
} // namespace

class AudioDeviceWords : public vorn::test::StandaloneEditorFixture
{
protected:
    VornTessivaEditor& openOnClock()
    {
        auto& e = open();
        e.clock = [this] { return now; };
        return e;
    }

    // Ticks through `ms` milliseconds of the 33 ms timer; blocks come while `audio` holds.
    void run (VornTessivaEditor& e, std::uint32_t ms, bool audio)
    {
        for (std::uint32_t t = 0; t < ms; t += 33)
        {
            now += 33;
            if (audio)
                processor.lastAudioMs = now - 5;
            e.tick();
        }
    }

    std::uint32_t now = 100000;
};

TEST_F (AudioDeviceWords, NoDeviceIsSaidUntilOneRunsAndAStoppedOneIsSaidToo)
{
    auto& e = openOnClock();
    e.tick();
    EXPECT_TRUE (e.hintText.isEmpty()) << "a device is given a moment to start";

    run (e, 1100, false);
    EXPECT_EQ (e.hintText, noDevice);
    EXPECT_EQ (e.status(), noDevice);

    run (e, 200, true);
    EXPECT_NE (e.hintText, noDevice) << "the words go once blocks come";
    EXPECT_TRUE (e.status().isEmpty());

    run (e, 600, false);
    EXPECT_NE (e.hintText, noDevice) << "a short stall is not a lost device";
    run (e, 600, false);
    EXPECT_EQ (e.status(), stopped);
    EXPECT_EQ (e.hintText, noDevice);

    // The device back: the words go, but not a message said meanwhile by something else.
    e.say ("PRESET  |  SAVED");
    run (e, 100, true);
    EXPECT_NE (e.hintText, noDevice);
    EXPECT_EQ (e.status(), "PRESET  |  SAVED");

    // Stopped for long, the status clears after its five seconds; the hint stays.
    run (e, 7000, false);
    EXPECT_TRUE (e.status().isEmpty());
    EXPECT_EQ (e.hintText, noDevice);
}

TEST_F (AudioDeviceWords, TheWordsFitTheirPlaceInBothSkins)
{
    auto& e = openOnClock();
    for (const auto skin : { Skin::vorn, Skin::space })
    {
        e.applySkin (skin, false);
        const auto hint = ui::hintArea (e.zoneBounds[0], false, 0);
        EXPECT_LE (LookAndFeel::font (11.0f).getStringWidthFloat (noDevice), hint.getWidth());
        EXPECT_LE (LookAndFeel::font (11.0f).getStringWidthFloat (stopped), 600.0f);
    }
}

class AudioDeviceWordsInAHost : public vorn::test::EditorFixture {};

TEST_F (AudioDeviceWordsInAHost, AHostThatStopsCallingIsNotALostDevice)
{
    auto& e = open();
    std::uint32_t now = 100000;
    e.clock = [&now] { return now; };
    for (int i = 0; i < 100; ++i, now += 33)
        e.tick();
    EXPECT_NE (e.hintText, noDevice);
    EXPECT_NE (e.status(), noDevice);
}
