/*
 * Checks the colours, fonts and tooltip layout that the look hands out under each of the two
 * skins. The chosen skin is one process-wide value read by the font, heading and palette calls, so
 * a test that switches it does so through a guard whose destructor puts the default back. Tests
 * that measure or draw text install a local LookAndFeel as the framework's default and clear it
 * again before it is destroyed. The expected sizes are literals, so a change to a floor or a scale
 * factor shows up here as a failing number.
 */
#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace vorn::tessiva;

namespace
{
// The skin is process-wide: each test leaves it at the default.
struct SkinGuard
{
    // currentSkin() gives a reference, so the assignment changes the value for the whole process.
    // The destructor sets Skin::space rather than the earlier value, so guards can't be nested:
    // the inner one would end the outer one's skin too.
    explicit SkinGuard (Skin skin) { currentSkin() = skin; }
    ~SkinGuard() { currentSkin() = Skin::space; }
};
} // namespace

// The arrays are compared whole, so the order of the twelve colours matters as much as their
// values: other code picks them by index.
TEST (Skins, PalettesHoldTheirTwelveColoursAndHeadingFlag)
{
    const std::array<std::uint32_t, 12> vorn { 0xff1a1917, 0xff1f1e1b, 0xff35342f, 0xff131211, 0xff242320, 0xff504f49,
                                               0xff2e2d29, 0xff77756b, 0xffe4e2da, 0xff9fb8bf, 0xffd2b77a, 0xffc9a35a };
    const std::array<std::uint32_t, 12> noche { 0xff151a21, 0xff1b2129, 0xff2f3946, 0xff10141a, 0xff222a34, 0xff4b5868,
                                                0xff2a3340, 0xff7d8b99, 0xffdfe4e8, 0xff9cc4d0, 0xffdcc58e, 0xffc7a25e };
    EXPECT_EQ (getPalette (Skin::vorn).colours, vorn);
    EXPECT_FALSE (getPalette (Skin::vorn).headingFace);
    EXPECT_EQ (getPalette (Skin::space).colours, noche);
    EXPECT_TRUE (getPalette (Skin::space).headingFace);

    // Any value but NOCHE's paints in VORN; the process starts in NOCHE.
    EXPECT_EQ (&getPalette (static_cast<Skin> (2)), &getPalette (Skin::vorn));
    // Reads the process-wide value, so it holds in any test order only while tests that switch the
    // skin put it back.
    EXPECT_EQ (currentSkin(), Skin::space);
    // at() keeps the colour and replaces its alpha: entry 8 is 0xffdfe4e8, and with 0xd9 it
    // becomes 0xd9dfe4e8.
    EXPECT_EQ (getPalette (Skin::space).at (8, 0xd9).getARGB(), 0xd9dfe4e8u);
}

TEST (Skins, FaceHeightsAndTracking)
{
    LookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // Body text has a floor of 14: 0, 12.5 and 13.9 all come out as 14, while 15.5 passes
    // unchanged.
    struct Case { float asked, height; };
    for (auto c : { Case { 0.0f, 14.0f }, { 12.5f, 14.0f }, { 13.9f, 14.0f }, { 15.5f, 15.5f } })
    {
        EXPECT_FLOAT_EQ (LookAndFeel::font (c.asked).getHeight(), c.height) << c.asked;
        EXPECT_FLOAT_EQ (LookAndFeel::font (c.asked).getExtraKerningFactor(), 0.06f);
    }
    const auto body = LookAndFeel::font (14.0f);
    EXPECT_EQ (body.getTypefacePtr()->getName(), "Saira Condensed SemiBold");

    // The data face has a lower floor of its own, so 8 is raised to 10.
    EXPECT_FLOAT_EQ (LookAndFeel::data (8.0f).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (LookAndFeel::data (8.0f).getExtraKerningFactor(), 0.04f);
    EXPECT_EQ (LookAndFeel::data (12.0f).getTypefaceName(), juce::Font::getDefaultMonospacedFontName());

    {
        const SkinGuard vorn (Skin::vorn);
        // In this skin the small headings grow by 1.3 (11 gives 14.3, 14 gives 18.2), while 16 and
        // 20 keep the size asked for.
        for (auto c : { Case { 11.0f, 14.3f }, { 14.0f, 18.2f }, { 16.0f, 16.0f }, { 20.0f, 20.0f } })
        {
            const auto f = LookAndFeel::heading (c.asked);
            EXPECT_NEAR (f.getHeight(), c.height, 1e-4) << c.asked;
            EXPECT_EQ (f.getTypefacePtr()->getName(), "Saira Condensed SemiBold");
        }
    }
    // The guard's block has ended, so these run in the default skin. Sizes shrink to 0.72 of what
    // was asked (20 gives 14.4) down to a floor: 11 would give 7.92 and is held at 8.658009, as is
    // 10.5.
    for (auto c : { Case { 10.5f, 8.658009f }, { 11.0f, 8.658009f }, { 14.0f, 10.08f }, { 20.0f, 14.4f } })
    {
        const auto f = LookAndFeel::heading (c.asked);
        EXPECT_NEAR (f.getHeight(), c.height, 1e-4) << c.asked;
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.2f);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Syncopate");
    }
    // look is local to the test, so it is taken out as the default before it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (Skins, BothFacesDrawLatinExtendedLettersNotTheMissingGlyphBox)
{
    LookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // A private-use character no face carries draws the face's missing glyph: a box in the body
    // face, nothing at all in the display face.
    // Both carry Latin-1 and Latin Extended-A; of Latin Extended-B the display face has none.
    const auto latin = juce::String::fromUTF8 ("łódź čaj ŁÓDŹ ČAJ őŐ şŞ ğĞ řŘ ůŮ žŽ ıİ ŉ ñÑ éÉ ßÿŸ");
    struct Case { juce::Typeface::Ptr face; juce::String text; };
    const Case cases[] {
        { LookAndFeel::font (14.0f).getTypefacePtr(), latin + juce::String::fromUTF8 (" ſ Ǆǅǆ ȘșȚț ǍǎǪ") },
        { LookAndFeel::heading (14.0f).getTypefacePtr(), latin },
    };
    for (const auto& [face, text] : cases)
    {
        // Character codes are passed as glyph numbers here and below, so the comparison relies on
        // the face numbering its glyphs by character.
        juce::Path box;
        face->getOutlineForGlyph (0xe000, box);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c == ' ')
                continue;
            juce::Path glyph;
            EXPECT_TRUE (face->getOutlineForGlyph ((int) c, glyph));
            // Both checks are needed: an empty outline is how the display face shows a missing
            // letter, a box equal to the reference is how the body face does.
            EXPECT_FALSE (glyph.isEmpty()) << face->getName() << " " << juce::String::charToString (c);
            EXPECT_TRUE (glyph != box) << face->getName() << " draws its missing glyph for " << juce::String::charToString (c);
        }

        // And as laid out for painting: every glyph of the line is a letter of the face.
        const auto font = juce::Font (face).withHeight (20.0f);
        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        for (int i = 0; i < line.getNumGlyphs(); ++i)
        {
            auto& glyph = line.getGlyph (i);
            if (glyph.isWhitespace())
                continue;
            // The missing glyph is laid out at the same left edge and baseline as the letter.
            // Paths hold absolute positions, so a box placed elsewhere would differ from the
            // letter's path even if the letter were missing, and the check would prove nothing.
            juce::GlyphArrangement boxThere;
            boxThere.addLineOfText (font, juce::String::charToString (0xe000), glyph.getLeft(), glyph.getBaselineY());
            juce::Path drawn, boxDrawn;
            glyph.createPath (drawn);
            boxThere.getGlyph (0).createPath (boxDrawn);
            EXPECT_FALSE (drawn.isEmpty());
            EXPECT_TRUE (drawn != boxDrawn) << face->getName() << " lays out its missing glyph for " << juce::String::charToString (glyph.getCharacter());
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (Skins, ColoursFollowTheSkinIntoWhatTheFrameworkDraws)
{
    LookAndFeel look;
    const SkinGuard vorn (Skin::vorn);
    // Has to come after the guard: the colour ids are filled from the skin in force at this call.
    look.applyColours();

    const auto& p = getPalette (Skin::vorn);
    struct Case { int id; juce::Colour colour; };
    for (auto c : { Case { 0x1005700, p[0] }, { 0x1000700, p[3] }, { 0x1000600, p[8] }, { 0x1000601, p[7] },
                    { 0x1000900, p.at (8, 0xd9) }, { 0x1000800, p[3] }, { 0x1001b00, p[3] }, { 0x1001c00, p[8] },
                    { 0x1001800, p[1] }, { 0x1001810, p[8] }, { 0x1000200, p[3] }, { 0x1000201, p[8] },
                    { 0x1000205, p[6] }, { 0x1000206, p[8] }, { 0x1000100, p[4] }, { 0x1000102, p[8] },
                    { 0x1000af0, p[3] }, { 0x1000af1, p[2] } })
        EXPECT_EQ (look.findColour (c.id), c.colour) << std::hex << c.id;
}

TEST (Skins, TooltipsWrapIntoBalancedLines)
{
    LookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const auto layout = LookAndFeel::tooltipLayout (
        "RESET: choose what goes back to the start, part by part. Everything else stays; UNDO takes it back", 300.0f);
    ASSERT_GE (layout.getNumLines(), 2);
    EXPECT_LE (layout.getWidth(), 300.0f);

    // Starts above any real line width, so the first line sets it.
    float shortest = 1e9f, longest = 0.0f;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const float w = layout.getLine (i).getLineBoundsX().getLength();
        shortest = std::min (shortest, w);
        longest = std::max (longest, w);
    }
    // Balanced means the shortest line is over 0.6 of the longest: with a longest line of 280,
    // each must pass 168. Plain greedy wrapping could leave a single word on the last line.
    EXPECT_GT (shortest, 0.6f * longest);

    const auto& run = *layout.getLine (0).runs[0];
    EXPECT_FLOAT_EQ (run.font.getHeight(), 14.0f);
    EXPECT_EQ (run.colour, palette()[8]);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
