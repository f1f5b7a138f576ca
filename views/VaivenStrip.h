#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

// The VAIVÉN strip: the shores and the way across them. As a LINE, eight shore tiles with the
// ferry line under them; as a PAD (PAD on), a square whose corners W, X, Y, Z are shores A to D,
// with the puck and a list of the corners. Shore A is always the knobs; every other tile fills
// or empties its shore through the shore menu, one undo step each.
class VaivenStrip : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    explicit VaivenStrip (VornTessivaProcessor& processor);
    ~VaivenStrip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Builds the menu of shore 1..7 and shows it; its answer goes to shoreChosen.
    void showShoreMenu (int shore);
    // What the shore menu's answer does: fills or empties the shore as one undo step.
    void shoreChosen (int shore, int result, const juce::Array<juce::File>& presetFiles);

    // Where the corners' weights come from as the crossing blends them: W, X, Y, Z.
    static std::array<float, 4> cornerWeights (float x, float y);
    // The tide's path on the pad for a shape, through 97 points.
    static juce::Array<juce::Point<float>> tidePath (int shape, juce::Point<float> knob);

    // How a menu is shown: asynchronously at its anchor by default; a test records it instead.
    std::function<void (const juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> showMenu;

    std::function<void (const juce::String&)> say;
    bool ferryDrag = false;
    bool puckDrag = false;

    // Everything the painting reads: while it stays the same, so does the picture.
    struct Face
    {
        std::array<float, 14> values {};
        juce::String shores;
        bool operator== (const Face& o) const { return values == o.values && shores == o.shores; }
        bool operator!= (const Face& o) const { return ! operator== (o); }
    };
    Face face() const;

private:
    bool padMode() const;
    bool vaivenOn() const;
    int route() const;
    float padSide() const;
    float raw (int row) const;
    bool holds (int shore) const;
    void setNormalised (int row, float value01);
    void moveFerry (float x);
    void movePuck (juce::Point<float> p);
    void paintLine (juce::Graphics&) const;
    void paintPad (juce::Graphics&) const;

    VornTessivaProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaivenStrip)
};

} // namespace vorn::tessiva::ui
