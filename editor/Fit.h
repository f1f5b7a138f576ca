#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace vorn::fit
{

// One display as the free-area rule sees it: its whole area and its user area (without menu
// bar and dock), in screen coordinates.
struct Screen
{
    juce::Rectangle<int> total, user;
};

// The user area of the screen a component is best seen on: with its screen bounds, the display
// it overlaps most (a later one wins a tie, the last when none overlaps); else the display under
// the mouse, or the one whose centre is nearest (a later one wins a tie). Empty for no display.
juce::Rectangle<int> freeArea (const std::vector<Screen>& screens,
                               std::optional<juce::Rectangle<int>> componentOnScreen,
                               juce::Point<int> mouse);

// The same over the Desktop's displays; the component may be null or not showing.
juce::Rectangle<int> freeArea (const juce::Component* component);

// The editor's opening scale: the stored one within 0.5 to 1.75, shrunk to leave 16 px across
// and 64 px down of a known free area, but never below 0.5.
float openingScale (double stored, juce::Rectangle<int> area);

// Where the standalone window goes once it has its native title bar: the content keeps its place
// on screen, held inside the free area with 32 px left above it for the title bar. An unknown or
// too small free area leaves the rectangle as it is.
juce::Rectangle<int> fitUnderTitleBar (juce::Rectangle<int> content, juce::Rectangle<int> free);

// The diagnostic lines the window check prints.
juce::String fitLine (juce::Rectangle<int> window, juce::Rectangle<int> editor);
juce::String windowLine (bool native, bool close, bool minimise, bool zoom, bool edgesResize,
                         juce::Rectangle<int> bounds);
// Whether VORN_WINDOW_CHECK is set to anything but an empty text.
bool windowCheckOn();

// The standalone window's fix-up, once a tick: any shape for the window (the canvas letterboxes
// itself), the native title bar once, and the window check's lines. Standalone only.
void freeShape (juce::Component& editor);

} // namespace vorn::fit
