// The pad templates reader: any bytes as "Pad Templates.xml", read as the pad's template menu
// reads it, whole or not. The templates it gives can be applied to the pad and the processor
// still renders numbers, and the list comes back whole and the same through the file's own
// writer and a second read.
#include "FuzzSupport.h"

#include "pad/PadTemplatesFile.h"
#include "processor/VornTessivaProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
VornTessivaProcessor& prepared()
{
    static auto* made = [] {
        auto* p = new VornTessivaProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *made;
}

void renderNumbers (VornTessivaProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    prepared();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = prepared();
    auto& pad = *p.padEngine;
    const auto& file = pad.templatesFile;
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        __builtin_trap();

    const auto read = pad.readUserTemplates();
    const auto& templates = read.templates;
    if ((int) templates.size() > vorn::pad::kMaxUserTemplates || pad.userTemplates() != templates)
        __builtin_trap();
    for (size_t i = 0; i < templates.size() && i < 4; ++i)
        pad.applyTemplate (templates[i], false);
    if (! templates.empty())
        renderNumbers (p);

    const auto copy = file.getSiblingFile ("fuzz-copy.xml");
    if (! vorn::pad::writeTemplates (copy, templates))
        __builtin_trap();
    const auto again = vorn::pad::readTemplatesFile (copy);
    if (! again.whole() || again.templates != templates)
        __builtin_trap();
    return 0;
}
