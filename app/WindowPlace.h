#pragma once

// Where the standalone window opens and what is kept of its place when it closes. X11 window
// managers put a window's frame where the window asks to be, so the place kept is the frame's
// top-left: asked for again at the next start, the window lands where it was, whatever the
// height of its title bar.

#include "editor/Fit.h"

#include <optional>
#include <vector>

namespace vorn::shell
{

// Room kept above the window for a title bar whose height is not known before it is shown.
constexpr int kTitleBarRoom = 32;

// The window's opening bounds: the position is the frame's top-left, the size the window's own.
// `saved` is the frame's top-left from the last run, none on a first start (then the window is
// centred on the main screen's free area). The frame, the window with `frame` around it (before
// the window manager tells, kTitleBarRoom above it), is held wholly inside the free area of the
// screen it overlaps most, or of the main screen when it overlaps none; a window larger than
// that area is made smaller to fit.
juce::Rectangle<int> openingBounds (std::optional<juce::Point<int>> saved, juce::Point<int> size,
                                    const std::vector<vorn::fit::Screen>& screens, juce::Rectangle<int> mainArea,
                                    juce::BorderSize<int> frame = { kTitleBarRoom, 0, 0, 0 });

// The frame's top-left to keep, from the window's place on screen and the frame around it
// (empty without a window manager).
juce::Point<int> keptPlace (juce::Point<int> windowOnScreen, juce::BorderSize<int> frame);

} // namespace vorn::shell
