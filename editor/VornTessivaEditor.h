#pragma once

#include "look/FixedLayer.h"
#include "editor/HeaderWidgets.h"
#include "editor/MidiMenu.h"
#include "editor/StepAttachments.h"
#include "engine/Engine.h"
#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "look/Thanks.h"
#include "pad/PadPanel.h"
#include "views/HistoryPanel.h"
#include "views/MapView.h"
#include "views/RandomDock.h"
#include "views/ThreadView.h"
#include "views/VaivenStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class VornTessivaProcessor;

// The product's editor: one fixed 1000 x 864 canvas holding every control, scaled as a whole to
// the window and centred in it, the margins in the skin's window colour.
class VornTessivaEditor : public juce::AudioProcessorEditor,
                          private juce::Timer
{
public:
    explicit VornTessivaEditor (VornTessivaProcessor&);
    ~VornTessivaEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The canvas: laid out and painted in its own 1000 x 864 pixels.
    class Content : public juce::Component
    {
    public:
        explicit Content (VornTessivaEditor& owner) : editor (owner) {}
        ~Content() override = default;
        void paint (juce::Graphics& g) override { editor.paintContent (g); }
        void resized() override { editor.layoutContent(); }

        VornTessivaEditor& editor;
    };

    // A module zone as the module menu and its hit test see it.
    struct ModuleZone
    {
        juce::String name;
        juce::Rectangle<int> bounds;
        std::vector<int> switches;
    };

    static constexpr int canvasWidth = 1000, canvasHeight = 864;

    // ---- the canvas
    void layoutContent();
    void paintContent (juce::Graphics&);
    std::vector<ModuleZone> moduleZones() const;
    // The panel title of zone 0..8 ("01  EL HILO" ... "09  LFO").
    static juce::String zoneTitle (int index);
    // The zone a canvas point falls in, -1 for none.
    int zoneAt (juce::Point<float> canvasPoint) const;

    // ---- status line
    void say (const juce::String& text);
    // One step of the editor's 33 ms timer (the timer calls it; tests call it with their clock).
    void tick();

    // ---- RANDOM and RESET
    void toggleRandomDock();
    void toggleResetPanel();
    // The docks' callbacks: a roll of the ticked parts, ORIGINAL / BACK TO RANDOM, RESET.
    void rollParts (const juce::StringArray& parts, float amount);
    void flipOriginal();
    void resetParts (const juce::StringArray& parts);
    // The tooltip of a module chip.
    static juce::String partTip (const juce::String& part);
    std::unique_ptr<vorn::tessiva::ui::RandomDock> randomDock, resetDock;

    // ---- gestures and module menus
    // Names the newest undo step after what the last press changed; a step already named keeps
    // its name.
    void nameGesture();
    // A new unnamed step and the values it starts from.
    void openGesture();
    void collectModule (const ModuleZone& zone, std::vector<int>& rows, std::vector<int>& switches) const;
    void showModuleMenu (const ModuleZone& zone);
    std::array<float, vorn::tessiva::kNumParams> gestureStart {};
    std::array<std::uint32_t, vorn::tessiva::kNumParams> gestureMotion {};   // motion counts at the press
    int gestureCount = 0;
    // Where the last plain press began, until a switch or choice box under it changes: a pick
    // from the list comes after both namings, a key on a focused control with no press at all.
    juce::Component* pressedOn = nullptr;
    vorn::tessiva::ui::StepFrame controlStep();

    // ---- recording and the map switch
    void toggleRecordInput();
    void stopRecording();
    void showThreads();
    void showMap (bool show);
    // What the thread view writes under its threads.
    juce::String threadCaption() const;

    // ---- thread menu and loading
    // n >= 0: the menu of thread min (n, 4); n < 0: straight to the chooser of thread min (-n - 1, 4).
    void showThreadMenu (int n);
    void showLoadMenu();
    void chooseSoundFor (int thread, const juce::String& folder);
    // The folder a thread's chooser starts in: the thread's own sound's, else the first of
    // threads 1 to 4 whose folder exists, else thread 5's.
    juce::String startFolderFor (int thread) const;

    // ---- presets
    void showPresetMenu();
    void stepPreset (int delta);
    void savePreset();
    void presetFileChosen (const juce::File& chosen);

    // ---- view menu and skin
    void showViewMenu();
    void applySkin (vorn::tessiva::Skin skin, bool);

    // ---- VAIVÉN KEEP
    void keep();

    // ---- the MIDI links menu (the MIDI key); while a learn is armed the key cancels it instead
    void showMidiLinks();
    // Walks the Controllers folder in the background for the menu's next opening. With `report`
    // the walk's notices that were not shown before reach the status line when it ends.
    void walkControllerMaps (bool report);
    bool reportMapWalk = false, walkMapsAgain = false;
    juce::StringArray mapNoticesShown;
    // Opens the standalone application's audio and MIDI device settings; the application fills
    // it in, a plug-in host leaves it empty.
    static std::function<void()>& standalonePorts();

    // ---- keys (the way back is with the overlays)

    // Every popup menu and its result handler go through here. The app shows the menu
    // asynchronously; tests record it and call the handler with an id (0: dismissed).
    std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> showMenu;
    // A single call `ms` milliseconds later; tests run it when their clock says so.
    std::function<void (int ms, std::function<void()>)> callLater;

    // ---- timer
    // The hint line as the processor's state gives it now (first rule that matches).
    juce::String currentHint() const;
    // What the standalone application says while no audio device runs, and when a running one
    // stops; the words go once a device runs.
    static constexpr const char* noAudioDeviceText = "NO AUDIO DEVICE  |  MIDI  >  PORTS TO CHOOSE ONE";
    static constexpr const char* audioStoppedText = "THE AUDIO DEVICE STOPPED  |  MIDI  >  PORTS TO CHOOSE ONE";
    // The audio counts as gone after this long without a block (a stall or a device switch is shorter).
    static constexpr std::uint32_t audioGoneMs = 1000;

    // A file chooser as asked for; the app opens the platform's in `chooser`, tests answer it.
    // An empty file means cancelled.
    struct ChooserAsk
    {
        juce::String title;
        juce::File start;
        juce::String patterns;
        bool save = false;
    };
    std::function<void (const ChooserAsk&, std::function<void (const juce::File&)>)> openChooser;
    // A yes / no question (replacing a file); the app asks in a window, tests answer.
    std::function<void (const juce::String& title, const juce::String& question, std::function<void (bool)>)> ask;
    // The free area of the editor's screen, as the View menu fits sizes into it.
    std::function<juce::Rectangle<int>()> freeArea;
    std::unique_ptr<juce::FileChooser> chooser;
    // ---- overlays: the pad panel, HISTORY and the credits page
    // Opens the pad panel or HISTORY (closing the other overlays first), or closes it.
    void toggleVornPad();
    void toggleHistory();
    // The pad panel's colours, font and frame from the current skin.
    static vorn::pad::Style padStyle();
    // The title's hot spot: closes every overlay, then shows the credits over the whole canvas.
    void openThanks();
    // The credits page's close: hidden, the keyboard back to the editor.
    void closeThanks();
    // Closes HISTORY and the pad panel, each when open.
    void closePanels();
    // Closes each open overlay (HISTORY, the RANDOM and RESET docks, the pad panel) but the one
    // named by the address of its member; only one is ever open, so the order does not matter.
    void closeOverlaysBut (const void* keep);
    // An overlay's close request: overlays ask from inside their own handlers, so it is toggled
    // once those have returned, and only while the editor and that overlay are still there.
    template <typename Overlay>
    std::function<void()> closeLater (std::unique_ptr<Overlay> VornTessivaEditor::*overlay,
                                      void (VornTessivaEditor::*toggleIt)())
    {
        return [safe = juce::Component::SafePointer<VornTessivaEditor> (this), overlay, toggleIt]
        {
            juce::MessageManager::callAsync ([safe, overlay, toggleIt]
            {
                if (auto* editor = safe.getComponent(); editor != nullptr && editor->*overlay != nullptr)
                    (editor->*toggleIt)();
            });
        };
    }
    // The small step back of the overlay toggles: a pending MIDI learn is cancelled; opening an
    // overlay closes the credits, closing one gives the keyboard back to the editor.
    void wayBack (bool closeCredits);
    // Cancels a pending MIDI learn; false when none was pending.
    std::function<bool()> cancelMidiLearn;
    // The MIDI menu of several targets at once (the pad's axes); the MIDI mapping fills it.
    std::function<void (const std::vector<int>& targets, const juce::String& label, juce::Component* at)> onMidiMenuFor;
    std::unique_ptr<vorn::tessiva::ui::HistoryPanel::View> historyPanel;
    std::unique_ptr<vorn::pad::Panel> padPanel;

    // The control built for a parameter row, null for none.
    juce::Component* controlFor (int row) const;
    const juce::String& status() const noexcept { return statusText; }

    // Whether the editor is on screen and not minimised; tests put their own answer here.
    std::function<bool()> showing;
    // The millisecond counter the status line and the timer read; tests put their own clock here.
    std::function<std::uint32_t()> clock;
    // A popup click on a control with a MIDI target: the MIDI mapping shows the control's MIDI
    // menu here (the component clicked and its target).
    std::function<void (juce::Component&, int target)> onMidiMenu;
    // Shows a control's MIDI menu through showMenu, attached to the control; the handler hears
    // the chosen MidiMenuItem, never a dismissal. For the MIDI mapping's onMidiMenu.
    void showMidiMenuOf (juce::Component& control, const vorn::tessiva::ui::MidiMenuFacts& facts,
                         std::function<void (int)> handler);
    // Whether a MIDI learn is armed (the MIDI mapping answers); a message then stays until it ends.
    std::function<bool()> midiLearnPending;

    VornTessivaProcessor& proc;
    vorn::tessiva::LookAndFeel look;
    Content content { *this };

    using Slider = vorn::tessiva::ui::Learnable<juce::Slider>;
    using Switch = vorn::tessiva::ui::Learnable<juce::TextButton>;
    // Choice boxes leave popup clicks to the MIDI menu too: a Ctrl-click must not open the list.
    using Choice = vorn::tessiva::ui::Learnable<juce::ComboBox>;
    using Key = vorn::tessiva::ui::Learnable<vorn::tessiva::ui::IconKey>;

    // ---- header
    Switch prevButton, nextButton;
    juce::TextButton presetButton, saveButton;
    vorn::tessiva::ui::IconKey midiKey { "MIDI", 5 };
    SkinButton skinKey;
    Key randomKey { "RANDOM", 0 }, undoKey { "UNDO", 1 }, redoKey { "REDO", 2 },
        historyKey { "HISTORY", 3 }, resetKey { "RESET", 4 };
    vorn::tessiva::ui::IconKey padKey { "WXYZ", 7 };

    // ---- 01 EL HILO
    vorn::tessiva::ui::ThreadView threadView { proc };
    Choice sourceBox, gridBox;
    juce::TextButton loadButton, recInButton;
    Slider positionKnob, scanKnob, sprayKnob, sizeKnob, densityKnob, chaosKnob, threadKnob;
    vorn::tessiva::ui::MapView mapView { proc };
    juce::TextButton threadsTab, mapTab, stopRecButton;
    Switch freezeSwitch;

    // ---- 02 LAS GOTAS
    Slider pitchKnob, fineKnob, scatterKnob, reverseKnob, spreadKnob;
    Choice stepsBox, shapeBox;

    // ---- 03 KEYS, 04 COLOR, 05 ECHO, 06 SPACE
    Switch keysSwitch, colorSwitch, echoSwitch, spaceSwitch;
    Choice keysModeBox, echoTypeBox, echoTimeBox, spaceTypeBox;
    Slider attackKnob, releaseKnob, toneKnob, resonanceKnob, driveKnob, bitsKnob,
        feedbackKnob, wowKnob, echoSendKnob, spaceSizeKnob, decayKnob, spaceSendKnob;

    // ---- 07 THE MIXER (with the thread levels and WEAVE)
    Slider tempoKnob, mixKnob, lowCutKnob, widthKnob, volumeFader, weaveKnob;
    std::array<Slider, 5> levelFaders;
    Switch drySwitch, lockSwitch;

    // ---- 08 VAIVÉN
    Switch vaivenSwitch, tideSwitch, padSwitch;
    Slider padXBar, padYBar;
    bool padLayout = false;
    Choice routeBox, crossingBox, tideRateBox, tideShapeBox;
    Slider ferryKnob;
    juce::TextButton keepButton;
    vorn::tessiva::ui::VaivenStrip vaivenStrip { proc };

    // ---- 09 LFO
    std::array<Switch, 3> lfoSwitches;
    std::array<Choice, 3> lfoWaveBoxes, lfoRateBoxes, lfoTargetBoxes;
    std::array<Slider, 3> lfoDepthKnobs;
    LfoScope lfoScopes[3] { { proc, 0 }, { proc, 1 }, { proc, 2 } };

    // ---- what the builders register
    std::vector<std::pair<juce::Slider*, int>> knobList;
    std::vector<std::pair<juce::Button*, int>> switchList;
    std::vector<std::pair<juce::ComboBox*, int>> choiceList;
    // Made without the undo manager: the editor's press (or, for a key on a switch or a choice
    // box, the change itself) opens every control's step.
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<vorn::tessiva::ui::SwitchAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<vorn::tessiva::ui::ChoiceAttachment>> choiceAttachments;
    std::vector<std::pair<juce::Component*, juce::String>> labels;

    juce::TooltipWindow tooltips { nullptr, 650 };
    vorn::thanks::NameSpot nameSpot;
    vorn::thanks::Page thanksPage { "VORN MIRREL" };
    std::unique_ptr<juce::PropertiesFile> settings;

    juce::String statusText;
    std::uint32_t statusMs = 0;
    vorn::tessiva::Engine::Snapshot display;
    std::array<juce::Rectangle<int>, 9> zoneBounds;
    juce::String hintText;
    std::array<bool, 8> panelLights {};
    vorn::tessiva::ui::FixedLayer fixedLayer { true };

private:
    int bindSlider (Slider&, int row, juce::Slider::SliderStyle, const juce::String& tooltip);
    void knob (Slider&, int row, const juce::String& caption, const juce::String& tooltip, const juce::String& side);
    void fader (Slider&, int row, const juce::String& caption, const juce::String& tooltip);
    void toggle (Switch&, int row, const juce::String& tooltip, const juce::String& style);
    void choice (juce::ComboBox&, int row, const juce::String& tooltip);

    void pill (juce::TextButton&, const char* text, const juce::String& tooltip);
    void setUpHeader();
    void setUpViews();
    void setUpOverlays();
    void buildControls();
    void setUpMenus();
    bool recordingBusy() const;
    void setInOneGesture (int row, float plain);
    std::array<bool, 8> currentLights() const;
    void timerCallback() override;
    void markHeard (std::uint32_t now);
    void followRecording();
    void storeDockState (const char* key, const vorn::tessiva::ui::RandomDock& dock);
    void sayToDock (vorn::tessiva::ui::RandomDock& dock, const juce::String& text);

    void watchAudio (std::uint32_t now);
    void repaintMoved();
    // The canvas' fixed layer: background, dots, preset box, panels, dividers and captions.
    void paintFixedLayer (juce::Graphics&, const bool (&lit)[9]);
    // Lays the fixed layer down, drawing it anew when the skin or a panel's light changed.
    void drawFixedLayer (juce::Graphics&);

    std::array<juce::Component*, vorn::tessiva::kNumParams> controlOfRow {};
    float shownFreeze = 0.0f;
    // What the moving parts showed when last repainted.
    struct ThreadNames
    {
        bool live = false;
        std::array<const vorn::tessiva::Sample*, vorn::tessiva::Engine::kNumSlots> sounds {};
        std::array<bool, vorn::tessiva::Engine::kNumSlots> sounding {};
        bool operator!= (const ThreadNames& o) const { return live != o.live || sounds != o.sounds || sounding != o.sounding; }
    };
    std::array<int, 3> shownCounts { -1, -1, -1 };
    std::pair<float, bool> shownMeter { -1.0f, false };
    ThreadNames shownNames { true, {}, {} };
    vorn::tessiva::ui::VaivenStrip::Face shownStrip;
    bool wasOnScreen = false;
    std::optional<std::uint32_t> firstTickMs;
    bool audioMissing = false, audioHeard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTessivaEditor)
};
