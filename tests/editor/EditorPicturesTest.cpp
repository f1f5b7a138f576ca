// Writes pictures of the whole editor into the build folder, for a person to look at.
#include "EditorFixture.h"

#include "support/Pictures.h"

#include <juce_graphics/juce_graphics.h>

using namespace vorn::tessiva;

using vorn::test::writePng;

class EditorPictures : public vorn::test::StandaloneEditorFixture {};

// The width is the one thing asserted; the rest is left to whoever opens the pictures.
TEST_F (EditorPictures, WholeEditorInEachSkinAndLarger)
{
    auto& e = open();
    e.tick();
    e.say ("PRESET  |  INIT  |  EVERY KNOB BACK TO THE START");
    for (auto [skin, name] : { std::pair { Skin::space, "editor-noche.png" }, { Skin::vorn, "editor-vorn.png" } })
    {
        currentSkin() = skin;
        // The skin is chosen outside the editor, so the look has to take its colours again after
        // each change and before the snapshot.
        e.look.applyColours();
        e.setSize (1000, 864);
        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        EXPECT_EQ (image.getWidth(), 1000);
        writePng (image, name);
    }

    // The loop ends on the other skin, so this one is set again to match the file name.
    currentSkin() = Skin::space;
    e.look.applyColours();
    setRaw (row::vaivenPad, 1.0f);
    e.tick();
    // Both sides are 1.75 times the base size: 1000 gives 1750 and 864 gives 1512.
    e.setSize (1750, 1512);
    writePng (e.createComponentSnapshot (e.getLocalBounds()), "editor-noche-175-pad.png");
}

TEST_F (EditorPictures, RandomAndResetDocksOverTheEditorInEachSkin)
{
    auto& e = open();
    e.tick();
    for (auto [skin, suffix] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        e.look.applyColours();
        e.setSize (1000, 864);

        e.toggleRandomDock();
        ASSERT_NE (e.randomDock, nullptr);
        e.randomDock->pick ({ "THREAD", "DROPS", "COLOR" });
        e.randomDock->roll();
        // The tick lets the controls catch up with the rolled values before the picture is taken.
        e.tick();
        writePng (e.createComponentSnapshot (e.getLocalBounds()), juce::String ("dock-random-") + suffix + ".png");

        e.toggleResetPanel();
        ASSERT_NE (e.resetDock, nullptr);
        e.tick();
        writePng (e.createComponentSnapshot (e.getLocalBounds()), juce::String ("dock-reset-") + suffix + ".png");
        // Closes the dock again, so the second skin starts with the reset dock shut.
        e.toggleResetPanel();
    }
}
