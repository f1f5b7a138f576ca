// The MAP's keys, chips, gestures, preview and recording hand-overs and its timer; its painting
// is in MapViewPaint.cpp.
#include "views/MapView.h"

#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"
#include "processor/VornTessivaProcessor.h"
#include "views/PopupClick.h"

namespace vorn::tessiva::ui
{
namespace
{

// Turns pointer movement over the plane into sounds heard, takes recorded and threads loaded. A
// pixel position goes through toMap into map coordinates, stoneAt picks a stone from the view's
// own copy, and that stone's index is passed to the processor. mouseDown, hear and mouseUp make
// one gesture, tied together by dragging and recording. The timer refreshes the copy under the
// map's lock and then drops hovered and lastHeard if they no longer fit it. It runs only while the
// view is visible, and hiding the view also ends the preview and disarms REC.
constexpr float kHitRadius = 28.0f;
constexpr int kTickMs = 33;

} // namespace

MapView::MapView (VornTessivaProcessor& p)
    : processor (p)
{
    // The callbacks capture this, which holds because both keys are members of the view.
    folderKey.getProperties().set ("style", "pill");
    folderKey.setTooltip ("FOLDER: the folder of sounds the MAP lays out (and its folders inside, up to 3000 sounds). Kept with the song");
    folderKey.onClick = [this] { chooseFolder(); };
    addAndMakeVisible (folderKey);

    recKey.getProperties().set ("style", "pill");
    recKey.setClickingTogglesState (true);
    recKey.setTooltip ("REC: on, everything you hear while you drag across the MAP is recorded; let go and the take becomes the INTO thread "
                       "(kept in Music / Brisvane / VORN TESSIVA / Takes; UNDO takes it back)");
    // The key has already flipped when onClick runs, so its toggle state is the new one.
    recKey.onClick = [this] {
        recordArmed = recKey.getToggleState();
        repaint();
    };
    addAndMakeVisible (recKey);

    openChooser = [this] (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done) {
        openPlatformChooser (title, start, std::move (done));
    };
}

MapView::~MapView()
{
    // The processor is held by reference and called here, so it must outlive the view.
    stopTimer();
    stopPreview();
    chooser.reset();
}

// ---- geometry

juce::Rectangle<float> MapView::plane (float w, float h)
{
    // Margins are 14 px at each side, 32 above and 22 below. A 400 x 300 view gives a plane of 372
    // x 246 at (14, 32), and a view too small for the margins gives an empty plane, not a negative
    // one.
    return { 14.0f, 32.0f, juce::jmax (w - 28.0f, 0.0f), juce::jmax (h - 54.0f, 0.0f) };
}

juce::Point<float> MapView::toPixel (juce::Point<float> m, float w, float h)
{
    const auto r = plane (w, h);
    // Map y grows upwards and pixel y downwards, hence 1 - y. In a 400 x 300 view the point (0.5,
    // 0.25) lands at pixel (200, 216.5).
    return { r.getX() + r.getWidth() * m.x, r.getY() + r.getHeight() * (1.0f - m.y) };
}

juce::Point<float> MapView::toMap (juce::Point<float> p, float w, float h)
{
    const auto r = plane (w, h);
    // An empty plane would divide by zero, so it yields 0. The result is clamped, so a drag that
    // leaves the plane carries on along its edge.
    const float x = r.getWidth() > 0.0f ? (p.x - r.getX()) / r.getWidth() : 0.0f;
    const float y = r.getHeight() > 0.0f ? (r.getBottom() - p.y) / r.getHeight() : 0.0f;
    return { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
}

juce::Rectangle<int> MapView::chip (int i, int w)
{
    // Chips are anchored to the right edge like the keys: the fifth ends at w - 140, clear of REC
    // at w - 126.
    return { w - 238 + 20 * i, 6, 18, 18 };
}

float MapView::stoneRadius (float seconds)
{
    // The square root lets short sounds differ visibly: 2 s gives 1.6 + 2.4 * 0.5 = 2.8 px. A
    // negative length counts as 0.
    return 1.6f + 2.4f * juce::jmin (1.0f, std::sqrt (juce::jmax (0.0f, seconds) / 8.0f));
}

bool MapView::inPressArea (juce::Point<float> p) const
{
    // Reaches 8 px beyond the plane on each side, so a stone on the edge can be pressed from
    // outside it. It starts at y = 24, just where the chips end.
    return p.x >= 6.0f && p.x < (float) getWidth() - 6.0f && p.y >= 24.0f && p.y < (float) getHeight() - 14.0f;
}

void MapView::resized()
{
    const int w = juce::jmax (16, getWidth());
    folderKey.setBounds (w - 72, 6, 64, 18);
    recKey.setBounds (w - 126, 6, 48, 18);
}

// ---- stones and hearing

int MapView::stoneAt (juce::Point<float> p) const
{
    // The view's own copy is searched, so the stone found is the one painted and named.
    const float w = (float) getWidth(), h = (float) getHeight();
    // The nearest stone is chosen in map units, where both axes run from 0 to 1 whatever the
    // plane's shape. Only the final limit of kHitRadius is measured in pixels, from the unclamped
    // pointer.
    const auto m = toMap (p, w, h);
    int nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < stones.size(); ++i)
    {
        const float dx = stones[i].x - m.x, dy = stones[i].y - m.y;
        const float d = dx * dx + dy * dy;
        if (nearest < 0 || d < best)
        {
            nearest = (int) i;
            best = d;
        }
    }
    if (nearest < 0)
        return -1;
    const auto& s = stones[(size_t) nearest];
    return p.getDistanceFrom (toPixel ({ s.x, s.y }, w, h)) < kHitRadius ? nearest : -1;
}

void MapView::hear (juce::Point<float> p)
{
    const auto m = toMap (p, (float) getWidth(), (float) getHeight());
    // Asks for the surrounding sounds before the drag gets to them.
    processor.map.preload (processor.map.nearestN (m.x, m.y, 8));

    const int s = stoneAt (p);
    // A stone sounds once when the pointer comes to it. Empty ground leaves lastHeard alone, so
    // crossing a gap and returning to the same stone does not start it again.
    if (s >= 0 && s != lastHeard)
    {
        lastHeard = s;
        processor.audition (s);
        if (say)
            say ("MAP  |  " + upperCase (juce::File (stones[(size_t) s].path).getFileNameWithoutExtension())
                 + (recordArmed ? "  |  RECORDING INTO THREAD " : "  |  DOUBLE-CLICK: ON THREAD ") + juce::String (target + 1));
    }

    // Kept in map coordinates, so the trail stays in place among the stones when the view is
    // resized.
    trail.push_back (m);
    while ((int) trail.size() > kTrailPoints)
        trail.pop_front();
}

void MapView::stopPreview()
{
    // Also forgets a sound still loading, which would otherwise start when the MAP shows again.
    processor.stopAudition();
}

// ---- folder

void MapView::chooseFolder()
{
    const juce::File current (processor.map.folder);
    const auto start = processor.map.folder.isNotEmpty() && current.isDirectory()
                           ? current
                           : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The answer arrives later, perhaps after the view is gone. A cancelled chooser gives an empty
    // File, which changes nothing.
    juce::Component::SafePointer<MapView> safe (this);
    openChooser ("A folder of sounds for the MAP", start, [safe] (const juce::File& chosen) {
        if (safe != nullptr && chosen != juce::File())
            safe->folderChosen (chosen);
    });
}

void MapView::openPlatformChooser (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done)
{
    // launchAsync returns at once, so the chooser has to live on in a member until it is answered.
    chooser = std::make_unique<juce::FileChooser> (title, start);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

void MapView::folderChosen (const juce::File& folder)
{
    processor.map.setFolder (folder, true);

    const auto setting = settingsFile();
    if (setting.getParentDirectory().createDirectory())
        files::replaceWithText (setting, folder.getFullPathName());

    // A new folder may hold as many sounds as the last one. -1 matches no count, so the next tick
    // copies the stones anyway.
    stonesSeen = -1;
    if (say)
        say ("MAP  |  " + upperCase (folder.getFileName()) + "  |  LISTENING TO EVERY SOUND IN IT ...");
}

void MapView::setRecord (bool on)
{
    recordArmed = on;
    // Without a notification, so the key's onClick does not run as well.
    recKey.setToggleState (on, juce::dontSendNotification);
    repaint();
}

// ---- pointer

void MapView::mouseMove (const juce::MouseEvent& e)
{
    const int h = stoneAt (e.position);
    if (h == hovered)
        return;
    // Preloading happens only when the hovered stone changes, not on every pixel of movement.
    hovered = h;
    if (h >= 0)
        processor.map.preload (processor.map.nearestN (stones[(size_t) h].x, stones[(size_t) h].y, 6));
    repaint();
}

void MapView::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void MapView::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;

    // A press on a chip only picks the target thread. dragging stays false, so the drag and
    // release that follow do nothing.
    const auto p = e.position;
    for (int i = 0; i < Engine::kNumSlots; ++i)
    {
        if (chip (i, getWidth()).toFloat().contains (p))
        {
            target = i;
            repaint();
            return;
        }
    }
    if (! inPressArea (p))
        return;

    dragging = true;
    lastHeard = -1;
    // A new press hears its stone afresh, even the one a take's release left sounding (it may
    // have played out since).
    processor.auditionIndex = -1;
    trail.clear();
    if (recordArmed && ! stones.empty())
    {
        // Started before hear, so that the recorder has been asked for before the first stone
        // sounds.
        processor.startRecording (target, false);
        recording = true;
    }
    hear (p);
}

void MapView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        hear (e.position);
}

void MapView::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;

    if (recording)
    {
        recording = false;
        // recordState tells whether the recorder has taken up the request yet.
        if (processor.engine.recordState.load() == take::idle)
        {
            // Let go before the take began: stopping now would only overwrite the start, leaving
            // the thread armed with nothing coming, so the recorder is reset instead.
            processor.engine.recordCommand.exchange (take::discard);
            processor.armedSlot = -1;
        }
        else
        {
            processor.engine.recordCommand.exchange (take::stopAndKeep);
        }
        repaint();
    }
    else
    {
        processor.audition (-1);
    }
    lastHeard = -1;
}

void MapView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With REC armed the presses have already made takes, so a double-click loads nothing.
    const int s = stoneAt (e.position);
    if (s < 0 || recordArmed)
        return;

    const juce::File file (stones[(size_t) s].path);
    if (! files::isRegularFile (file) || ! processor.loadThread (file, target))
        return;

    // Only after a successful load is a source above 0.5 set to 0. The gesture calls let the host
    // see it as one edit.
    if (processor.raw[row::source]->load() > 0.5f)
    {
        auto* source = processor.params[row::source];
        source->beginChangeGesture();
        source->setValueNotifyingHost (source->convertTo0to1 (0.0f));
        source->endChangeGesture();
    }
    if (say)
        say ("THREAD " + juce::String (target + 1) + "  |  " + upperCase (file.getFileNameWithoutExtension())
             + "  |  UNDO BRINGS BACK WHAT WAS THERE");

    // Moving on to an empty thread lets repeated double-clicks fill the threads in turn. When none
    // is empty the target stays.
    const int next = processor.firstEmptyThread();
    if (next >= 0)
    {
        target = next;
        repaint();
    }
}

// ---- showing and the timer

void MapView::visibilityChanged()
{
    if (isVisible())
    {
        startTimer (kTickMs);
        return;
    }
    stopTimer();
    stopPreview();
    recordArmed = false;
    recKey.setToggleState (false, juce::dontSendNotification);
}

void MapView::timerCallback()
{
    processor.completeAudition();

    int count = 0;
    {
        const juce::ScopedLock lock (processor.map.dataLock);
        count = (int) processor.map.stones.size();
        // While the map is working, stones can change without their number changing, so each tick
        // copies them. Once it is idle, an equal count skips the copy.
        if (count != stonesSeen || ! processor.map.idle.load())
        {
            stones = processor.map.stones;
            stonesSeen = count;
        }
    }
    // The copy may have shrunk under the pointer.
    if (hovered >= (int) stones.size())
        hovered = -1;
    if (lastHeard >= (int) stones.size())
        lastHeard = -1;

    // recordArmed is public and can be set without the key, which is brought into line here.
    if (recKey.getToggleState() != recordArmed)
        recKey.setToggleState (recordArmed, juce::dontSendNotification);

    // One point goes per tick after release, so a full trail of 60 fades in about 2 s.
    if (! dragging && ! trail.empty())
        trail.pop_front();

    repaint();
}

} // namespace vorn::tessiva::ui
