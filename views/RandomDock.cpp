/*
 * Builds a panel of toggle chips, preset keys, an amount slider and action keys, and turns clicks
 * and key presses into callbacks to its owner. The ticks live only in the chip buttons: rolling,
 * saving and enabling the action key read them back through tickedParts, while presets, the
 * constructor and a restored state write them through pick. Setting chips from code is silent, so
 * ticksChanged is then called by hand to refresh the panel. Painting takes its positions from the
 * bounds that resized has set.
 */
#include "views/RandomDock.h"

#include "look/Legible.h"
#include "look/LinearDrag.h"
#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "look/TextLine.h"

namespace vorn::tessiva::ui
{

namespace
{
// The keys leave the keyboard to the dock, so Return rolls and Esc closes whichever key was
// clicked last.
void keepFocusOff (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

// The amount at the start of a saved state, read the way atoi reads it but bounded: a run of
// digits of any length saturates instead of overflowing.
int leadingAmount (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    // Capping at 1000 keeps the next product at 10009 at most, so int cannot overflow; setState
    // narrows the result to 0..100. "250" gives 250, "99999" gives 1000 and text without leading
    // digits gives 0.
    int value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
        value = std::min (1000, value * 10 + (int) (p.getAndAdvance() - '0'));
    return negative ? -value : value;
}
} // namespace

RandomDock::RandomDock (std::vector<Chip> chips, std::vector<Quick> quicks, const juce::StringArray& ticked, Words words)
    : actionKey ("ROLL"), closeKey ("CLOSE"), originalKey ("ORIGINAL"), texts (std::move (words))
{
    setWantsKeyboardFocus (true);

    for (const auto& chip : chips)
    {
        auto key = std::make_unique<ChipButton> (chip.part);
        key->setTooltip (chip.tooltip);
        key->setClickingTogglesState (true);
        key->getProperties().set ("style", "pill");
        key->onClick = [this] { ticksChanged(); };
        keepFocusOff (*key);
        addAndMakeVisible (*key);
        chipKeys.push_back (std::move (key));
    }

    for (const auto& quick : quicks)
    {
        auto key = std::make_unique<juce::TextButton> (quick.name);
        key->getProperties().set ("style", "pill");
        // Compares counts with the chips built above, so the chip loop has to run first and a
        // quick is expected to name each part once.
        const bool everything = quick.parts.size() == (int) chipKeys.size();
        key->setTooltip ("Tick " + (everything ? juce::String ("everything") : quick.parts.joinIntoString (", ")));
        // Copied into the lambda, because quick refers to a constructor argument that is gone by
        // the time the key is clicked.
        const auto parts = quick.parts;
        key->onClick = [this, parts] { pick (parts); };
        keepFocusOff (*key);
        addAndMakeVisible (*key);
        quickKeys.emplace_back (std::move (key), quick.parts);
    }

    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setRange (0.0, 100.0, 1.0);
    amount.setValue (60.0, juce::dontSendNotification);
    amount.setDoubleClickReturnValue (true, 60.0, juce::ModifierKeys::altModifier);
    amount.setTooltip ("AMOUNT: subtle (a nudge from where it is) .. wild (anything goes). Double-click = 60%");
    amount.onValueChange = [this] { repaint(); };
    keepFocusOff (amount);
    addChildComponent (amount);
    amount.setVisible (texts.amountShown);

    actionKey.getProperties().set ("style", "pill");
    actionKey.setToggleState (true, juce::dontSendNotification);
    actionKey.setButtonText (texts.action);
    actionKey.setTooltip (texts.actionTip);
    actionKey.onClick = [this] { roll(); };

    closeKey.getProperties().set ("style", "pill");
    closeKey.setButtonText (texts.close);
    closeKey.setTooltip (texts.closeTip);
    closeKey.onClick = [this] { if (onClose) onClose(); };

    for (auto* key : { &actionKey, &closeKey })
    {
        keepFocusOff (*key);
        addAndMakeVisible (*key);
    }

    originalKey.getProperties().set ("style", "pill");
    originalKey.onClick = [this] { if (onOriginal) onOriginal(); };
    keepFocusOff (originalKey);
    addChildComponent (originalKey);

    // originalState starts at -1, which no pair of flags yields, so this first call goes through
    // and sets the key's text and tooltip.
    setOriginal (false, false);
    // Needs the chips in place, and gives the action key its first enabled state.
    pick (ticked);
}

RandomDock::~RandomDock() = default;

juce::StringArray RandomDock::tickedParts() const
{
    juce::StringArray parts;
    for (const auto& key : chipKeys)
        if (key->getToggleState())
            parts.add (key->part);
    return parts;
}

// The empty check matters even though the action key is disabled without ticks, because Return
// calls this directly. A slider at 60 hands over 0.6.
void RandomDock::roll()
{
    const auto parts = tickedParts();
    if (! parts.isEmpty() && onRoll)
        onRoll (parts, (float) amount.getValue() / 100.0f);
}

// Unknown names are ignored and an empty list clears the dock. The chips send nothing here, hence
// one ticksChanged after the loop.
void RandomDock::pick (const juce::StringArray& parts)
{
    for (auto& key : chipKeys)
        key->setToggleState (parts.contains (key->part, false), juce::dontSendNotification);
    ticksChanged();
}

void RandomDock::ticksChanged()
{
    actionKey.setEnabled (! tickedParts().isEmpty());
    repaint();
}

void RandomDock::setOriginal (bool available, bool showing)
{
    // Packs both flags into 0..3 (available but not showing gives 2), so one comparison detects a
    // change in either.
    const int state = 2 * (available ? 1 : 0) + (showing ? 1 : 0);
    if (state == originalState)
        return;
    originalState = state;

    originalKey.setVisible (available);
    originalKey.setButtonText (showing ? "BACK TO RANDOM" : "ORIGINAL");
    originalKey.setToggleState (showing, juce::dontSendNotification);
    originalKey.setTooltip (showing ? "BACK TO RANDOM: the last roll again (one undo step)"
                                    : "ORIGINAL: the sound you had before you rolled (one undo step). Click again: "
                                      "back to the roll");
    // Runs after the toggle state is set, because resized picks the key's width from it: 128 for
    // the longer text, 92 for ORIGINAL.
    resized();
    repaint();
}

juce::String RandomDock::getState() const
{
    return juce::String ((int) amount.getValue()) + "|" + tickedParts().joinIntoString (" ");
}

void RandomDock::setState (const juce::String& state)
{
    // Without the separator nothing is touched, so a blank setting leaves the ticks and the amount
    // as they are.
    if (! state.containsChar ('|'))
        return;
    const auto percent = juce::jlimit (0, 100, leadingAmount (state.upToFirstOccurrenceOf ("|", false, false)));
    amount.setValue ((double) percent, juce::dontSendNotification);
    // Parts are split at spaces, which mirrors getState only while no part name holds one. The
    // repaint inside pick also covers the silent change of the amount.
    pick (juce::StringArray::fromTokens (state.fromFirstOccurrenceOf ("|", false, false), " ", {}));
}

bool RandomDock::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Modified presses return false and stay available to other handlers. The two plain keys
    // report true even when no callback is set or nothing is ticked.
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        roll();
        return true;
    }
    return false;
}

void RandomDock::resized()
{
    ++layoutCount;
    const int W = getWidth(), H = getHeight();

    auto area = juce::Rectangle<int> (16, 0, std::max (0, W - 32), H);
    area.removeFromTop (std::min (area.getHeight(), 38));
    const int width = area.getWidth();

    // A chip slot is 72 wide plus a gap of 6.
    const int chips = (int) chipKeys.size();
    if (chips > 0)
    {
        // A row of n chips needs 78n - 6 pixels, so adding 6 before dividing tells how many fit. A
        // width of 500 gives 6 per row; 8 chips then take 2 rows, and each chip widens to (500 -
        // 30) / 6 = 78.
        const int perRow = std::min (std::max (1, (width + 6) / 78), chips);
        const int rows = (chips + perRow - 1) / perRow;
        const int c = (width - 6 * (perRow - 1)) / perRow;
        int next = 0;
        for (int r = 0; r < rows; ++r)
        {
            auto line = area.removeFromTop (std::min (area.getHeight(), 24));
            for (int i = 0; i < perRow && next < chips; ++i, ++next)
            {
                chipKeys[(size_t) next]->setBounds (line.removeFromLeft (std::min (line.getWidth(), std::max (0, c))));
                line.removeFromLeft (std::min (line.getWidth(), 6));
            }
            area.removeFromTop (std::min (area.getHeight(), 6));
        }
    }

    area.removeFromTop (std::min (area.getHeight(), 4));
    auto quickRow = area.removeFromTop (std::min (area.getHeight(), 24));
    wide = W >= 540;
    const int least = wide ? 66 : 56;
    int end = 16;
    for (auto& [key, parts] : quickKeys)
    {
        const int w = std::max (least, (int) std::ceil (LookAndFeel::font (12.5f).getStringWidthFloat (key->getButtonText())) + 22);
        key->setBounds (quickRow.removeFromLeft (std::min (quickRow.getWidth(), w)));
        const int gap = std::min (quickRow.getWidth(), 6);
        quickRow.removeFromLeft (gap);
        end = key->getRight() + gap;
    }
    // The wide offset of 70 makes room for the label that paint draws from 64 pixels left of the
    // slider. The slider is at most 160 wide and gives up 96 pixels on its right for the
    // percentage text.
    const int sliderX = end + (wide ? 70 : 4);
    amount.setBounds (sliderX, quickRow.getY(), std::max (0, std::min (W - sliderX - 96, 160)), quickRow.getHeight());
    dragFromThumb (amount);

    auto strip = juce::Rectangle<int> (0, H - std::min (H, 36), W, std::min (H, 36)).reduced (16, 0);
    const int keyHeight = std::max (0, strip.getHeight() - 12);
    auto place = [&] (juce::Component& key, int w)
    {
        auto r = strip.removeFromRight (std::min (strip.getWidth(), w));
        key.setBounds (r.withHeight (keyHeight));
        strip.removeFromRight (std::min (strip.getWidth(), 6));
    };
    // Keys are placed from the right edge inwards. The original key comes last, so hiding it
    // leaves no gap between the others.
    place (actionKey, 88);
    place (closeKey, 76);
    place (originalKey, originalKey.getToggleState() ? 128 : 92);
}

juce::Rectangle<int> RandomDock::resultLine() const
{
    // The text starts at 16 and stops 12 pixels before the leftmost visible key. With that key at
    // 300 the width is 272, so the line ends at 288.
    const int k = originalKey.isVisible() ? originalKey.getX() : closeKey.getX();
    return { 16, getHeight() - 36, std::max (0, k - 28), 24 };
}

juce::String RandomDock::amountText (int percent)
{
    // A limit belongs to the upper word: 25 is MILD, 50 is BOLD and 80 is WILD.
    const char* word = percent < 25 ? "SUBTLE" : percent < 50 ? "MILD" : percent < 80 ? "BOLD" : "WILD";
    return juce::String (word) + "  " + juce::String (percent) + "%";
}

void RandomDock::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (p.at (0, 0xf0));
    g.fillRoundedRectangle (bounds, 3.0f);
    LookAndFeel::drawPanel (g, bounds, 3.0f, texts.title, true);

    if (texts.amountShown)
    {
        g.setFont (LookAndFeel::font (12.5f));
        const auto s = amount.getBounds();
        if (wide)
        {
            g.setColour (vorn::legible::reach (p[7], p[1], 5.0f));
            lines::draw (g, "AMOUNT", juce::Rectangle<int> (s.getX() - 64, s.getY(), 58, s.getHeight()).toFloat(),
                         juce::Justification::centredRight);
        }
        g.setColour (p[8]);
        lines::draw (g, amountText ((int) amount.getValue()), juce::Rectangle<int> (s.getRight() + 8, s.getY(), 90, s.getHeight()).toFloat(),
                     juce::Justification::centredLeft);
    }

    g.setFont (LookAndFeel::font (13.0f));
    if (status.isNotEmpty())
        g.setColour (p.at (8, 0xcc));
    else
        g.setColour (vorn::legible::reach (p[7], p[1], 5.0f));
    lines::draw (g, status.isNotEmpty() ? status : texts.hint, resultLine().toFloat(), juce::Justification::centredLeft);
}

} // namespace vorn::tessiva::ui
