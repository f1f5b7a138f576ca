// Names in any Latin script reach the face upper-cased letter for letter ("łódź čaj" reads
// "ŁÓDŹ ČAJ"), wherever the face shows a name in capitals.
#include "MenusFixture.h"

#include "editor/CanvasText.h"
#include "engine/Sample.h"
#include "midimap/MidiMap.h"
#include "support/Pictures.h"

#include <algorithm>

using namespace vorn::tessiva;
namespace ui = vorn::tessiva::ui;
using vorn::test::MenusFixture;

namespace
{
// Read as UTF-8, since juce takes a plain char literal as ASCII. The ł, ó, ź and č lie outside
// ASCII, so a conversion that knows only a to z would leave them small and miss shout.
const juce::String name = juce::String::fromUTF8 ("łódź čaj");
const juce::String shout = juce::String::fromUTF8 ("ŁÓDŹ ČAJ");
} // namespace

class AccentedNames : public MenusFixture
{
protected:
    // Clears presets left by an earlier run, so that the first save of the name below meets no
    // file of that name and the question about replacing comes at the second save.
    void SetUp() override { VornTessivaProcessor::getUserPresetFolder().deleteRecursively(); }
    void TearDown() override
    {
        processor.midiMap->mapName = {};
        MenusFixture::TearDown();
    }
};

TEST_F (AccentedNames, ReadInCapitalsOnTheCanvasInMenusAndStatusLines)
{
    auto& e = openRecorded();

    auto sound = std::make_shared<Sample>();
    sound->buffer.setSize (1, 4800);
    sound->name = name;
    EXPECT_EQ (ui::threadCaption (sound.get()), shout);  // the painter cuts it to its place
    processor.putThread (2, sound);
    e.showThreadMenu (2);
    ASSERT_EQ (headers().size(), 1u);
    // Threads count from 0 in the code and from 1 on the face: index 2 reads THREAD 3.
    EXPECT_EQ (headers()[0], "THREAD 3  " + shout);

    // Slot 3 is given a path but no sound, and the test writes no file there; the menu then offers
    // to find it again, with the extension in capitals too.
    processor.slotFiles[3] = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".wav").getFullPathName();
    e.showThreadMenu (3);
    ASSERT_NE (line (2), nullptr);
    EXPECT_EQ (line (2)->text, "FIND " + shout + ".WAV AGAIN...");

    e.savePreset();
    answerChooser (VornTessivaProcessor::getUserPresetFolder().getChildFile (name + ".tessiva"));
    EXPECT_EQ (e.status(), "SAVED  |  " + shout + "  |  MY PRESETS");
    e.showPresetMenu();
    choose (1000);
    EXPECT_EQ (e.status(), "PRESET  |  " + shout);

    // Saving under the name again asks first: the title in capitals, the name as it is spelt.
    juce::String title, asked;
    // The stub keeps both texts and never calls the callback, so the question stays unanswered.
    e.ask = [&] (const juce::String& t, const juce::String& q, std::function<void (bool)>) { title = t; asked = q; };
    e.savePreset();
    answerChooser (VornTessivaProcessor::getUserPresetFolder().getChildFile (name + ".tessiva"));
    EXPECT_EQ (title, "REPLACE " + shout + "?");
    EXPECT_TRUE (asked.contains (name)) << asked;

    processor.midiMap->mapName = name;
    e.showMidiLinks();
    const auto shown = headers();
    EXPECT_NE (std::find (shown.begin(), shown.end(), "CONTROLLER  |  " + shout), shown.end());
}

TEST_F (AccentedNames, PicturesOfTheEditorWithAnAccentedSoundAndPreset)
{
    auto& e = openRecorded();
    auto sound = std::make_shared<Sample>();
    sound->buffer.setSize (1, 48000);
    // A fast sine, about 628 samples a cycle, under a slow one of about 20944: the waveform swells
    // and fades between four and five times in 48000 samples, peaking near 0.5.
    for (int i = 0; i < sound->buffer.getNumSamples(); ++i)
        sound->buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.01f) * std::sin ((float) i * 0.0003f));
    sound->sampleRate = 48000.0;
    sound->name = name;
    processor.putThread (0, sound);
    processor.presetName = name;
    e.say ("SAVED  |  " + shout + "  |  MY PRESETS");
    e.tick();
    for (auto [skin, suffix] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        e.look.applyColours();
        for (auto [w, h, more] : { std::tuple { 1000, 864, "" }, { 1750, 1512, "-175" } })
        {
            e.setSize (w, h);
            e.tick();
            vorn::test::writePng (e.createComponentSnapshot (e.getLocalBounds()), juce::String ("accented-") + suffix + more + ".png");
        }
    }
    // currentSkin() outlives the test, so it goes back to Skin::space for the tests that run
    // after.
    currentSkin() = Skin::space;
    e.look.applyColours();
    // Unlike the status line, the preset key keeps the name as it is spelt.
    EXPECT_EQ (e.presetButton.getButtonText(), name);
}
