#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// The credits: the people behind the suite, on a page of their own over the whole canvas. The
// page keeps its own colours whatever the skin.
namespace vorn::thanks
{

// One record of the list: kind 4 dedication, 0 section heading, 1 name, 3 closing line (any
// other kind is laid out as a closing line); the note is the line under a dedication or a
// closing line, or what a name shows while the pointer rests on it.
struct Entry
{
    std::int64_t kind;
    const char* text;  // UTF-8, null counts as empty
    const char* note;  // UTF-8, null counts as empty
};

extern const std::vector<Entry> entries;

class Page : public juce::Component,
             private juce::Timer
{
public:
    enum Style
    {
        large = 1,    // the dedication and the closing line
        small = 2,    // the product line and the notes
        heading = 3,  // spaced, with rules either side
        name = 4,     // the only style that answers the pointer
        logotype = 5
    };

    struct Item
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> bounds;  // in page coordinates before scrolling
        Style style = small;
        float order = 0.0f;             // staggers the fade-in
        juce::String note;
    };

    explicit Page (const juce::String& productName);
    ~Page() override;

    // Shows the page over the whole of `parent` with the keyboard focus, fading in from the start.
    void showOver (juce::Component& parent);
    // The body face at `size` pixels with extra kerning `tracking`; no minimum size.
    static juce::Font engraved (float size, float tracking);

    // One step of the page's own timer: elapsed advances by the timer's interval, so the fade
    // and the light follow the ticks, never the wall clock.
    void tick();
    // The footer as it reads now.
    juce::String footerText() const;
    float maxScroll() const noexcept;
    int timerInterval() const noexcept { return getTimerInterval(); }
    void stop() { stopTimer(); }
    // Starts the fade-in again and the timer at its fast rate.
    void restart();

    std::function<void()> onClose;
    juce::String product;
    std::vector<Item> items;
    float scroll = 0.0f;
    float elapsed = 0.0f;
    float contentHeight = 0.0f;
    int hovered = -1;
    float nameSize = 17.0f;  // what the last layout settled on

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void timerCallback() override;
    void build (float nameSize);
    void close();
    void scrollTo (float value);
    void paintLogotype (juce::Graphics&, juce::Rectangle<float> area, float alpha) const;
};

// The invisible spot over the title wordmark that opens the page.
class NameSpot : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    NameSpot();
    ~NameSpot() override;

    void mouseUp (const juce::MouseEvent&) override;

    std::function<void()> onClick;
};

} // namespace vorn::thanks
