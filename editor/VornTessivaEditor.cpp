#include "editor/VornTessivaEditor.h"

#include "editor/CanvasText.h"
#include "editor/EditorSettings.h"
#include "editor/Fit.h"
#include "editor/LearnMenu.h"
#include "processor/VornTessivaProcessor.h"

// Files: VornTessivaEditor.cpp (the frame: construction, sizing, status line, timer),
// EditorControls.cpp (the builders and every control), EditorLayout.cpp (the canvas geometry),
// EditorPainting.cpp (the canvas painting), EditorDocks.cpp (RANDOM and RESET),
// EditorGestures.cpp (presses as undo steps, the module menus), EditorTimer.cpp (the 33 ms tick),
// EditorMenus.cpp (recording, the map switch, thread and LOAD menus), EditorPresets.cpp (presets),
// EditorKeys.cpp (the View menu, KEEP, keys and the way back).

using namespace vorn::tessiva;

VornTessivaEditor::VornTessivaEditor (VornTessivaProcessor& p)
    : juce::AudioProcessorEditor (p), clock ([] { return juce::Time::getMillisecondCounter(); }), proc (p)
{
    setLookAndFeel (&look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Fonts resolved before the body face became the default must not linger.
    juce::Typeface::clearTypefaceCache();

    setOpaque (true);
    addAndMakeVisible (content);
    addAndMakeVisible (tooltips);
    content.addAndMakeVisible (nameSpot);

    setUpHeader();
    setUpOverlays();

    settings = ui::openEditorSettings ([this] (const juce::String& notice) { proc.holdNotice (notice); });
    currentSkin() = settings->getIntValue ("skin", 1) != 0 ? Skin::space : Skin::vorn;
    look.applyColours();

    setUpViews();
    buildControls();
    setUpMenus();

    setResizable (true, true);
    setResizeLimits (500, 432, 1750, 1512);
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);

    showMenu = [] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> handler)
    {
        juce::PopupMenu (menu).showMenuAsync (options, std::move (handler));
    };
    callLater = [] (int ms, std::function<void()> call) { juce::Timer::callAfterDelay (ms, std::move (call)); };

    // Whether the window is minimised is a question to the display server and back: asked every
    // eighth tick, a quarter of a second at most behind.
    showing = [this, ticks = 0u, shown = true] () mutable
    {
        if (ticks++ % 8 == 0)
            shown = isShowing();
        return shown;
    };
    addMouseListener (this, true);
    setWantsKeyboardFocus (true);

    // A popup click on a control opens its MIDI menu; a learn keeps the status line standing.
    onMidiMenu = [this] (juce::Component& control, int target) {
        const auto facts = ui::midiMenuFacts (proc, target);
        showMidiMenuOf (control, facts, [this, target, label = facts.description] (int result) {
            ui::answerMidiMenu (proc, target, label, result, [this] (const juce::String& text) { say (text); });
        });
    };
    onMidiMenuFor = [this] (const std::vector<int>& targets, const juce::String& label, juce::Component* at) {
        ui::showMidiMenuFor (proc, targets, label, at, [this] (const juce::String& text) { say (text); }, showMenu);
    };
    midiLearnPending = [this] { return proc.midiMap->learnTarget.load() >= 0; };

    const float s = vorn::fit::openingScale (settings->getDoubleValue ("scale", 1.0), vorn::fit::freeArea (this));
    setSize (juce::roundToInt (canvasWidth * s), juce::roundToInt (canvasHeight * s));

    // So that the links menu's first opening already lists the maps.
    walkControllerMaps (false);
    startTimer (33);
}

VornTessivaEditor::~VornTessivaEditor()
{
    // First of all: no processor notice may reach an editor that is going.
    proc.onStatus = nullptr;
    stopTimer();
    chooser.reset();
    historyPanel.reset();
    padPanel.reset();

    // The ticks of a dock left open are kept as if it had been closed.
    if (randomDock != nullptr)
        storeDockState ("random", *randomDock);
    if (resetDock != nullptr)
        storeDockState ("reset", *resetDock);
    randomDock.reset();
    resetDock.reset();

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
    // Only the margins: the canvas covers the rest with its own opaque background.
    const auto canvas = content.getBounds().toFloat().transformedBy (content.getTransform());
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (canvas.getX()), (int) std::ceil (canvas.getY()),
                                                                  (int) std::floor (canvas.getRight()), (int) std::floor (canvas.getBottom())));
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

juce::Component* VornTessivaEditor::controlFor (int row) const
{
    return row >= 0 && row < kNumParams ? controlOfRow[(size_t) row] : nullptr;
}

// ---- status line

void VornTessivaEditor::say (const juce::String& text)
{
    statusText = text;
    statusMs = clock();
    ui::echoText ("STATUS", statusText);
    content.repaint (juce::Rectangle<int> (200, 48, 600, 15).getIntersection (content.getLocalBounds()));
}
