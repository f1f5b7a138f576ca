// Pictures of the editor after states reached through its menus, for a person to look at.
#include "MenusFixture.h"

#include "engine/FactoryPresets.h"

using namespace vorn::tessiva;
using vorn::test::MenusFixture;

namespace
{
void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (VORN_BUILD_DIR).getChildFile ("pictures").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}
} // namespace

class MenuPictures : public MenusFixture {};

TEST_F (MenuPictures, ThreadsFromTheMenusAPresetAndEachSkin)
{
    auto& e = openRecorded();
    e.setSize (1000, 864);

    // TIRSA on threads 1 and 3 from their menus, a preset from the preset menu, thread 3 playing.
    for (int t : { 0, 2 })
    {
        e.showThreadMenu (t);
        choose (5);
    }
    e.showPresetMenu();
    choose (12);
    e.showThreadMenu (2);
    choose (6);
    e.tick();
    EXPECT_EQ (e.presetButton.getButtonText(), getFactoryPresets()[11].name);
    writePng (e.createComponentSnapshot (e.getLocalBounds()), "menus-threads-noche.png");

    e.showViewMenu();
    choose (2);
    e.tick();
    writePng (e.createComponentSnapshot (e.getLocalBounds()), "menus-threads-vorn.png");

    // The MAP from the LOAD menu with REC armed from thread 2's menu.
    e.showThreadMenu (1);
    choose (4);
    e.tick();
    EXPECT_TRUE (e.mapTab.getToggleState());
    writePng (e.createComponentSnapshot (e.getLocalBounds()), "menus-map-rec-vorn.png");
}
