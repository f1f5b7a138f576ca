#pragma once

#include "engine/Engine.h"
#include "look/FixedLayer.h"
#include "look/TextLine.h"
#include "views/ViewLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VornTessivaProcessor;

namespace vorn::tessiva::ui
{

// Where things sit on the thread view, for a view of w x h pixels, in the view's own
// coordinates. In LIVE one strand stands for the live input.
struct ThreadGeometry
{
    ThreadGeometry (float width, float height, bool live);

    float w = 0, h = 0;          // the inner area (2, 2, w, h)
    float top = 0;               // the sky's lower edge
    float band = 0;              // height of the threads' band below the sky
    float rowH = 0;
    float span = 0;              // L: strands run from x = 20 to 20 + span
    float levelX = 0;
    float sunRangeX = 0, sunRangeY = 0;
    bool live = false;

    float rowY (int row) const;
    float sag() const;
    // The centre line of a row at u (0..1 along the strand).
    juce::Point<float> along (int row, float u) const;
    juce::Rectangle<float> nameLabel (int row) const;
    juce::Rectangle<float> levelKnob (int row) const;
};

// The landscape of the THREADS tab: THE WIND above, the five threads between two posts, THE
// GROUND below and THE SUN over everything. Every gesture on it moves the sound's placement
// parameters; sound files dropped on it load onto threads.
class ThreadView : public juce::Component,
                   public juce::FileDragAndDropTarget
{
public:
    enum class Zone { outside = 0, threads = 1, wind = 2, ground = 3, sun = 4, threadName = 5, threadLevel = 6 };

    explicit ThreadView (VornTessivaProcessor& processor);
    ~ThreadView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    Zone zoneAt (juce::Point<float> p) const;
    juce::Point<float> sunCentre() const;
    float threadAtY (float y) const;
    ThreadGeometry geometry() const;
    // The editor timer's step: takes its copy of the display block and the five thread sounds
    // (each under the engine's slot lock), moves the frost toward the engine's and the clock on.
    void takeDisplay (const Engine::Snapshot& display, Engine& engine, std::uint32_t nowMs);
    // The editor timer's repaint, after `takeDisplay`: the whole view when anything it shows but
    // the specks and the drops changed, else only the places a speck or a drop left or came to.
    void repaintMoved();
    // Sets a row in its own units, opening the row's change gesture on its first move.
    void set (int row, float value);

    // The hint line's text for a zone, and a thread's name label.
    static juce::String hintFor (Zone zone);
    struct Label
    {
        juce::String text;
        enum class Kind { loaded, missing, empty, recording } kind = Kind::empty;
    };
    static Label labelFor (int row, const Sample* sound, const juce::String& rememberedFile,
                           bool armed, int recordState, float recordSeconds);
    // The integer hash that places specks and crystals, the same every frame.
    static float hash (std::uint32_t v);

    std::function<juce::String()> caption;
    std::function<void (const juce::String&)> say;
    std::function<void (int)> onThreadName;
    // What lies behind the view where its frame leaves the corners free, in the view's own
    // coordinates. Given it, the view paints itself whole (it is opaque) and keeps the parts
    // that only the skin and size change (what is behind, the frame, the sky's tint) as one
    // picture, drawn again after `forgetGround`.
    void setPaintBehind (std::function<void (juce::Graphics&)> painter);
    void forgetGround() noexcept { ground.forget(); }

    // Written by the editor's timer: its copies of the display block and the thread sounds.
    Engine::Snapshot snapshot;
    std::array<std::shared_ptr<const Sample>, Engine::kNumSlots> samples;
    float frost = 0.0f;
    float clock = 0.0f;
    std::uint32_t lastTick = 0;
    // The millisecond counter that decides whether shown values are fresh.
    std::uint32_t (*now) () = juce::Time::getMillisecondCounter;

    int row = 0;
    Zone pressZone = Zone::outside;
    Zone hoverZone = Zone::outside;
    bool dragHover = false;
    juce::Point<float> pressPoint;
    float startA = 0.0f, startB = 0.0f;
    std::vector<int> gestures;

private:
    bool isLive() const;
    float raw (int row) const;
    float shown (int row) const;
    int rowOfName (juce::Point<float> p) const;
    int rowOfLevel (juce::Point<float> p) const;
    void endGestures();
    static bool isSoundFile (const juce::String& path);

    void paintAll (juce::Graphics&, const ThreadGeometry&, const ViewLook&);
    // Whether what lies between the specks and the drops is laid down from its picture.
    bool layered (const ThreadGeometry&) const;
    void paintBetween (juce::Graphics&, const ThreadGeometry&, const ViewLook&);
    bool mayPaint (juce::Rectangle<float> area) const
    {
        const auto reach = area.getSmallestIntegerContainer().expanded (1);
        return within.intersects (reach) && (clipped == nullptr || clipped->clipRegionIntersects (reach));
    }
    // The bounds of what the paint under way may reach (while the places a quiet tick dirtied are
    // painted one by one, the one under way with the columns in its rows; while a picture is
    // drawn, all of the view), and the place under way.
    juce::Rectangle<int> within;
    std::optional<juce::Rectangle<int>> place;
    // The clip's own rectangles: in a place, the columns in its rows bound most of the view's
    // right side with the place.
    const juce::Graphics* clipped = nullptr;
    std::array<juce::Rectangle<float>, 40> specks {};
    // The last column inside the frame and the view's own last one. The framework draws a shape
    // cut by its clip's right edge with a trace of what lies beyond in the last column, so every
    // place is painted with those columns in its rows, as a whole paint reaches them.
    std::array<juce::Rectangle<int>, 2> rightColumns() const;
    void paintGround (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintSpecks (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintSun (juce::Graphics&, const ViewLook&) const;
    juce::Point<float> lightPoint (const ThreadGeometry&) const;
    void paintLight (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintThread (juce::Graphics&, const ThreadGeometry&, const ViewLook&, int row) const;
    void paintRowMarks (juce::Graphics&, const ThreadGeometry&, const ViewLook&, int row) const;
    void paintLiveEnds (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintSizeBracket (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintDrops (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    void paintTexts (juce::Graphics&, const ThreadGeometry&, const ViewLook&) const;
    juce::Rectangle<float> speckAt (int speck, const ThreadGeometry&) const;
    // Where a drop and its hanging thread and tail paint, with room for their soft edges.
    juce::Rectangle<int> dropCover (const Engine::Snapshot::Drop&, const ThreadGeometry&) const;

    // Everything the view shows apart from the specks and the drops: while it stays the same, a
    // tick repaints only where those moved.
    struct Face
    {
        int width = 0, height = 0, skin = 0;
        bool live = false, dragHover = false, anyCaption = false;
        Zone hover = Zone::outside;
        float playPosition = 0, thread = 0, sizeFraction = 0, frost = 0;
        std::array<float, 6> sun {};          // COLOR's switch and the shown values the sun and SPRAY show
        std::array<float, Engine::kNumSlots> levels {};
        std::array<std::weak_ptr<const Sample>, Engine::kNumSlots> sounds;
        std::array<juce::String, Engine::kNumSlots> files;
        int armed = -1, recordState = 0;
        float recordSeconds = 0;
        juce::String caption;

        bool sameAs (const Face&) const;
    };
    Face currentFace() const;
    std::optional<Face> shownFace;
    // What the ticks since the last paint asked to repaint, in rectangles that do not overlap.
    juce::RectangleList<int> moved;
    static constexpr int kSpecks = 40;
    // The screen's pixels to one of the view's, as the last tick found it: specks stand on
    // half-pixel steps of the screen.
    float speckScale = 1.0f;
    std::array<std::pair<juce::Rectangle<float>, juce::Rectangle<int>>, kSpecks> shownSpecks {};
    std::vector<std::pair<Engine::Snapshot::Drop, juce::Rectangle<int>>> shownDrops;

    VornTessivaProcessor& processor;
    std::function<void (juce::Graphics&)> paintBehind;
    // A thread's outlines (its dashed line, or its five fibres stroked) depend only on its sound,
    // the view's size and the scale, so they are kept until one of those changes.
    struct Outlines
    {
        std::weak_ptr<const Sample> sound;
        bool empty = true;
        float w = -1.0f, h = -1.0f, scale = 0.0f;
        std::array<juce::Path, 5> paths;
        // An empty thread's dashes in runs along the strand, each filled only where it may paint.
        std::vector<juce::Path> dashes;
        // Each fibre stroked again in short lengths: one stands for the whole fibre over the
        // columns from `from` to `to` (the ends it lacks lie well outside them).
        struct Piece { float from = 0, to = 0; juce::Path path; };
        std::array<std::vector<Piece>, 5> pieces;
        juce::Rectangle<float> bounds;
    };
    mutable std::array<Outlines, Engine::kNumSlots> outlines;
    const Outlines& outlinesOf (int row, const ThreadGeometry&, float scale) const;
    FixedLayer ground { true };
    // The sun, the light and the threads, over the specks and under the drops: drawn into a
    // picture once for each face the view shows, and laid down from it at every paint (but in
    // LIVE, without a canvas behind the view, and while the face changes from paint to paint).
    FixedLayer between;
    std::uint64_t betweenKey = 0;
    std::optional<Face> betweenFace;
    // The face of the last paint, how many paints in a row showed a new one, and whether this
    // paint draws what lies between directly (and the last one did, where it would have laid it down).
    std::optional<Face> paintedFace;
    int changingPaints = 0;
    bool direct = false, drewDirectly = false;
    // The caption, the hint line, the notice and the five names, kept laid out.
    mutable std::array<lines::Kept, 3 + Engine::kNumSlots> texts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadView)
};

} // namespace vorn::tessiva::ui
