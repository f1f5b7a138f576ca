/*
 * Turns mouse, wheel, key and menu input into writes to the engine's axis parameters and settings,
 * and draws the engine's state back as a dot on a pad, two bars and columns of buttons. A press
 * opens a touch and drags write axis values only; the engine's own timer then moves the targets.
 * The release closes the touch and, with HOLD and DRIVE off, springs the dot and its targets back.
 * Panel and engine share held, touched, dirty and last, so a press must open the touch before it
 * writes an axis. A second timer here watches the engine's change counter and brings the controls
 * up to date.
 */
#include "pad/PadPanel.h"

#include "engine/UpperCase.h"
#include "look/TextLine.h"
#include "pad/DriveShapes.h"

#include <cmath>

namespace vorn::pad
{

namespace
{
// Indexed by corner, in the order of the blend weights: top-left, top-right, bottom-left,
// bottom-right. W is therefore index 0 here, while in AXES mode the W bar is axis 3.
const char* const cornerLetters[] { "W", "X", "Y", "Z" };
// The position in this table and the next is the number stored as "shape" or "rate". The menus
// pass a count of 6 and the clamps use 0..5, so a new entry has to change those places too.
const char* const shapeNames[] { "CIRCLE", "FIGURE 8", "SWEEP", "BOUNCE", "SQUARE", "DRIFT" };
const char* const rateNames[] { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS" };

// Builds the numbered setting names, such as "t2" for the target of axis 2, "c0" for the target of
// corner 0 and "d0" for that corner's direction.
juce::String field (const char* stem, int i)
{
    return stem + juce::String (i);
}

// Rounds an opacity of 0..1 to a byte: 0.35 gives 89.25, so 89. The clamp comes before the cast,
// because a value past 255 would wrap round to a nearly transparent one.
juce::uint8 alphaOf (float a)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (a * 255.0f));
}

// Compares first, so that refresh can run after every engine change without touching buttons whose
// text is still right.
void setText (juce::Button& b, const juce::String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText (text);
}
} // namespace

// Without a font function in the style, the default JUCE font of that height is used.
juce::Font Style::makeFont (float height) const
{
    return font ? font (height) : juce::Font (height);
}

// Wires the controls to the engine. The menu and the name dialog go through the function members
// showMenu and askName, which are given their standard versions here, so the rest of the class
// never opens a window directly.
Panel::Panel (Engine& e, Style s, MidiLearn learn, Say sayIt)
    : engine (e), style (std::move (s)), midiLearn (std::move (learn)), say (std::move (sayIt))
{
    showMenu = [] (const juce::PopupMenu& menu, juce::Component& at, std::function<void (int)> answer)
    {
        // The menu arrives as a const reference and showMenuAsync needs one it can change, hence
        // the copy. The call returns at once; the answer comes later, with 0 if the menu was
        // dismissed without a choice.
        juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at), std::move (answer));
    };
    askName = [this] (std::function<void (int, const juce::String&)> answer)
    {
        auto* w = new juce::AlertWindow ("SAVE THE PAD", "A name for this pad template", juce::MessageBoxIconType::NoIcon, this);
        w->addTextEditor ("name", "MY PAD", {});
        w->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
        w->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // Typing names the template: the field comes first in the window's focus order (it lies above
        // the buttons, which share that order), so the window hands it the keyboard whenever it gets it.
        auto* field = w->getTextEditor ("name");
        field->setExplicitFocusOrder (1);
        w->setAlwaysOnTop (true);
        juce::Component::SafePointer<juce::AlertWindow> safe (w);
        // The final true lets JUCE's modal manager delete the window once it is dismissed, so
        // nothing here frees it. If the window is already gone when the answer comes, the typed
        // text stays empty, and saveTemplateAs ignores an empty name.
        w->enterModalState (true, juce::ModalCallbackFunction::create ([safe, answer] (int result)
        {
            juce::String typed;
            if (safe != nullptr)
                if (auto* editor = safe->getTextEditor ("name"))
                    typed = editor->getText();
            answer (result, typed);
        }), true);
        field->grabKeyboardFocus();
    };

    for (int i = 0; i < kNumAxes; ++i)
    {
        rowButton[(size_t) i].onClick = [this, i] { showTargetMenu (i); };
        auto& sign = signButton[(size_t) i];
        sign.setTooltip ("+ pulls this corner's control up as the dot comes near, - pulls it down");
        sign.onClick = [this, i]
        {
            // The open touch ends before the direction flips. Its start values belong to the old
            // pull; the next touch reads the controls afresh and blends from there.
            engine.endTouch();
            engine.set (field ("d", i), ! engine.cornerDown (i));
            // A setup changed by hand is no longer the named template, so the name is cleared and
            // leaves the hint line.
            engine.set ("template", juce::String());
            refresh();
        };
        addChildComponent (sign);
    }

    // Shape and rate have no text here, because refresh writes the current choice on them.
    const std::pair<juce::TextButton*, std::pair<const char*, const char*>> texts[] {
        { &onButton, { "ON", "The pad ON / OFF (OFF: moving it changes nothing; every setting stays)" } },
        { &modeButton, { "AXES", "AXES: X, Y, Z and W each move one control.  CORNERS: W X Y Z are four corners; the dot blends them" } },
        { &holdButton, { "HOLD", "HOLD off: let go and the controls spring back.  On: they stay where you leave them" } },
        { &resetButton, { "RESET", "RESET: the dot back to the middle, Z and W to their defaults, DRIVE off (the targets stay; UNDO takes it back)" } },
        { &templatesButton, { "TEMPLATES", "TEMPLATES: ready-made pad setups, and yours (SAVE THIS PAD AS A TEMPLATE)" } },
        { &randomButton, { "RANDOM", "RANDOM: four new targets for the pad (UNDO takes them back)" } },
        { &closeButton, { "CLOSE", "Close the pad (ESC). It keeps working: MIDI and the DAW still move it" } },
        { &driveButton, { "DRIVE", "DRIVE: the dot moves by itself in a shape, in time with the song. Touch the pad: your hand takes over; let go and the drive carries on from there" } },
        { &shapeButton, { "", "The shape the dot draws: CIRCLE, FIGURE 8, SWEEP, BOUNCE, SQUARE (corner to corner), DRIFT (wanders)" } },
        { &rateButton, { "", "How long one turn of the shape takes, in time with the tempo: 1/4 note .. 8 bars" } },
    };
    for (const auto& [button, text] : texts)
    {
        button->setButtonText (text.first);
        button->setTooltip (text.second);
    }

    onButton.onClick = [this] { engine.endTouch(); engine.set ("on", ! engine.isOn()); refresh(); };
    // The touch must end before the mode changes. The touched list holds the targets of the old
    // mode; a corner target missing from it would take its current value as its start on every
    // tick, so the blend would pile up on itself, and its host gesture would never have been
    // begun.
    modeButton.onClick = [this] { engine.endTouch(); engine.set ("corners", ! engine.isCorners()); refresh(); };
    holdButton.onClick = [this] { engine.set ("hold", ! engine.isHold()); refresh(); };
    resetButton.onClick = [this] { resetPad(); };
    templatesButton.onClick = [this] { showTemplates(); };
    randomButton.onClick = [this] { rollTargets(); };
    closeButton.onClick = [this] { if (onClose) onClose(); };
    driveButton.onClick = [this] { engine.setDrive (! engine.isDriveOn()); refresh(); };
    shapeButton.onClick = [this]
    {
        showChoice (shapeButton, "DRIVE SHAPE", engine.driveShape(), 6, [] (int i) { return juce::String (shapeNames[i]); },
                    [this] (int v)
                    {
                        engine.set ("shape", juce::jlimit (0, 5, v));
                        // DRIFT, chosen again or anew, starts a new leg.
                        engine.driftStep = -1;
                    });
    };
    rateButton.onClick = [this]
    {
        showChoice (rateButton, "ONE TURN TAKES", engine.driveRate(), 6, [] (int i) { return juce::String (rateNames[i]); },
                    [this] (int v) { engine.set ("rate", juce::jlimit (0, 5, v)); });
    };

    sizeSlider.setTooltip ("DRIVE SIZE: how far the shape reaches from where the dot was");
    sizeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sizeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 makes the slider continuous between 10% and 100%.
    sizeSlider.setRange (0.1, 1.0, 0.0);
    sizeSlider.onValueChange = [this]
    {
        // Reached only when the user moves the slider: refresh sets it without notification, so a
        // size coming from the engine is not written back. The repaint redraws the drawn path and
        // the percentage.
        engine.set ("size", juce::jlimit (0.1, 1.0, sizeSlider.getValue()));
        repaint();
    };

    random.setSeedRandomly();

    for (auto& b : rowButton)
        addAndMakeVisible (b);
    for (auto* c : { (juce::Component*) &onButton, (juce::Component*) &modeButton, (juce::Component*) &holdButton,
                     (juce::Component*) &resetButton, (juce::Component*) &templatesButton, (juce::Component*) &closeButton,
                     (juce::Component*) &driveButton, (juce::Component*) &shapeButton, (juce::Component*) &rateButton,
                     (juce::Component*) &sizeSlider })
        addAndMakeVisible (c);
    // Added hidden and shown only if the engine offers RANDOM; resized gives it half of the second
    // button row in that case.
    addChildComponent (randomButton);
    randomButton.setVisible (engine.offerRandom);

    // The panel keeps the keyboard: Esc closes it and Return must not press the last button.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);

    refresh();
    // 33 ms is about 30 ticks a second, which sets the pace of the trail's fading as well as of
    // the repaints.
    startTimer (33);
}

Panel::~Panel()
{
    stopTimer();
    // Closed while a hand still holds the dot (Esc, another overlay, a new skin): the touch ends
    // here, or the controls would stay held and DRIVE would never carry on.
    endHandTouch();
}

// ---- axes and the hand touch

float Panel::axisValue (int axis) const
{
    // An axis without a parameter reads as 0, and setAxis ignores it.
    auto* p = engine.axes[(size_t) axis];
    return p != nullptr ? p->getValue() : 0.0f;
}

// The one way the panel moves an axis. Callers pass raw results, such as a drag beyond the pad's
// edge, and rely on the clamp to 0..1 here. The targets are not written: the engine's next tick
// notices the change and moves them.
void Panel::setAxis (int axis, float value)
{
    if (auto* p = engine.axes[(size_t) axis])
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

// Begins a touch by hand; call it before the first setAxis. Raising held keeps the engine's timer
// from running DRIVE or ending the touch after a rest. beginTouch then notes where each target
// stands and opens its gesture, which has to happen while the targets are unmoved, since a release
// with HOLD off returns to those values. If the wheel has already opened a touch, beginTouch
// returns at once and the earlier start values stay.
void Panel::startTouch()
{
    engine.held = true;
    engine.beginTouch();
    for (auto* p : engine.axes)
        if (p != nullptr)
            p->beginChangeGesture();
}

// Ends what startTouch began. Called from mouseUp and from the destructor; the check of held makes
// sure that each axis gesture opened by a press is closed once, and that a release with no touch
// behind it does nothing.
void Panel::endHandTouch()
{
    if (! engine.held)
        return;
    engine.held = false;
    for (auto* p : engine.axes)
        if (p != nullptr)
            p->endChangeGesture();

    // With DRIVE on nothing springs back, whatever HOLD says. The place where the hand let go
    // becomes the new centre of the shape, and a driftStep of -1 makes DRIFT set off from that
    // centre. The phase counts only while the song is stopped; during playback the turn comes from
    // the song position.
    if (engine.isDriveOn())
    {
        engine.centreX = axisValue (0);
        engine.centreY = axisValue (1);
        engine.phase = 0.0;
        engine.driftStep = -1;
        engine.endTouch();
        return;
    }

    const bool hold = engine.isHold();
    // The engine may have ended the touch by itself in the meantime, for instance because a new
    // state came in. Its gestures are then closed and the start values gone, so there is nothing
    // to return to.
    if (! engine.touching)
        return;
    // Does the work of the engine's endTouch by hand, because the start values have to be written
    // while the targets' gestures are still open: the host then sees the drag and the return as
    // one gesture.
    engine.touching = false;

    const bool axes = ! engine.isCorners();
    for (const auto& k : engine.touched)
    {
        auto* p = engine.targetable[(size_t) k.target];
        if (! hold)
        {
            // The bars do not spring back, so a target moved by Z or W alone keeps its new value.
            // One that X or Y moves as well does return: with X and Z both on target 5 and W on
            // target 7, 5 goes back and 7 stays. In CORNERS mode this is false throughout, and
            // every touched target returns.
            const bool barOnly = axes && (k.target == engine.axisTarget (2) || k.target == engine.axisTarget (3))
                              && k.target != engine.axisTarget (0) && k.target != engine.axisTarget (1);
            if (! barOnly)
                p->setValueNotifyingHost (k.start);
        }
        p->endChangeGesture();
    }

    if (! hold)
    {
        // The dot goes back to where the touch found it. Clearing dirty and storing the value read
        // back in last hides this from the engine; otherwise its next tick would take the return
        // for a move, begin a new touch and write the targets once more.
        const float back[] { engine.touchX, engine.touchY };
        for (int axis = 0; axis < 2; ++axis)
        {
            engine.quiet = true;
            setAxis (axis, back[axis]);
            engine.quiet = false;
            engine.dirty[(size_t) axis] = false;
            engine.last[(size_t) axis] = axisValue (axis);
        }
    }
    engine.touched.clear();
    // Tells tick that something changed, so the controls are refreshed.
    ++engine.changes;
}

// ---- layout

void Panel::resized()
{
    // Slices the panel from the outside in, and each slice is cut to what is left, so a very small
    // panel gets empty rectangles and no negative sizes. At a width of 600 the content is 576
    // wide; 196 go to the left column, 128 to the DRIVE column and 20 to gaps, leaving 232 for the
    // pad. In AXES mode the two bars and their gaps take 60 more, so the pad is 172 wide.
    padArea = zBar = wBar = {};
    const int w = std::max (0, getWidth() - 24), h = std::max (0, getHeight() - 24);
    juce::Rectangle<int> content (12, 12, w, h);

    auto header = content.removeFromTop (std::min (24, content.getHeight()));
    closeButton.setBounds (header.removeFromRight (std::min (64, header.getWidth())).reduced (0, 1));
    content.removeFromTop (std::min (6, content.getHeight()));

    // Uses the mode last seen by refresh, which updates laidOutCorners and calls this again when
    // the mode has changed. In CORNERS mode the bars stay empty, which is what keeps them from
    // being painted or hit by the mouse.
    const bool corners = laidOutCorners;
    const int L = std::min (w, 196);
    auto left = content.removeFromLeft (L);
    for (int i = 0; i < kNumAxes; ++i)
    {
        auto slot = left.removeFromTop (std::min (28, left.getHeight()));
        if (corners)
        {
            auto sign = slot.removeFromRight (std::min (28, slot.getWidth()));
            signButton[(size_t) i].setBounds (sign.withTrimmedLeft (3).reduced (0, 2));
        }
        rowButton[(size_t) i].setBounds (slot.reduced (0, 2));
    }
    left.removeFromTop (std::min (8, left.getHeight()));
    auto buttons = left.removeFromTop (std::min (26, left.getHeight()));
    // The fourth button takes what is left, so a width that does not divide by four leaves no gap:
    // 50 becomes 12, 12, 12 and 14.
    const int q = L / 4;
    juce::TextButton* quarter[] { &onButton, &modeButton, &holdButton, &resetButton };
    for (int k = 0; k < 4; ++k)
        quarter[k]->setBounds ((k < 3 ? buttons.removeFromLeft (std::min (q, buttons.getWidth())) : buttons).reduced (1, 2));
    auto second = left.removeFromTop (std::min (26, left.getHeight()));
    if (engine.offerRandom)
    {
        templatesButton.setBounds (second.removeFromLeft (L / 2).reduced (1, 2));
        randomButton.setBounds (second.reduced (1, 2));
    }
    else
    {
        templatesButton.setBounds (second.reduced (1, 2));
    }

    auto right = content;
    auto drive = right.removeFromRight (std::min (right.getWidth(), 128));
    right.removeFromRight (std::min (10, right.getWidth()));
    right.removeFromLeft (std::min (10, right.getWidth()));
    padArea = right;
    if (! corners)
    {
        wBar = padArea.removeFromLeft (std::min (24, padArea.getWidth()));
        padArea.removeFromLeft (std::min (6, padArea.getWidth()));
        zBar = padArea.removeFromRight (std::min (24, padArea.getWidth()));
        padArea.removeFromRight (std::min (6, padArea.getWidth()));
    }

    // Cuts the next strip off the DRIVE column. Calls whose result is dropped are gaps; the one of
    // 22 above the slider leaves room for the SIZE text, which paint draws 16 pixels above the
    // slider.
    auto take = [&drive] (int size) { return drive.removeFromTop (std::min (size, drive.getHeight())); };
    driveButton.setBounds (take (30));
    take (6);
    shapeButton.setBounds (take (24));
    take (4);
    rateButton.setBounds (take (24));
    take (22);
    sizeSlider.setBounds (take (22));
    // Taken hold of where its thumb is: a press never jumps it, the thumb follows the drag.
    sizeSlider.setSliderSnapsToMousePosition (false);
    // The sensitivity is the number of pixels dragged for the full range. Set to the width of the
    // track, it makes the thumb keep pace with the pointer. The layout depends on the slider's
    // bounds, so this has to come after setBounds.
    sizeSlider.setMouseDragSensitivity (std::max (1, sizeSlider.getLookAndFeel().getSliderLayout (sizeSlider).sliderBounds.getWidth()));
}

// The area in which the dot's centre can move. The inset of 8 keeps the dot, 6 in radius, inside
// the pad's edge at 0 and 1. Painting and mouse input both use this rectangle, so the dot lands
// under the pointer.
juce::Rectangle<float> Panel::inner() const
{
    return { (float) padArea.getX() + 8.0f, (float) padArea.getY() + 8.0f,
             (float) std::max (padArea.getWidth() - 16, 0), (float) std::max (padArea.getHeight() - 16, 0) };
}

// Axis values to pixels, with y growing upwards: in an area with its top at 20 and a height of
// 100, y = 1 lies at 20 and y = 0 at 120. dotFrom is the inverse, and the two must change
// together.
juce::Point<float> Panel::toScreen (float px, float py) const
{
    const auto r = inner();
    return { r.getX() + px * r.getWidth(), r.getY() + r.getHeight() - py * r.getHeight() };
}

// The track leaves 22 pixels at the top for the letter and 22 at the bottom for the number, as in
// paintBar. For a bar at y 50 with a height of 144 the track is 100 long and ends at 172, so a
// press at 147 gives 25 / 100 = 0.25. A bar without room for a track divides by 1, not 0.
float Panel::barValueAt (const juce::Rectangle<int>& bar, float y) const
{
    const int th = std::max (bar.getHeight() - 44, 0);
    return juce::jlimit (0.0f, 1.0f, ((float) (bar.getY() + 22 + th) - y) / (float) std::max (th, 1));
}

void Panel::dotFrom (juce::Point<float> position)
{
    const auto r = inner();
    setAxis (0, (position.x - r.getX()) / std::max (r.getWidth(), 1.0f));
    setAxis (1, (r.getY() + r.getHeight() - position.y) / std::max (r.getHeight(), 1.0f));
}

// ---- gestures

void Panel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool popup = e.mods.isRightButtonDown() || e.mods.isCtrlDown();

    const int barAxis = zBar.contains (p) ? 2 : wBar.contains (p) ? 3 : -1;
    if (barAxis >= 0)
    {
        if (popup)
        {
            if (midiLearn)
                midiLearn ({ barAxis }, "PAD " + axisLetter (barAxis), this);
        }
        else if (engine.isOn())
        {
            startTouch();
            barDrag = barAxis;
            // The first press of a double click sets the bar to the pointer; the second sets the
            // axis to the default of its target, which the target takes at the engine's next tick.
            // A bar without a target goes to 0.
            if (e.getNumberOfClicks() < 2)
            {
                setAxis (barAxis, barValueAt (barAxis == 2 ? zBar : wBar, (float) p.y));
            }
            else
            {
                const int t = engine.axisTarget (barAxis);
                setAxis (barAxis, t >= 0 && engine.targetable[(size_t) t] != nullptr
                                      ? engine.targetable[(size_t) t]->getDefaultValue() : 0.0f);
            }
            sayBar (barAxis);
        }
        else if (say)
        {
            say ("PAD IS OFF  |  PRESS ON");
        }
        return;
    }

    if (! padArea.contains (p))
        return;

    // Tested before isOn, so MIDI learn can be reached while the pad is off.
    if (popup)
    {
        if (midiLearn)
            midiLearn ({ 0, 1, 2, 3 }, "THE PAD", this);
        return;
    }
    if (! engine.isOn())
    {
        if (say)
            say ("PAD IS OFF  |  PRESS ON");
        return;
    }

    startTouch();
    const bool axes = ! engine.isCorners();
    // In AXES mode a modifier turns the pad into a handle for one bar: Alt for Z, Shift for W, and
    // Alt wins if both are down. In CORNERS mode modifiers are ignored and the press moves the
    // dot.
    if (axes && e.mods.isAltDown())
        axisDrag = 2;
    else if (axes && e.mods.isShiftDown())
        axisDrag = 3;
    else
        axisDrag = -1;

    if (axisDrag >= 0)
    {
        // Such a drag is relative. The press only notes the value and the height it started from,
        // so the axis does not jump to the pointer as it does on the bars.
        dragStartValue = axisValue (axisDrag);
        dragStartY = p.y;
    }
    else
    {
        dotFrom (e.position);
    }
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (! engine.held)
        return;
    if (barDrag >= 0)
    {
        setAxis (barDrag, barValueAt (barDrag == 2 ? zBar : wBar, (float) e.getPosition().y));
        sayBar (barDrag);
    }
    else if (axisDrag >= 0)
    {
        // Dragging over the pad's full height covers the full range: on a pad 200 high, 50 pixels
        // up from 0.30 gives 0.55. Every step is counted from the start of the drag, so rounding
        // does not add up.
        setAxis (axisDrag, dragStartValue + (float) (dragStartY - e.getPosition().y) / (float) std::max (padArea.getHeight(), 1));
    }
    else
    {
        dotFrom (e.position);
    }
}

void Panel::mouseUp (const juce::MouseEvent&)
{
    axisDrag = -1;
    barDrag = -1;
    endHandTouch();
    repaint();
}

// The wheel has no release, so it never calls startTouch. The engine's timer opens a touch when it
// sees the axis move and closes it after a rest, which also means that HOLD does not spring these
// moves back.
void Panel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (engine.isCorners())
        return;
    const auto p = e.getPosition();
    int axis = -1;
    if (zBar.contains (p))
        axis = 2;
    else if (wBar.contains (p))
        axis = 3;
    else if (padArea.contains (p))
        axis = e.mods.isShiftDown() ? 3 : 2;
    if (axis < 0)
        return;
    // Some platforms report Shift+scroll as a horizontal move, so the larger of the two directions
    // counts; otherwise W could not be scrolled over the pad. A delta of 0.2 moves the axis by
    // 0.1.
    const float delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    setAxis (axis, axisValue (axis) + 0.5f * delta);
}

// ---- time

void Panel::timerCallback()
{
    tick();
}

// One frame. The trail is a ring: a moved dot overwrites the oldest point with age 0, and then
// every point ages by 0.04, so a mark is gone after about 25 ticks, some 0.8 seconds.
void Panel::tick()
{
    const juce::Point<float> dot (axisValue (0), axisValue (1));
    if (dot != lastDot || std::isnan (dot.x) || std::isnan (dot.y))
    {
        lastDot = dot;
        trail[(size_t) trailHead] = { dot.x, dot.y, 0.0f };
        trailHead = (trailHead + 1) % (int) trail.size();
    }
    for (auto& point : trail)
        point.age = std::min (point.age + 0.04f, 1.0f);

    // The counter is compared for difference only, so several changes between two ticks cost one
    // refresh. refresh repaints the whole panel, which makes the smaller repaint below needless in
    // that case.
    if (engine.changes != seenChange)
    {
        seenChange = engine.changes;
        refresh();
        return;
    }

    // With no change of settings only the pad and the bars are redrawn. Empty rectangles are left
    // out of the union, since in CORNERS mode the bars have no place.
    juce::Rectangle<int> area = padArea;
    for (const auto& bar : { zBar, wBar })
        if (! bar.isEmpty())
            area = area.isEmpty() ? bar : area.getUnion (bar);
    repaint (area.expanded (4).getIntersection (getLocalBounds()));
}

// ---- texts

juce::String Panel::targetName (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) engine.targetable.size()) || engine.targetable[(size_t) index] == nullptr)
        return "-";
    return vorn::tessiva::upperCase (engine.targetable[(size_t) index]->getName (40));
}

juce::String Panel::hintText() const
{
    const auto name = engine.templateName();
    return (name.isNotEmpty() ? name + "   " : juce::String())
         + (engine.isCorners() ? "DRAG THE DOT   RIGHT-CLICK: MIDI LEARN"
                               : "DRAG X / Y   Z / W: THE BARS (OR SCROLL)   RIGHT-CLICK: MIDI LEARN");
}

void Panel::sayBar (int axis)
{
    if (! say)
        return;
    const int t = engine.axisTarget (axis);
    juce::String part = "NOTHING YET (CHOOSE ITS TARGET)";
    // The value the bar has just set: the target itself takes it at the engine's next tick.
    if (t >= 0)
        part = targetName (t) + " " + engine.valueText (t, axisValue (axis));
    say ("PAD  |  " + axisLetter (axis) + "  " + part + "  |  DRAG UP / DOWN  |  DOUBLE-CLICK = DEFAULT");
}

// ---- painting

void Panel::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const auto bounds = getLocalBounds().toFloat();
    const bool corners = engine.isCorners();

    g.setColour (style.background.withAlpha ((juce::uint8) 0xf5));
    g.fillRoundedRectangle (bounds, 3.0f);
    // A painter in the style draws both the frame and the title; the plain edge and text below are
    // used without one.
    if (style.painter)
    {
        style.painter (g, bounds, style.title);
    }
    else
    {
        g.setColour (style.edge);
        g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (style.ink);
        g.setFont (style.makeFont (14.0f));
        g.drawText (style.title, juce::Rectangle<int> (14, 12, 200, 24), juce::Justification::centredLeft, true);
    }

    g.setColour (style.dim);
    g.setFont (style.makeFont (11.0f));
    vorn::tessiva::lines::draw (g, hintText(), juce::Rectangle<int> (64, 12, W - 150, 24).toFloat(), juce::Justification::centredLeft);
    const auto slider = sizeSlider.getBounds();
    vorn::tessiva::lines::draw (g, "SIZE  " + juce::String ((int) std::lround (engine.driveSize() * 100.0f)) + "%",
                                juce::Rectangle<int> (slider.getX(), slider.getY() - 16, slider.getWidth(), 14).toFloat(),
                                juce::Justification::centredLeft);

    paintBar (g, 2);
    paintBar (g, 3);

    const auto pad = padArea.toFloat();
    g.setColour (style.surface);
    g.fillRoundedRectangle (pad, 3.0f);
    g.setColour (style.edge);
    g.drawRoundedRectangle (pad.reduced (0.5f), 3.0f, 1.0f);

    const auto r = inner();
    g.setColour (style.edge.withAlpha ((juce::uint8) 0x80));
    for (int k = 1; k <= 3; ++k)
    {
        // Truncated to whole pixels, so a line one pixel wide stays sharp and is not smeared over
        // two.
        if (r.getWidth() > 0.0f)
            g.fillRect (std::trunc (r.getX() + (float) k * r.getWidth() / 4.0f), r.getY(), 1.0f, r.getHeight());
        if (r.getHeight() > 0.0f)
            g.fillRect (r.getX(), std::trunc (r.getY() + (float) k * r.getHeight() / 4.0f), r.getWidth(), 1.0f);
    }

    for (const auto& point : trail)
        if (point.age < 1.0f)
        {
            g.setColour (style.accent.withAlpha (alphaOf ((1.0f - point.age) * 0.35f)));
            const auto at = toScreen (point.x, point.y);
            g.fillEllipse (at.x - 2.5f, at.y - 2.5f, 5.0f, 5.0f);
        }

    if (engine.isDriveOn())
    {
        int s = engine.driveShape();
        // DRIFT picks its goals at random as it goes and has no path to show in advance, so a
        // circle of the same size is drawn for it.
        if (s == shape::drift)
            s = shape::circle;
        const juce::Point<double> centre (engine.centreX, engine.centreY);
        juce::Path path;
        for (int i = 0; i <= 96; ++i)
        {
            const auto q = drivePoint (s, i / 96.0, engine.driveSize(), centre);
            // Clamped just as driveStep clamps the dot, so a shape near the edge is drawn
            // flattened the way the dot will run it.
            const auto at = toScreen ((float) juce::jlimit (0.0, 1.0, q.x), (float) juce::jlimit (0.0, 1.0, q.y));
            if (i == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }
        g.setColour (style.accent.withAlpha ((juce::uint8) 0x40));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    const float X = axisValue (0), Y = axisValue (1);
    const auto dot = toScreen (X, Y);
    const auto labels = r.reduced (4.0f).toNearestInt();
    if (corners)
    {
        const float weights[] { (1.0f - X) * Y, X * Y, (1.0f - X) * (1.0f - Y), X * (1.0f - Y) };
        const juce::Point<float> ends[] { r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight() };
        const juce::Justification places[] { juce::Justification::topLeft, juce::Justification::topRight,
                                             juce::Justification::bottomLeft, juce::Justification::bottomRight };
        g.setFont (style.makeFont (10.5f));
        for (int k = 0; k < 4; ++k)
        {
            const float wk = weights[k];
            g.setColour (style.accent.withAlpha (alphaOf (wk * 0.6f + 0.08f)));
            g.drawLine ({ dot, ends[k] }, 2.0f * wk + 1.0f);
            g.setColour (style.ink.withAlpha (alphaOf (wk * 0.6f + 0.4f)));
            const int t = engine.cornerTarget (k);
            g.drawText (juce::String (cornerLetters[k]) + (engine.cornerDown (k) ? " - " : " + ") + targetName (t),
                        labels, places[k], true);
        }
    }
    else
    {
        g.setColour (style.ink.withAlpha ((juce::uint8) 0x2e));
        g.fillRect (std::trunc (dot.x), r.getY(), 1.0f, r.getHeight());
        g.fillRect (r.getX(), std::trunc (dot.y), r.getWidth(), 1.0f);

        g.setColour (style.dim);
        g.setFont (style.makeFont (10.5f));
        g.drawText ("X  " + targetName (engine.axisTarget (0)), labels, juce::Justification::bottomRight, true);
        g.drawText ("Y  " + targetName (engine.axisTarget (1)), labels, juce::Justification::topLeft, true);

        const int tx = engine.axisTarget (0), ty = engine.axisTarget (1);
        juce::String readout;
        // Shows the value of the target itself, not that of the axis, so it stays true when the
        // control was moved elsewhere.
        if (tx >= 0)
            readout = targetName (tx) + " " + engine.valueText (tx, engine.targetable[(size_t) tx]->getValue());
        if (ty >= 0)
            readout += "   " + targetName (ty) + " " + engine.valueText (ty, engine.targetable[(size_t) ty]->getValue());
        // The readout is 236 wide and keeps 26 from the dot. In the right half it changes to the
        // left side, hence 236 + 26 = 262, so that it does not run out over the pad's right edge.
        const bool rightHalf = dot.x > r.getCentreX();
        // Wants to sit 34 above the dot but is held inside the pad. The upper limit is applied
        // last, so it wins on a pad too low for both.
        float top = std::min (dot.y - 34.0f, r.getBottom() - 30.0f);
        if (top < r.getY() + 14.0f)
            top = r.getY() + 14.0f;
        g.setColour (style.ink);
        vorn::tessiva::lines::draw (g, readout.trimStart(), juce::Rectangle<float> (rightHalf ? dot.x - 262.0f : dot.x + 26.0f, top, 236.0f, 12.0f),
                                    rightHalf ? juce::Justification::centredRight : juce::Justification::centredLeft);
    }

    g.setColour (engine.held ? style.accent : style.ink);
    g.fillEllipse (dot.x - 6.0f, dot.y - 6.0f, 12.0f, 12.0f);

    if (! engine.isOn())
    {
        g.setColour (style.background.withAlpha ((juce::uint8) 0xb2));
        g.fillRoundedRectangle (pad, 3.0f);
        g.setColour (style.dim);
        g.setFont (style.makeFont (14.0f));
        vorn::tessiva::lines::draw (g, "PAD OFF  |  press ON", padArea.toFloat(), juce::Justification::centred);
    }
}

void Panel::paintBar (juce::Graphics& g, int axis)
{
    const auto bar = axis == 2 ? zBar : wBar;
    if (bar.isEmpty())
        return;
    const auto b = bar.toFloat();
    const bool dragged = barDrag == axis;

    g.setColour (style.surface);
    g.fillRoundedRectangle (b, 3.0f);
    g.setColour (dragged ? style.accent : style.edge);
    g.drawRoundedRectangle (b.reduced (0.5f), 3.0f, 1.0f);

    // Must match the 44 and 22 in barValueAt, or the filled part would not end at the pointer.
    const float th = (float) std::max (bar.getHeight() - 44, 0);
    const juce::Rectangle<float> track (b.getX() + 4.0f, b.getY() + 22.0f, std::max (b.getWidth() - 8.0f, 0.0f), th);
    g.setColour (style.ink.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle (track, 2.0f);

    const float v = juce::jlimit (0.0f, 1.0f, axisValue (axis));
    g.setColour (dragged || engine.held ? style.accent : style.ink);
    // withTop keeps the bottom and moves the top edge: with 0.25 on a track of 100, the lowest 25
    // pixels are filled.
    g.fillRoundedRectangle (track.withTop (track.getBottom() - v * th), 2.0f);

    g.setColour (engine.axisTarget (axis) >= 0 ? style.ink : style.dim);
    g.setFont (style.makeFont (11.0f));
    g.drawText (axisLetter (axis), bar.withHeight (20), juce::Justification::centred, true);
    g.setColour (style.dim);
    g.setFont (style.makeFont (9.5f));
    g.drawText (juce::String ((int) std::lround (v * 100.0f)), bar.withTop (bar.getBottom() - 20), juce::Justification::centred, true);
}

// ---- buttons, menus and the dialog

bool Panel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown() && onClose)
    {
        onClose();
        return true;
    }
    return false;
}

// Copies the engine's settings into the controls, never the other way: toggles and slider are set
// without notification. The click and menu handlers call it after a change, and tick calls it for
// changes made elsewhere.
void Panel::refresh()
{
    const bool m = engine.isCorners();
    for (int i = 0; i < kNumAxes; ++i)
    {
        const int t = engine.target (i);
        const juce::String letter = m ? cornerLetters[i] : axisLetter (i);
        auto& row = rowButton[(size_t) i];
        const bool valid = juce::isPositiveAndBelow (t, (int) engine.targetable.size());
        setText (row, letter + "   " + (valid ? targetName (t) : juce::String ("-")));
        const auto tip = "What " + letter + " moves (click to choose; MIDI LEARN is in the same menu)";
        if (row.getTooltip() != tip)
            row.setTooltip (tip);
        auto& sign = signButton[(size_t) i];
        sign.setVisible (m);
        setText (sign, engine.cornerDown (i) ? "-" : "+");
    }

    const bool on = engine.isOn();
    setText (onButton, on ? "ON" : "OFF");
    onButton.setToggleState (on, juce::dontSendNotification);
    setText (modeButton, m ? "CORNERS" : "AXES");
    holdButton.setToggleState (engine.isHold(), juce::dontSendNotification);
    const bool drive = engine.isDriveOn();
    setText (driveButton, drive ? "DRIVE ON" : "DRIVE");
    driveButton.setToggleState (drive, juce::dontSendNotification);
    setText (shapeButton, shapeNames[juce::jlimit (0, 5, engine.driveShape())]);
    setText (rateButton, rateNames[juce::jlimit (0, 5, engine.driveRate())]);
    sizeSlider.setValue (engine.driveSize(), juce::dontSendNotification);

    // laidOutCorners is stored before resized runs, because resized reads it to choose between
    // bars and sign buttons.
    if (m != laidOutCorners)
    {
        laidOutCorners = m;
        resized();
    }
    repaint();
}

// Builds the target menu of one row. A target's id is its index + 1, as 0 is the answer of a
// dismissed menu; 90000 and 90001 stand for MIDI LEARN and NOTHING, so the number of targets must
// stay below 90000.
void Panel::showTargetMenu (int r)
{
    const bool corners = engine.isCorners();
    const int t = engine.target (r);
    static const char* const axisRoles[] { " (left / right)", " (down / up)", " (the bar at the pad's right, or scroll)",
                                           " (the bar at the pad's left, or Shift+scroll)" };
    juce::PopupMenu menu;
    menu.addSectionHeader (corners ? "CORNER " + juce::String (cornerLetters[r]) : axisLetter (r) + axisRoles[r]);
    if (! corners)
        menu.addItem (90000, "MIDI LEARN " + axisLetter (r) + "  -  right-click the pad for all four");
    menu.addItem (90001, "NOTHING", true, t < 0);
    menu.addSeparator();

    // Two lists with a common index: sections holds the names in order of first appearance, subs
    // their menus. If targets 0, 1 and 2 lie in sections A, B and A, there are two submenus, the
    // first with ids 1 and 3.
    juce::StringArray sections;
    std::vector<juce::PopupMenu> subs;
    for (int i = 0; i < (int) engine.targetable.size(); ++i)
    {
        const auto section = engine.sectionName ? engine.sectionName (i) : juce::String();
        int at = sections.indexOf (section);
        if (at < 0)
        {
            sections.add (section);
            subs.emplace_back();
            at = sections.size() - 1;
        }
        subs[(size_t) at].addItem (i + 1, targetName (i), true, i == t);
    }
    // If no target has a section name, a single submenu called OTHER would be one click too many,
    // so its items go straight into the main menu.
    if (sections.size() == 1 && sections[0].isEmpty())
    {
        for (juce::PopupMenu::MenuItemIterator it (subs[0]); it.next();)
            menu.addItem (it.getItem());
    }
    else
    {
        for (int s = 0; s < sections.size(); ++s)
            menu.addSubMenu (sections[s].isEmpty() ? juce::String ("OTHER") : sections[s], subs[(size_t) s]);
    }

    // The answer comes after this method has returned, and the panel may have been closed by then;
    // the SafePointer turns to null in that case.
    showMenu (menu, rowButton[(size_t) r], [safe = juce::Component::SafePointer<Panel> (this), r] (int id)
    {
        if (safe != nullptr)
            safe->chooseTarget (r, id);
    });
}

void Panel::chooseTarget (int r, int id)
{
    if (id <= 0)
        return;
    if (id == 90000)
    {
        if (midiLearn)
            midiLearn ({ r }, "PAD " + axisLetter (r), &rowButton[(size_t) r]);
        return;
    }
    const int index = id == 90001 ? -1 : id - 1;
    const bool valid = juce::isPositiveAndBelow (index, (int) engine.targetable.size()) && engine.targetable[(size_t) index] != nullptr;
    // Ended before the target changes, so the gesture on the old control is closed and the new one
    // is picked up, with its own start value, by the next touch.
    engine.endTouch();
    // Stored by parameter ID, with an empty string for nothing. The axes use "t" and the corners
    // "c", so each mode keeps its own four targets when the user switches.
    engine.set (field (engine.isCorners() ? "c" : "t", r), valid ? engine.targetable[(size_t) index]->paramID : juce::String());
    engine.set ("template", juce::String());
    refresh();
}

void Panel::showChoice (juce::Button& button, const juce::String& title, int current, int count,
                        std::function<juce::String (int)> names, std::function<void (int)> onChoose)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (title);
    for (int i = 0; i < count; ++i)
        menu.addItem (i + 1, names (i), true, i == current);
    // onChoose may hold a plain pointer to the panel, as the shape and rate handlers do, so it
    // runs only after the check that the panel still exists. Ids are shifted by one to keep 0 for
    // a dismissed menu.
    showMenu (menu, button, [safe = juce::Component::SafePointer<Panel> (this), onChoose] (int id)
    {
        if (safe == nullptr || id <= 0)
            return;
        onChoose (id - 1);
        safe->refresh();
    });
}

// The answer's number tells the action: 1..999 a factory template, 1000..1999 one of the user's,
// 2000..2999 the deletion of one, 3000 saving. The lists are cut to fit, and maxUserTemplates must
// not go beyond 1000, or the ranges would run into each other.
void Panel::showTemplates()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("PAD TEMPLATES");
    const auto current = engine.templateName();
    for (int i = 0; i < (int) engine.factoryTemplates.size() && i < 999; ++i)
    {
        const auto& t = engine.factoryTemplates[(size_t) i];
        menu.addItem (i + 1, t.name + (t.corners ? "   (CORNERS)" : ""), true, t.name == current);
    }

    auto users = engine.userTemplates();
    if ((int) users.size() > maxUserTemplates)
        users.resize ((size_t) maxUserTemplates);
    if (! users.empty())
    {
        menu.addSectionHeader ("YOURS");
        juce::PopupMenu forget;
        for (int i = 0; i < (int) users.size(); ++i)
        {
            menu.addItem (1000 + i, users[(size_t) i].name, true, users[(size_t) i].name == current);
            forget.addItem (2000 + i, users[(size_t) i].name);
        }
        menu.addSubMenu ("DELETE ONE OF YOURS", forget);
    }
    menu.addSeparator();
    menu.addItem (3000, "SAVE THIS PAD AS A TEMPLATE...");

    // The list goes along with the callback, so an index still means the entry the user saw, even
    // if the file changes while the menu is open.
    showMenu (menu, templatesButton, [safe = juce::Component::SafePointer<Panel> (this), users] (int id)
    {
        if (safe != nullptr)
            safe->chooseTemplate (id, users);
    });
}

void Panel::chooseTemplate (int id, const std::vector<Template>& users)
{
    if (id < 1)
        return;
    auto tell = [this] (const juce::String& text) { if (say) say (text); };

    if (id <= 999)
    {
        if (id - 1 >= (int) engine.factoryTemplates.size())
            return;
        engine.applyTemplate (engine.factoryTemplates[(size_t) (id - 1)], true);
        tell ("PAD  |  " + engine.templateName());
    }
    else if (id <= 1999)
    {
        if (id - 1000 >= (int) users.size())
            return;
        engine.applyTemplate (users[(size_t) (id - 1000)], true);
        tell ("PAD  |  " + engine.templateName());
    }
    else if (id <= 2999)
    {
        if (id - 2000 >= (int) users.size())
            return;
        // Deletes by name from a list read anew, since the positions in the menu may no longer
        // match the file. If it cannot be read whole, nothing is written: the entries that were
        // not read would be lost.
        const auto name = users[(size_t) (id - 2000)].name;
        const auto read = engine.readUserTemplates();
        if (! read.whole())
        {
            tell ("PAD  |  CANNOT DELETE  |  " + templatesFileName() + " " + read.refusal);
            refresh();
            return;
        }
        auto list = read.templates;
        list.erase (std::remove_if (list.begin(), list.end(), [&] (const Template& t) { return t.name == name; }), list.end());
        tell (engine.writeUserTemplates (list) ? "PAD  |  TEMPLATE DELETED"
                                               : "PAD  |  THE TEMPLATES FILE COULD NOT BE WRITTEN  |  NOTHING DELETED");
    }
    else
    {
        askTemplateName();
    }
    refresh();
}

juce::String Panel::templatesFileName() const
{
    return vorn::tessiva::upperCase (engine.templatesFile.getFileName());
}

void Panel::askTemplateName()
{
    askName ([safe = juce::Component::SafePointer<Panel> (this)] (int result, const juce::String& typed)
    {
        if (safe != nullptr)
            safe->saveTemplateAs (result, typed);
    });
}

// Names are trimmed and put in upper case, so "my pad" replaces an existing "MY PAD". Anything but
// the SAVE button, or a blank name, ends here without a message.
void Panel::saveTemplateAs (int result, const juce::String& typed)
{
    const auto name = vorn::tessiva::upperCase (typed.trim());
    if (result != 1 || name.isEmpty())
        return;

    // A file that was not read whole keeps what it holds: writing the part that was read would
    // lose the rest, and a template past the most the file keeps would never be read back.
    const auto read = engine.readUserTemplates();
    auto refusal = read.refusal;
    auto list = read.templates;
    // The old template of this name goes before the count is checked, so one can still be replaced
    // when the file is full.
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Template& t) { return t.name == name; }), list.end());
    if (refusal.isEmpty() && (int) list.size() >= kMaxUserTemplates)
        refusal = "HOLDS " + juce::String (kMaxUserTemplates) + " TEMPLATES, THE MOST IT KEEPS";
    if (refusal.isNotEmpty())
    {
        if (say)
            say ("PAD  |  CANNOT SAVE  |  " + templatesFileName() + " " + refusal);
        return;
    }

    // Both sets of targets are saved, whichever mode is on, so the template also restores the one
    // not in use. A property that is not there reads as an empty string, which means no target.
    const auto tree = engine.apvts.state.getChildWithName ("PAD");
    Template t;
    t.name = name;
    t.corners = engine.isCorners();
    for (int i = 0; i < kNumAxes; ++i)
    {
        t.t[(size_t) i] = tree.getProperty (field ("t", i)).toString();
        t.c[(size_t) i] = tree.getProperty (field ("c", i)).toString();
        t.d[(size_t) i] = engine.cornerDown (i);
    }
    list.push_back (t);

    if (! engine.writeUserTemplates (list))
    {
        if (say)
            say ("PAD  |  THE TEMPLATES FILE COULD NOT BE WRITTEN  |  NOTHING SAVED");
        return;
    }
    // Set only after the file was written, so the pad never shows the name of a template that was
    // not saved.
    engine.set ("template", name);
    if (say)
        say ("PAD  |  SAVED AS " + name);
    refresh();
}

void Panel::rollTargets()
{
    if (! engine.offerRandom)
    {
        refresh();
        return;
    }

    std::vector<int> candidates;
    // Takes only controls with at least 17 steps, which leaves out switches and short lists of
    // choices that a moving dot would merely make jump.
    for (int i = 0; i < (int) engine.targetable.size(); ++i)
        if (auto* p = engine.targetable[(size_t) i]; p != nullptr && p->getNumSteps() >= 17)
            candidates.push_back (i);
    if (candidates.size() < 4)
        return;

    // Shuffles by swapping each place, from the last down, with a random one at or before it. The
    // first four are then a fair draw of four different targets.
    for (int k = (int) candidates.size() - 1; k >= 1; --k)
        std::swap (candidates[(size_t) k], candidates[(size_t) random.nextInt (k + 1)]);

    engine.endTouch();
    const bool corners = engine.isCorners();
    juce::StringArray names;
    for (int k = 0; k < 4; ++k)
    {
        const int c = candidates[(size_t) k];
        engine.set (field (corners ? "c" : "t", k), engine.targetable[(size_t) c]->paramID);
        if (corners)
            engine.set (field ("d", k), random.nextBool());
        names.add (targetName (c));
    }
    engine.set ("template", juce::String());
    if (say)
        say ("PAD  |  RANDOM  |  " + names.joinIntoString (" / "));
    refresh();
}

// DRIVE goes off first, or the engine's next tick would carry the dot away from the middle again.
// The targets follow the axes on that tick if the pad is on.
void Panel::resetPad()
{
    engine.setDrive (false);
    engine.endTouch();
    setAxis (0, 0.5f);
    setAxis (1, 0.5f);
    const bool corners = engine.isCorners();
    // In AXES mode Z and W take the defaults of their targets, so those controls return to normal.
    // Without a valid target, and in CORNERS mode, where Z and W move nothing, they go to 0.
    for (int axis : { 2, 3 })
    {
        const int t = engine.axisTarget (axis);
        const bool valid = ! corners && juce::isPositiveAndBelow (t, (int) engine.targetable.size())
                        && engine.targetable[(size_t) t] != nullptr;
        setAxis (axis, valid ? engine.targetable[(size_t) t]->getDefaultValue() : 0.0f);
    }
    engine.endTouch();
    if (say)
        say ("PAD  |  RESET  |  THE DOT IN THE MIDDLE, Z / W TO DEFAULT, DRIVE OFF");
    refresh();
}

} // namespace vorn::pad
