#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

// A popup click: the right button, or the left with Ctrl (JUCE on Linux counts only the right).
inline bool isPopupClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

// A control that leaves popup clicks to the editor (its MIDI menu) instead of moving, opening
// or pressing. The editor, a mouse listener of every child, still hears the click.
template <class Control>
class Learnable : public Control
{
public:
    using Control::Control;
    ~Learnable() override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            Control::mouseDown (e);
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            Control::mouseDrag (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            Control::mouseUp (e);
    }
    // A popup click counts as a double click too: it must not send a knob home.
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isPopupClick (e))
            Control::mouseDoubleClick (e);
    }
};

// A header key drawing one of eight pictograms in a 14 x 14 box: 0 RANDOM, 1 UNDO, 2 REDO,
// 3 HISTORY, 4 RESET, 5 MIDI, 6 a damped wave, 7 the pad.
class IconKey : public juce::Button
{
public:
    IconKey (const juce::String& tooltip, int pictogram);
    ~IconKey() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int kind = 0;
};

} // namespace vorn::tessiva::ui

// The key that opens the View menu: a half-moon.
class SkinButton : public juce::Button
{
public:
    SkinButton();
    ~SkinButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The little oscilloscope of one LFO: its last 60 values, the oldest at the left.
class LfoScope : public juce::Component
{
public:
    LfoScope (VornTessivaProcessor& processor, int lfoIndex);
    ~LfoScope() override;

    void paint (juce::Graphics&) override;
    // Writes the newest value (the editor's timer, once a tick) and repaints when `paint` allows
    // and the picture moved: a ring holding one value throughout looks the same scrolled.
    void push (float value, bool paint = true);

    VornTessivaProcessor& proc;
    int lfo = 0;
    std::array<float, 60> ring {};
    int head = 0;
    int steady = 0;   // how many pushes in a row brought the value already there
    bool shownOn = false;
};
