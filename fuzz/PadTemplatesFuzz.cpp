// The pad templates reader: any bytes as "Pad Templates.xml", read as the pad's template menu
// reads it, whole or not. The templates it gives can be applied to the pad and the processor
// still renders numbers, and the list comes back whole and the same through the file's own
// writer and a second read.
#include "FuzzSupport.h"

#include "pad/PadTemplatesFile.h"
#include "processor/VornTessivaProcessor.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    vorn::fuzz::preparedProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = vorn::fuzz::preparedProcessor();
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
        vorn::fuzz::renderNumbers (p);

    const auto copy = file.getSiblingFile ("fuzz-copy.xml");
    if (! vorn::pad::writeTemplates (copy, templates))
        __builtin_trap();
    const auto again = vorn::pad::readTemplatesFile (copy);
    if (! again.whole() || again.templates != templates)
        __builtin_trap();
    return 0;
}
