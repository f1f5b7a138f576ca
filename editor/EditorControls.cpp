/*
 * Creates the editor's controls and ties them to the parameter table. The builders knob, fader,
 * toggle and choice each take a control and a row, attach it to that row's parameter, put it on
 * the content canvas and note it in controlOfRow; pill makes a plain button with no row.
 * setUpHeader, setUpViews and buildControls use them or set components up by hand. Facts about a
 * control, such as its style or MIDI target, travel as component properties. Some steps depend on
 * order: a switch's text goes in before toggle, while a changed slider style comes after knob. No
 * bounds are set here.
 */
#include "editor/VornTessivaEditor.h"

#include "processor/VornTessivaProcessor.h"

using namespace vorn::tessiva;

namespace
{
// Texts with accents are written in UTF-8.
juce::String u8 (const char* text)
{
    // JUCE's constructor from a plain char pointer expects ASCII, so a literal with an accent,
    // such as VAIVÉN, has to come through here.
    return juce::String::fromUTF8 (text);
}
} // namespace

// ---- the four builders

// What a knob and a fader share: the look, the value bubble, the MIDI target, the attachment and
// the default on alt-click. Gives back the row, kept inside the table.
int VornTessivaEditor::bindSlider (Slider& slider, int row, juce::Slider::SliderStyle style,
                                   const juce::String& tooltip)
{
    // Callers must go on with the returned row and not their own argument, because they index
    // controlOfRow with it: a row of -1 becomes 0 here, but cast to size_t it would be a huge
    // index.
    row = juce::jlimit (0, kNumParams - 1, row);
    const auto& entry = getParamSpec (row);

    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value bubble lives in the canvas: as a window of its own its see-through corners show
    // black on an X server without a compositor.
    slider.setPopupDisplayEnabled (true, true, &content, 2000);
    slider.setTooltip (tooltip);
    slider.getProperties().set ("midiTarget", row);
    // getParameter gives null for an id the processor does not have; the slider then still appears
    // but drives nothing. The attachment refers to both slider and parameter, so it has to be
    // destroyed before either of them.
    if (auto* parameter = proc.apvts.getParameter (entry.id))
        sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr));
    // Comes after the attachment because that sets a double-click value of its own from the
    // parameter; set earlier, the table's default would be overwritten.
    slider.setDoubleClickReturnValue (true, entry.def, juce::ModifierKeys::altModifier);
    content.addAndMakeVisible (slider);
    return row;
}

// Builds a rotary knob on top of bindSlider and files it in the editor's lists. The lists hold raw
// pointers, so the slider must live as long as they are used. A second control built for the same
// row would take its place in controlOfRow.
void VornTessivaEditor::knob (Slider& slider, int row, const juce::String& caption, const juce::String& tooltip,
                              const juce::String& side)
{
    slider.getProperties().set ("side", side);
    row = bindSlider (slider, row, juce::Slider::RotaryHorizontalVerticalDrag, tooltip);

    // Rows from vaivenOn to tempo, both included, stay out of knobList. They are still attached
    // and still found through controlOfRow.
    if (row < row::vaivenOn || row > row::tempo)
        knobList.emplace_back (&slider, row);
    // An empty caption adds no label at all; the two PAD bars rely on this.
    if (caption.isNotEmpty())
        labels.emplace_back (&slider, caption);
    controlOfRow[(size_t) row] = &slider;
}

// Unlike knob, it adds to knobList and labels without a test, so it does not leave out the rows
// from vaivenOn to tempo and would add a label even for an empty caption.
void VornTessivaEditor::fader (Slider& slider, int row, const juce::String& caption, const juce::String& tooltip)
{
    row = bindSlider (slider, row, juce::Slider::LinearVertical, tooltip);

    knobList.emplace_back (&slider, row);
    labels.emplace_back (&slider, caption);
    controlOfRow[(size_t) row] = &slider;
}

// Builds a switch for a row. Button text and MIDI target are filled in only where the caller has
// left them unset, so whatever should differ from the table has to be set before this call.
void VornTessivaEditor::toggle (Switch& button, int row, const juce::String& tooltip, const juce::String& style)
{
    row = juce::jlimit (0, kNumParams - 1, row);
    const auto& entry = getParamSpec (row);

    button.setClickingTogglesState (true);
    button.getProperties().set ("style", style);
    button.setTooltip (tooltip);
    // Without a text of its own the switch shows the parameter's name from the table.
    if (button.getButtonText().isEmpty())
        button.setButtonText (entry.name);
    if (! button.getProperties().contains ("midiTarget"))
        button.getProperties().set ("midiTarget", row);
    if (auto* parameter = proc.apvts.getParameter (entry.id))
        buttonAttachments.push_back (std::make_unique<ui::SwitchAttachment> (*parameter, button, controlStep()));
    content.addAndMakeVisible (button);

    // The range left out here ends at vaivenPadY, whereas knob's ends at tempo. Moving rows in the
    // table can therefore change what lands in switchList, choiceList and knobList.
    if (row < row::vaivenOn || row > row::vaivenPadY)
        switchList.emplace_back (&button, row);
    controlOfRow[(size_t) row] = &button;
}

// Builds a drop-down for a row and fills it from the table's choices. It adds no caption to
// labels, so the tooltip is the only text given here.
void VornTessivaEditor::choice (juce::ComboBox& box, int row, const juce::String& tooltip)
{
    row = juce::jlimit (0, kNumParams - 1, row);
    const auto& entry = getParamSpec (row);

    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected": the first choice has
    // id 1, the third id 3. The items go in before the attachment is made, so the box already
    // holds its choices by then.
    box.addItemList (entry.choices, 1);
    box.setTooltip (tooltip);
    box.getProperties().set ("midiTarget", row);
    if (auto* parameter = proc.apvts.getParameter (entry.id))
        choiceAttachments.push_back (std::make_unique<ui::ChoiceAttachment> (*parameter, box, controlStep()));
    content.addAndMakeVisible (box);

    if (row < row::vaivenOn || row > row::vaivenPadY)
        choiceList.emplace_back (&box, row);
    controlOfRow[(size_t) row] = &box;
}

// A text button of the views: the "pill" style, on the canvas.
void VornTessivaEditor::pill (juce::TextButton& b, const char* text, const juce::String& tooltip)
{
    // The button gets no click handler and no MIDI target here; a caller that wants either has to
    // set it.
    b.setButtonText (text);
    b.getProperties().set ("style", "pill");
    b.setTooltip (tooltip);
    content.addAndMakeVisible (b);
}

// ---- the header

void VornTessivaEditor::setUpHeader()
{
    // For buttons that show text. A null style leaves the property unset, as for SAVE, which is
    // not the same as setting it to an empty text.
    auto textKey = [this] (juce::Button& b, const juce::String& text, const char* style, const juce::String& tip)
    {
        b.setButtonText (text);
        if (style != nullptr)
            b.getProperties().set ("style", style);
        b.setTooltip (tip);
        content.addAndMakeVisible (b);
    };
    textKey (prevButton, "<", "icon", "The previous preset (one undo step)");
    textKey (nextButton, ">", "icon", "The next preset (one undo step)");
    textKey (presetButton, {}, "preset",
             "PRESETS: click for the list: CLOUD, MIST, RAIN, GLITCH, CHOIR, BACKWARD, PLACE, SWARM, PULSE, DARK, "
             "LIVE. A preset is one undo step (UNDO brings back what you had), never freezes or thaws ESCARCHA "
             "and never changes the sound you loaded");
    textKey (saveButton, "SAVE", nullptr,
             "SAVE these settings as one of MY PRESETS (Music / Brisvane / VORN TESSIVA / Presets)");
    midiKey.setTooltip ("MIDI: what your controller is linked to. Right-click any knob, switch or fader > "
                        "MIDI LEARN; PROGRAM CHANGE picks a preset");
    content.addAndMakeVisible (midiKey);

    // These three buttons have no parameter row, so they carry numbers of their own in the
    // property where the builders store a row. The numbers have to stay clear of the table's rows,
    // or a button and a parameter would share one target.
    randomKey.getProperties().set ("midiTarget", 100000);
    nextButton.getProperties().set ("midiTarget", 100001);
    prevButton.getProperties().set ("midiTarget", 100002);

    // The processor normally outlives its editor and this callback holds a pointer to the editor,
    // so it must not be called once the editor is gone.
    proc.onStatus = [this] (const juce::String& notice) { say (notice); };

    // For buttons given no text here: the tip serves as the component's name as well as its
    // tooltip, so rewording a tip also renames the button.
    auto iconKey = [this] (juce::Button& key, const juce::String& tip)
    {
        key.setName (tip);
        key.setTooltip (tip);
        content.addAndMakeVisible (key);
    };
    iconKey (randomKey, "RANDOM: pick what changes (THREAD, DROPS, KEYS, COLOR, ECHO, SPACE, MIXER, LFO) and how "
                        "much, then ROLL. ORIGINAL takes you back");
    // Linux wording: the command key is Ctrl.
    iconKey (undoKey, "UNDO (Ctrl-Z)");
    iconKey (redoKey, "REDO (Ctrl-Shift-Z)");
    iconKey (historyKey, "HISTORY: every change, newest at the top; click one to go back to it");
    iconKey (resetKey, "RESET: choose what goes back to the start, part by part. Everything else stays; UNDO takes "
                       "it back");
    iconKey (padKey, "WXYZ: the VORN PAD. X, Y, Z and W each move a control of MIRREL (or four corners blend), with "
                     "TEMPLATES, HOLD, DRIVE and MIDI LEARN. Not VAIVEN's PAD: that one crosses between shores");
    randomKey.onClick = [this] { toggleRandomDock(); };
    resetKey.onClick = [this] { toggleResetPanel(); };
    // The result of undo() is not looked at, so the strip is repainted even when there was nothing
    // to undo; redo does the same.
    undoKey.onClick = [this] { proc.undoManager.undo(); vaivenStrip.repaint(); };
    redoKey.onClick = [this] { proc.undoManager.redo(); vaivenStrip.repaint(); };

    // The View menu offers sizes from 50 %.
    skinKey.setTooltip ("SKIN (NOCHE / VORN) and SIZE (50 to 175 %). You can also drag the bottom-right corner.");
    content.addAndMakeVisible (skinKey);
}

// ---- the views and their keys

void VornTessivaEditor::setUpViews()
{
    // Both views report through the editor's say, as the processor's notices do, so messages from
    // all three take one path.
    threadView.say = [this] (const juce::String& text) { say (text); };
    mapView.say = [this] (const juce::String& text) { say (text); };
    content.addAndMakeVisible (threadView);
    // The view redraws itself every tick: it lays the canvas behind its corners down itself,
    // so the canvas is not painted under it.
    threadView.setPaintBehind ([this] (juce::Graphics& g) {
        // Puts the origin back when the lambda ends; otherwise whatever is drawn next with this
        // context would stay shifted.
        const juce::Graphics::ScopedSaveState state (g);
        // drawFixedLayer works in canvas coordinates. With the view at (40, 100), moving the
        // origin by (-40, -100) brings canvas point (40, 100) to the view's top-left corner, so
        // the backdrop lines up with the canvas around it.
        g.setOrigin (-threadView.getPosition());
        drawFixedLayer (g);
    });
    // Added without being shown, unlike threadView, so the editor opens on the threads; the
    // THREADS tab is switched on below to match.
    content.addChildComponent (mapView);

    pill (threadsTab, "THREADS", "THREADS: the five threads and the mirrel on them (the knobs under the drawing)");
    pill (mapTab, "MAP", "MAP: a folder of your sounds laid out by how they sound. Drag across it to hear them; "
                         "double-click one to put it on a thread; REC records what you hear into a thread");
    pill (stopRecButton, "STOP REC", "STOP REC: RECORD THE INPUT is waiting for sound or recording; click (or Esc) "
                                     "to stop it. What was recorded is kept");
    // Sets the starting look without notifying listeners, so no tab change is set off while the
    // editor is still being built.
    threadsTab.setToggleState (true, juce::dontSendNotification);
    stopRecButton.setToggleState (true, juce::dontSendNotification);
    // pill has just made the button visible, so it is hidden again afterwards. It keeps its
    // switched-on state, as a click does not toggle a button unless it is told to.
    stopRecButton.setVisible (false);
}

// ---- every control, module by module

void VornTessivaEditor::buildControls()
{
    // THREAD
    choice (sourceBox, row::source, "SOURCE: SAMPLE = the sound you loaded (LOAD, or drop a file on the thread). "
                                    "LIVE = what comes in, the last eight seconds: the thread still being spun");
    pill (loadButton, "LOAD", "LOAD: a sound file onto one of the five threads (WAV, AIFF, FLAC, MP3 ...; up to two "
                              "minutes), RECORD the input onto one, or the MAP. Or drop files on a thread, or click a "
                              "thread's name. One undo step");
    pill (recInButton, "REC IN", "REC IN: record what comes in (the track's input, the side-chain, or the app's audio "
                                 "input) onto the next empty thread. It waits for sound, then records until you press it "
                                 "again (a minute at most). Kept in Music / Brisvane / VORN TESSIVA / Takes; UNDO takes "
                                 "it back. The bar above it is the input level");
    // For knobs the last argument is stored as the "side" property. toggle has a last argument
    // that can also read "roll", but it goes into "style", so the two are not interchangeable.
    knob (positionKnob, row::position, "POSITION", "POSITION: where on the thread the mirrel forms (the light). Drag along the thread to move it", "text");
    knob (scanKnob, row::scan, "SCAN", "SCAN: the light travels along the thread (1 = as it was recorded, below 0 backwards, 0 = it stays)", "text");
    knob (sprayKnob, row::spray, "SPRAY", "SPRAY: the wind. Each drop forms a little way from the light, as far as this (the haze round the beam)", "text");
    knob (sizeKnob, row::size, "SIZE", "SIZE: how long each drop is (5 ms: a click, 2 s: a long breath). Drag up on the thread", "text");
    knob (densityKnob, row::density, "DENSITY", "DENSITY: how many drops a second (0.5 .. 120). On a GRID: how many fall in each step (ratchets, up to 8). Drag up in the sky", "text");
    knob (threadKnob, row::thread, "THREAD", "THREAD: which of the five threads the mirrel forms on (1 .. 5). Between two, the drops are shared between them: it blends, it never jumps. An empty thread is skipped. Drag up and down on the drawing too", "text");
    knob (chaosKnob, row::chaos, "CHAOS", "CHAOS: FREE: from even drops to rain. On a GRID: how often a step lets go", "text");
    // The items come from the table and the tooltip only describes them, so a choice added or
    // renamed there needs its wording changed here too.
    choice (gridBox, row::grid, "GRID: FREE = the drops come when they like. 1/32 .. 1/4 = they land in time with the song (DENSITY makes ratchets, CHAOS skips steps)");
    // Set before toggle, which would otherwise put the table's name on the switch.
    freezeSwitch.setButtonText ("ESCARCHA");
    toggle (freezeSwitch, row::freeze, "ESCARCHA: the frost. The thread stops (LIVE stops listening, SCAN stops) and the mirrel gathers on that one moment: SPRAY closes, and POSITION, its LFOs and VAIVEN no longer move it. Press again (or Esc, or double-click the thread) to thaw. No preset turns it on or off", "roll");
    // Written outright because toggle leaves a MIDI target alone if one is already there.
    freezeSwitch.getProperties().set ("midiTarget", (int) row::freeze);

    // DROPS
    knob (pitchKnob, row::pitch, "PITCH", "PITCH: every drop up or down (-24 .. +24 semitones). Drag under the thread", "text");
    knob (fineKnob, row::fine, "FINE", "FINE: a hair of pitch (-100 .. +100 cents)", "text");
    knob (scatterKnob, row::scatter, "SCATTER", "SCATTER: each drop a different pitch, up to this far either way, snapped to STEPS", "text");
    choice (stepsBox, row::steps, "STEPS: where SCATTER lands: FREE, SEMI (semitones), OCTAVE, FIFTH (roots and fifths), MINOR, PENTA (five notes)");
    knob (reverseKnob, row::reverse, "REVERSE", "REVERSE: how many drops run backwards (0 = none, 100 % = all)", "text");
    // The caption reads SPREAD but the row is pan; look for it under that name in the table.
    knob (spreadKnob, row::pan, "SPREAD", "SPREAD: how far apart the drops sit, left and right (0 = all in the middle)", "text");
    choice (shapeBox, row::shape, "SHAPE: how a drop swells and falls. SOFT (round), DROP (lands at once, runs off), SWELL (gathers, then falls), GLASS (hard edges: the glitch)");

    // KEYS
    keysSwitch.setButtonText ("KEYS");
    toggle (keysSwitch, row::keysOn, "KEYS: on = every note you play is its own stream of mirrel (OFF keeps every setting). Nothing sounds without a note. OFF = the mirrel forms on its own (a SAMPLE rests while a DAW's song is stopped; LIVE always listens)", "roll");
    choice (keysModeBox, row::keysMode, "KEYS MODE: PITCH = the note is the drops' pitch (C3 as it is). PLACE = the note is where on the thread (C3 at POSITION, each key 1/24 further)");
    knob (attackKnob, row::keysAttack, "ATTACK", "ATTACK: how slowly a note's mirrel gathers (1 ms .. 4 s)", "roll");
    knob (releaseKnob, row::keysRelease, "RELEASE", "RELEASE: how long it lingers when you let go (10 ms .. 8 s): the mirrel goes on forming, fading out", "roll");

    // COLOR
    colorSwitch.setButtonText ("COLOR");
    toggle (colorSwitch, row::colorOn, "COLOR: on / off (OFF keeps every setting). The light through the drops: a low pass (the sun), DRIVE, BITS", "roll");
    knob (toneKnob, row::tone, "TONE", "TONE: the sun. Low = only the dark of the mirrel, high = all of its glint. Drag the sun in the drawing", "roll");
    knob (resonanceKnob, row::resonance, "RES", "RESONANCE: how the tone rings at its edge", "roll");
    knob (driveKnob, row::drive, "DRIVE", "DRIVE: the drops pushed warm and hard", "roll");
    knob (bitsKnob, row::bits, "BITS", "BITS: fewer samples, fewer steps: the mirrel in coarse digital grit", "roll");

    // ECHO
    echoSwitch.setButtonText ("ECHO");
    toggle (echoSwitch, row::echoOn, "ECHO: on / off (OFF keeps every setting). The suite's echo, in time with the song", "roll");
    choice (echoTypeBox, row::echoType, "ECHO TYPE: TAPE (warm, wandering), DIGITAL (clean), BUCKET (dark, grainy), REVERSE (repeats that run backwards)");
    choice (echoTimeBox, row::echoTime, "ECHO TIME: in time with the song (1/16 .. 1/2)");
    knob (feedbackKnob, row::echoFeedback, "FDBK", "FEEDBACK: how many times it comes back", "roll");
    knob (wowKnob, row::echoWow, "WOW", "WOW: the tape's wander", "roll");
    // SEND is bound to the echoMix row, and the SEND of SPACE to spaceMix. Both captions are the
    // same, so only the row tells them apart.
    knob (echoSendKnob, row::echoMix, "SEND", "ECHO SEND: how loud the repeats are, on top of the mirrel (the mirrel itself stays as it is)", "roll");

    // SPACE
    spaceSwitch.setButtonText ("SPACE");
    toggle (spaceSwitch, row::spaceOn, "SPACE: on / off (OFF keeps every setting). The suite's space around the mirrel", "roll");
    choice (spaceTypeBox, row::spaceType, "SPACE TYPE: HALL, ROOM, PLATE, SPRING, SHIMMER (an octave up in the tail), CLOUD (diffuse, soft)");
    // A second knob with the caption SIZE: this one sets the spaceSize row, while sizeKnob above
    // sets the length of the drops.
    knob (spaceSizeKnob, row::spaceSize, "SIZE", "SPACE SIZE: how big the room is", "roll");
    knob (decayKnob, row::spaceDecay, "DECAY", "DECAY: how long the tail lasts (0.2 .. 20 s)", "roll");
    knob (spaceSendKnob, row::spaceMix, "SEND", "SPACE SEND: how much of the space is heard, on top of the mirrel (the mirrel itself stays as it is)", "roll");

    // THE MIXER, the thread levels and WEAVE
    knob (tempoKnob, row::tempo, "TEMPO", "TEMPO: the app's own clock, for GRID, ECHO and the LFOs (in a DAW, MIRREL follows the song)", "text");
    knob (mixKnob, row::mix, "MIX", "MIX: the mirrel against the dry. 100 % = only the mirrel (DRY on adds back what MIX leaves of the input)", "text");
    drySwitch.setButtonText ("DRY");
    toggle (drySwitch, row::dryOn, "DRY: on / off. ON = what MIX leaves of the input is heard under the mirrel. OFF = only the mirrel", "pill");
    lockSwitch.setButtonText ("LOCK");
    toggle (lockSwitch, row::mixLock, "MIX LOCK: on = loading a preset leaves THE MIXER as it is (MIX, DRY, LOW CUT, WIDTH, OUT), so your levels stay put while you browse. OFF = each preset brings its own mixer", "pill");
    knob (lowCutKnob, row::lowCut, "LOW CUT", "LOW CUT: the mirrel's lowest end taken away (the dry is untouched)", "text");
    knob (widthKnob, row::width, "WIDTH", "WIDTH: the mirrel from mono (0) to extra wide (200 %)", "text");
    // Bound to the row named output. It shares the fader builder with the five thread levels
    // below, so it goes into knobList as they do.
    fader (volumeFader, row::output, "VOLUME", "VOLUME: the master level, everything that leaves MIRREL (-24 .. +12 dB; double-click: 0 dB)");
    // The index counts from 0 for the array and for threadLevel, but the caption and tooltip count
    // from 1: t = 2 gives the fader labelled 3. levelFaders needs at least five entries.
    for (int t = 0; t < 5; ++t)
        fader (levelFaders[(size_t) t], row::threadLevel (t), juce::String (t + 1),
               "THREAD " + juce::String (t + 1) + " LEVEL: how loud this thread's mirrel is (80 % = as it is). With "
               "WEAVE up, every thread with its fader up is heard at once. In LIVE it rests: the input is the thread");
    knob (weaveKnob, row::weave, "WEAVE", "WEAVE: 0 = the mirrel forms on THREAD alone (or shared with its neighbour). Up = it spreads over every thread whose fader is up; 100 % = all of them at once, mixed by the faders. In LIVE it rests: the input is the thread", "text");

    // VAIVÉN
    vaivenSwitch.setButtonText (u8 ("VAIVÉN"));
    // The tooltip goes through u8 because of its accents. VAIVEN in other tooltips is written
    // without one and needs no conversion.
    toggle (vaivenSwitch, row::vaivenOn, u8 ("VAIVÉN: ON = the sound crosses between SHORES (A is the knobs now, B .. H are presets you took). THE MIXER and the LFOs never cross: they stay on your knobs (the LFOs keep moving on top). Every knob's lit ring shows what is heard. OFF = the knobs alone; the shores stay"), "roll");
    choice (routeBox, row::vaivenRoute, "ROUTE: how many shores the ferry visits, in order (A, B, C ...)");
    choice (crossingBox, row::vaivenCrossing, "CROSSING: how long one shore-to-shore trip takes when you send the ferry. CUT = at once");
    tideSwitch.setButtonText ("TIDE");
    toggle (tideSwitch, row::vaivenTide, "TIDE: the ferry crosses on its own, locked to the song (so every bounce is the same)", "roll");
    choice (tideRateBox, row::vaivenTideRate, "TIDE RATE: how long one tide takes");
    choice (tideShapeBox, row::vaivenTideShape, "TIDE SHAPE: SINE = always crossing, out and back. RAMP = out, then a cut back to A. STEP = a cut to each shore. HOLD = waits at each shore, then crosses");
    padSwitch.setButtonText ("PAD");
    toggle (padSwitch, row::vaivenPad, "PAD: the shores on a square instead of a line. Corners W (the knobs), X (B), Y (C), Z (D): drag the puck and the sound blends between all four. TIDE carries the puck: SINE a circle, RAMP a figure 8, STEP each corner, HOLD around the corners", "pill");
    knob (padXBar, row::vaivenPadX, {}, "PAD X: the puck toward X (and Z). MIDI-learn it to play the pad from your controller", "text");
    // Has to follow the knob call, since bindSlider sets the rotary style; made the other way
    // round, the bar would turn back into a knob. The same goes for padYBar.
    padXBar.setSliderStyle (juce::Slider::LinearHorizontal);
    knob (padYBar, row::vaivenPadY, {}, "PAD Y: the puck toward Y (and Z). MIDI-learn it to play the pad from your controller", "text");
    padYBar.setSliderStyle (juce::Slider::LinearVertical);
    knob (ferryKnob, row::vaivenPos, "FERRY", u8 ("VAIVÉN: where the ferry goes, from shore A to the last shore of the route. It gets there in CROSSING time"), "roll");
    pill (keepButton, "KEEP", "KEEP: the blend you hear becomes the knobs (one undo step); the ferry rests at A");
    // The strip stands for no single row, so no builder is used: it gets its tooltip, its say
    // callback and its place on the canvas by hand.
    vaivenStrip.setTooltip ("THE SHORES. A is always the knobs. Click B .. H to take a preset (or the knobs as they are now) as a shore. Drag along the line to send the ferry between them: the sound crosses, the knobs never move. Shores live in the song, not in presets");
    vaivenStrip.say = [this] (const juce::String& text) { say (text); };
    content.addAndMakeVisible (vaivenStrip);

    // LFO 1 to 3
    for (int n = 1; n <= 3; ++n)
    {
        // n counts from 1 for captions and for lfoOn, i from 0 for the arrays: LFO 3 uses index 2.
        // This differs from threadLevel, which is called with a count from 0.
        const auto i = (size_t) (n - 1);
        // The first of five rows in a run: on, wave (r + 1), rate (r + 2), target (r + 3) and
        // depth (r + 4). The table must keep this order for each LFO, or its controls would be
        // bound to the wrong parameters.
        const int r = row::lfoOn (n);
        lfoSwitches[i].setButtonText ("LFO " + juce::String (n));
        toggle (lfoSwitches[i], r, "LFO " + juce::String (n) + ": on / off (OFF keeps every setting). It moves its TARGET up and down, locked to the song, on top of the knob (and of VAIVEN): the knob's lit ring shows where it is", "roll");
        choice (lfoWaveBoxes[i], r + 1, "WAVE: SINE, TRIANGLE, SQUARE, SAW (falls), RAMP (climbs); RANDOM: a new height every cycle, held; DRIFT: random heights, wandered between. The random waves roll the same dice every time the song comes round");
        choice (lfoRateBoxes[i], r + 2, "RATE: how long one cycle takes, in time with the song (1/32 .. 16 BARS, T = triplet). With RANDOM: how often it picks a new height");
        choice (lfoTargetBoxes[i], r + 3, "TARGET: the knob this LFO moves. Two LFOs on one knob add up. A module's knob moves only while that module is ON");
        knob (lfoDepthKnobs[i], r + 4, "DEPTH", "DEPTH: how far it moves the knob, either way (100 % = the whole knob, top to bottom). Below 0 it moves the other way round", "roll");
        lfoDepthKnobs[i].getProperties().set ("bipolar", true);
        content.addAndMakeVisible (lfoScopes[i]);
    }

    // These knobs have values on both sides of zero, as the LFO depths do, which are marked in the
    // loop above. The builders do not set this property, so another knob of that kind has to be
    // added to the list.
    for (auto* k : { &scanKnob, &pitchKnob, &fineKnob })
        k->getProperties().set ("bipolar", true);
}
