// The controller-map reader: any bytes as a ".vornmap" file below "Controllers", walked and
// loaded as the links menu does. A load either leaves the map as it was or leaves a named map
// with the links it counted, and what it loaded comes back the same through the tree.
#include "FuzzSupport.h"

#include "processor/VornTessivaProcessor.h"

#include <cstdint>

namespace
{
VornTessivaProcessor& processor()
{
    static auto* p = new VornTessivaProcessor();
    return *p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& map = *processor().midiMap;
    const auto file = vorn::MidiMap::controllersFolder().getChildFile ("fuzz/input.vornmap");
    if (! file.getParentDirectory().createDirectory())
        __builtin_trap();
    if (! file.replaceWithData (data, size))
        __builtin_trap();

    map.fromTree (juce::ValueTree ("MIDI_MAP"), false);
    const auto listing = map.listControllerMaps();
    if (listing.files.size() + (size_t) listing.notices.size() > 1)
        __builtin_trap();

    const auto before = map.toTree();
    const auto result = map.loadControllerMapFile (file);
    if (result.ok != (result.links > 0) || (result.ok && map.mapName.isEmpty()))
        __builtin_trap();
    if (result.name.isEmpty() && ! map.toTree().isEquivalentTo (before))
        __builtin_trap();

    const auto once = map.toTree();
    map.fromTree (once, false);
    if (! map.toTree().isEquivalentTo (once))
        __builtin_trap();
    return 0;
}
