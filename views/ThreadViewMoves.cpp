// What a tick of the editor's timer repaints of the thread view: the whole of it only when more
// than the specks and the drops moved.
#include "views/ThreadView.h"

#include "look/Skin.h"
#include "processor/VornTessivaProcessor.h"

#include <utility>

namespace vorn::tessiva::ui
{
namespace
{

constexpr int kNear = 6;

bool sameDrop (const Engine::Snapshot::Drop& a, const Engine::Snapshot::Drop& b)
{
    return a.position == b.position && a.length == b.length && a.level == b.level && a.pitch == b.pitch
           && a.reversed == b.reversed && a.thread == b.thread;
}

bool sameSound (const std::weak_ptr<const Sample>& a, const std::weak_ptr<const Sample>& b)
{
    return ! a.owner_before (b) && ! b.owner_before (a);
}

} // namespace

bool ThreadView::Face::sameAs (const Face& o) const
{
    for (int i = 0; i < Engine::kNumSlots; ++i)
        if (! sameSound (sounds[(size_t) i], o.sounds[(size_t) i]) || files[(size_t) i] != o.files[(size_t) i])
            return false;
    return width == o.width && height == o.height && skin == o.skin && live == o.live && dragHover == o.dragHover
           && anyCaption == o.anyCaption && hover == o.hover && playPosition == o.playPosition && thread == o.thread
           && sizeFraction == o.sizeFraction && frost == o.frost && sun == o.sun && levels == o.levels
           && armed == o.armed && recordState == o.recordState && recordSeconds == o.recordSeconds && caption == o.caption;
}

ThreadView::Face ThreadView::currentFace() const
{
    Face f;
    f.width = getWidth();
    f.height = getHeight();
    f.skin = (int) currentSkin();
    f.live = isLive();
    f.dragHover = dragHover;
    f.hover = hoverZone;
    f.playPosition = snapshot.playPosition;
    f.thread = snapshot.thread;
    f.sizeFraction = snapshot.sizeFraction;
    f.frost = frost;
    f.sun = { raw (row::colorOn), shown (row::tone), shown (row::drive), shown (row::resonance), shown (row::bits),
              shown (row::spray) };
    for (int i = 0; i < Engine::kNumSlots; ++i)
    {
        f.levels[(size_t) i] = shown (row::threadLevel (i));
        f.sounds[(size_t) i] = samples[(size_t) i];
        f.files[(size_t) i] = processor.slotFiles[(size_t) i];
    }
    f.armed = processor.armedSlot;
    f.recordState = snapshot.recordState;
    f.recordSeconds = snapshot.recordSeconds;
    f.anyCaption = caption != nullptr;
    if (caption)
        f.caption = caption();
    return f;
}

void ThreadView::repaintMoved()
{
    // The window's own scale, and the canvas' within it.
    const auto* peer = getPeer();
    speckScale = juce::jmax (0.25f, getApproximateScaleFactorForComponent (this)
                                        * (peer != nullptr ? (float) peer->getPlatformScaleFactor() : 1.0f));
    const auto geo = geometry();
    auto face = currentFace();
    // The live strand follows the input at every tick. After a paint that drew the threads
    // directly the places would lay down a picture of another face, so that tick repaints whole.
    const bool whole = face.live || ! shownFace.has_value() || ! shownFace->sameAs (face) || std::exchange (drewDirectly, false);
    shownFace = std::move (face);

    std::vector<juce::Rectangle<int>> areas;
    for (int i = 0; i < kSpecks; ++i)
    {
        // Specks stand on half-pixel steps of the screen, so a move that would not show asks nothing.
        const auto speck = speckAt (i, geo);
        const auto at = speck.getSmallestIntegerContainer().expanded (1);
        auto& was = shownSpecks[(size_t) i];
        if (speck != was.first)
        {
            // A speck creeps a fraction of a pixel a tick: where it was and where it is make one place.
            if (at.intersects (was.second))
                areas.push_back (at.getUnion (was.second));
            else
            {
                areas.push_back (was.second);
                areas.push_back (at);
            }
            was = { speck, at };
        }
    }

    const int count = juce::jlimit (0, Engine::kSnapshotDrops, snapshot.dropCount);
    for (int n = 0; n < juce::jmax (count, (int) shownDrops.size()); ++n)
    {
        const bool there = n < count, was = n < (int) shownDrops.size();
        if (there && was && sameDrop (shownDrops[(size_t) n].first, snapshot.drops[(size_t) n]))
            continue;
        if (was)
            areas.push_back (shownDrops[(size_t) n].second);
        if (there)
            areas.push_back (dropCover (snapshot.drops[(size_t) n], geo));
    }
    shownDrops.resize ((size_t) count);
    for (int n = 0; n < count; ++n)
        shownDrops[(size_t) n] = { snapshot.drops[(size_t) n], dropCover (snapshot.drops[(size_t) n], geo) };

    if (whole)
    {
        moved.clear();
        repaint();
    }
    else if (! areas.empty())
    {
        // Places a few pixels apart are painted as one: each place painted costs more than the
        // pixels between them.
        for (size_t a = 0; a < areas.size(); ++a)
            for (size_t b = a + 1; b < areas.size(); ++b)
                if (! areas[a].isEmpty() && areas[a].expanded (kNear).intersects (areas[b]))
                {
                    areas[a] = areas[a].getUnion (areas[b]);
                    areas.erase (areas.begin() + (std::ptrdiff_t) b);
                    b = a;
                }
        for (const auto& area : areas)
        {
            // On even rows: a clip cut between two rows of a small filled rectangle (a SPRAY
            // dash is two rows high) would blend its soft edge one level apart.
            const auto even = juce::Rectangle<int>::leftTopRightBottom (area.getX(), area.getY() & ~1, area.getRight(),
                                                                       (area.getBottom() + 1) & ~1)
                                  .getIntersection (getLocalBounds());
            moved.add (even);
            repaint (even);
        }
        for (const auto& column : rightColumns())
            repaint (column);
    }
}

} // namespace vorn::tessiva::ui
