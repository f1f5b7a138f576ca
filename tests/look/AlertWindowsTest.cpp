// The questions and name dialogs the framework draws for us, painted headless in each skin.
#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "support/LentScreen.h"
#include "support/Pictures.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;
using vorn::test::near;

namespace
{
// The look is the framework's default for the length of a test, so windows that are given no look
// of their own are painted by it. The screen is declared before the look, so it is set up first
// and taken down last.
class AlertWindows : public ::testing::Test
{
protected:
    AlertWindows() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~AlertWindows() override
    {
        // The skin is global state that outlives the fixture. Putting space back here, even after
        // a failed assertion, keeps a test that ended in the vorn skin from changing the next one.
        currentSkin() = Skin::space;
        // This body runs before the members are destroyed, so the framework lets go of the look
        // while it still exists.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    vorn::test::LentScreen screen;
    LookAndFeel look;
};
} // namespace

TEST_F (AlertWindows, PaintedInTheProductsLookWithoutAnIcon)
{
    for (auto [skin, name] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        // One look serves both skins, so its colours are loaded again after the switch and before
        // a window is built with them.
        look.applyColours();
        const auto& p = palette();

        EXPECT_EQ (look.getAlertWindowTitleFont(), LookAndFeel::heading (18.0f)) << name;
        EXPECT_EQ (look.getAlertWindowMessageFont(), LookAndFeel::font (15.5f)) << name;

        for (auto icon : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon,
                           juce::MessageBoxIconType::InfoIcon })
        {
            // createAlertWindow hands over a window that the caller must delete, hence the
            // unique_ptr. The empty braces fill the place of a third button's text, and the 2 is
            // the number of buttons wanted.
            std::unique_ptr<juce::AlertWindow> w (look.createAlertWindow (
                "REPLACE NIGHT?", "A preset named night is already in MY PRESETS. Replace it with these settings?",
                "REPLACE", "CANCEL", {}, icon, 2, nullptr));
            ASSERT_EQ (w->getNumButtons(), 2);
            for (float scale : { 1.0f, 1.75f })
            {
                const auto image = w->createComponentSnapshot (w->getLocalBounds(), true, scale);
                // Takes window coordinates and truncates them to the picture's pixels, so the
                // positions below serve both scales: (14, 50) at 1.75 reads pixel (24, 87).
                auto at = [&] (int x, int y) { return image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale)); };
                const int width = w->getWidth(), height = w->getHeight();
                const auto where = juce::String (name) + " at " + juce::String (scale);

                // Where the framework puts its disc or triangle, left of the text: the bare panel.
                for (auto [x, y] : { std::pair { 12, 20 }, { 14, 50 }, { 12, 80 }, { 40, 14 } })
                    EXPECT_TRUE (near (at (x, y), p[1], 2)) << where << " (" << x << ", " << y << ") " << at (x, y);

                // The skin's panel and outline, with square corners that never show what is behind.
                EXPECT_TRUE (near (at (width / 2, height - 4), p[1], 2)) << where;
                // The far edges are addressed in the picture's own pixels, because at() falls
                // short of them when enlarged: in a window 100 wide, column 99 at 1.75 becomes
                // 173, while the picture's last column is 174.
                EXPECT_TRUE (near (image.getPixelAt (image.getWidth() - 1, image.getHeight() / 2), p[2], 8)) << where;
                EXPECT_TRUE (near (image.getPixelAt (0, 0), p[2], 8)) << where << " " << image.getPixelAt (0, 0);
                EXPECT_TRUE (near (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1), p[2], 8)) << where;

                // The title's ink is the skin's text colour.
                int inked = 0;
                // The loops step in window coordinates, so both scales take the same number of
                // samples and one threshold fits both.
                for (int y = 10; y < 50; ++y)
                    for (int x = 0; x < width; ++x)
                        inked += near (at (x, y), p[8], 24) ? 1 : 0;
                EXPECT_GT (inked, 20) << where;

                // The product's buttons: idle fields of the skin, the height of the product's keys.
                for (auto* child : w->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    {
                        EXPECT_EQ (button->getHeight(), 28) << where;
                        // A child's bounds are relative to the window, which is what at() expects.
                        // The sample sits near the left end to stay clear of the middle of the
                        // button.
                        EXPECT_TRUE (near (at (button->getX() + 8, button->getBounds().getCentreY()), p[3], 2)) << where;
                        EXPECT_LE (button->getBottom(), height - 6) << where;
                    }

                // The file name carries the skin and the scale but not the icon, so writing for
                // one icon keeps the three rounds from overwriting each other's picture.
                if (icon == juce::MessageBoxIconType::QuestionIcon)
                    vorn::test::writePng (image, juce::String ("alert-") + name + (scale > 1.0f ? "-175" : "") + ".png");
            }
        }
    }
}

// The window is built directly here, not through the look, so it takes its appearance from the
// default that the fixture installed.
TEST_F (AlertWindows, ANameDialogIsThePanelWithTheSkinsField)
{
    for (auto [skin, name] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        look.applyColours();
        const auto& p = palette();

        // As the pad asks for a template's name.
        juce::AlertWindow w ("SAVE THE PAD", "A name for this pad template", juce::MessageBoxIconType::NoIcon);
        w.addTextEditor ("name", "MY PAD", {});
        w.addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
        w.addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        auto* field = w.getTextEditor ("name");
        // getTextEditor gives null when no field has that name, and field is dereferenced below,
        // so a failure has to end the test here.
        ASSERT_NE (field, nullptr);
        for (float scale : { 1.0f, 1.75f })
        {
            const auto image = w.createComponentSnapshot (w.getLocalBounds(), true, scale);
            // The sample lies 6 px from the field's right end and 4 px down, past the short text
            // that starts at the left.
            const auto inField = field->getBounds().getTopLeft() + juce::Point<int> (field->getWidth() - 6, 4);
            EXPECT_TRUE (near (image.getPixelAt ((int) ((float) inField.x * scale), (int) ((float) inField.y * scale)), p[3], 2)) << name;
            EXPECT_TRUE (near (image.getPixelAt (0, 0), p[2], 8)) << name;
            vorn::test::writePng (image, juce::String ("name-dialog-") + name + (scale > 1.0f ? "-175" : "") + ".png");
        }
    }
}

TEST_F (AlertWindows, TheFileChoosersOwnDialogTakesTheSkinsColours)
{
    // Where the desktop offers no file dialog of its own, the framework's one is shown.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (auto [skin, name] : { std::pair { Skin::space, "noche" }, { Skin::vorn, "vorn" } })
    {
        currentSkin() = skin;
        look.applyColours();
        const auto& p = palette();
        // The browser is declared before the dialog because the dialog refers to it: locals are
        // destroyed in reverse order, so the dialog goes first. The file need not exist, as it
        // gives the starting folder and the suggested name.
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder.getChildFile ("night.tessiva"), nullptr, nullptr);
        // The background is passed as a plain colour, so it must be looked up after applyColours
        // has run for this skin.
        juce::FileChooserDialogBox box ("Save these settings", {}, browser, false, look.findColour (juce::ResizableWindow::backgroundColourId));
        box.setSize (600, 440);
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
        vorn::test::writePng (image, juce::String ("chooser-") + name + ".png");

        EXPECT_TRUE (near (image.getPixelAt (300, 4), p[0], 2) || near (image.getPixelAt (300, 4), p[1], 2)) << name << " " << image.getPixelAt (300, 4);
        // The browser is nested inside the dialog, so its area is first converted to the dialog's
        // coordinates, which at scale 1 are also the picture's pixels.
        const auto list = box.getLocalArea (&browser, browser.getLocalBounds()).reduced (40).getCentre();
        EXPECT_TRUE (near (image.getPixelAt (list.x, list.y), p[3], 2)) << name << " the file list " << image.getPixelAt (list.x, list.y);
    }
}
