/*
 * Places the window in two stages, because its frame is unknown until it shows. The constructor
 * opens it with a guessed frame and starts a timer; timerCallback then reads the real frame and
 * moves the window until it stands right or the tries run out. keepPlace stores the frame's corner
 * under the two keys the next constructor reads, so both sides must mean the same corner.
 */
#include "app/ShellWindow.h"

#include "app/WindowPlace.h"
#include "editor/Fit.h"

#include <cstdio>

namespace vorn::shell
{

namespace
{
// Asked for afresh at each call, so the timer's later looks see the displays as they are then.
std::vector<vorn::fit::Screen> screens()
{
    std::vector<vorn::fit::Screen> list;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        list.push_back ({ display.totalArea.getSmallestIntegerContainer(), display.userArea.getSmallestIntegerContainer() });
    return list;
}

// Empty when there is no primary display, which openingBounds takes as having no area to fit into.
juce::Rectangle<int> mainArea()
{
    if (const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return main->userArea.getSmallestIntegerContainer();
    return {};
}
} // namespace

ShellWindow::ShellWindow (juce::PropertiesFile& settings)
    : juce::StandaloneFilterWindow ("VORN MIRREL", juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    &settings, false)
{
    // The framework has sized the window for its own title bar; the content keeps its size.
    auto* inside = getContentComponent();
    const auto size = inside != nullptr ? juce::Point<int> (inside->getWidth(), inside->getHeight())
                                        : juce::Point<int> (getWidth(), getHeight());

    // X11 window managers place the buttons themselves; asking costs nothing.
    setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, true);
    setUsingNativeTitleBar (true);
    setResizable (true, false);

    std::optional<juce::Point<int>> saved;
    // One key alone counts as no saved place, and the window opens centred.
    if (settings.containsKey ("windowX") && settings.containsKey ("windowY"))
        saved = juce::Point<int> (settings.getIntValue ("windowX"), settings.getIntValue ("windowY"));
    const auto bounds = openingBounds (saved, size, screens(), mainArea());
    setBounds (bounds);
    frameAt = bounds.getPosition();
    startTimer (50);
}

void ShellWindow::timerCallback()
{
    // Two seconds at most: after that any move is the person's.
    if (++looks > 40 || moves > 3)
        return stopTimer();
    if (settling > 0)
    {
        --settling;
        return;
    }

    juce::ComponentPeer::OptionalBorderSize frame;
    if (auto* peer = getPeer())
        frame = peer->getFrameSizeIfPresent();
    // These looks still count toward the 40, so a window that never gets a frame does not keep the
    // timer going.
    if (! frame || (*frame).isEmpty() || ! isShowing())
        return;

    const auto border = *frame;
    const auto offset = juce::Point<int> (border.getLeft(), border.getTop());
    // Only the position is used, the size stays. With a border of 4 left and 30 top, a frame
    // belonging at 100,50 wants the window itself at 104,80.
    const auto place = openingBounds (frameAt, { getWidth(), getHeight() }, screens(), mainArea(), border).getPosition();
    const auto wanted = place + offset;
    const auto now = getScreenPosition();
    if (now == wanted)
        return stopTimer();

    // The first ask went out before the frame was known, as the frame's own place.
    const auto last = asked.value_or (frameAt + offset);
    // The miss is added to the last ask, not to the present place. If 104,80 was asked for and is
    // wanted but the window stands at 108,110, the next ask is 100,50.
    asked = last + (wanted - now);
    ++moves;
    // The next three ticks only count down, so the result is measured at the fourth, about 200 ms
    // on, when the window manager has had time to act.
    settling = 3;
    setTopLeftPosition (*asked);
}

void ShellWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void ShellWindow::keepPlace (juce::PropertySet& settings) const
{
    // Stays empty when no frame is known; the window's own corner is then what is kept.
    juce::BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;
    const auto place = keptPlace (getScreenPosition(), frame);
    settings.setValue ("windowX", place.x);
    settings.setValue ("windowY", place.y);
}

void ShellWindow::bringForward()
{
    if (isMinimised())
        setMinimised (false);
    setVisible (true);
    toFront (true);
}

void ShellWindow::printWindowLine() const
{
    auto* peer = getPeer();
    if (peer == nullptr || ! vorn::fit::windowCheckOn())
        return;
    const int flags = peer->getStyleFlags();
    std::printf ("%s\n", vorn::fit::windowLine (isUsingNativeTitleBar(),
                                                (flags & juce::ComponentPeer::windowHasCloseButton) != 0,
                                                (flags & juce::ComponentPeer::windowHasMinimiseButton) != 0,
                                                (flags & juce::ComponentPeer::windowHasMaximiseButton) != 0,
                                                (flags & juce::ComponentPeer::windowIsResizable) != 0, getBounds())
                             .toRawUTF8());
    // Into a pipe stdout is fully buffered, and the line would otherwise wait there.
    std::fflush (stdout);
}

} // namespace vorn::shell
