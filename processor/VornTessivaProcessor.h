#pragma once

#include "engine/Engine.h"
#include "engine/ParamTable.h"
#include "midimap/MidiMap.h"
#include "pad/PadEngine.h"
#include "processor/Ferry.h"
#include "processor/HistorySounds.h"
#include "processor/Map.h"
#include "processor/ParameterState.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// The plug-in's audio processor: the one object the standalone shell or a host creates, feeds,
// saves and restores. It owns the parameter state with its undo history and everything that
// makes the sound.
class VornTessivaProcessor : public juce::AudioProcessor,
                             private juce::Timer
{
public:
    VornTessivaProcessor();
    ~VornTessivaProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // ---- parameters and undo
    static constexpr int kUndoUnits = 30000, kUndoSteps = 50;
    juce::UndoManager undoManager { kUndoUnits, kUndoSteps };
    vorn::tessiva::ParameterState apvts;
    std::array<juce::RangedAudioParameter*, vorn::tessiva::kNumParams> params {};
    std::array<std::atomic<float>*, vorn::tessiva::kNumParams> raw {};

    // Opens a named undo step. Every operation that names a step opens it here: the parameter
    // state is flushed first, so knob moves made just before stay in the step before.
    void beginStep (const juce::String& stepName);
    // Sets every parameter whose value differs, as one undo step under a complete step name.
    void setValues (const vorn::tessiva::ParamValues& values, const juce::String& stepName);
    // ESCARCHA on or off, as one undo step.
    void toggleFreeze();
    // The 75 values as the parameters hold them, each in its row's own units.
    vorn::tessiva::ParamValues plainValues() const;

    // ---- saved state
    // A copy of the parameter state (the PAD child included) with the preset name, factory
    // index and version on it: what user preset files hold.
    juce::ValueTree makeStateTree();

    // Notices for the status line; a notice while no handler is installed is dropped.
    std::function<void (const juce::String&)> onStatus;
    // A notice that may come before any handler listens (a settings file set aside at start):
    // held, and shown once one does, each standing its 5 s before the next.
    void holdNotice (const juce::String& notice);

    // ---- audio block (written on the audio thread, read by the user interface)
    // The values as processed at the end of the last block.
    std::array<std::atomic<float>, vorn::tessiva::kNumParams> shown {};
    std::array<std::atomic<float>, 3> lfoValues {};
    // The millisecond counter at the end of the last block; audio counts as running while this
    // is less than 400 ms old.
    std::atomic<std::uint32_t> lastAudioMs { 0 };
    // Latched once an input block has peaked above 0.0001.
    std::atomic<bool> inputHeard { false };
    vorn::tessiva::Engine engine;

    // ---- presets and RANDOM memory
    // A preset name with its factory index, as an undo step brings it back.
    struct Held
    {
        juce::String name;
        int factory = 0;
    };

    // Loads a factory preset as one undo step; an index outside the bank does nothing.
    void loadFactoryPreset (int index);
    // Adds a step to the open transaction that brings `previous` back on undo.
    void addHeldStep (const Held& previous);
    static juce::File getUserPresetFolder();
    // The 75 values a user preset file holds, or nothing for a file that is not one. Values that
    // are not numbers stay at their defaults and are counted in `unreadable`.
    std::optional<vorn::tessiva::ParamValues> filePresetValues (const juce::File& file, int* unreadable = nullptr) const;
    // How a status line counts those values: "1 VALUE COULD NOT BE READ", "3 VALUES ...".
    static juce::String unreadableValuesText (int unreadable);

    juce::String presetName { "INIT" };
    int factory = 0;

    // The values and preset before the first roll of a run, and the last roll.
    std::optional<vorn::tessiva::ParamValues> original;
    std::optional<Held> originalHeld;
    vorn::tessiva::ParamValues rolled {};
    Held rolledHeld { "INIT", 0 };
    bool showingOriginal = false;
    juce::Random random;

    // RESET: every row of the parts named ("THREAD" .. "LFO", "SHORES") back to its default,
    // and with SHORES the shores emptied, as one undo step named after the parts it touched.
    struct ResetResult
    {
        juce::StringArray named;   // the parts the step names (SHORES only when a shore was set)
        bool changed = false;      // false: everything named was already at its start, no step
    };
    ResetResult applyReset (const juce::StringArray& parts);

    // ---- shores and the VAIVÉN crossing
    // A stored set of control values the crossing can carry the sound to.
    struct Shore
    {
        juce::String name;
        vorn::tessiva::ParamValues values {};
    };
    using Shores = std::array<std::optional<Shore>, 8>;

    // Makes `next` the shores and hands B to H over to the audio thread (A is always the knobs).
    void putShores (const Shores& next);
    // Puts `next` as one undo step named after `label`.
    void changeShores (const Shores& next, const juce::String& label);
    // RESET with SHORES ticked: empties every shore inside the undo step already open, so the
    // values and the shores come back together with one undo.
    void addShoresReset();

    vorn::vaiven::Ferry ferry;
    Shores shores;

    // RESET's hold on the shores: whether any shore B .. H is set, and emptying all eight inside
    // the open undo step (so one undo brings them back with the values). The constructor points
    // them at the shores below; tests may put their own.
    std::function<bool()> shoresHeld;
    std::function<void()> emptyShoresInStep;

    // ---- pad
    // Never null after construction; the block hands it the song, its timer moves the targets.
    std::unique_ptr<vorn::pad::Engine> padEngine;

    // ---- threads and takes
    // A sound put into a slot is also held by `keepAlive`, so that its last release always
    // happens here on the message thread.
    void putThread (int slot, std::shared_ptr<const vorn::tessiva::Sample> sound);
    void swapThread (int slot, std::shared_ptr<const vorn::tessiva::Sample> sound, const juce::String& label);
    bool loadThread (const juce::File& file, int slot);
    int firstEmptyThread() const;
    void tidyThreads();
    static juce::AudioFormatManager& formats();

    // Arms a thread and starts the engine recording; the timer collects the take.
    void startRecording (int slot, bool fromInput);
    void pollRecording();

    std::array<juce::String, 5> slotFiles;   // per slot, a remembered path that failed to load
    std::vector<std::shared_ptr<const vorn::tessiva::Sample>> keepAlive;
    // The sounds the thread swaps in the undo history hold, within their own byte budget.
    vorn::tessiva::HistorySounds historySounds;
    int armedSlot = -1;
    bool recordFromInput = true;

    // ---- MIDI
    // What a MIDI action target (100000 + action) does; named by getMidiActionName.
    enum class MidiAction : int { random = 0, nextPreset, previousPreset, escarcha, tide, undo, redo };
    static juce::String getMidiActionName (int action);
    // The display text of a MIDI target: a row's name, "WXYZ X".."WXYZ W" or an action's name.
    juce::String describeMidiTarget (int target) const;
    // The MIDI follow-ups of one timer tick: learn hints and notices, program changes, actions.
    void runMidi();
    // The 100 ms timer's work, in its order; does nothing off the message thread.
    void runFollowUps();

    std::unique_ptr<vorn::MidiMap> midiMap;
    std::atomic<int> midiChannel { 0 };      // listen channel 1..16, 0 = omni
    std::atomic<int> midiOutChannel { 1 };
    std::atomic<bool> programChange { true };
    std::atomic<bool> midiThru { false };
    bool randomRequested = false;            // set by the MIDI action RANDOM; the editor rolls
    // The file the standalone shell keeps the saved state in (none in a host). Learned links
    // reach "MIDI Map.xml" at once while the shell saves the state only now and then, so after a
    // crash the file is newer than the state; the first restore then keeps the file's links.
    std::function<juce::File()> shellStateFile;

    // ---- map
    // Previews a MAP sound (a negative index stops the preview). A sound that is not loaded yet
    // is asked for, and handed over by completeAudition once the map holds it.
    void audition (int mapIndex);
    // The map view's timer: hands a waited-for MAP sound to the audition voice once loaded.
    void completeAudition();
    // The map view hidden or gone: ends the preview.
    void stopAudition();

    // Declared after every shared member, so it goes first: its background jobs stop before
    // anything they use goes (the audio-thread scratch below is never theirs).
    vorn::tessiva::Map map;
    int auditionIndex = -1;     // the MAP sound being previewed, -1 = none
    int auditionWaiting = -1;   // the MAP sound asked for but not loaded yet, -1 = none

private:
    // ---- audio-thread scratch, sized in the prepare step
    vorn::tessiva::ParamValues blockValues {};   // the block's working copy, the engine's input
    double beatClock = 0.0;                      // the processor's own song position in quarter notes
    juce::MidiBuffer midiScratch;                // the block's filtered MIDI
    float lastPosition = -1.0f;                  // POSITION at its last move, -1 = none yet
    juce::AudioBuffer<float> sideBuffer;         // the block's side-chain input
    std::array<float, vorn::tessiva::kNumParams> knobs01 {};     // the block's values, normalised
    std::array<float, vorn::tessiva::kNumParams> crossed01 {};   // the shores blended, normalised

    struct Song
    {
        bool hosted = false;
        double bpm = 120.0;
        double tempo = 120.0;
        double ppq = 0.0;
        bool hasPpq = false;
        int beatsPerBar = 4;
        bool playing = false;
    };

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void takeParameterSnapshot() noexcept;
    Song readSong() const noexcept;
    void crossShores (const Song& song, int samples) noexcept;
    void prepareInput (juce::AudioBuffer<float>& buffer) noexcept;
    void renderChunks (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const Song& song) noexcept;
    void publish() noexcept;
    // Sends one status line to the editor's handler, if one is installed (message thread).
    void report (const juce::String& notice) const;
    std::shared_ptr<const vorn::tessiva::Sample> slotSound (int slot) const;
    std::shared_ptr<const vorn::tessiva::Sample> cachedMapSound (int mapIndex);
    void handToAudition (std::shared_ptr<const vorn::tessiva::Sample> sound);
    // How many of the oldest undo steps must go before a swap of `before` for `after` on `slot`
    // joins, so the history's sounds stay within their budget.
    int stepsToDropFor (int slot, const vorn::tessiva::Sample* before, const vorn::tessiva::Sample* after) const;
    // Adds a sound to `keepAlive` once.
    void keepSoundAlive (const std::shared_ptr<const vorn::tessiva::Sample>& sound);
    void timerCallback() override;
    juce::String midiFileNotice;   // what reading the MIDI map file refused, shown once a handler listens
    juce::String midiWriteNotice;  // a restore's write of the MIDI map file that failed, shown the same way
    void showHeldNotices();
    juce::StringArray heldNotices;
    std::optional<std::uint32_t> heldNoticeMs;   // when the last held notice (or the MIDI map's) was shown

    // The MIDI parts of the saved state: the MIDI map's links and the MIDI settings.
    void writeMidiState (juce::ValueTree& root) const;
    void readMidiState (const juce::ValueTree& midiMap, const juce::ValueTree& settings);
    bool midiFileIsNewerThanState() const;
    bool stateRestored = false;    // a first restore after start-up may keep a newer MIDI map file
    void writeThreads (juce::ValueTree& root) const;
    void restoreThreads (const juce::ValueTree& threads, const juce::ValueTree& oneThread);
    void restoreParameters (juce::ValueTree& tree);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTessivaProcessor)
};
