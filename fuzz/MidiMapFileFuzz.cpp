// The MIDI map file reader: any bytes as "MIDI Map.xml", read as at start. Whatever it takes in
// must come back the same through the tree and a second read.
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
    const auto file = map.defaultFile();
    if (! file.getParentDirectory().createDirectory())
        __builtin_trap();
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! out.write (data, size))
            __builtin_trap();
    }

    map.fromTree (juce::ValueTree ("MIDI_MAP"), false);
    map.readDefault();

    const auto once = map.toTree();
    map.fromTree (once, false);
    if (! map.toTree().isEquivalentTo (once))
        __builtin_trap();
    return 0;
}
