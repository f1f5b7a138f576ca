#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorn::tessiva::ui
{

// The dock that serves as RANDOM (tick modules, choose an amount, roll) and as RESET (tick
// modules, put them back). It changes nothing in the sound itself: it hands the ticked parts and
// the amount to `onRoll`, and the editor writes the result back into `status`.
class RandomDock : public juce::Component
{
public:
    struct Chip
    {
        juce::String part, tooltip;
    };

    struct Quick
    {
        juce::String name;
        juce::StringArray parts;
    };

    // What tells the two docks apart besides their chips; the defaults are RANDOM's.
    struct Words
    {
        juce::String title { "RANDOM" };
        juce::String action { "ROLL" };
        juce::String close { "CLOSE" };
        juce::String actionTip { "ROLL (RETURN): roll again. Every roll is one undo step" };
        juce::String closeTip { "Close RANDOM (ESC; the RANDOM key opens it again)" };
        juce::String hint { "TICK WHAT CHANGES, THEN ROLL" };
        bool amountShown = true;
    };

    class ChipButton : public juce::TextButton
    {
    public:
        ChipButton (const juce::String& partName) : juce::TextButton (partName), part (partName) {}
        ~ChipButton() override = default;

        juce::String part;
    };

    RandomDock (std::vector<Chip> chips, std::vector<Quick> quicks, const juce::StringArray& ticked, Words words);
    ~RandomDock() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Hands the ticked parts (in chip order) and the amount (0..1) to onRoll; nothing when none.
    void roll();
    // Ticks exactly the chips named (exact text), quietly.
    void pick (const juce::StringArray& parts);
    // The ORIGINAL key: shown when there is something to go back to, reading BACK TO RANDOM while
    // the original shows. Cheap when nothing changed, so the editor may call it every tick.
    void setOriginal (bool available, bool showing);
    // "60|THREAD DROPS": the amount and the ticked parts, for the editor's settings.
    juce::String getState() const;
    void setState (const juce::String& state);

    juce::StringArray tickedParts() const;
    // Where the result line (or the hint) is written.
    juce::Rectangle<int> resultLine() const;
    // "BOLD  60%": the amount as the dock shows it.
    static juce::String amountText (int percent);
    // How many times the dock has laid itself out (a relayout is the visible cost of setOriginal).
    int layouts() const noexcept { return layoutCount; }

    std::function<void (const juce::StringArray& parts, float amount)> onRoll;
    std::function<void()> onClose;
    std::function<void()> onOriginal;

    std::vector<std::unique_ptr<ChipButton>> chipKeys;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, juce::StringArray>> quickKeys;
    juce::TextButton actionKey, closeKey, originalKey;
    juce::Slider amount;
    juce::String status;
    Words texts;
    bool wide = true;

private:
    void ticksChanged();

    int originalState = -1;
    int layoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomDock)
};

} // namespace vorn::tessiva::ui
