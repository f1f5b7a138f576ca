#include "engine/FactoryPresets.h"

namespace vorn::tessiva
{
namespace
{

// A preset under construction: every value starts at its row's default.
struct Builder
{
    Preset preset;

    Builder (const char* name, const char* category)
    {
        preset.name = juce::String::fromUTF8 (name);
        preset.category = category;
        for (int i = 0; i < kNumParams; ++i)
            preset.values[(size_t) i] = getParamSpec (i).def;
    }
};

std::vector<Preset> build()
{
    std::vector<Preset> bank;
    bank.push_back (Builder ("INIT", "INIT").preset);
    return bank;
}

} // namespace

const std::vector<Preset>& getFactoryPresets()
{
    static const std::vector<Preset> bank = build();
    return bank;
}

} // namespace vorn::tessiva
