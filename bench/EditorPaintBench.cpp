#include "editor/VornTessivaEditor.h"
#include "processor/VornTessivaProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

// Hears the places the editor (or any part of it) asks to repaint, as a window would.
struct AskedAreas : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add ({ 0, 0, 1000, 864 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}
};

// The editor with its settings kept in a temporary folder, never the user's.
struct OpenEditor
{
    OpenEditor()
    {
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        editor.reset (dynamic_cast<VornTessivaEditor*> (processor.createEditor()));
    }
    ~OpenEditor() { editor.reset(); unsetenv ("XDG_CONFIG_HOME"); }

    juce::TemporaryFile settingsHome;
    juce::File folder { settingsHome.getFile() };
    VornTessivaProcessor processor;
    std::unique_ptr<VornTessivaEditor> editor;
};

// The editor on INIT with its audio running at 48 kHz in 256-sample blocks, drops already
// forming on the factory thread. Its clock goes on 33 ms a tick, as the timer's does, so the
// specks fall as far between ticks as in the application.
struct IdlingEditor : OpenEditor
{
    IdlingEditor()
    {
        editor->setSize (1000, 864);
        editor->showing = [] { return true; };
        editor->clock = [this] { return ms; };
        processor.prepareToPlay (48000.0, 256);
        for (int i = 0; i < 400; ++i)
            block();
    }
    ~IdlingEditor() { processor.releaseResources(); }

    void block()
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        processor.lastAudioMs.store (ms);
    }

    // The audio of one tick, untimed (and before it what else is given), and the clock moved
    // on to the tick.
    void between (benchmark::State& state, const std::function<void()>& first = {})
    {
        state.PauseTiming();
        if (first)
            first();
        for (int i = 0; i < 6; ++i)
            block();
        ms += 33;
        state.ResumeTiming();
    }

    std::uint32_t ms = 1000;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
};

// The idling editor on screen, its window's paints done as a window does them: in one go under
// the list of places the tick asked for, each part of the editor painting what lies in it.
struct AskedPaints : IdlingEditor
{
    AskedPaints()
    {
        editor->setCachedComponentImage (asked);
        editor->setVisible (true);
    }

    void tickAndPaint()
    {
        asked->areas.clear();
        editor->tick();
        juce::Graphics g (image);
        if (g.reduceClipRegion (asked->areas))
            editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (100, 200));
    }

    AskedAreas* asked = new AskedAreas();
    juce::Image image { juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true };
};

// The whole canvas painted at a window scale: what a full repaint costs (budget: well under
// the timer's 33 ms).
void EditorFullPaint (benchmark::State& state)
{
    OpenEditor open;
    const float scale = (float) state.range (0) / 100.0f;
    auto& e = *open.editor;
    e.setSize (juce::roundToInt (1000 * scale), juce::roundToInt (864 * scale));
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (EditorFullPaint)->Arg (100)->Arg (175)->Unit (benchmark::kMillisecond);

// The whole canvas with its fixed layer drawn anew, as every paint of it did before the layer
// was kept as a picture.
void EditorFullPaintLayerAnew (benchmark::State& state)
{
    OpenEditor open;
    auto& e = *open.editor;
    e.setSize (1000, 864);
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    for (auto _ : state)
    {
        e.fixedLayer.forget();
        e.threadView.forgetGround();
        juce::Graphics g (image);
        e.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (EditorFullPaintLayerAnew)->Unit (benchmark::kMillisecond);

// One real tick of the app idling on INIT: 33 ms of audio first (untimed: drops form on the
// factory thread), then the tick and the paint of what a quiet tick marks dirty: the thread view, the three LFO scopes
// and the small strips whose sound moved. Compare it with EditorFullPaint/100.
void EditorTickDirtyPaint (benchmark::State& state)
{
    IdlingEditor idling;
    auto& e = *idling.editor;
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        e.paintEntireComponent (g, true);
    }
    juce::RectangleList<int> dirty;
    dirty.add (e.threadView.getBoundsInParent());
    for (auto& scope : e.lfoScopes)
        dirty.add (scope.getBoundsInParent());
    dirty.add ({ 222, 476, 402, 30 });
    for (auto _ : state)
    {
        idling.between (state);
        e.tick();
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        e.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (100, 200));
    }
}
BENCHMARK (EditorTickDirtyPaint)->Unit (benchmark::kMillisecond);

// The same tick with the places it really asks for painted as a window paints them: in one go
// under their list, each part of the editor painting what lies in it.
void EditorTickAskedPaint (benchmark::State& state)
{
    AskedPaints paints;
    for (int i = 0; i < 3; ++i)
    {
        paints.ms += 33;
        paints.tickAndPaint();
    }
    for (auto _ : state)
    {
        paints.between (state);
        paints.tickAndPaint();
    }
}
BENCHMARK (EditorTickAskedPaint)->Unit (benchmark::kMillisecond);

// A tick while the light moves (POSITION turned between ticks), so the thread view shows a new
// face at every tick and is painted whole, as while a musician plays.
void EditorTickMovingLight (benchmark::State& state)
{
    AskedPaints paints;
    auto* position = paints.processor.params[(size_t) vorn::tessiva::row::position];
    int step = 0;
    for (auto _ : state)
    {
        paints.between (state, [&] { position->setValueNotifyingHost ((float) (++step % 40) / 40.0f); });
        paints.tickAndPaint();
    }
}
BENCHMARK (EditorTickMovingLight)->Unit (benchmark::kMillisecond);

// One timer tick with the repaints it asks for.
void EditorTick (benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
        open.editor->tick();
}
BENCHMARK (EditorTick)->Unit (benchmark::kMicrosecond);

} // namespace
