/*
 * Answers each question of the Surroundings interface by forwarding it straight to a JUCE static
 * or the desktop singleton, with no state kept between calls.
 */
#include "pad/PadSurroundings.h"

namespace vorn::pad
{

namespace
{

class RealSurroundings final : public Surroundings
{
public:
    juce::uint32 milliseconds() override { return juce::Time::getMillisecondCounter(); }
    double preciseMilliseconds() override { return juce::Time::getMillisecondCounterHiRes(); }
    bool isForeground() override { return juce::Process::isForegroundProcess(); }
    void dismissMenus() override { juce::PopupMenu::dismissAllActiveMenus(); }
    int windowCount() override { return juce::Desktop::getInstance().getNumComponents(); }
    // JUCE gives null for an index outside 0..windowCount() - 1, which can happen when a window
    // closes between the two calls.
    juce::Component* window (int index) override { return juce::Desktop::getInstance().getComponent (index); }
};

} // namespace

std::unique_ptr<Surroundings> Surroundings::real()
{
    return std::make_unique<RealSurroundings>();
}

} // namespace vorn::pad
