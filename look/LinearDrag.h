#pragma once

// A linear slider is taken hold of where its thumb is: a press never moves it, and a drag moves
// the thumb along with the pointer (a full drag is the track's length). Call after its bounds are
// set; rotary sliders are left as they are.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace vorn::tessiva
{

inline void dragFromThumb (juce::Slider& slider)
{
    if (! slider.isHorizontal() && ! slider.isVertical())
        return;
    slider.setSliderSnapsToMousePosition (false);
    const auto track = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
    slider.setMouseDragSensitivity (std::max (1, slider.isVertical() ? track.getHeight() : track.getWidth()));
}

} // namespace vorn::tessiva
