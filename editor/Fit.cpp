/*
 * Chooses a display's free area, derives an opening scale from such an area, and moves a
 * standalone window onto a native title bar while holding it on screen. The freeArea that takes a
 * component gathers the Desktop's displays and leaves the choice to the freeArea that takes plain
 * rectangles, which reads no Desktop state. freeShape joins the parts on each call: it loosens the
 * editor's size limits, then passes the measured content through freeArea and fitUnderTitleBar.
 * Its own conditions keep finished steps from running again, and the window check only adds
 * printed lines.
 */
#include "editor/Fit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>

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
        // Starting below zero lets even an overlap of 0 be accepted, so with at least one screen
        // chosen is set before it is dereferenced.
        long long best = -1;
        for (const auto& screen : screens)
        {
            const auto overlap = componentOnScreen->getIntersection (screen.total);
            // The cast comes before the multiplication, so the product is formed in long long and
            // cannot overflow int.
            const long long area = (long long) overlap.getWidth() * overlap.getHeight();
            if (area >= best)
            {
                best = area;
                chosen = &screen;
            }
        }
        return chosen->user;
    }

    // Total areas are tested, not user areas, so a mouse over the menu bar or dock still finds its
    // own screen. If areas overlap, the first in the list wins.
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
    // An area without width or height counts as unknown and leaves the clamped scale alone. For
    // 1280 x 800 and a stored 1.5 the candidates are 1264 / 1000 = 1.264, 736 / 864 = 0.852 and
    // 1.5, so 0.852 is returned. The outer max also catches areas under 16 px wide, whose quotient
    // is negative.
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
    // A component that is not showing has no useful screen position, so the empty optional sends
    // the choice to the mouse.
    if (component != nullptr && component->isShowing())
        onScreen = component->getScreenBounds();
    return freeArea (screens, onScreen,
                     juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
}

} // namespace vorn::fit

namespace vorn::fit
{

juce::Rectangle<int> fitUnderTitleBar (juce::Rectangle<int> r, juce::Rectangle<int> f)
{
    constexpr int bar = 32;
    if (f.getWidth() <= 0 || f.getHeight() - bar <= 0)
        return r;
    // The size only ever shrinks. For r = (1500, 10, 1000, 864) in f = (0, 0, 1920, 1080) it stays
    // 1000 x 864, x is limited to 0..920 and becomes 920, and y is limited to 32..216 and becomes
    // 32.
    const int w = std::min (r.getWidth(), f.getWidth());
    const int h = std::min (r.getHeight(), f.getHeight() - bar);
    // The max with 0 keeps the upper limit from falling below the lower one, which jlimit
    // requires; content wider than the area then starts at its left edge.
    const int x = juce::jlimit (f.getX(), f.getX() + std::max (0, f.getWidth() - r.getWidth()), r.getX());
    const int y = juce::jlimit (f.getY() + bar, f.getY() + bar + std::max (0, f.getHeight() - bar - r.getHeight()), r.getY());
    return { x, y, w, h };
}

juce::String fitLine (juce::Rectangle<int> window, juce::Rectangle<int> editor)
{
    return "VORN FIT  window " + window.toString() + "  editor " + editor.toString() + "  inside "
           + (window.contains (editor) ? "yes" : "NO");
}

juce::String windowLine (bool native, bool close, bool minimise, bool zoom, bool edgesResize, juce::Rectangle<int> bounds)
{
    auto yes = [] (bool b) { return juce::String (b ? "yes" : "no"); };
    return "VORN WINDOW  native " + yes (native) + "  close " + yes (close) + "  minimise " + yes (minimise)
           + "  zoom " + yes (zoom) + "  edges resize " + yes (edgesResize) + "  bounds " + bounds.toString();
}

bool windowCheckOn()
{
    const char* value = std::getenv ("VORN_WINDOW_CHECK");
    return value != nullptr && value[0] != '\0';
}

void freeShape (juce::Component& editor)
{
    // Once the ratio is 0 and the maximum width has reached 16384 the condition fails, so later
    // ticks leave the constrainer alone.
    if (auto* processorEditor = dynamic_cast<juce::AudioProcessorEditor*> (&editor))
        if (processorEditor->isResizable())
            if (auto* limits = processorEditor->getConstrainer())
                if (limits->getFixedAspectRatio() != 0.0 || limits->getMaximumWidth() < 16384)
                {
                    limits->setFixedAspectRatio (0.0);
                    // A minimum above 16384 wins, because a maximum must not lie below its
                    // minimum.
                    limits->setMaximumWidth (std::max (limits->getMinimumWidth(), 16384));
                    limits->setMaximumHeight (std::max (limits->getMinimumHeight(), 16384));
                }

    const bool check = windowCheckOn();
    auto* top = editor.getTopLevelComponent();

    // One value for the whole process, shared by all editors: a line is printed only when the
    // bounds differ from the last printed ones, not on every tick.
    static juce::Rectangle<int> last;
    if (check && top != nullptr && top != &editor && editor.isShowing())
    {
        const auto mine = editor.getScreenBounds();
        if (mine != last)
        {
            last = mine;
            // The temporary string lives until the end of this statement, so the raw pointer stays
            // valid for printf.
            std::printf ("%s\n", fitLine (top->getScreenBounds(), mine).toRawUTF8());
            std::fflush (stdout);
        }
    }

    auto* window = dynamic_cast<juce::DocumentWindow*> (top);
    // The native title bar test is what makes the rest a one-time step: the switch below turns it
    // true, and the next tick returns here.
    if (window == nullptr || top == &editor || window->isUsingNativeTitleBar() || ! window->isOnDesktop())
        return;

    auto* inside = window->getContentComponent();
    // Measured before the switch, because changing the title bar moves the content within its
    // window. Without a content component the window's own bounds stand in.
    const auto r = inside != nullptr ? inside->getScreenBounds() : window->getScreenBounds();
    // X11 window managers place the buttons themselves; asking costs nothing.
    window->setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, true);
    window->setUsingNativeTitleBar (true);
    window->setResizable (true, false);
    // r is the content's old place in screen coordinates, and the 32 px kept above it leave the
    // native bar inside the free area.
    const auto bounds = fitUnderTitleBar (r, freeArea (window));
    window->setBounds (bounds);

    // The peer is fetched only after the switch, since changing the title bar can replace it. Its
    // style flags tell what was really requested of the window system.
    if (auto* peer = window->getPeer(); peer != nullptr && check)
    {
        const int flags = peer->getStyleFlags();
        std::printf ("%s\n", windowLine (window->isUsingNativeTitleBar(),
                                         (flags & juce::ComponentPeer::windowHasCloseButton) != 0,
                                         (flags & juce::ComponentPeer::windowHasMinimiseButton) != 0,
                                         (flags & juce::ComponentPeer::windowHasMaximiseButton) != 0,
                                         (flags & juce::ComponentPeer::windowIsResizable) != 0, bounds)
                                 .toRawUTF8());
        std::fflush (stdout);
    }
}

} // namespace vorn::fit
