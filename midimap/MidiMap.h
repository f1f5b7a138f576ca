#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn
{

// Links MIDI controls (control changes, notes and NRPN controls on 16 channels) to MIDI
// targets: 0..74 the parameter rows, 75..78 the pad axes, 100000..100006 the actions.
//
// Two threads share the link tables without a lock. Every table word is an atomic 32-bit
// integer: writers exchange, readers load, and writers publish in an order that keeps readers
// safe (a CC link's response before its target; an NRPN slot's control word cleared first and
// set last). The audio thread reads the tables for every event and learns links itself; what
// it cannot do (notices, file writes, actions, program changes) it posts in one-slot mailboxes
// that the processor's 100 ms timer empties, so a newer post replaces an older one and the
// audio thread never waits.
class MidiMap
{
public:
    enum Source : int { cc = 0, note = 1, nrpn = 2 };
    enum Mode : int { absolute = 0, relativeTwos = 1, relativeOffset = 2, relativeSignbit = 3, fourteenBit = 4 };

    static constexpr int kNumTargets = 79;           // the 75 rows, then padX, padY, padZ, padW
    static constexpr int kFirstAction = 100000;
    static constexpr int kNumActions = 7;
    static constexpr int kControls = 16 * 128;       // control index = (channel - 1) * 128 + number
    static constexpr int kNrpnSlots = 128;
    // Bit of `learnedLink` that marks a learned NRPN; its low bits then hold ((channel - 1) << 14 | number) + 1.
    static constexpr std::int32_t kLearnedNrpn = 0x40000000;

    // How a CC or NRPN link responds, packed in one word: bits 0-2 mode, 3 invert, 4 pickup,
    // 8-19 min x 4095, 20-31 max x 4095. The word 0 reads as absolute over 0..1.
    struct Response
    {
        Mode mode = absolute;
        bool invert = false;
        bool pickup = false;
        int minStep = 0;
        int maxStep = 4095;

        float min() const noexcept { return (float) minStep / 4095.0f; }
        float max() const noexcept { return (float) maxStep / 4095.0f; }

        // The word is unpacked as unsigned, so the top field never reads as negative.
        static Response unpack (std::int32_t word) noexcept;
        std::int32_t pack() const noexcept;
        // A 0..1 bound to its 12-bit step: nearest in single precision, ties to even.
        static int stepOf (float value) noexcept;
    };

    // What a learned CC or NRPN link starts with: absolute over 0..1.
    static constexpr std::int32_t kLearnedResponse = (std::int32_t) 0xFFF00000u;

    struct NrpnSlot
    {
        std::atomic<std::int32_t> control { 0 };   // ((channel << 14) | number) + 1; 0 = free
        std::atomic<std::int32_t> target { 0 };    // target + 1
        std::atomic<std::int32_t> response { 0 };
    };

    // One complete set of links.
    struct Layer
    {
        std::array<std::atomic<std::int32_t>, kControls> cc {};        // target + 1; 0 = none
        std::array<std::atomic<std::int32_t>, kControls> note {};      // target + 1; 0 = none
        std::array<std::atomic<std::int32_t>, kControls> response {};  // of the CC link
        std::array<NrpnSlot, kNrpnSlots> nrpn {};

        void clear() noexcept;
        int nrpnInUse() const noexcept;
        bool empty() const noexcept;
    };

    // One link as a plain record, for menus, files and notices.
    struct Link
    {
        int channel = 1;
        int number = 0;
        int target = 0;
        Source source = cc;
        Mode mode = absolute;
        float min = 0.0f;
        float max = 1.0f;
        bool invert = false;
        bool pickup = false;
        bool fromMap = false;
    };

    // A named front-panel role ("MAIN 1", "SWITCH 3", "PAD X", "MIX", "RANDOM", ...) that
    // controller maps may assign by name instead of by parameter ID.
    struct Job
    {
        juce::String name;   // trimmed and upper-cased
        int target = -1;
    };

    // The outcome of loading a controller map; `message` is shown after "CONTROLLER  |  ".
    struct LoadResult
    {
        bool ok = false;
        int links = 0;       // links in the controller layer after the load
        int missing = 0;     // assignments that gave no link
        juce::String name;
        juce::String message;
        bool written = true; // the MIDI map file was written after the load
    };

    // One walk over the controllers folder: the maps that fit this product, sorted by name,
    // their labels, and one "CONTROLLER  |  ..." line for every map file that could not be read.
    struct MapListing
    {
        std::vector<juce::File> files;
        juce::StringArray names;
        juce::StringArray notices;
    };

    // Bounds of a walk and of one controller-map file: anything bigger is not a map of ours.
    static constexpr int kMaxMapFiles = 500;
    static constexpr juce::int64 kMaxMapBytes = 1024 * 1024;
    static constexpr int kMaxMapDepth = 16;

    // `targetParameters`: index = MIDI target 0..78; a null entry is no parameter.
    explicit MidiMap (std::vector<juce::RangedAudioParameter*> targetParameters);

    // ---- link edits, message thread unless said
    // Learns one link (CC, note or NRPN) for a target, removing every other link to it from
    // both layers. Audio thread or message thread; lock-free.
    void linkUser (Source source, int channel, int number, int target) noexcept;
    // Removes every link to a target from both layers; keeps the map as it was for the links
    // menu's one-step undo and writes the MIDI map file; false when that write failed.
    bool forget (int target);
    // Every link of both layers, user layer first: CC links, notes, then NRPN slots.
    std::vector<Link> getLinks() const;
    static juce::String describeControl (const Link& link);

    // Arms a learn for a target and restarts the learn hints' bookkeeping.
    void startLearning (int target);
    // Ends an armed learn; false when none was armed.
    bool cancelLearning();

    // ---- the audio thread's half
    // Walks the block's (filtered) events: learns, moves linked parameters, toggles switches,
    // posts actions and program changes. Removes no event. Allocates nothing and takes no lock
    // of ours; the one wait is the framework's parameter listener lock (see setTarget).
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    // ---- the MIDI_MAP tree and the MIDI map file
    // The MIDI_MAP tree of both layers: user CC LINKs, then NOTES, NRPNS and CONTROLLER_MAP.
    // The saved state stores it as its MIDI_MAP child.
    juce::ValueTree toTree() const;
    juce::ValueTree linkTree (const Link& link) const;
    // Replaces both layers and the controller map's name from a MIDI_MAP tree and writes the
    // file when `save` is on; a tree of any other type changes nothing. Bumps `generation` and
    // drops the links menu's undo snapshot. Returns how many links it dropped as unreadable
    // (unknown target, action outside 0..6, numbers that are not numbers or not finite, channels,
    // controls and actions that are not whole, no free NRPN slot) or lost to a later link on the
    // same control.
    int fromTree (const juce::ValueTree& tree, bool save);
    // Writes one LINK node into one layer; false when the node was dropped. `replacedOne` is set
    // when the link took the place of one already on its control.
    bool readLink (const juce::ValueTree& node, Layer& layer, Source fallback, bool* replacedOne = nullptr);
    static Mode parseMode (const juce::String& keyword);

    // "MIDI Map.xml" in the product folder.
    juce::File defaultFile() const;
    // Writes toTree() to the file through a temporary file beside it; false when it failed,
    // with the old file left as it was.
    bool saveDefault() const;
    // Reads the file at start (without writing it back). Answers the status line to show: empty
    // when the file was read whole or is missing, else what was refused or dropped.
    juce::String readDefault();
    // What a status line adds when a write of the file failed: the file, by name.
    juce::String notWritten() const;

    // ---- front-panel jobs and controller maps (message thread)
    // The target of the first job whose name equals `name` trimmed and upper-cased; -1 for none.
    int jobTarget (const juce::String& name) const;

    // "Brisvane/Controllers" in the user's music folder; it need not exist.
    static juce::File controllersFolder();
    // 0: not for this product, 1: for every product, 2: for this product.
    int matchesProduct (const juce::var& product) const;
    // A controller map of any version above 0 with a template for this product or every product.
    bool fitsProduct (const juce::var& json) const;
    // What in a parsed map does not have the type and range a controller map allows, as one
    // upper-case line; empty for a sound map.
    static juce::String checkControllerMap (const juce::var& json);
    // Replaces the controller layer with the map's links for this product; keeps the map as it
    // was in `undoTree` and writes the MIDI map file. A refused map changes nothing.
    LoadResult loadControllerMap (const juce::var& json, const juce::String& fileName);
    // Reads, checks and loads one map file; a file that cannot be read changes nothing.
    LoadResult loadControllerMapFile (const juce::File& file);
    // Takes the controller map out (undoable through the links menu) and writes the file; false
    // when that write failed.
    bool unloadControllerMap();

    // The walk itself, bounded: at most kMaxMapFiles map files, never following a link cycle,
    // reading only regular files. Touches no member but `productName`, so any thread may run it;
    // `keepGoing` is asked before each file.
    MapListing listControllerMaps (const std::function<bool()>& keepGoing = {}) const;
    std::vector<juce::File> findControllerMaps() const { return listControllerMaps().files; }
    // Runs the walk on a background thread and hands the listing back on the message thread:
    // `controllerMaps` and `controllerMapNames` are replaced, then `done` is called. A newer
    // scan replaces one still running; a map that goes first drops its listing.
    void scanControllerMaps (std::function<void (const MapListing&)> done);
    bool isScanning() const noexcept;

    // The parameter behind a target, or null.
    juce::RangedAudioParameter* parameterOf (int target) const noexcept;
    bool isSwitchLike (int target) const noexcept;
    static bool isAction (int target) noexcept { return target >= kFirstAction && target < kFirstAction + kNumActions; }

    // ---- members
    const std::vector<juce::RangedAudioParameter*> targets;
    const juce::String productName { "VORN TESSIVA" };
    juce::String mapName;            // the loaded controller map; empty = none
    // The file holds the links as they are: it was read whole at start or written since. A
    // file refused at start, or a failed write, leaves it false.
    mutable bool fileHoldsLinks = false;

    Layer userLayer;                 // learned links and those of the MIDI map file
    Layer mapLayer;                  // the loaded controller map's links
    std::vector<Job> jobs;           // the product's front-panel jobs, in lookup order
    juce::ValueTree undoTree;        // the map before the last menu change; invalid = nothing to undo
    std::vector<juce::File> controllerMaps;   // the last listing, as the links menu numbers it
    juce::StringArray controllerMapNames;     // their labels, in the same order

    // Learn bookkeeping (message thread only).
    std::uint32_t learnStartMs = 0;
    int blocksAtLearn = 0;
    int keysAtLearn = 0;
    int hintDelayMs = 4000;
    bool timeHintShown = false;
    bool keyHintShown = false;
    // The millisecond counter the learn hints read; tests put a clock of their own here.
    std::function<std::uint32_t()> clock { [] { return juce::Time::getMillisecondCounter(); } };

    std::atomic<int> midiBlocks { 0 };       // audio blocks that carried MIDI
    std::atomic<int> learnKeys { 0 };        // note-ons met while a continuous target was being learned
    std::atomic<int> learnTarget { -1 };     // the target being learned; -1 = none
    std::atomic<int> learnedLink { 0 };      // CC or note: control index + 1, source << 16; NRPN: see kLearnedNrpn
    std::atomic<int> pendingAction { -1 };
    std::atomic<int> pendingProgram { -1 };
    std::atomic<int> nrpnLinks { 0 };        // NRPN slots in use in both layers
    std::atomic<int> generation { 0 };       // bumped when values or links are replaced wholesale

private:
    void handleNote (int channel, int number) noexcept;
    void handleController (int channel, int number, int value) noexcept;
    bool handleNrpnData (int channel, int number, int value) noexcept;
    void applyController (int target, std::int32_t word, int index, int value, int previous) noexcept;
    void applyFinePart (int target, std::int32_t word, int coarseIndex, int value) noexcept;
    void applyNrpn (int target, std::int32_t word, int stateIndex, int value14) noexcept;
    void stepTarget (int target, std::int32_t word, int steps) noexcept;
    bool passesPickup (int target, bool& caughtFlag, float& last, float value) noexcept;
    void setTarget (int target, float value) noexcept;
    void toggleTarget (int target) noexcept;
    bool learnControl (Source source, int channel, int number, std::int32_t posted) noexcept;
    void countNrpnLinks() noexcept;

    std::array<bool, kNumTargets> switchLike {};

    // Declared last, so a running walk stops before any member goes.
    class Scan;
    std::shared_ptr<Scan> scan;
    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiMap)

    // The audio thread's own state: plain memory nothing else touches.
    std::array<std::uint8_t, kControls> lastCc {};
    std::array<bool, kControls> caught {};
    std::array<float, kControls> lastSent {};
    std::array<bool, 2 * kNrpnSlots> nrpnCaught {};
    std::array<float, 2 * kNrpnSlots> nrpnLast {};
    std::array<int, 16> nrpnNumber {};        // per channel - 1: CC 99 high bits, CC 98 low bits
    std::array<std::uint8_t, 16> nrpnMsb {};  // per channel - 1: the last data entry MSB
    std::array<bool, 16> nrpnSelected {};     // per channel - 1: CC 99/98 came after the last CC 101/100
    int seenGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMap)
};

} // namespace vorn
