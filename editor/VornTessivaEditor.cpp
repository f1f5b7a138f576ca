#include "editor/VornTessivaEditor.h"

#include "editor/EditorSettings.h"
#include "editor/Fit.h"
#include "midimap/MidiMenu.h"
#include "processor/VornTessivaProcessor.h"

// Files: VornTessivaEditor.cpp (the frame: construction, sizing, status line, timer),
// EditorControls.cpp (the builders and every control), EditorLayout.cpp (the canvas geometry),
// EditorPainting.cpp (the canvas painting).

using namespace vorn::tessiva;

VornTessivaEditor::VornTessivaEditor (VornTessivaProcessor& p)
    : juce::AudioProcessorEditor (p), clock ([] { return juce::Time::getMillisecondCounter(); }), proc (p)
{
    setLookAndFeel (&look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Fonts resolved before the body face became the default must not linger.
    juce::Typeface::clearTypefaceCache();

    addAndMakeVisible (content);
    addAndMakeVisible (tooltips);
    content.addAndMakeVisible (nameSpot);
    nameSpot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameSpot.setTooltip ("THANK YOU: the people behind this");

    setUpHeader();

    settings = ui::openEditorSettings();
    currentSkin() = settings->getIntValue ("skin", 1) != 0 ? Skin::space : Skin::vorn;
    look.applyColours();

    setUpViews();
    buildControls();

    setResizable (true, true);
    setResizeLimits (500, 432, 1750, 1512);
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    addMouseListener (this, true);
    setWantsKeyboardFocus (true);

    // A popup click on a control opens its MIDI menu; a learn keeps the status line standing.
    onMidiMenu = [this] (juce::Component& control, int target) {
        ui::showMidiMenu (proc, target, &control, [this] (const juce::String& text) { say (text); });
    };
    midiLearnPending = [this] { return proc.midiMap->learnTarget.load() >= 0; };

    const float s = vorn::fit::openingScale (settings->getDoubleValue ("scale", 1.0), vorn::fit::freeArea (this));
    setSize (juce::roundToInt (canvasWidth * s), juce::roundToInt (canvasHeight * s));

    startTimer (33);
}

VornTessivaEditor::~VornTessivaEditor()
{
    // First of all: no processor notice may reach an editor that is going.
    proc.onStatus = nullptr;
    stopTimer();

    // Another editor may have made its own look the default meanwhile; leave that one alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    choiceAttachments.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();
}

void VornTessivaEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette()[0]);
}

void VornTessivaEditor::resized()
{
    content.setBounds (0, 0, canvasWidth, canvasHeight);
    const int w = getWidth(), h = getHeight();
    const float s = (w < 1 || h < 1) ? 1.0f : std::min ((float) w / canvasWidth, (float) h / canvasHeight);
    // Whole-pixel offsets; the small allowance keeps a float error from flooring 0 to -1.
    auto offset = [s] (int size, int canvas) { return std::floor (((float) size - (float) canvas * s) * 0.5f + 0.001f); };
    content.setTransform (juce::AffineTransform::scale (s).translated (offset (w, canvasWidth), offset (h, canvasHeight)));
}

void VornTessivaEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! ui::isPopupClick (e))
        return;

    for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
    {
        const auto& target = c->getProperties()["midiTarget"];
        if (target.isVoid())
            continue;
        if ((int) target >= 0 && onMidiMenu)
            onMidiMenu (*c, (int) target);
        return;
    }
}

juce::Component* VornTessivaEditor::controlFor (int row) const
{
    return row >= 0 && row < kNumParams ? controlOfRow[(size_t) row] : nullptr;
}

// ---- status line

void VornTessivaEditor::say (const juce::String& text)
{
    statusText = text;
    statusMs = clock();
    content.repaint (juce::Rectangle<int> (200, 48, 600, 15).getIntersection (content.getLocalBounds()));
}

// ---- timer

void VornTessivaEditor::timerCallback()
{
    tick();
}

std::array<bool, 8> VornTessivaEditor::currentLights() const
{
    auto on = [this] (int r) { return proc.raw[(size_t) r]->load() > 0.5f; };
    return { on (row::keysOn), on (row::colorOn), on (row::echoOn), on (row::spaceOn), on (row::vaivenOn),
             on (row::lfo1On), on (row::lfo2On), on (row::lfo3On) };
}

void VornTessivaEditor::tick()
{
    const auto now = clock();

    if (presetButton.getButtonText() != proc.presetName)
        presetButton.setButtonText (proc.presetName);

    {
        const juce::SpinLock::ScopedLockType lock (proc.engine.snapshotLock);
        display = proc.engine.snapshot;
    }
    threadView.takeDisplay (display, proc.engine, now);
    if (threadView.isVisible())
        threadView.repaint();
    // The counts, the input meter and the thread names follow the sound every tick.
    content.repaint (222, 476, 402, 30);
    content.repaint (36, 396, 96, 8);
    content.repaint (310, 640, 210, 16);

    if ((proc.raw[row::vaivenPad]->load() > 0.5f) != padLayout)
        layoutContent();

    if (std::abs (display.freeze - shownFreeze) > 0.001f)
    {
        shownFreeze = display.freeze;
        content.repaint (20, 12, 240, 32);
        content.repaint (freezeSwitch.getBounds().expanded (5));
    }

    for (int n = 0; n < 3; ++n)
        lfoScopes[n].push (proc.lfoValues[(size_t) n].load());

    const auto lights = currentLights();
    if (lights != panelLights)
    {
        panelLights = lights;
        content.repaint();
    }

    // A message stays five seconds, and for as long as a MIDI learn waits for a controller.
    const bool learning = midiLearnPending && midiLearnPending();
    if (statusText.isNotEmpty() && now - statusMs > 5000 && ! learning)
    {
        statusText = {};
        content.repaint (200, 48, 600, 15);
    }
}
