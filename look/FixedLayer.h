#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace vorn::tessiva::ui
{

// A picture that changes seldom, drawn once into an image at the scale it is shown at and laid
// down from there at every paint, until its key changes or it is told to forget it. Laid down at
// that scale on whole pixels it is copied, not resampled, so it looks as if drawn directly.
class FixedLayer
{
public:
    // An opaque layer (one that covers every pixel of its area) is kept without alpha, and is
    // then copied onto a window's pixels row by row.
    explicit FixedLayer (bool opaqueLayer = false) : opaque (opaqueLayer) {}

    // Lays the layer over (0, 0, width, height) of `g` where its clip reaches, drawing it anew
    // with `paint` first when the key, the scale, the size or the pixel its corner starts on
    // differs from the last drawing's. `origin` is where (0, 0) of `g` lies in a parent whose
    // corner falls on a whole pixel of the screen: at other scales than 1 the picture is drawn on
    // the screen's pixels from there.
    void draw (juce::Graphics& g, int width, int height, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paint, juce::Point<int> origin = {});
    void forget() noexcept { image = {}; }
    // How many times the picture was drawn (a measure for tests and benchmarks).
    int drawings() const noexcept { return count; }

private:
    bool opaque = false;
    juce::Image image;
    std::uint64_t imageKey = 0;
    float imageScale = 0.0f;
    juce::Point<int> imageAt;
    int count = 0;
};

} // namespace vorn::tessiva::ui
