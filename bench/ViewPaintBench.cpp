// What one repaint of each view costs on the software renderer, at the canvas scale and at
// 1.75: the editor repaints them whole every 33 ms.
#include "processor/VornTessivaProcessor.h"
#include "views/MapView.h"
#include "views/ThreadView.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vorn::tessiva;

namespace
{

// Makes a sound meant for drawing: the peaks follow a rectified sine between 0.2 and 1.0, shifted
// by phase so that each slot shows another outline, while no samples are written to the buffer.
std::shared_ptr<const Sample> envelopeSound (float phase)
{
    auto s = std::make_shared<Sample>();
    s->buffer.setSize (1, 4800);
    s->name = "SOUND";
    for (int i = 0; i < Sample::kNumPeaks; ++i)
        s->peaks[(size_t) i] = 0.2f + 0.8f * std::abs (std::sin (0.03f * (float) i + phase));
    return s;
}

// The busiest frame: five loaded threads under frost, 64 drops sounding.
void busyThreads (ui::ThreadView& view)
{
    for (int slot = 0; slot < Engine::kNumSlots; ++slot)
        view.samples[(size_t) slot] = envelopeSound ((float) slot);
    auto& s = view.snapshot;
    s.hasSound = true;
    s.thread = 2.0f;
    s.sizeFraction = 0.05f;
    s.dropCount = Engine::kSnapshotDrops;
    for (int n = 0; n < s.dropCount; ++n)
    {
        auto& d = s.drops[(size_t) n];
        // Spreads the drops evenly: drop 16 sits at 0.25 and drop 63 just short of the end. The
        // other fields cycle with n, so pitch runs from -12 to +11, the thread from 0 to 4, and
        // each even drop is reversed.
        d.position = (float) n / 64.0f;
        d.level = 0.5f + 0.5f * std::sin ((float) n);
        d.length = 0.03f;
        d.pitch = (float) (n % 24) - 12.0f;
        d.thread = n % 5;
        d.reversed = n % 2 == 0;
    }
    view.frost = 1.0f;
    view.clock = 4.0f;
}

template <typename View>
void paintFrames (benchmark::State& state, View& view, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (view.getWidth() * scale), juce::roundToInt (view.getHeight() * scale),
                       true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // Each frame has a new Graphics, which starts without a transform, so the scale is applied
        // once and does not build up from frame to frame.
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

void BM_ThreadViewPaint (benchmark::State& state)
{
    VornTessivaProcessor processor;
    ui::ThreadView view (processor);
    view.setSize (576, 262);
    busyThreads (view);
    paintFrames (state, view, (float) state.range (0) / 100.0f);
}
BENCHMARK (BM_ThreadViewPaint)->Arg (100)->Arg (175)->Unit (benchmark::kMillisecond);

// Paints the same busy scene with the snapshot marked live and given peaks of its own, a sine
// between 0 and 0.6, so its figures can be set beside those of BM_ThreadViewPaint.
void BM_ThreadViewPaintLive (benchmark::State& state)
{
    VornTessivaProcessor processor;
    ui::ThreadView view (processor);
    view.setSize (576, 262);
    busyThreads (view);
    view.snapshot.live = 1;
    for (int i = 0; i < Engine::kNumPeaks; ++i)
        view.snapshot.livePeaks[(size_t) i] = 0.3f + 0.3f * std::sin (0.05f * (float) i);
    paintFrames (state, view, (float) state.range (0) / 100.0f);
}
BENCHMARK (BM_ThreadViewPaintLive)->Arg (100)->Arg (175)->Unit (benchmark::kMillisecond);

// A MAP holding as many stones as it can, scattered by the given random; named stones carry a path.
void fullMap (ui::MapView& view, juce::Random& random, bool named)
{
    for (int i = 0; i < Map::kMostSounds; ++i)
    {
        Map::Stone s;
        if (named)
            s.path = "/sounds/sound " + juce::String (i) + ".wav";
        // Position falls in 0 to 1 and length in 0 to 10 seconds. Three draws per stone in a fixed
        // order mean that the same seed gives the same map.
        s.x = random.nextFloat();
        s.y = random.nextFloat();
        s.seconds = 10.0f * random.nextFloat();
        view.stones.push_back (s);
    }
}

// A full MAP of 3000 stones with a hovered one and a whole trail.
void BM_MapViewPaint (benchmark::State& state)
{
    VornTessivaProcessor processor;
    ui::MapView view (processor);
    view.setSize (576, 262);
    juce::Random random (7);
    fullMap (view, random, true);
    view.hovered = 17;
    // The trail steps 1/60 to the right per point while its height swings between 0.2 and 0.8.
    for (int i = 0; i < ui::MapView::kTrailPoints; ++i)
        view.trail.push_back ({ (float) i / 60.0f, 0.5f + 0.3f * std::sin ((float) i * 0.2f) });
    paintFrames (state, view, (float) state.range (0) / 100.0f);
}
BENCHMARK (BM_MapViewPaint)->Arg (100)->Arg (175)->Unit (benchmark::kMillisecond);

// The same MAP while a folder is being listened to: the stones change every frame.
void BM_MapViewPaintChangingStones (benchmark::State& state)
{
    VornTessivaProcessor processor;
    ui::MapView view (processor);
    view.setSize (576, 262);
    juce::Random random (7);
    fullMap (view, random, false);
    const float scale = (float) state.range (0) / 100.0f;
    // The size repeats the numbers given to setSize above; change both together or the image no
    // longer fits the view.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (576 * scale), juce::roundToInt (262 * scale), true, juce::SoftwareImageType());
    int frame = 0;
    for (auto _ : state)
    {
        // One stone moves per frame, in turn from first to last and round again, so two frames in
        // a row do not draw the same map. The move is inside the timed loop and counts towards the
        // result.
        view.stones[(size_t) (frame++ % Map::kMostSounds)].x = random.nextFloat();
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_MapViewPaintChangingStones)->Arg (100)->Arg (175)->Unit (benchmark::kMillisecond);

} // namespace
