#pragma once

// The standalone window around the editor: the framework's standalone window, opened with the
// native title bar from the start (switching it on later makes the window vanish and come back)
// and placed where it was closed, wholly on a screen.
// The plug-in client's headers come last: they define Component as a macro.

#include <juce_audio_utils/juce_audio_utils.h>

#include <optional>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorn::shell
{

class ShellWindow : public juce::StandaloneFilterWindow, private juce::Timer
{
public:
    explicit ShellWindow (juce::PropertiesFile& settings);

    // The close button asks the app to quit like every other way out, which stores the state.
    void closeButtonPressed() override;

    // Writes the frame's top-left as "windowX" and "windowY".
    void keepPlace (juce::PropertySet& settings) const;
    // Un-minimises the window and asks for it to come to the front.
    void bringForward();
    // The window check's line for the title bar, once the window shows.
    void printWindowLine() const;

private:
    // Once the window manager tells the frame's size, the window is moved where its frame
    // belongs, so the whole frame, not only the room guessed for it, lies on the screen. Managers
    // differ in whether a move places the frame or the window itself, so a move that missed is
    // followed by one corrected by what it missed.
    void timerCallback() override;
    juce::Point<int> frameAt;
    std::optional<juce::Point<int>> asked;   // the place last asked for, in the window's terms
    int looks = 0, moves = 0, settling = 0;
};

} // namespace vorn::shell
