/*
 * Checks the editor's outer shell: the look and status handler it installs, the settings file it
 * reads, and how its fixed 1000 x 864 canvas is scaled into a window. Most editor tests first put
 * a settings file or environment variable in place and then open an editor, because skin and size
 * are taken from the settings on opening. The skin, the default look, XDG_CONFIG_HOME and the
 * settings file outlive a single editor, so tests put back what they change. The last two tests
 * need no editor and feed plain rectangles to the functions that pick a screen and an opening
 * scale.
 */
#include "EditorFixture.h"
#include "editor/EditorSettings.h"
#include "editor/Fit.h"
#include "engine/SafeFiles.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"

#include <sys/stat.h>

using namespace vorn::tessiva;

namespace
{
// The values go in as raw XML, so a caller can pass nested elements as well as single VALUE
// entries. A failed ASSERT returns from this helper only; the calling test carries on, marked as
// failed.
void writeSettings (const juce::String& values)
{
    const auto file = ui::editorSettingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n"));
}

// With no display there is no free area, and an empty area leaves the opening scale unfitted.
bool headless()
{
    return vorn::fit::freeArea (nullptr).isEmpty();
}
} // namespace

class EditorFrame : public vorn::test::EditorFixture
{
protected:
    // The editor goes first, then the file, so the next test starts with no stored settings. The
    // path is worked out anew here, so XDG_CONFIG_HOME must already be back to what it was when
    // the file was written.
    void TearDown() override
    {
        vorn::test::EditorFixture::TearDown();
        ui::editorSettingsFile().deleteFile();
    }
};

TEST_F (EditorFrame, OwnsTheDefaultLookAndTheStatusHandlerOnlyWhileItLives)
{
    auto& e = open();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.look);
    // An ASSERT, because the next line calls the handler.
    ASSERT_TRUE (processor.onStatus != nullptr);
    processor.onStatus ("RECORD  |  NOTHING WAS HEARD");
    EXPECT_EQ (e.status(), "RECORD  |  NOTHING WAS HEARD");
    // JUCE keeps children back to front, so index 0 puts the canvas behind the tooltips.
    EXPECT_EQ (e.getChildComponent (0), &e.content);
    EXPECT_EQ (e.getIndexOfChildComponent (&e.tooltips), 1);
    EXPECT_EQ (e.nameSpot.getTooltip(), "THANK YOU: the people behind this");

    editor.reset();
    // The processor outlives its editor, so a handler left in place would reach a destroyed one.
    EXPECT_TRUE (processor.onStatus == nullptr);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), (juce::LookAndFeel*) nullptr);

    // A second editor's look, made the default meanwhile, stays the default when the first goes.
    auto& first = open();
    vorn::tessiva::LookAndFeel other;
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    (void) first;
    editor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other);
    // Null hands the default back to JUCE's own look before the local one goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (EditorFrame, SettingsLiveWhereDesktopProgramsKeepThem)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (ui::editorSettingsFile(), home.getChildFile (".config/Brisvane/VORN TESSIVA.settings"));
    // A relative path does not count as a config folder, so the result is still the one under the
    // home directory.
    setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ (ui::editorSettingsFile(), home.getChildFile (".config/Brisvane/VORN TESSIVA.settings"));
    const auto xdg = home.getChildFile ("xdg");
    setenv ("XDG_CONFIG_HOME", xdg.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (ui::editorSettingsFile(), xdg.getChildFile ("Brisvane/VORN TESSIVA.settings"));

    // A value written is on disk at once.
    auto& e = open();
    e.settings->setValue ("scale", 1.3);
    e.settings->saveIfNeeded();
    EXPECT_TRUE (xdg.getChildFile ("Brisvane/VORN TESSIVA.settings").loadFileAsString().contains ("scale"));
    // The editor closes while the variable still names its folder; the variable is cleared after
    // that, so teardown and later tests resolve the usual path.
    editor.reset();
    unsetenv ("XDG_CONFIG_HOME");
}

TEST_F (EditorFrame, OpensInTheRememberedSkinAndSize)
{
    if (! headless())
        GTEST_SKIP() << "a display would fit the window to the screen";

    struct Case { const char* values; Skin skin; int w, h; };
    // The stored scale is held between 0.5 and 1.75: 2.0 opens at 1.75, which is 1750 x 1512, and
    // 0.3 at 0.5, which is 500 x 432. A stored skin of 0 is vorn; a missing or unknown number such
    // as 7 gives space.
    for (auto c : { Case { "", Skin::space, 1000, 864 },
                    Case { "<VALUE name=\"scale\" val=\"2.0\"/>", Skin::space, 1750, 1512 },
                    Case { "<VALUE name=\"scale\" val=\"0.3\"/>", Skin::space, 500, 432 },
                    Case { "<VALUE name=\"scale\" val=\"1.5\"/><VALUE name=\"skin\" val=\"0\"/>", Skin::vorn, 1500, 1296 },
                    Case { "<VALUE name=\"skin\" val=\"7\"/>", Skin::space, 1000, 864 } })
    {
        writeSettings (c.values);
        auto& e = open();
        EXPECT_EQ (currentSkin(), c.skin) << c.values;
        EXPECT_EQ (e.getWidth(), c.w) << c.values;
        EXPECT_EQ (e.getHeight(), c.h) << c.values;
        EXPECT_EQ (e.look.findColour (juce::ResizableWindow::backgroundColourId), getPalette (c.skin)[0]);
        editor.reset();
        // The skin is process-wide. Without this, vorn from the case before could still be set
        // when the unknown skin number is tried.
        currentSkin() = Skin::space;
    }
}

TEST_F (EditorFrame, ASettingsFileThatFailsTheGateIsKeptAsideAndFreshSettingsAreKept)
{
    const auto file = ui::editorSettingsFile();
    const auto kept = file.getSiblingFile ("VORN TESSIVA.settings.damaged");
    file.getParentDirectory().createDirectory();
    struct Case { const char* what; std::function<void()> make; };
    // Each case damages the file in its own way: opening a pipe for reading blocks until something
    // writes to it, and the deep nesting is a regular file whose content is the trouble.
    const Case cases[] {
        { "a pipe", [&] { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "nested 30,000 deep", [&] { writeSettings (juce::String::repeatedString ("<VALUE>", 30000) + juce::String::repeatedString ("</VALUE>", 30000)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.make();
        // A processor of each case's own, as each start of the app has.
        VornTessivaProcessor p;
        std::unique_ptr<VornTessivaEditor> e (dynamic_cast<VornTessivaEditor*> (p.createEditor()));   // must not wait on the pipe
        EXPECT_EQ (currentSkin(), Skin::space);
        EXPECT_TRUE (kept.exists());
        // The note is looked for only after the message loop has had time to run.
        vorn::test::pumpMessages (250);
        EXPECT_EQ (e->status(), "SETTINGS  |  VORN TESSIVA.SETTINGS COULD NOT BE READ  |  KEPT AS VORN TESSIVA.SETTINGS.DAMAGED, STARTED FRESH");
        e->settings->setValue ("skin", 0);
        e->settings->saveIfNeeded();
        e.reset();
        EXPECT_TRUE (vorn::files::isRegularFile (file)) << "fresh settings take the place";

        // The next editor reads them, and has nothing to say.
        e.reset (dynamic_cast<VornTessivaEditor*> (p.createEditor()));
        EXPECT_EQ (currentSkin(), Skin::vorn);
        vorn::test::pumpMessages (250);
        EXPECT_EQ (e->status(), "");
        e.reset();
        currentSkin() = Skin::space;
        file.deleteFile();
        // Removing the kept copy makes the next case prove that it set its own file aside.
        kept.deleteFile();
    }
}

TEST_F (EditorFrame, ScalesTheCanvasAsAWholeAndCentresIt)
{
    auto& e = open();
    e.threadKnob.setTopLeftPosition (3, 3);   // a layout pass would put it back

    // The scale is the smaller of width / 1000 and height / 864, and the leftover space is halved
    // and floored. At 1750 x 1600 the width gives 1.75, the canvas is 1512 high, and (1600 - 1512)
    // / 2 = 44. An empty window keeps scale 1, so the offsets are minus half the canvas.
    struct Case { int w, h; float scale, dx, dy; };
    for (auto c : { Case { 1000, 864, 1.0f, 0, 0 }, { 1500, 864, 1.0f, 250, 0 }, { 1001, 865, 1.001f, 0, 0 },
                    { 500, 432, 0.5f, 0, 0 }, { 0, 0, 1.0f, -500, -432 }, { 1750, 1600, 1.75f, 0, 44 } })
    {
        e.setSize (c.w, c.h);
        const auto t = e.content.getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-3) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ (t.mat11, t.mat00);
        EXPECT_FLOAT_EQ (t.mat02, c.dx) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ (t.mat12, c.dy) << c.w << " x " << c.h;
        EXPECT_EQ (t.mat02, std::floor (t.mat02)) << "whole-pixel offsets";
        EXPECT_EQ (e.content.getBounds(), juce::Rectangle<int> (0, 0, 1000, 864));
    }
    EXPECT_EQ (e.threadKnob.getPosition(), juce::Point<int> (3, 3)) << "a resize never lays the canvas out again";

    EXPECT_TRUE (e.isResizable());
    const auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 500);
    EXPECT_EQ (limits->getMinimumHeight(), 432);
    EXPECT_EQ (limits->getMaximumWidth(), 1750);
    EXPECT_EQ (limits->getMaximumHeight(), 1512);
    EXPECT_NEAR (limits->getFixedAspectRatio(), 1000.0 / 864.0, 1e-9);
}

TEST_F (EditorFrame, LetterboxIsTheSkinsWindowColour)
{
    auto& e = open();
    // At scale 1 this leaves bars 250 pixels wide on the left and right, which is where the two
    // outer pixels are taken.
    e.setSize (1500, 864);
    for (auto skin : { Skin::space, Skin::vorn })
    {
        // Switched under an open editor, so the colour has to be looked up at painting time.
        currentSkin() = skin;
        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (5, 5), getPalette (skin)[0]);
        EXPECT_EQ (image.getPixelAt (1495, 860), getPalette (skin)[0]);
        EXPECT_NE (image.getPixelAt (750, 432), getPalette (skin)[0]) << "the canvas in the middle";
    }
}

TEST (FreeArea, ChoosesTheScreenAWindowIsBestSeenOn)
{
    using vorn::fit::freeArea;
    using R = juce::Rectangle<int>;
    // Each screen has its whole bounds first and the usable part second; the answer is always a
    // usable part.
    const std::vector<vorn::fit::Screen> two { { R (0, 0, 1440, 900), R (0, 25, 1440, 875) },
                                               { R (1440, 0, 1920, 1080), R (1440, 0, 1920, 1040) } };
    struct Case { std::optional<R> window; juce::Point<int> mouse; R expected; };
    // A window goes by shared area: from 1300 to 1800 it has 140 columns on the first screen and
    // 360 on the second, while from 1240 it has 200 on each. With no window the mouse decides, and
    // outside both screens the nearer centre wins: (1439, 950) is about 876 from the first and
    // 1045 from the second.
    for (auto c : { Case { R (100, 100, 500, 400), {}, two[0].user },
                    Case { R (1300, 100, 500, 400), {}, two[1].user },           // more of it on the second
                    Case { R (1240, 100, 400, 400), {}, two[1].user },           // a tie: the later one
                    Case { R (-5000, -5000, 10, 10), {}, two[1].user },          // nowhere: the last one
                    Case { std::nullopt, { 10, 10 }, two[0].user },
                    Case { std::nullopt, { 1440, 0 }, two[1].user },             // left edge belongs to it
                    Case { std::nullopt, { 1439, 950 }, two[0].user },           // below both: nearest centre
                    Case { std::nullopt, { 5000, 5000 }, two[1].user } })
        EXPECT_EQ (freeArea (two, c.window, c.mouse), c.expected);

    // Equal distance to both centres: the later display.
    const std::vector<vorn::fit::Screen> twins { { R (0, 0, 100, 100), R (0, 0, 100, 90) },
                                                 { R (200, 0, 100, 100), R (200, 0, 100, 90) } };
    EXPECT_EQ (freeArea (twins, std::nullopt, { 150, 50 }), twins[1].user);
    // No screens at all gives an empty rectangle, not a failure.
    EXPECT_EQ (freeArea ({}, std::nullopt, { 0, 0 }), R());
}

TEST (FreeArea, TheOpeningScaleFitsTheStoredSizeIntoIt)
{
    using R = juce::Rectangle<int>;
    struct Case { double stored; R area; float scale; };
    // The expected values leave 64 pixels of the area's height unused: (875 - 64) / 864 = 0.93866
    // and (600 - 64) / 864 = 0.62037. A height of 400 would give 0.389, so the lower limit of 0.5
    // holds even though the window is then taller than that allows. An empty area applies the
    // limits alone, and a roomy one never enlarges the stored size.
    for (auto c : { Case { 1.0, R (0, 25, 1440, 875), 0.93866f }, { 2.0, R(), 1.75f }, { 0.3, R(), 0.5f },
                    { 1.2, R(), 1.2f }, { 1.75, R (0, 0, 800, 400), 0.5f }, { 1.75, R (0, 0, 800, 600), 0.62037f }, { 1.0, R (0, 0, 3000, 2000), 1.0f } })
        EXPECT_NEAR (vorn::fit::openingScale (c.stored, c.area), c.scale, 1e-4) << c.stored << " " << c.area.toString();
    const float s = vorn::fit::openingScale (1.0, R (0, 25, 1440, 875));
    // 938.66 rounds up to 939, and the height comes out at the 811 pixels that were free.
    EXPECT_EQ (juce::roundToInt (1000 * s), 939);
    EXPECT_EQ (juce::roundToInt (864 * s), 811);
}
