#pragma once

#include "processor/Map.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

// The MAP: the sounds of one folder laid out as stones, brightness left to right and punch
// bottom to top. Pressing and dragging across it lets each sound be heard, a double-click puts
// one on the INTO thread, and with REC on what is heard while dragging becomes a take.
class MapView : public juce::Component,
                public juce::Timer
{
public:
    explicit MapView (VornTessivaProcessor& processor);
    ~MapView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // Every 33 ms while visible: completes a waiting preview, renews the stone copy, fades the trail.
    void timerCallback() override;

    // The plane's place for a view of w x h pixels, and the two ways between pixels and map points.
    static juce::Rectangle<float> plane (float w, float h);
    static juce::Point<float> toPixel (juce::Point<float> mapPoint, float w, float h);
    static juce::Point<float> toMap (juce::Point<float> pixel, float w, float h);
    // The chip of thread i (0..4) for a view w pixels wide.
    static juce::Rectangle<int> chip (int i, int w);
    // A stone's drawn radius: 1.6 px for the shortest sounds, 4 px from 8 s on.
    static float stoneRadius (float seconds);

    int stoneAt (juce::Point<float> p) const;
    void hear (juce::Point<float> p);
    void chooseFolder();
    // The folder chooser's answer: the MAP listens to the folder and remembers it.
    void folderChosen (const juce::File& folder);
    void setRecord (bool on);

    // The header and state lines as painted.
    juce::String headerText() const;
    juce::String stateText (int recordState, bool fromInput, int snapshotState, float seconds, int armedSlot) const;

    // How a folder chooser is opened: by default the platform's, asynchronously; a test puts
    // its own here and answers it.
    std::function<void (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done)> openChooser;

    std::function<void (const juce::String&)> say;
    std::vector<Map::Stone> stones;
    int stonesSeen = -1;
    int hovered = -1;
    int lastHeard = -1;
    int target = 0;
    bool recordArmed = false;
    bool dragging = false;
    bool recording = false;
    std::deque<juce::Point<float>> trail;
    juce::TextButton folderKey { "FOLDER" };
    juce::TextButton recKey { "REC" };
    std::unique_ptr<juce::FileChooser> chooser;

    static constexpr int kTrailPoints = 60;

private:
    void stopPreview();
    bool inPressArea (juce::Point<float> p) const;
    bool threadHoldsSound (int slot) const;
    void paintStones (juce::Graphics& g, float w, float h, juce::Colour colour) const;
    void openPlatformChooser (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done);

    VornTessivaProcessor& processor;

    // The stones as last drawn, at the screen's pixel scale.
    struct StoneLayer
    {
        juce::Image image;
        std::uint64_t fingerprint = 0;
        float scale = 0.0f;
        juce::Colour colour;
    };
    mutable StoneLayer layer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapView)
};

} // namespace vorn::tessiva::ui
