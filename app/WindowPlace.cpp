/*
 * Pure arithmetic on rectangles: one function picks a screen and fits the framed window into it,
 * the other takes the frame off again for storing.
 */
#include "app/WindowPlace.h"

namespace vorn::shell
{

juce::Rectangle<int> openingBounds (std::optional<juce::Point<int>> saved, juce::Point<int> size,
                                    const std::vector<vorn::fit::Screen>& screens, juce::Rectangle<int> mainArea,
                                    juce::BorderSize<int> frame)
{
    const int across = frame.getLeftAndRight(), down = frame.getTopAndBottom();
    auto area = mainArea;
    if (saved)
    {
        const juce::Rectangle<int> outer (saved->x, saved->y, size.x + across, size.y + down);
        long long best = 0;
        for (const auto& screen : screens)
        {
            const auto overlap = outer.getIntersection (screen.total);
            const long long covered = (long long) overlap.getWidth() * overlap.getHeight();
            // Strictly greater, so on a tie the earlier screen wins, and with no overlap the main
            // area stays.
            if (covered > best)
            {
                best = covered;
                area = screen.user;
            }
        }
    }
    if (area.isEmpty())
        return saved ? juce::Rectangle<int> (saved->x, saved->y, size.x, size.y) : juce::Rectangle<int> ({}, size);

    // At least 1, even where the frame alone is larger than the area.
    const int w = std::max (1, std::min (size.x, area.getWidth() - across));
    const int h = std::max (1, std::min (size.y, area.getHeight() - down));
    const auto start = saved.value_or (juce::Point<int> (area.getCentreX() - (w + across) / 2, area.getCentreY() - (h + down) / 2));
    // In an area from 0 to 1920, a window 800 wide with no side borders may start at 0 to 1120, so
    // a saved 1500 becomes 1120. The inner max keeps the upper limit from falling below the lower.
    const int x = juce::jlimit (area.getX(), std::max (area.getX(), area.getRight() - across - w), start.x);
    const int y = juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - down - h), start.y);
    return { x, y, w, h };
}

juce::Point<int> keptPlace (juce::Point<int> windowOnScreen, juce::BorderSize<int> frame)
{
    return windowOnScreen - juce::Point<int> (frame.getLeft(), frame.getTop());
}

} // namespace vorn::shell
