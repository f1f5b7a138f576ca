// The user preset reader: any bytes as a ".tessiva" file in the presets folder, read as the
// preset menu and the shore menu read it. Whatever it gives is a number inside each row's range,
// the unreadable ones counted; put on the parameters, the processor still renders numbers.
#include "FuzzSupport.h"

#include "engine/ParamTable.h"
#include "processor/VornTessivaProcessor.h"

#include <cmath>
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
    const auto folder = VornTessivaProcessor::getUserPresetFolder();
    const auto file = folder.getChildFile ("fuzz.tessiva");
    if (! folder.createDirectory() || ! file.replaceWithData (data, size))
        __builtin_trap();

    int unreadable = -1;
    const auto values = p.filePresetValues (file, &unreadable);
    if (! values)
        return 0;
    if (unreadable < 0 || unreadable > vorn::tessiva::kNumParams * (int) size)
        __builtin_trap();
    for (int i = 0; i < vorn::tessiva::kNumParams; ++i)
    {
        const auto& row = vorn::tessiva::getParamSpec (i);
        const float v = (*values)[(size_t) i];
        if (! std::isfinite (v) || v < row.min || v > row.max)
            __builtin_trap();
    }

    p.setValues (*values, "PRESET  fuzz");
    // The history would otherwise hold every input's step.
    p.undoManager.clearUndoHistory();
    vorn::fuzz::renderNumbers (p);
    return 0;
}
