/*
 * Keeps the current skin and hands out its colours. Palettes are static, so a reference stays
 * valid, but one held across a skin change still shows the old skin.
 */
#include "look/Skin.h"

#include <algorithm>

namespace vorn::tessiva
{

Skin& currentSkin()
{
    static Skin skin = Skin::space;
    return skin;
}

juce::Colour Palette::operator[] (int k) const noexcept
{
    // Clamping comes before the unsigned cast, so -3 gives colour 0 instead of a huge index.
    return juce::Colour (colours[(size_t) std::clamp (k, 0, 11)]);
}

juce::Colour Palette::at (int k, std::uint8_t alpha) const noexcept
{
    return (*this)[k].withAlpha (alpha);
}

const Palette& getPalette (Skin skin)
{
    static const Palette vornPalette {
        { 0xff1a1917, 0xff1f1e1b, 0xff35342f, 0xff131211, 0xff242320, 0xff504f49,
          0xff2e2d29, 0xff77756b, 0xffe4e2da, 0xff9fb8bf, 0xffd2b77a, 0xffc9a35a },
        false
    };
    static const Palette spacePalette {
        { 0xff151a21, 0xff1b2129, 0xff2f3946, 0xff10141a, 0xff222a34, 0xff4b5868,
          0xff2a3340, 0xff7d8b99, 0xffdfe4e8, 0xff9cc4d0, 0xffdcc58e, 0xffc7a25e },
        true
    };
    return skin == Skin::space ? spacePalette : vornPalette;
}

const Palette& palette()
{
    return getPalette (currentSkin());
}

} // namespace vorn::tessiva
