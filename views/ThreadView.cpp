// The thread view's geometry, hit zones and gestures; its painting is in ThreadViewPaint.cpp.
#include "views/ThreadView.h"

#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"
#include "views/PopupClick.h"
#include "views/ShownValues.h"

#include <algorithm>
#include <cmath>

namespace vorn::tessiva::ui
{
namespace
{

constexpr float kSunHit = 21.0f;

bool inside (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

} // namespace

// ---- geometry

ThreadGeometry::ThreadGeometry (float width, float height, bool isLive)
    : live (isLive)
{
    // Leaves a margin of 2 pixels on each side and splits the height into sky, threads and ground.
    // For a height of 504, h is 500, the sky takes 100, top is 102, the band is 328, each of its
    // five rows 65.6, and the last 72 are ground. The clamp to 4 in threadAtY relies on the same
    // five rows.
    w = juce::jmax (width - 4.0f, 0.0f);
    h = juce::jmax (height - 4.0f, 0.0f);
    const float sky = 0.2f * h;
    top = 2.0f + sky;
    const float rest = h - sky;
    band = rest - 0.18f * rest;
    rowH = band / 5.0f;
    // This goes below zero in a very narrow view, so the pointer code raises it to 1 before
    // dividing by it.
    span = w - 36.0f;
    levelX = w - 16.0f;
    sunRangeX = juce::jmax (0.0f, w - 80.0f);
    sunRangeY = juce::jmax (0.0f, h - 58.0f);
}

float ThreadGeometry::rowY (int row) const
{
    return live ? top + 0.42f * band : top + ((float) row + 0.35f) * rowH;
}

float ThreadGeometry::sag() const
{
    return live ? 0.22f * band : 0.45f * rowH;
}

// The factor 4u(1 - u) is a parabola, 0 at both ends and 1 in the middle, so at u = 0.5 the thread
// hangs exactly sag() below its ends.
juce::Point<float> ThreadGeometry::along (int row, float u) const
{
    return { 20.0f + span * u, rowY (row) + 4.0f * sag() * u * (1.0f - u) };
}

juce::Rectangle<float> ThreadGeometry::nameLabel (int row) const
{
    return { 24.0f, rowY (row) - 13.0f, 230.0f, 12.0f };
}

juce::Rectangle<float> ThreadGeometry::levelKnob (int row) const
{
    return { levelX + 1.0f, rowY (row) - 10.0f, 16.0f, 20.0f };
}

// ---- the view

ThreadView::ThreadView (VornTessivaProcessor& p)
    : processor (p)
{
    setOpaque (false);
}

ThreadView::~ThreadView()
{
    // A view destroyed in mid-drag still closes its open gestures, so the host is not left waiting
    // for their end.
    endGestures();
}

bool ThreadView::isLive() const { return snapshot.live == 1; }
float ThreadView::raw (int r) const { return rawValue (processor, r); }
float ThreadView::shown (int r) const { return shownValue (processor, r, now()); }

void ThreadView::takeDisplay (const Engine::Snapshot& display, Engine& engine, std::uint32_t nowMs)
{
    // The first tick has no predecessor and assumes 33 ms. The cap of 0.2 s stops the clock from
    // leaping after a pause.
    const float dt = lastTick == 0 ? 0.033f : juce::jlimit (0.0f, 0.2f, (float) (nowMs - lastTick) * 0.001f);
    lastTick = nowMs;
    // Moves frost part of the way to its target, about 0.2 of the remaining gap at 33 ms. Without
    // the cap at 1, a step of 0.2 s would give 1.2 and overshoot.
    frost += juce::jmin (6.0f * dt, 1.0f) * (display.freeze - frost);
    clock += dt;
    snapshot = display;
    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
    {
        // Taken anew for each slot and held for a single copy, which keeps the wait short for
        // anyone else who needs the lock.
        const juce::SpinLock::ScopedLockType lock (engine.slotLock);
        samples[(size_t) slot] = engine.slots[(size_t) slot];
    }
}

ThreadGeometry ThreadView::geometry() const
{
    return { (float) getWidth(), (float) getHeight(), isLive() };
}

int ThreadView::rowOfName (juce::Point<float> p) const
{
    const auto g = geometry();
    for (int i = 0; i < Engine::kNumSlots; ++i)
        if (inside (g.nameLabel (i), p))
            return i;
    return -1;
}

int ThreadView::rowOfLevel (juce::Point<float> p) const
{
    const auto g = geometry();
    for (int i = 0; i < Engine::kNumSlots; ++i)
        if (inside (g.levelKnob (i), p))
            return i;
    return -1;
}

// The order of the tests settles overlaps: the sun wins over the name and level boxes, and those
// win over the three bands. Live mode skips the boxes, because its rows all share one position. A
// point exactly on the band's lower edge still counts as threads.
ThreadView::Zone ThreadView::zoneAt (juce::Point<float> p) const
{
    const auto g = geometry();
    if (! (p.x >= 2.0f && p.x < 2.0f + g.w && p.y >= 2.0f && p.y < 2.0f + g.h))
        return Zone::outside;
    if (p.getDistanceFrom (sunCentre()) < kSunHit)
        return Zone::sun;
    if (! g.live)
    {
        for (int i = 0; i < Engine::kNumSlots; ++i)
        {
            if (inside (g.nameLabel (i), p))
                return Zone::threadName;
            if (inside (g.levelKnob (i), p))
                return Zone::threadLevel;
        }
    }
    if (p.y < g.top)
        return Zone::wind;
    return p.y > g.top + g.band ? Zone::ground : Zone::threads;
}

juce::Point<float> ThreadView::sunCentre() const
{
    if (raw (row::colorOn) <= 0.5f)
        return { 42.0f, 42.0f };
    const auto g = geometry();
    const float tone = shown (row::tone);
    // Tone is placed logarithmically from 200 to 20000: 2000 gives log(10) / log(100) = 0.5, half
    // way up. Testing for 200 and below first keeps zero and negative values out of the logarithm.
    // The plain sun drag in mouseDrag reverses this mapping, so the two must change together.
    const float t = tone <= 200.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, std::log (tone / 200.0f) / std::log (100.0f));
    return { 42.0f + g.sunRangeX * shown (row::drive), 42.0f + g.sunRangeY * (1.0f - t) };
}

float ThreadView::threadAtY (float y) const
{
    const auto g = geometry();
    if (g.rowH <= 0.0f)
        return 0.0f;
    // Fractions between rows are kept, and 0 lies at 0.55 of the first row's height. With top at
    // 102 and rows of 65.6, y = 170.88 gives (68.88 - 36.08) / 65.6 = 0.5.
    return juce::jlimit (0.0f, 4.0f, (y - g.top - 0.55f * g.rowH) / g.rowH);
}

// Opens a host gesture the first time a row is touched and leaves it open, so a whole drag reaches
// the host as one gesture per row. An endGestures call has to follow: mouseUp makes it for presses
// and drags, while the wheel and the double-click make their own.
void ThreadView::set (int r, float value)
{
    auto* parameter = processor.params[(size_t) juce::jlimit (0, kNumParams - 1, r)];
    if (std::find (gestures.begin(), gestures.end(), r) == gestures.end())
    {
        gestures.push_back (r);
        parameter->beginChangeGesture();
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ThreadView::endGestures()
{
    for (const int r : gestures)
        processor.params[(size_t) r]->endChangeGesture();
    gestures.clear();
    gestures.shrink_to_fit();
}

// ---- pointer

void ThreadView::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = zoneAt (e.position);
    if (zone != hoverZone)
    {
        hoverZone = zone;
        repaint();
    }
    switch (zone)
    {
        case Zone::threadName: setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
        case Zone::threads: setMouseCursor (juce::MouseCursor::CrosshairCursor); break;
        case Zone::wind:
        case Zone::ground:
        case Zone::sun:
        case Zone::threadLevel: setMouseCursor (juce::MouseCursor::UpDownResizeCursor); break;
        case Zone::outside: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void ThreadView::mouseExit (const juce::MouseEvent&)
{
    hoverZone = Zone::outside;
    repaint();
}

void ThreadView::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;

    const auto p = e.position;
    pressZone = zoneAt (p);
    pressPoint = p;
    const auto g = geometry();

    switch (pressZone)
    {
        case Zone::threads:
            // The start values are read before anything is set, for the drags that work relative
            // to the press. With Shift or Alt the press itself moves nothing; a plain press jumps
            // to the pointer.
            startA = raw (row::position);
            startB = raw (row::size);
            if (e.mods.isShiftDown() || e.mods.isAltDown())
                break;
            set (row::position, juce::jlimit (0.0f, 1.0f, (p.x - 20.0f) / juce::jmax (g.span, 1.0f)));
            if (! g.live)
                set (row::thread, threadAtY (p.y));
            break;
        case Zone::wind:
            startA = raw (row::spray);
            startB = raw (row::density);
            break;
        case Zone::ground:
            startA = raw (row::pitch);
            break;
        case Zone::sun:
            startA = raw (row::tone);
            startB = raw (row::drive);
            // Touching the sun switches COLOR on.
            if (raw (row::colorOn) < 0.5f)
                set (row::colorOn, 1.0f);
            break;
        case Zone::threadName:
            row = juce::jmax (0, rowOfName (p));
            if (onThreadName)
                onThreadName (row);
            // Dropping the zone keeps later drag events of this press from changing anything.
            pressZone = Zone::outside;
            break;
        case Zone::threadLevel:
            row = juce::jmax (0, rowOfLevel (p));
            startA = raw (row::threadLevel (row));
            break;
        case Zone::outside:
            break;
    }
}

void ThreadView::mouseDrag (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;

    const auto p = e.position;
    const float fine = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const float dx = p.x - pressPoint.x, dy = p.y - pressPoint.y;
    const auto g = geometry();
    const float span = juce::jmax (g.span, 1.0f);
    // A view too small for the sun to travel still divides by at least a pixel.
    const float rangeX = juce::jmax (g.sunRangeX, 1.0f), rangeY = juce::jmax (g.sunRangeY, 1.0f);

    switch (pressZone)
    {
        case Zone::threads:
            if (e.mods.isAltDown())
            {
                // Two pixels of slack keep a shaky press from changing the size. Beyond that, 45
                // pixels up double it, so 100 becomes 200; with Shift as well it takes 225.
                if (std::abs (dy) > 2.0f)
                    set (row::size, juce::jlimit (5.0f, 2000.0f, startB * std::exp2 (fine * dy / -45.0f)));
                break;
            }
            if (e.mods.isShiftDown())
                set (row::position, juce::jlimit (0.0f, 1.0f, startA + 0.2f * dx / span));
            else
                set (row::position, juce::jlimit (0.0f, 1.0f, (p.x - 20.0f) / span));
            if (! g.live)
                set (row::thread, threadAtY (p.y));
            break;
        case Zone::wind:
            // Spray and density each have their own slack, so a nearly straight drag moves just
            // one of them. Every 30 pixels up double the density: from 10, a drag of 60 gives 40.
            if (std::abs (dx) > 2.0f)
                set (row::spray, juce::jlimit (0.0f, 1.0f, startA + fine * dx / span));
            if (std::abs (dy) > 2.0f)
                set (row::density, juce::jlimit (0.5f, 120.0f, startB * std::exp2 (fine * dy / -30.0f)));
            break;
        case Zone::ground:
        {
            // Five pixels make one whole step: from 0, moving 12 up gives round(2.4) = 2. Shift
            // takes 30 pixels per step and skips the rounding, so the same move gives 0.4.
            float v = e.mods.isShiftDown() ? startA - dy / 30.0f : std::round (startA - dy / 5.0f);
            set (row::pitch, juce::jlimit (-24.0f, 24.0f, v));
            break;
        }
        case Zone::sun:
            if (e.mods.isShiftDown())
            {
                set (row::tone, juce::jlimit (200.0f, 20000.0f, startA * std::exp2 (-dy / 125.0f)));
                set (row::drive, juce::jlimit (0.0f, 1.0f, startB + 0.2f * dx / rangeX));
            }
            else
            {
                // Puts the sun under the pointer by reversing sunCentre: y = 42 gives 20000, the
                // bottom of the travel gives 200, and half way gives 200 * 100^0.5 = 2000.
                set (row::tone, 200.0f * std::pow (100.0f, juce::jlimit (0.0f, 1.0f, (42.0f + g.sunRangeY - p.y) / rangeY)));
                set (row::drive, juce::jlimit (0.0f, 1.0f, (p.x - 42.0f) / rangeX));
            }
            break;
        case Zone::threadLevel:
            // Sixty pixels cover the full range: from 0.5, moving 15 up gives 0.75.
            set (row::threadLevel (row), juce::jlimit (0.0f, 1.0f, startA + fine * dy / -60.0f));
            break;
        case Zone::threadName:
        case Zone::outside:
            break;
    }
}

void ThreadView::mouseUp (const juce::MouseEvent&)
{
    endGestures();
    pressZone = Zone::outside;
}

void ThreadView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;

    switch (zoneAt (e.position))
    {
        case Zone::threadLevel:
            // The double-click arrives after the second release. The member row still holds the
            // thread that mouseDown found, but mouseUp has already closed its gestures, so this
            // change must close its own.
            set (row::threadLevel (row), 0.8f);
            endGestures();
            break;
        case Zone::threads:
        case Zone::wind:
        case Zone::ground:
            processor.toggleFreeze();
            if (say)
                say (raw (row::freeze) > 0.5f ? "ESCARCHA  |  THE MIRREL FREEZES ON THE THREAD (DOUBLE-CLICK OR ESC TO THAW)"
                                              : "ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN");
            break;
        case Zone::sun:
        case Zone::threadName:
        case Zone::outside:
            break;
    }
}

void ThreadView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    float d = wheel.deltaY * (e.mods.isShiftDown() ? 0.25f : 1.0f);
    // A sideways scroll has no vertical part: it steps nothing.
    if (d == 0.0f)
        return;

    int r = -1;
    float value = 0.0f;
    switch (zoneAt (e.position))
    {
        case Zone::threads:
            r = row::size;
            value = juce::jlimit (5.0f, 2000.0f, raw (r) * std::exp2 (2.0f * d));
            break;
        case Zone::wind:
            r = row::density;
            value = juce::jlimit (0.5f, 120.0f, raw (r) * std::exp2 (2.0f * d));
            break;
        case Zone::ground:
            r = row::pitch;
            // One whole step per event however far the wheel turned, so Shift makes no difference
            // here.
            value = juce::jlimit (-24.0f, 24.0f, raw (r) + (d > 0.0f ? 1.0f : -1.0f));
            break;
        case Zone::sun:
            r = row::resonance;
            value = juce::jlimit (0.0f, 1.0f, raw (r) + 0.25f * d);
            break;
        case Zone::threadLevel:
            row = juce::jmax (0, rowOfLevel (e.position));
            r = row::threadLevel (row);
            value = juce::jlimit (0.0f, 1.0f, raw (r) + 0.25f * d);
            break;
        case Zone::threadName:
        case Zone::outside:
            return;
    }

    // The named step begins before the value moves. A wheel turn has no release, so the gesture is
    // closed right away.
    processor.beginStep (HistoryPanel::name (upperCase (getParamSpec (r).name)));
    set (r, value);
    endGestures();
}

// ---- dropped files

bool ThreadView::isSoundFile (const juce::String& path)
{
    // getFileExtension keeps the dot, which the list below lacks, so it is cut off. The comparison
    // ignores case, so "Take.WAV" passes.
    const auto extension = juce::File (path).getFileExtension().fromFirstOccurrenceOf (".", false, false);
    if (extension.isEmpty())
        return false;
    static const juce::StringArray accepted = juce::StringArray::fromTokens ("wav;aif;aiff;flac;ogg;mp3;m4a;caf", ";", "");
    return accepted.contains (extension, true);
}

bool ThreadView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), [] (const juce::String& path) { return isSoundFile (path); });
}

void ThreadView::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void ThreadView::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void ThreadView::filesDropped (const juce::StringArray& files, int, int y)
{
    dragHover = false;
    int target = juce::jlimit (0, Engine::kNumSlots - 1, (int) std::nearbyint (threadAtY ((float) y)));
    int loaded = 0;

    for (const auto& path : files)
    {
        if (! isSoundFile (path))
            continue;
        // The first file that loads goes to the thread nearest the drop; later ones go to empty
        // threads until none is left. Only successes are counted, so a file that fails leaves its
        // target to the next one.
        if (loaded > 0)
        {
            target = processor.firstEmptyThread();
            if (target < 0)
                break;
        }
        const juce::File file (path);
        // A FIFO or a device named like a sound would hang the loader: only regular files load.
        if (! files::isRegularFile (file) || ! processor.loadThread (file, target))
            continue;

        // Reached only after a successful load, so a failed drop leaves the source row alone. It
        // gets a complete gesture of its own, since no mouseUp follows to end one.
        if (raw (row::source) > 0.5f)
        {
            auto* source = processor.params[row::source];
            source->beginChangeGesture();
            source->setValueNotifyingHost (source->convertTo0to1 (0.0f));
            source->endChangeGesture();
        }
        ++loaded;
        if (say)
            say ("THREAD " + juce::String (target + 1) + "  |  " + upperCase (file.getFileNameWithoutExtension())
                 + "  |  UNDO BRINGS BACK WHAT WAS THERE");
    }
    repaint();
}

// ---- texts

juce::String ThreadView::hintFor (Zone zone)
{
    // The escaped bytes are UTF-8, while juce::String expects plain ASCII from a bare char
    // pointer, hence the wrapper. The space after each escape also ends it: a digit or a letter
    // from A to F there would be read as part of the escape.
    switch (zone)
    {
        case Zone::threads: return juce::CharPointer_UTF8 ("THE THREADS  \xc2\xb7  SIDEWAYS: POSITION  \xc2\xb7  UP / DOWN: THREAD (ALT: SIZE)  \xc2\xb7  DOUBLE-CLICK: ESCARCHA");
        case Zone::wind: return juce::CharPointer_UTF8 ("THE WIND  \xc2\xb7  SIDEWAYS: SPRAY  \xc2\xb7  UP: DENSITY");
        case Zone::ground: return juce::CharPointer_UTF8 ("THE GROUND  \xc2\xb7  UP AND DOWN: PITCH (SHIFT: FREE)");
        case Zone::sun: return juce::CharPointer_UTF8 ("THE SUN  \xc2\xb7  UP / DOWN: TONE  \xc2\xb7  SIDEWAYS: DRIVE  \xc2\xb7  WHEEL: RESONANCE  (COLOR COMES ON)");
        case Zone::threadName: return juce::CharPointer_UTF8 ("A THREAD  \xc2\xb7  CLICK: LOAD A SOUND, RECORD, TIRSA, CLEAR  \xc2\xb7  OR DROP A FILE ON IT");
        case Zone::threadLevel: return juce::CharPointer_UTF8 ("THAT THREAD'S LEVEL  \xc2\xb7  UP AND DOWN  \xc2\xb7  DOUBLE-CLICK: 80 %");
        case Zone::outside: break;
    }
    return "DROP A SOUND FILE ON A THREAD: IT FILLS IT";
}

// The order of the tests is the priority: an armed slot that waits or records hides its loaded
// sound, and a remembered file counts only when no sound is present. Numbers start at one, so r =
// 0 after 3.24 seconds of recording reads "1  REC  3.2 S".
ThreadView::Label ThreadView::labelFor (int r, const Sample* sound, const juce::String& rememberedFile,
                                        bool armed, int recordState, float recordSeconds)
{
    const juce::String number (r + 1);
    if (armed && recordState == take::waiting)
        return { number + "  REC  WAITING FOR SOUND", Label::Kind::recording };
    if (armed && recordState == take::recording)
        return { number + "  REC  " + juce::String (recordSeconds, 1) + " S", Label::Kind::recording };
    if (sound != nullptr)
        return { number + "  " + upperCase (sound->name), Label::Kind::loaded };
    if (rememberedFile.isNotEmpty())
        return { number + "  MISSING: " + upperCase (juce::File (rememberedFile).getFileName()), Label::Kind::missing };
    return { number + "  +  DROP A SOUND OR CLICK", Label::Kind::empty };
}

// Repeatable: the same input gives the same fraction. The low 24 bits combined with the upper 16
// stay below 2^24, so the division gives 0 up to but not including 1, and float holds each such
// integer exactly. An input of 0 gives 0.
float ThreadView::hash (std::uint32_t v)
{
    const std::uint32_t a = (v ^ (v >> 13)) * 0x4bf19f61u;
    return (float) ((a & 0xffffffu) ^ (a >> 16)) / 16777216.0f;
}

} // namespace vorn::tessiva::ui
