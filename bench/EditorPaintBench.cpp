#include "editor/VornTessivaEditor.h"
#include "processor/VornTessivaProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{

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

// One timer tick with the repaints it asks for.
void EditorTick (benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
        open.editor->tick();
}
BENCHMARK (EditorTick)->Unit (benchmark::kMicrosecond);

} // namespace
