#pragma once

#include "look/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorn::tessiva
{

// The look of every control, menu and tooltip in the current skin. A control's look comes from
// its component properties ("style", "side", "bipolar", "heard"), not from subclasses; a control
// can show its own setting and, as "heard", what the sound is actually doing.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Installs the embedded body face as the default sans-serif face and writes the current
    // palette into the colour table.
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float minPosition, float maxPosition, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> mouse,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Questions and name dialogs: a panel of the skin with the product's faces and buttons, and
    // never the framework's icon over the text, whatever icon the caller names.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // ---- faces (heights in canvas pixels)
    // The body face, never below 14 px.
    static juce::Font font (float height);
    // Headings: the display face in NOCHE (72 % of the height, wide tracking), else the body face.
    static juce::Font heading (float height);
    // The system's monospaced face, never below 10 px.
    static juce::Font data (float height);
    static juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth);

    // Writes the current palette into the framework's colour ids of menus, tooltips, alert
    // windows, text editors, text buttons and value bubbles.
    void applyColours();

    // ---- painters the views use directly
    static void drawField (juce::Graphics&, juce::Rectangle<float> area, bool on);
    // The heard on state when the switch carries one, else its toggle state.
    static bool shownOn (const juce::Button&);
    // True when the component or any of its parents is disabled: it is drawn greyed.
    static bool disabledUp (const juce::Component&);
    static void drawPanel (juce::Graphics&, juce::Rectangle<float> area, float corner,
                           const juce::String& title, bool lit);

    // A panel title split into its number chip and its name.
    struct PanelTitle
    {
        juce::String number, name;
    };
    static PanelTitle splitTitle (const juce::String& title);

    // Ticks round a knob of size d.
    static int tickCount (float d) noexcept { return d > 44.0f ? 28 : 20; }
    // Which ticks are lit for a ring from `from` to `to` (angles), ticks spread over the travel.
    static bool tickLit (int i, int count, float start, float end, float from, float to) noexcept;
    // The idle text colour and the disabled text colour of buttons, in the current skin.
    static juce::Colour idleText();
    static juce::Colour disabledText();
};

} // namespace vorn::tessiva
