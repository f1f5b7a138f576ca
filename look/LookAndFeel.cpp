/*
 * Paints controls, menus, tooltips and dialogs from a numbered palette, taking a control's variant
 * and live state from its component properties. The painters fetch palette() at each call and so
 * follow a changed skin at the next paint, while applyColours() copies colours into the
 * framework's table and has to run again after a change. Buttons, faders and knobs can carry two
 * states, the setting and "heard": the lit part follows "heard" when it is there, and a separate
 * mark shows it beside the setting. Tooltips are measured and painted through one shared layout
 * function.
 */
#include "look/LookAndFeel.h"

#include "look/Legible.h"

#include <BinaryData.h>

#include <cmath>

namespace vorn::tessiva
{
namespace
{
// The match is exact and case-sensitive. A missing property reads as an empty string, which is not
// in the list, so it ends as "pill" like an unknown name does.
juce::String styleOf (const juce::Component& c)
{
    static const juce::StringArray styles { "pill", "tab", "preset", "icon", "light", "roll", "player" };
    const auto style = c.getProperties()["style"].toString();
    return styles.contains (style) ? style : juce::String ("pill");
}

// Angles run clockwise from the top, as JUCE's rotary angles do, hence sine for x and a subtracted
// cosine for y: a quarter turn (pi / 2) lands at centre.x + radius, level with the centre.
juce::Point<float> onCircle (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

LookAndFeel::LookAndFeel()
{
    // font() asks for the default sans-serif name, which JUCE resolves through the default look
    // and feel, so it yields this face where this object is that default.
    setDefaultSansSerifTypeface (juce::Typeface::createSystemTypefaceFor (
        BinaryData::SairaCondensedSemiBold_ttf, (size_t) BinaryData::SairaCondensedSemiBold_ttfSize));
    applyColours();
}

LookAndFeel::~LookAndFeel() = default;

// ---- faces

juce::Font LookAndFeel::font (float height)
{
    // Smaller requests elsewhere are lifted by this floor: the 12 of button text, the 12.5 of
    // choice boxes and the 13.5 of tooltips all come out at 14.
    juce::Font f (juce::Font::getDefaultSansSerifFontName(), std::max (14.0f, height), juce::Font::plain);
    f.setExtraKerningFactor (0.06f);
    return f;
}

juce::Font LookAndFeel::heading (float height)
{
    // Without a display face small headings are enlarged to stand out from body text: 14 becomes
    // 18.2, while 10.5 becomes 13.65 and is then lifted to 14 by font().
    if (! palette().headingFace)
        return font (height < 16.0f ? 1.3f * height : height);

    // Created at the first call that needs it and shared by later ones, so the font data is not
    // parsed at each paint.
    static const juce::Typeface::Ptr display = juce::Typeface::createSystemTypefaceFor (
        BinaryData::SyncopateBold_ttf, (size_t) BinaryData::SyncopateBold_ttfSize);
    juce::Font f (display);
    // The floor holds for requests up to about 12: 10.5 would give 7.56 and takes the floor, 18
    // gives 12.96.
    f.setHeight (std::max (8.658009f, 0.72f * height));
    f.setExtraKerningFactor (0.2f);
    return f;
}

juce::Font LookAndFeel::data (float height)
{
    juce::Font f (juce::Font::getDefaultMonospacedFontName(), "Regular",
                  juce::jlimit (0.1f, 10000.0f, std::max (10.0f, height)));
    f.setExtraKerningFactor (0.04f);
    return f;
}

// getTooltipBounds() measures with this and drawTooltip() paints with it, so face, spacing and
// wrapping agree. Balancing evens out the line lengths, so the layout may be narrower than
// maxWidth.
juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setReadingDirection (juce::AttributedString::natural);
    s.setLineSpacing (0.0f);
    s.append (text, font (13.5f), palette()[8]);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

void LookAndFeel::applyColours()
{
    const auto& p = palette();
    // What the framework draws without an override of ours (the file chooser's own dialog, its
    // lists and scroll bars) takes its colours from the skin too; the table below then holds.
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    auto scheme = getCurrentColourScheme();
    scheme.setUIColour (UI::windowBackground, p[1]);
    scheme.setUIColour (UI::widgetBackground, p[3]);
    scheme.setUIColour (UI::menuBackground, p[3]);
    scheme.setUIColour (UI::outline, p[2]);
    scheme.setUIColour (UI::defaultText, p[8]);
    scheme.setUIColour (UI::defaultFill, p[4]);
    scheme.setUIColour (UI::highlightedText, p[3]);
    scheme.setUIColour (UI::highlightedFill, p.at (8, 0xd9));
    scheme.setUIColour (UI::menuText, p[8]);
    // Setting the scheme makes V4 fill its colour table anew, so this has to come before the
    // setColour() calls; after them it would overwrite ids such as the text editor's outline.
    setColourScheme (scheme);
    setColour (juce::ResizableWindow::backgroundColourId, p[0]);
    setColour (juce::PopupMenu::backgroundColourId, p[3]);
    setColour (juce::PopupMenu::textColourId, p[8]);
    setColour (juce::PopupMenu::headerTextColourId, p[7]);
    // The highlight swaps the idle pair: text colour 8 becomes the ground, and the ground colour 3
    // becomes the text.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.at (8, 0xd9));
    setColour (juce::PopupMenu::highlightedTextColourId, p[3]);
    setColour (juce::TooltipWindow::backgroundColourId, p[3]);
    setColour (juce::TooltipWindow::textColourId, p[8]);
    setColour (juce::AlertWindow::backgroundColourId, p[1]);
    setColour (juce::AlertWindow::textColourId, p[8]);
    setColour (juce::TextEditor::backgroundColourId, p[3]);
    setColour (juce::TextEditor::textColourId, p[8]);
    setColour (juce::TextEditor::outlineColourId, p[6]);
    setColour (juce::TextEditor::focusedOutlineColourId, p[8]);
    setColour (juce::TextButton::buttonColourId, p[4]);
    setColour (juce::TextButton::textColourOffId, p[8]);
    setColour (juce::BubbleComponent::backgroundColourId, p[3]);
    setColour (juce::BubbleComponent::outlineColourId, p[2]);
}

// ---- painters

void LookAndFeel::drawField (juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    // The callers here pass the hover state as `on`; a lit button is filled by
    // drawButtonBackground() instead and does not come through here.
    const auto& p = palette();
    g.setColour (on ? p[4].brighter (0.06f) : p[3]);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on ? p.at (8, 0x73) : p[2]);
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}

bool LookAndFeel::disabledUp (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return true;
    return false;
}

bool LookAndFeel::shownOn (const juce::Button& button)
{
    // It is the property's presence that counts, not its truth: "heard" set to false shows a
    // switched-on button as unlit, and only a missing property falls back to the toggle state.
    const auto& heard = button.getProperties()["heard"];
    return heard.isVoid() ? button.getToggleState() : (bool) heard;
}

LookAndFeel::PanelTitle LookAndFeel::splitTitle (const juce::String& title)
{
    // "12 Filter bank" splits into "12" and "Filter bank", and "7" into "7" and no name. "Filter
    // 2" has no digits before its first space, so the whole title becomes the name and no chip is
    // drawn.
    const int space = title.indexOfChar (' ');
    const auto number = space < 0 ? title : title.substring (0, space);
    const auto name = space < 0 ? juce::String() : title.substring (space + 1).trim();
    const bool digits = number.isNotEmpty() && number.containsOnly ("0123456789");
    if (! digits)
        return { {}, title.trim() };
    return { number, name };
}

void LookAndFeel::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float, const juce::String& title, bool lit)
{
    const auto& p = palette();
    g.setColour (p.at (1, 0xdb));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (lit ? p[2] : p.at (2, 0x80));
    // A stroke is centred on its path, so the half-pixel inset keeps the 1 px line inside the
    // area.
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    if (title.isEmpty())
        return;

    const auto parts = splitTitle (title);
    float nameX = area.getX() + 12.0f;
    if (parts.number.isNotEmpty())
    {
        const juce::Rectangle<float> chip (area.getX() + 12.0f, area.getY() + 10.0f, 20.0f, 13.0f);
        g.setColour (lit ? p.at (8, 0xd1) : p.at (7, 0x99));
        g.fillRoundedRectangle (chip, 2.0f);
        g.setColour (p[3]);
        g.setFont (data (10.0f));
        g.drawText (parts.number, chip, juce::Justification::centred, true);
        // The chip covers 12 to 32 from the panel's left edge, which leaves 6 px before the name.
        // A change to the chip's width has to move this too.
        nameX = area.getX() + 38.0f;
    }
    // Unlit titles follow the same rule as idleText(); keep the two alike, or titles and idle
    // buttons will differ in tone.
    g.setColour (lit ? p.at (8, 0xd9) : legible::reach (p[7], p[1], 5.0f));
    g.setFont (heading (10.5f));
    g.drawText (parts.name, juce::Rectangle<float> (nameX, area.getY() + 9.0f, 300.0f, 15.0f),
                juce::Justification::centredLeft, true);
}

juce::Colour LookAndFeel::idleText()
{
    const auto& p = palette();
    return legible::reach (p[7], p[1], 5.0f);
}

juce::Colour LookAndFeel::disabledText()
{
    const auto& p = palette();
    // Mixes 35 % of the ground into the idle colour: a channel of 200 over one of 20 becomes about
    // 137. Alpha is made full first because the contrast measure ignores it. Where the mix falls
    // below 3:1 it is moved back up to that ratio, so greyed text stays readable.
    const auto blend = p[7].withAlpha ((juce::uint8) 0xff).interpolatedWith (p[1], 0.35f);
    return legible::contrast (blend, p[1]) < 3.0 ? legible::reach (blend, p[1], 3.0f) : blend;
}

// ---- buttons

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& p = palette();
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // Half a pixel in on each side for the 1 px outline; the limit at zero keeps a button smaller
    // than a pixel from giving a negative size.
    const juce::Rectangle<float> b (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    const auto style = styleOf (button);

    if (style == "tab")
    {
        if (button.getToggleState())
        {
            g.setColour (p[8]);
            // The tab's only background is this 20 px mark, centred at the bottom: a button 80
            // wide has it from 30 to 50.
            g.fillRect (juce::Rectangle<float> (w / 2.0f - 10.0f, h - 2.5f, 20.0f, 2.0f));
        }
        return;
    }
    if (style == "preset")
        return;
    if (style == "icon")
    {
        if (highlighted || down)
        {
            g.setColour (p.at (8, 0x14));
            g.fillRect (b);
        }
        return;
    }

    // The palette index of the button's lit colour. It also decides the dot below and which colour
    // the outline for a differing state takes.
    const int c = style == "light" ? 10 : (style == "roll" || style == "player") ? 9 : 8;
    const bool lit = shownOn (button);
    if (lit)
    {
        g.setColour (p.at (c, 0xd9));
        g.fillRoundedRectangle (b, 3.0f);
    }
    else
    {
        drawField (g, b, highlighted);
    }

    if (style == "roll" || style == "player" || style == "light")
    {
        g.setColour (lit ? p[3] : p.at (c, 0x73));
        // drawButtonText() takes 6 px off the left for the same three styles, which shifts their
        // centred text 3 px away from this dot. The two lists of styles have to stay the same.
        g.fillEllipse (4.5f, h / 2.0f - 2.0f, 4.0f, 4.0f);
    }

    // True only when "heard" is present and disagrees with the switch, since shownOn() otherwise
    // returns the toggle state itself. A button lit in colour 10 gets an outline in colour 8, as
    // one in 10 would be lost against its fill.
    if (lit != button.getToggleState())
    {
        g.setColour (c == 10 ? p[8] : p[10]);
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 2.0f), 3.0f, 1.4f);
    }
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& p = palette();
    const auto style = styleOf (button);

    juce::Colour colour;
    if (style == "tab")
        colour = button.getToggleState() ? p[8] : highlighted ? p.at (8, 0xcc) : idleText();
    else if (style == "icon")
        colour = highlighted ? p[8] : idleText();
    else if (style == "preset")
        colour = highlighted ? p[8] : p.at (8, 0xe6);
    else
        colour = shownOn (button) ? p[3] : highlighted ? p[8] : idleText();
    // Comes after the style's choice so that it overrides lit and hover colours alike.
    if (disabledUp (button))
        colour = disabledText();

    // heading() scales its two faces differently, so tabs ask for different heights: 11 meets the
    // display face's floor of about 8.66, while 14 becomes 18.2 in the body face.
    juce::Font f = style == "tab"      ? (p.headingFace ? heading (11.0f) : heading (14.0f))
                 : style == "preset"   ? font (15.5f)
                 : style == "icon"     ? font (16.0f)
                                       : font (12.0f);

    auto area = button.getLocalBounds();
    if (style == "roll" || style == "player" || style == "light")
        area.removeFromLeft (std::min (6, area.getWidth()));

    g.setFont (f);
    g.setColour (colour);
    // One line only: long text is squeezed to as little as 75 % of its width before it is cut
    // short.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.75f);
}

// ---- menus and choice boxes

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = palette();
    g.fillAll (p[3]);
    g.setColour (p.at (8, 0x4c));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return font (15.0f); }
// Keeps the items clear of the 1 px frame that drawPopupMenuBackground() draws at the edge.
int LookAndFeel::getPopupMenuBorderSize() { return 4; }

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = palette();
    const float w = (float) width, h = (float) height;
    drawField (g, { 0.5f, 0.5f, w - 1.0f, h - 1.0f }, box.isMouseOver (true));

    // Here "heard" is a plain flag: absent and false both mean no outline, unlike on buttons,
    // where a false value is a state of its own.
    if ((bool) box.getProperties()["heard"])
    {
        g.setColour (p[10]);
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 2.0f), 3.0f, 1.2f);
    }

    juce::Path arrow;
    arrow.addTriangle (w - 12.5f, h / 2.0f - 1.5f, w - 6.5f, h / 2.0f - 1.5f, w - 9.5f, h / 2.0f + 2.0f);
    g.setColour (disabledUp (box) ? p.at (7, 0x66) : p.at (8, 0x99));
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (12.5f); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves the right 12 px to the arrow of drawComboBox(): in a box 100 wide the label ends at
    // 88 and the arrow spans 87.5 to 93.5.
    label.setBounds (4, 0, box.getWidth() - 16, box.getHeight());
    label.setFont (getComboBoxFont (box));
    // The label keeps this copy of the colour until the method runs again, whereas the painted
    // parts of the box read the palette at each paint.
    label.setColour (juce::Label::textColourId, palette()[8]);
    label.setJustificationType (juce::Justification::centredLeft);
}

// ---- faders and knobs

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float position, float, float,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& p = palette();
    const float x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;
    const bool disabled = disabledUp (slider);
    const auto& heard = slider.getProperties()["heard"];

    const bool vertical = style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
                       || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
    if (vertical)
    {
        const float cx = x + w / 2.0f;
        g.setColour (p[3]);
        g.fillRoundedRectangle ({ cx - 3.0f, y, 6.0f, h }, 3.0f);

        // `position` is already a pixel coordinate, but "heard" is a fraction counted from the
        // bottom: with y 10 and h 100, 0.25 gives 85. The limit keeps values outside 0..1 on the
        // track.
        const float level = heard.isVoid() ? position
                                           : y + h - juce::jlimit (0.0f, 1.0f, (float) (double) heard) * h;
        g.setColour (disabled ? p.at (7, 0x66) : p.at (9, 0xbf));
        g.fillRoundedRectangle ({ cx - 2.0f, level, 4.0f, y + h - level }, 2.0f);

        if (! heard.isVoid())
        {
            g.setColour (p[10]);
            g.fillRect (juce::Rectangle<float> (cx - 6.0f, level - 1.0f, 12.0f, 2.0f));
        }

        const bool hot = slider.isMouseOverOrDragging();
        g.setColour (disabled ? p.at (8, 0x59) : hot ? p[8] : p.at (8, 0xd9));
        // The thumb stays at the setting even when the fill and the mark above follow "heard", so
        // the user still sees what is being dragged.
        g.fillRoundedRectangle ({ cx - 9.0f, position - 3.0f, 18.0f, 6.0f }, 2.0f);
        return;
    }

    const float cy = y + h / 2.0f;
    g.setColour (p[6]);
    g.fillRect (juce::Rectangle<float> (x, cy - 0.5f, w, 1.0f));
    // A range that reaches below zero fills from the middle of the track, which stands for zero
    // when the range is symmetric. On a track from 0 to 100, position 30 fills 30 to 50 and
    // position 70 fills 50 to 70.
    const float origin = slider.getMinimum() < 0.0 ? x + w / 2.0f : x;
    g.setColour (p.at (8, 0xcc));
    g.fillRect (juce::Rectangle<float> (std::min (position, origin), cy - 1.5f, std::abs (position - origin), 3.0f));
    g.fillRect (juce::Rectangle<float> (position - 1.0f, cy - 5.5f, 2.0f, 11.0f));
}

bool LookAndFeel::tickLit (int i, int count, float start, float end, float from, float to) noexcept
{
    // Each tick sits in the middle of its slot. With 20 ticks over 0 to 2, tick 10 is at 1.05, and
    // a ring from 1 to 1.5 lights ticks 10 to 14. With an even count no tick falls on the exact
    // middle, so a bipolar knob at rest lights none. `from` and `to` may come in either order.
    const float a = start + ((float) i + 0.5f) * (end - start) / (float) count;
    return std::min (from, to) <= a && a <= std::max (from, to);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float start, float end, juce::Slider& slider)
{
    // The ring of ticks follows "heard" when it is present, while the pointer on the disc follows
    // the slider's own position. Without "heard" both angles are the same.
    const auto& p = palette();
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f,
                                       std::max (0.0f, (float) width - 4.0f), std::max (0.0f, (float) height - 4.0f));
    const auto centre = area.getCentre();
    const float d = std::min (area.getWidth(), area.getHeight());
    const float R = d / 2.0f;

    const auto& props = slider.getProperties();
    const auto& heard = props["heard"];
    const float range = end - start;
    const float valueAngle = start + position * range;
    // A bipolar ring grows from the middle of the travel to either side; others grow from the
    // start.
    const float from = (bool) props["bipolar"] ? (start + end) / 2.0f : start;
    const float heardAngle = heard.isVoid() ? valueAngle
                                            : start + juce::jlimit (0.0f, 1.0f, (float) (double) heard) * range;

    const auto side = props["side"].toString();
    const int litIndex = side == "light" ? 10 : side == "roll" ? 9 : 8;
    const auto litColour = litIndex == 8 ? p.at (8, 0xcc) : p[litIndex];
    const bool enabled = ! disabledUp (slider);

    const int count = tickCount (d);
    for (int i = 0; i < count; ++i)
    {
        // Has to stay the same formula as in tickLit(), or the ticks drawn would not be the ones
        // tested.
        const float a = start + ((float) i + 0.5f) * range / (float) count;
        const bool lit = enabled && tickLit (i, count, start, end, from, heardAngle);
        g.setColour (lit ? litColour : p[6].brighter (0.3f));
        g.drawLine ({ onCircle (centre, a, R - 1.0f), onCircle (centre, a, lit ? R - 6.0f : R - 3.5f) },
                    lit ? 2.0f : 1.0f);
    }

    if (! heard.isVoid())
    {
        g.setColour (litIndex == 10 ? p[8] : p[10]);
        // Drawn after the ticks and longer than a lit one, so it stays visible over them. Its
        // outer end goes 1 px past the ring, within the 2 px margin taken off the area above.
        g.drawLine ({ onCircle (centre, heardAngle, R + 1.0f), onCircle (centre, heardAngle, R - 7.0f) }, 2.2f);
    }

    // A ring 18 px across or smaller leaves no room for the disc, so it is drawn without disc and
    // pointer.
    const float r = R - 9.0f;
    if (r > 0.0f)
    {
        const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
        g.setColour (p[3]);
        g.fillEllipse (disc);
        g.setColour (slider.isMouseOverOrDragging() ? p.at (8, 0x99) : p[2].brighter (0.2f));
        g.drawEllipse (disc, 1.0f);

        g.setColour (enabled ? p.at (8, 0xf2) : p.at (8, 0x59));
        g.drawLine ({ onCircle (centre, valueAngle, 0.25f * r), onCircle (centre, valueAngle, 0.92f * r) }, 1.6f);
    }
}

// ---- tooltips

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> mouse,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (text, 300.0f);
    // The 22 and 16 are the margins drawTooltip() takes off again, 11 at each side and 8 above and
    // below. Rounding up keeps its second layout from being narrower than the measured one, which
    // could wrap into an extra line.
    const int w = (int) std::ceil (layout.getWidth()) + 22;
    const int h = (int) std::ceil (layout.getHeight()) + 16;
    // Opens towards the roomier half of the parent: in one 800 wide, a mouse at 500 with a box of
    // 200 gives x 288, ending 12 px left of the pointer. Boxes that still cross an edge are pushed
    // back inside below.
    const int x = mouse.x <= parentArea.getCentreX() ? mouse.x + 16 : mouse.x - w - 12;
    const int y = mouse.y <= parentArea.getCentreY() ? mouse.y + 20 : mouse.y - h - 8;
    const juce::Rectangle<int> box (x, y, std::min (w, parentArea.getWidth()), std::min (h, parentArea.getHeight()));
    return box.constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = palette();
    g.setColour (p[3]);
    g.fillRect (0, 0, width, height);
    g.setColour (p.at (8, 0x66));
    g.drawRect (0, 0, width, height, 1);
    // An accent bar inside the 11 px left margin, so it does not touch the text.
    g.fillRect (0, 0, 3, height);

    const float w = std::max (0.0f, (float) width - 22.0f);
    tooltipLayout (text, w).draw (g, { 11.0f, 8.0f, w, std::max (0.0f, (float) height - 16.0f) });
}

// ---- questions and dialogs

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // V4's version makes room for its icon; without one, V2's layout is the plain one.
    return juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                    juce::MessageBoxIconType::NoIcon, numButtons, associatedComponent);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    // Square corners: the window is opaque, and rounded ones would show whatever is behind it
    // without a compositor.
    const auto& p = palette();
    const auto bounds = alert.getLocalBounds().toFloat();
    g.fillAll (p[1]);
    g.setColour (p[2]);
    g.drawRect (bounds, 1.0f);
    g.setColour (p.at (8, 0x66));
    // Starts inside the 1 px frame, so the translucent-looking bar and the border do not overlap.
    g.fillRect (bounds.reduced (1.0f).withWidth (3.0f));
    layout.draw (g, textArea.toFloat().withTrimmedTop (12.0f));
}

int LookAndFeel::getAlertWindowButtonHeight() { return 28; }
// Comes out at 12.96 in the display face and at 18 in the body face.
juce::Font LookAndFeel::getAlertWindowTitleFont() { return heading (18.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return font (15.5f); }
juce::Font LookAndFeel::getAlertWindowFont() { return font (14.0f); }

} // namespace vorn::tessiva
