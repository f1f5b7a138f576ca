#pragma once

// The panel that plays the pad: the dot (X, Y), the Z and W bars, the four target rows, the mode
// buttons, TEMPLATES and RANDOM, and the DRIVE column. Everything it shows it reads from the pad
// engine, and it writes through the axis parameters and the PAD settings, so the pad keeps
// working while the panel is closed.

#include "pad/PadEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace vorn::pad
{

// The owner's colours, font and frame painter for the panel.
struct Style
{
    juce::String title;
    juce::Colour background, surface, ink, dim, accent, edge;
    std::function<juce::Font (float height)> font;
    std::function<void (juce::Graphics&, juce::Rectangle<float> bounds, const juce::String& title)> painter;

    juce::Font makeFont (float height) const;
};

class Panel : public juce::Component,
              private juce::Timer
{
public:
    using MidiLearn = std::function<void (std::vector<int> axes, const juce::String& label, juce::Component* at)>;
    using Say = std::function<void (const juce::String&)>;

    Panel (Engine& engine, Style style, MidiLearn midiLearn, Say say);
    ~Panel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Mirrors the engine's state into the buttons; lays the panel out again when the mode changed.
    void refresh();
    void paintBar (juce::Graphics&, int axis);
    void sayBar (int axis);

    void showTargetMenu (int row);
    void showChoice (juce::Button& button, const juce::String& title, int current, int count,
                     std::function<juce::String (int)> names, std::function<void (int)> onChoose);
    void showTemplates();
    void askTemplateName();
    // The answers of the menus and the dialog (the seams below call them; so do tests).
    void chooseTarget (int row, int id);
    void chooseTemplate (int id, const std::vector<Template>& users);
    void saveTemplateAs (int result, const juce::String& typed);
    void rollTargets();
    void resetPad();

    // One step of the 33 ms timer.
    void tick();
    // The hint line and a target's shown name.
    juce::String hintText() const;
    juce::String targetName (int index) const;

    // Every popup menu goes through here: the app shows it asynchronously attached to the
    // component; tests record it and call the answer with an id (0 or less: dismissed).
    std::function<void (const juce::PopupMenu&, juce::Component& attachTo, std::function<void (int)>)> showMenu;
    // The save dialog: the app shows an alert window; tests answer (result, typed name) directly.
    std::function<void (std::function<void (int result, const juce::String& typed)>)> askName;

    std::function<void()> onClose;
    Engine& engine;
    Style style;
    MidiLearn midiLearn;
    Say say;

    std::array<juce::TextButton, kNumAxes> rowButton, signButton;
    juce::TextButton onButton, modeButton, holdButton, resetButton, templatesButton, randomButton,
        closeButton, driveButton, shapeButton, rateButton;
    juce::Slider sizeSlider;

    juce::Rectangle<int> padArea, zBar, wBar;
    int barDrag = -1;
    juce::Random random;
    int axisDrag = -1;
    int dragStartY = 0;
    int seenChange = -1;
    float dragStartValue = 0.0f;
    bool laidOutCorners = false;

    struct TrailPoint
    {
        float x = 0.0f, y = 0.0f, age = 1.0f;
    };
    std::array<TrailPoint, 32> trail {};
    int trailHead = 0;
    juce::Point<float> lastDot { -1.0f, -1.0f };

    // The most user templates the menu lists: their ids stay below the delete range.
    static constexpr int maxUserTemplates = 1000;

private:
    void timerCallback() override;
    float axisValue (int axis) const;
    void setAxis (int axis, float value);
    void startTouch();
    void endHandTouch();
    float barValueAt (const juce::Rectangle<int>& bar, float y) const;
    void dotFrom (juce::Point<float> position);
    juce::Rectangle<float> inner() const;
    juce::Point<float> toScreen (float px, float py) const;
    // "PAD TEMPLATES.XML", as the status line names the file.
    juce::String templatesFileName() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace vorn::pad
