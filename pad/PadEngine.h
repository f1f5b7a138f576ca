#pragma once

// The pad engine: four axis parameters X, Y, Z, W that either each move one chosen control
// (AXES) or, through the dot's X and Y, blend four corner controls (CORNERS); DRIVE moves the dot
// along a shape in time with the song. The pad's settings live in the PAD child of the parameter
// state's tree, so they are saved, restored and undone with the parameters. A 16 ms timer on the
// message thread turns axis changes, from wherever they come, into moves of the targets.

#include "pad/PadSurroundings.h"
#include "pad/PadTemplate.h"
#include "pad/PadTemplatesFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorn::pad
{

class Engine : private juce::Timer,
               private juce::AudioProcessorValueTreeState::Listener,
               private juce::ValueTree::Listener
{
public:
    // What the product hands the pad: which of its parameters may be targets, how menus group
    // them, its factory templates and where the user's templates are kept.
    struct Setup
    {
        std::vector<juce::RangedAudioParameter*> targetable;   // in table order; a target is an index here
        std::function<juce::String (int)> sectionName;          // "" outside the list or without a section
        std::vector<Template> factoryTemplates;                 // menu order, the first is the default
        juce::File templatesFile;
        bool offerRandom = false;                               // the panel may roll new targets
        juce::String idPrefix { "pad" };                        // the axis parameter IDs' prefix
    };

    // One target of an open touch with its normalised value when the touch began.
    struct Touch
    {
        int target = -1;
        float start = 0.0f;
    };

    Engine (juce::AudioProcessorValueTreeState& state, Setup&& setup,
            std::unique_ptr<Surroundings> surroundings = Surroundings::real());
    ~Engine() override;

    // ---- settings, read from the PAD child at every call (defaults when missing)
    bool isOn() const;
    bool isCorners() const;
    bool isHold() const;
    bool isDriveOn() const;
    int driveRate() const;
    int driveShape() const;
    float driveSize() const;
    juce::String templateName() const;

    // Target indexes into `targetable`, -1 for none or an ID that names no targetable parameter.
    int axisTarget (int axis) const;
    int cornerTarget (int corner) const;
    bool cornerDown (int corner) const;
    // The corner target in CORNERS mode, else the axis target.
    int target (int i) const;

    // Sets one PAD property inside whatever undo transaction is open; opens and names none.
    void set (const juce::String& name, const juce::var& value);
    // DRIVE on starts from the dot where it is; off ends an open touch.
    void setDrive (bool on);
    void setHold (bool on);
    // Writes every field of a template; with undoable false it leaves no undo trace.
    void applyTemplate (const Template& t, bool undoable);
    // A state that names no target yet gets the first factory template, without an undo step.
    void ensureSetup();

    // The user's templates as the file holds them now; empty when it is missing or damaged.
    std::vector<Template> userTemplates() const;
    // The same, with the reason when the file was not read whole and so may not be written over.
    TemplatesRead readUserTemplates() const;
    // Replaces the file with the list; false when it could not be written.
    bool writeUserTemplates (const std::vector<Template>& templates) const;

    // A target's text at a normalised value, with its unit once; "" for an index outside the list.
    juce::String valueText (int index, float value) const;

    // ---- motion
    // Opens one touch: records the dot and each current target's start, begins their gestures.
    void beginTouch();
    // Ends the gestures of the open touch and forgets it.
    void endTouch();

    // The 16 ms step: replaced tree, set-up, axis moves, DRIVE or the touch's end, foreground.
    void timerCallback() override;

    // Told of every parameter the engine moves as motion (unrecorded); may be empty.
    std::function<void (juce::RangedAudioParameter&)> onMotion;

    // Puts other clocks, foreground and windows in place (tests script them).
    void useSurroundings (std::unique_ptr<Surroundings> replacement);

    // ---- shared with the pad panel (message thread, except where atomic)
    juce::AudioProcessorValueTreeState& apvts;
    const std::vector<juce::RangedAudioParameter*> targetable;
    const std::function<juce::String (int)> sectionName;
    const std::vector<Template> factoryTemplates;
    const juce::File templatesFile;
    const bool offerRandom;
    const juce::String idPrefix;

    std::array<juce::RangedAudioParameter*, kNumAxes> axes {};
    // Set by a change of an axis parameter on any thread, consumed by the timer. The panel's own
    // quiet writes mark it too: the panel sets `last` to what it wrote, so the timer sees no move,
    // while a MIDI or host move arriving meanwhile is never lost.
    std::array<std::atomic<bool>, kNumAxes> dirty {};
    // Set with `dirty` when the move came from off the message thread (a MIDI link, a host's
    // automation): the targets it moves follow as motion, unrecorded.
    std::array<std::atomic<bool>, kNumAxes> movedElsewhere {};
    std::array<float, kNumAxes> last {};
    bool touching = false;
    bool held = false;                   // the panel holds the dot or a bar
    std::atomic<bool> quiet { false };   // raised by the panel around its own writes of X and Y
    std::atomic<bool> redirected { false };
    float touchX = 0.5f, touchY = 0.5f;
    std::vector<Touch> touched;
    juce::uint32 lastTouchMs = 0;
    int changes = 0;                     // bumped by every change the panel must show

    // The song, stored by the audio thread once per block (relaxed: each stands alone).
    std::atomic<double> songBpm { 120.0 };
    std::atomic<double> songPpq { 0.0 };
    std::atomic<bool> songPlaying { false };

    // DRIVE
    float centreX = 0.5f, centreY = 0.5f;
    double phase = 0.0;                  // the free-running phase in turns
    double lastTickMs = 0.0;             // 0 = no tick yet
    int driftStep = -1;                  // the quarter turn of the current DRIFT leg, -1 = none
    bool drove = false;                  // the last tick's DRIVE step moved the dot
    juce::Point<float> driftFrom, driftTo;
    juce::Random random;

    // Leaving the foreground
    bool lowered = false;
    std::vector<juce::Component::SafePointer<juce::Component>> loweredWindows;

private:
    juce::ValueTree pad() const;
    float axisValue (int axis) const;
    int findTarget (const juce::String& id) const;

    // Sets a parameter; as motion (no undo action) when no gesture of the person caused it.
    void write (juce::RangedAudioParameter& parameter, float normalised, bool motion);
    void moveAxisTargets (const std::array<bool, kNumAxes>& moved, bool motion);
    void blendCorners (bool motion);
    void driveStep (double dt);
    juce::Point<double> driftPoint (double turns, double size, juce::Point<double> centre);
    void followForeground();

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    std::unique_ptr<Surroundings> surroundings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};

} // namespace vorn::pad
