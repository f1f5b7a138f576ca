// Where the standalone window opens: where its frame was, and always wholly on a screen.
#include "app/WindowPlace.h"

#include <gtest/gtest.h>

namespace vorn::shell
{
namespace
{

using R = juce::Rectangle<int>;
using P = juce::Point<int>;

TEST (WindowPlace, TheFrameOpensWhereItWasAndWhollyOnAScreen)
{
    // A 1920 x 1080 screen with a 28 px panel on top, and a 1280 x 1024 one to its left.
    const std::vector<vorn::fit::Screen> screens { { R (0, 0, 1920, 1080), R (0, 28, 1920, 1052) },
                                                   { R (-1280, 0, 1280, 1024), R (-1280, 0, 1280, 1024) } };
    const auto main = screens[0].user;
    const P size (1000, 864);

    struct Case { const char* what; std::optional<P> saved; R expected; };
    const Case cases[] {
        { "where it was", P (300, 129), R (300, 129, 1000, 864) },
        { "on the other screen", P (-1100, 40), R (-1100, 40, 1000, 864) },
        { "the first start: centred on the main screen", std::nullopt, R (460, 106, 1000, 864) },
        { "its bottom below the screen, title bar room kept", P (300, 206), R (300, 184, 1000, 864) },
        { "above the panel", P (300, 0), R (300, 28, 1000, 864) },
        { "past the right edge", P (1500, 100), R (920, 100, 1000, 864) },
        { "straddling both screens, mostly on the left one", P (-700, 100), R (-1000, 100, 1000, 864) },
        { "on a screen that is gone", P (4000, 2000), R (920, 184, 1000, 864) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = openingBounds (c.saved, size, screens, main);
        EXPECT_EQ (r, c.expected);
        const R frame (r.getX(), r.getY(), r.getWidth(), r.getHeight() + kTitleBarRoom);
        EXPECT_TRUE (main.contains (frame) || screens[1].user.contains (frame)) << frame.toString();
    }
}

TEST (WindowPlace, AWindowLargerThanTheScreenIsMadeToFit)
{
    const std::vector<vorn::fit::Screen> small { { R (0, 0, 800, 600), R (0, 0, 800, 600) } };
    EXPECT_EQ (openingBounds (P (50, 50), P (1000, 864), small, small[0].user), R (0, 0, 800, 568));
    // No screen known (no display at all): the window keeps what it asked for.
    EXPECT_EQ (openingBounds (P (50, 60), P (1000, 864), {}, {}), R (50, 60, 1000, 864));
}

TEST (WindowPlace, ThePlaceKeptIsTheFramesTopLeft)
{
    // A window manager's frame: 1 px sides, a 23 px title bar.
    EXPECT_EQ (keptPlace (P (301, 152), juce::BorderSize<int> (23, 1, 1, 1)), P (300, 129));
    EXPECT_EQ (keptPlace (P (300, 129), {}), P (300, 129));
}

} // namespace
} // namespace vorn::shell
