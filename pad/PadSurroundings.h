#pragma once

// What the pad engine asks of the world around it: the clocks, whether this application is in
// front, its popup menus and its top-level windows. Tests put a scripted stand-in in its place,
// so they can move time and the foreground without waiting.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorn::pad
{

class Surroundings
{
public:
    virtual ~Surroundings() = default;

    // The framework's 32-bit millisecond counter (wraps; compare by unsigned difference).
    virtual juce::uint32 milliseconds() = 0;
    // A high-resolution millisecond clock, always above 0.
    virtual double preciseMilliseconds() = 0;

    virtual bool isForeground() = 0;
    virtual void dismissMenus() = 0;

    // The top-level desktop windows, in the desktop's order.
    virtual int windowCount() = 0;
    virtual juce::Component* window (int index) = 0;

    // The real clocks, foreground query, menus and desktop.
    static std::unique_ptr<Surroundings> real();
};

} // namespace vorn::pad
