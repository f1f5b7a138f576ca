#include "editor/Fit.h"

namespace vorn::fit
{

juce::Rectangle<int> freeArea (const std::vector<Screen>& screens,
                               std::optional<juce::Rectangle<int>> componentOnScreen,
                               juce::Point<int> mouse)
{
    if (screens.empty())
        return {};

    const Screen* chosen = nullptr;
    if (componentOnScreen.has_value())
    {
        long long best = -1;
        for (const auto& screen : screens)
        {
            const auto overlap = componentOnScreen->getIntersection (screen.total);
            const long long area = (long long) overlap.getWidth() * overlap.getHeight();
            if (area >= best)
            {
                best = area;
                chosen = &screen;
            }
        }
        return chosen->user;
    }

    for (const auto& screen : screens)
        if (screen.total.contains (mouse))
            return screen.user;

    float nearest = std::numeric_limits<float>::max();
    for (const auto& screen : screens)
    {
        const float distance = screen.total.getCentre().toFloat().getDistanceFrom (mouse.toFloat());
        if (distance <= nearest)
        {
            nearest = distance;
            chosen = &screen;
        }
    }
    return chosen->user;
}

float openingScale (double stored, juce::Rectangle<int> area)
{
    float s = (float) stored;
    s = s < 0.5f ? 0.5f : std::min (s, 1.75f);
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
        s = std::max (0.5f, std::min ({ (area.getWidth() - 16) / 1000.0f, (area.getHeight() - 64) / 864.0f, s }));
    return s;
}

juce::Rectangle<int> freeArea (const juce::Component* component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::vector<Screen> screens;
    for (const auto& display : displays.displays)
        screens.push_back ({ display.totalArea.getSmallestIntegerContainer(), display.userArea.getSmallestIntegerContainer() });

    if (screens.empty())
    {
        // With no display list the main display stands in; headless there is none at all.
        if (const auto* main = displays.getPrimaryDisplay())
            return main->userArea.getSmallestIntegerContainer();
        return {};
    }

    std::optional<juce::Rectangle<int>> onScreen;
    if (component != nullptr && component->isShowing())
        onScreen = component->getScreenBounds();
    return freeArea (screens, onScreen,
                     juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

} // namespace vorn::fit
