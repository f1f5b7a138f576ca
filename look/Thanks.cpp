/*
 * Lays out and animates a page of credits over another component, and handles clicks on a hot
 * spot. resized runs build, which turns the entries into positioned items, at smaller and smaller
 * sizes until they fit or the smallest size is reached. Painting, hovering and scrolling then work
 * from those items, which stay in unscrolled coordinates; the scroll offset is subtracted on use.
 * A timer advances the elapsed time, from which paint derives the fades and the drifting light.
 * Input that dismisses the page goes through close, which stops the timer before it calls onClose.
 */
#include "look/Thanks.h"

#include "engine/UpperCase.h"
#include "look/Mark.h"

#include <cmath>

namespace vorn::thanks
{

namespace
{
// The page's own colours: it looks the same in every skin.
const juce::Colour backgroundTop { 0xff161615 }, backgroundBottom { 0xff0c0c0b }, light { 0xfffff4dc },
    cream { 0xffdcd8cc }, blue { 0xff3fd8f0 }, muted { 0xff8a877e }, dim { 0xff56544e }, noteBar { 0xe0121110 };

// Pixels kept free below the content for the footer line. resized, maxScroll and footerText all
// subtract it, so the fit, the scroll range and the hint agree.
constexpr float footerStrip = 30.0f;

juce::String textOf (const char* utf8)
{
    return utf8 == nullptr ? juce::String() : juce::String::fromUTF8 (utf8);
}

float fadeOf (float t, float order)
{
    // Items appear one after another in layout order: item 50 starts at 0.25 + 0.9 = 1.15 seconds
    // and is fully visible 0.6 seconds later.
    return juce::jlimit (0.0f, 1.0f, (t - 0.25f - 0.018f * order) / 0.6f);
}
} // namespace

Page::Page (const juce::String& productName) : product (productName)
{
    setWantsKeyboardFocus (true);
}

Page::~Page() = default;

juce::Font Page::engraved (float size, float tracking)
{
    juce::Font f (juce::Font::getDefaultSansSerifFontName(), size, juce::Font::plain);
    f.setExtraKerningFactor (tracking);
    return f;
}

void Page::showOver (juce::Component& parent)
{
    // The page is added hidden and shown only once it has its bounds. A page already in this
    // parent is not added again, so the call can be repeated.
    if (getParentComponent() != &parent)
        parent.addChildComponent (this);
    // A handler set by the owner is kept; this default only hides the page, so it can be shown
    // again.
    if (! onClose)
        onClose = [this] { stopTimer(); setVisible (false); };
    setBounds (parent.getLocalBounds());
    setVisible (true);
    restart();
    toFront (true);
    if (isShowing())
        grabKeyboardFocus();
}

void Page::restart()
{
    // Clearing the clock replays the fades. The interval is set again because tick slows it down
    // later on.
    elapsed = 0.0f;
    startTimer (33);
}

// ---- layout

void Page::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const float available = h - footerStrip;
    // Sizes step from 17 down to 11 by 0.5, at most 13 layouts. The last build is the one kept, so
    // items and nameSize belong together. If even 11 is too tall, the page scrolls.
    float g = 17.0f;
    for (;;)
    {
        build (g);
        if (contentHeight <= available || g <= 11.0f)
            break;
        g -= 0.5f;
    }
    nameSize = g;

    if (contentHeight < available)
    {
        // Spare height is split evenly: 500 pixels of content in 600 available move down by 50.
        const float down = (available - contentHeight) * 0.5f;
        for (auto& item : items)
            item.bounds.translate (0.0f, down);
    }
    scroll = juce::jlimit (0.0f, maxScroll(), scroll);
}

void Page::build (float g)
{
    items.clear();
    const float w = (float) getWidth();
    // The band leaves 40 pixels on either side until it reaches its full 1100.
    const float band = std::min (1100.0f, w - 80.0f);
    const float margin = (w - band) * 0.5f;
    const float s = g / 17.0f;
    float y = 34.0f * s;
    float order = 0.0f;

    // Places one centred item at y and moves y past it. A width of 0, or one wider than the band,
    // takes the whole band.
    auto add = [&] (const juce::String& text, Style style, juce::Font font, float height, float width = 0.0f,
                    const juce::String& note = {})
    {
        const float iw = width > 0.0f && width <= band ? width : band;
        items.push_back ({ text, font, { (w - iw) * 0.5f, y, iw, height }, style, order, note });
        order += 1.0f;
        y += height;
    };

    const auto namesFont = engraved (g, 0.1f);
    const float gap = 30.0f * s;
    struct Pending
    {
        juce::String text, note;
        float width;
    };
    std::vector<Pending> row;
    float rowWidth = 0.0f;

    auto layRow = [&]
    {
        if (row.empty())
            return;
        // Starting at minus one gap leaves gaps only between names: three names of 100 with a gap
        // of 30 make 360, not 390.
        float total = -gap;
        for (const auto& n : row)
            total += n.width + gap;
        float x = margin + (band - total) * 0.5f;
        for (const auto& n : row)
        {
            items.push_back ({ n.text, namesFont, { x - 2.0f, y, n.width + 4.0f, 1.75f * g }, name, order, n.note });
            order += 1.0f;
            x += n.width + gap;
        }
        y += 1.75f * g;
        row.clear();
        rowWidth = 0.0f;
    };

    add ({}, logotype, engraved (12.0f, 0.0f), 76.0f * s, std::min (620.0f * s, band));
    y += 18.0f * s;
    add ("THANK YOU", heading, engraved (12.0f, 0.5f), 18.0f);
    add (product + " exists because of these people.", small, engraved (11.5f, 0.05f), 18.0f);
    y += 22.0f * s;

    for (const auto& entry : entries)
    {
        const auto text = textOf (entry.text);
        const auto note = textOf (entry.note);
        switch (entry.kind)
        {
            case 1:
            {
                const auto upper = vorn::tessiva::upperCase (text);
                const float width = namesFont.getStringWidthFloat (upper);
                // Names collect until the next one would overflow the band. A name wider than the
                // band still gets a row, since an empty row is not tested. The width must be added
                // before push_back, because an empty row means no gap is due.
                if (! row.empty() && band < rowWidth + gap + width)
                    layRow();
                rowWidth += row.empty() ? width : width + gap;
                row.push_back ({ upper, note, width });
                break;
            }
            case 4:
                // Pending names have to be placed first, or they would end up below the item that
                // follows them. The same holds for the other kinds.
                layRow();
                add (vorn::tessiva::upperCase (text), large, engraved (2.1f * g, 0.22f), 2.6f * g);
                // A note of 91 characters or more gets the taller box, for a second line.
                add (note, small, engraved (13.0f, 0.0f), note.length() < 91 ? 20.0f : 38.0f, 600.0f);
                break;
            case 0:
                layRow();
                y += 18.0f * s;
                add (text, heading, engraved (10.5f, 0.6f), 20.0f);
                y += 8.0f * s;
                break;
            default:
                layRow();
                y += 34.0f * s;
                add (vorn::tessiva::upperCase (text), large, engraved (1.15f * g, 0.16f), 1.9f * g);
                add (note, small, engraved (13.0f, 0.0f), 20.0f, 600.0f);
                break;
        }
    }
    // The last names have no later entry to trigger their row.
    layRow();
    contentHeight = y + 24.0f * s;
}

float Page::maxScroll() const noexcept
{
    return std::max (0.0f, contentHeight - ((float) getHeight() - footerStrip));
}

void Page::scrollTo (float value)
{
    scroll = juce::jlimit (0.0f, maxScroll(), value);
    repaint();
}

juce::String Page::footerText() const
{
    return contentHeight > (float) getHeight() - footerStrip ? "SCROLL = MOVE   CLICK OR ESC = CLOSE"
                                                              : "CLICK OR ESC = CLOSE";
}

// ---- painting

void Page::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float t = elapsed;
    // The light swings between 8% and 92% of the width, one round trip taking about 90 seconds.
    const float lightX = (0.5f + 0.42f * std::sin (0.07f * t)) * w;

    g.setGradientFill ({ backgroundTop, 0.0f, 0.0f, backgroundBottom, 0.0f, h, false });
    g.fillAll();
    g.setGradientFill ({ light.withAlpha ((juce::uint8) 0x12), lightX, 0.35f * h,
                         light.withAlpha ((juce::uint8) 0), lightX + 0.55f * w, 0.35f * h, true });
    g.fillAll();

    for (float f : { 0.25f, 0.5f, 0.75f })
    {
        const float x = std::round (w * f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
        g.fillRect (x, 0.0f, 1.0f, h);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x06));
        g.fillRect (x + 1.0f, 0.0f, 1.0f, h);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const auto r = item.bounds.translated (0.0f, -scroll);
        if (r.getBottom() < 0.0f || r.getY() > h)
            continue;
        const float a = fadeOf (t, item.order);
        if (a <= 0.0f)
            continue;

        if (item.style == logotype)
        {
            paintLogotype (g, r, a);
            continue;
        }

        const auto base = item.style == small ? muted : item.style == heading ? dim : cream;
        // An item right under the light is drawn at 1.06 of its brightness, falling to 0.86 at
        // half the page width away; the hovered one gets 1.25 wherever the light is.
        const float factor = (int) i == hovered
                                 ? 1.25f
                                 : 0.86f + 0.2f * juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (r.getCentreX() - lightX) / (w * 0.5f));
        const auto colour = base.withBrightness (std::min (1.0f, base.getBrightness() * factor));

        g.setFont (item.font);
        const auto box = r.toNearestInt();
        auto draw = [&] (juce::Colour c, int dy)
        {
            g.setColour (c);
            g.drawFittedText (item.text, box.translated (0, dy), juce::Justification::centred, 3, 0.9f);
        };
        // A dark copy one pixel up and a faint light one a pixel down make the letters look cut
        // into the page. The coloured text must come last to cover both.
        draw (juce::Colours::black.withAlpha (0.75f * a), -1);
        draw (juce::Colours::white.withAlpha (0.05f * a), 1);
        draw (colour.withAlpha (a), 0);

        if (item.style == heading)
        {
            const float half = item.font.getStringWidthFloat (item.text) * 0.5f;
            const float cy = r.getCentreY();
            g.setColour (dim.withAlpha (0.6f * a));
            g.fillRect (r.getCentreX() - half - 18.0f - 56.0f, cy, 56.0f, 1.0f);
            g.fillRect (r.getCentreX() + half + 18.0f, cy, 56.0f, 1.0f);
        }
    }

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain));
    g.setColour (dim.withAlpha (juce::jlimit (0.0f, 0.8f, t - 1.5f)));
    g.drawText (footerText(), juce::Rectangle<float> (0.0f, h - 24.0f, w, 16.0f), juce::Justification::centred, true);

    // Drawn after the items so that the bar covers them, and it ends above the footer text. The
    // range test also rejects -1, which means no name is hovered.
    if (juce::isPositiveAndBelow (hovered, (int) items.size()) && items[(size_t) hovered].note.isNotEmpty())
    {
        g.setColour (noteBar);
        g.fillRect (0.0f, h - 62.0f, w, 34.0f);
        g.setColour (muted);
        g.setFont (engraved (13.0f, 0.0f));
        g.drawFittedText (items[(size_t) hovered].note, juce::Rectangle<float> (24.0f, h - 60.0f, w - 48.0f, 30.0f).toNearestInt(),
                          juce::Justification::centred, 2, 0.9f);
    }
}

void Page::paintLogotype (juce::Graphics& g, juce::Rectangle<float> area, float a) const
{
    // "VORN MIRREL" reads as the whole name; a product outside the suite's naming shows the bare word.
    juce::String rest;
    if (product.startsWithIgnoreCase ("VORN "))
        rest = product.substring (5).trim();
    // A product without the prefix leaves rest empty and so counts as bare, as does one whose
    // remainder only repeats the word.
    const bool bare = rest.isEmpty() || rest.equalsIgnoreCase ("VORN");
    const juce::String word = bare ? juce::String ("VORN") : "VORN " + rest;

    const float units = vorn::mark::wordUnits (word);
    // The 144 extra units are 134 for the symbol and its space, before the word, and 10 after it.
    // The smaller ratio for k keeps the whole group inside the area.
    const float lockup = units + 144.0f;
    const float k = std::min (area.getWidth() / lockup, area.getHeight() / 110.0f);
    const float left = area.getCentreX() - lockup * k * 0.5f;
    const float top = area.getY() + area.getHeight() * 0.5f - 55.0f * k;
    const float horizon = top + 64.0f * k;
    const float x0 = left + 134.0f * k;

    const auto creamA = cream.withAlpha (a), blueA = blue.withAlpha (a), mutedA = muted.withAlpha (a);
    vorn::mark::symbol (g, { left, horizon - 61.488f * k, 112.0f * k, 112.0f * k }, { creamA, blueA }, { mutedA }, false);
    vorn::mark::word (g, word, x0, horizon - 5.0f * k, 48.0f * k, { creamA, blueA }, { mutedA }, ! bare,
                      bare ? std::set<int> { 3 } : std::set<int> {}, bare);

    // The horizon: dashes that gather into the line under the word.
    const float u = 1.12f * k;
    const float thin = std::max (1.792f * k, 1.0f);
    auto line = [&] (float from, float to, float width)
    {
        g.fillRect (juce::Rectangle<float> (from, horizon - width * 0.5f, std::max (0.0f, to - from), width));
    };
    const std::pair<float, float> dashes[] { { 0.0f, 1.0f }, { 3.0f, 4.5f }, { 6.5f, 9.0f }, { 11.0f, 15.0f } };
    const float strengths[] { 0.3f, 0.5f, 0.75f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (cream.withAlpha (strengths[i] * a));
        line (left + dashes[i].first * u, left + dashes[i].second * u, thin);
    }
    g.setColour (creamA);
    line (left + 15.0f * u, x0 - 4.0f * k, thin);
    const float thick = std::max (2.2f * k, 1.0f);
    line (x0, left + (lockup - 3.0f) * k, thick);

    const int accent = bare ? 3 : word.length() - 1;
    float origin = 0.0f;
    // Summing the advances finds the accented letter's origin, as word does with its pen. For the
    // bare word that is 3 * 74 = 222, so the blue piece runs from 222 to 283 units, over the cream
    // line already drawn.
    for (int i = 0; i < accent; ++i)
        origin += vorn::mark::glyph (word[i]).advance;
    g.setColour (blueA);
    line (x0 + origin * k, x0 + (origin + vorn::mark::glyph (word[accent]).inkRight) * k, thick);

    const float c = 80.0f / 11.0f * k;
    // The small word is set flush right: its own width, at c / 48 pixels per unit, is taken off
    // the end of the large word's ink.
    const float makerX = x0 + units * k - vorn::mark::wordUnits ("BRISVANE") * c / 48.0f;
    vorn::mark::word (g, "BRISVANE", makerX, horizon + 16.0f * k + c + c / 12.0f, c, { mutedA, mutedA }, { mutedA },
                      false, {}, false);
}

// ---- input and time

void Page::mouseMove (const juce::MouseEvent& e)
{
    int now = -1;
    // Only names react. Their bounds are shifted by the scroll offset just as in paint, so the
    // test matches what is on screen.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].style == name && items[i].bounds.translated (0.0f, -scroll).contains (e.position))
            now = (int) i;
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void Page::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void Page::mouseUp (const juce::MouseEvent&)
{
    close();
}

void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY means wheel up and lowers the offset; 0.25 moves the page by 40 pixels.
    scrollTo (scroll - wheel.deltaY * 160.0f);
}

bool Page::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Keys with a modifier are left unhandled, so that shortcuts can travel on to other
    // components.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::spaceKey)
    {
        close();
        return true;
    }
    const std::pair<int, float> steps[] { { juce::KeyPress::upKey, -120.0f }, { juce::KeyPress::downKey, 120.0f },
                                          { juce::KeyPress::pageUpKey, -500.0f }, { juce::KeyPress::pageDownKey, 500.0f } };
    for (auto [stepKey, by] : steps)
        if (code == stepKey)
        {
            scrollTo (scroll + by);
            return true;
        }
    return false;
}

void Page::close()
{
    stopTimer();
    if (onClose)
        onClose();
}

void Page::tick()
{
    // Time advances by the nominal interval, not by a clock, so late callbacks stretch the fades
    // instead of making them jump.
    elapsed += (float) getTimerInterval() / 1000.0f;
    // Once everything has faded in only the light drifts: half the rate is enough.
    if (elapsed > 3.0f && getTimerInterval() <= 59)
        startTimer (66);
    repaint();
}

void Page::timerCallback()
{
    tick();
}

// ---- the hot spot

NameSpot::NameSpot() = default;
NameSpot::~NameSpot() = default;

void NameSpot::mouseUp (const juce::MouseEvent& e)
{
    // Ctrl-click counts as a popup click, as is usual on macOS. Releasing outside the bounds
    // cancels the click.
    const bool popup = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    if (! popup && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

} // namespace vorn::thanks
