// The two settings files the framework's property file reads: any bytes as the shell's settings
// and as the editor's, put through the gate and then read as at start. A file the gate lets in
// must stay where it was, byte for byte, and read without a crash or a hang; one it refuses must
// be gone from its place and kept whole beside it.
#include "FuzzSupport.h"

#include "engine/SettingsGate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace
{

void check (const juce::File& file, const std::uint8_t* data, std::size_t size, int depth, juce::int64 maxBytes)
{
    // Only the settings file and what the gate kept of it: the folder stays from input to input.
    file.deleteFile();
    file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();
    if (! file.getParentDirectory().createDirectory())
        __builtin_trap();
    {
        // (The framework's replaceWithData would delete a file given nothing.)
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! out.write (data, size))
            __builtin_trap();
    }
    const juce::MemoryBlock bytes (data, size);

    const auto gate = vorn::files::admitSettings (file, depth, maxBytes);
    if (gate.refused)
    {
        juce::MemoryBlock kept;
        if (file.exists() || gate.keptAs == juce::File() || ! gate.keptAs.loadFileAsData (kept) || kept != bytes)
            __builtin_trap();
        return;
    }

    juce::MemoryBlock still;
    if (! file.existsAsFile() || (size > 0 && ! file.loadFileAsData (still)) || still != bytes)
        __builtin_trap();

    // Read as the standalone holder and the editor read their keys.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (file, options);
    juce::ignoreUnused (settings.getXmlValue ("audioSetup"), settings.getBoolValue ("shouldMuteInput", true),
                        settings.getIntValue ("windowX", -100), settings.getIntValue ("skin", 1),
                        settings.getDoubleValue ("scale", 1.0), settings.getValue ("random"));
    juce::MemoryBlock state;
    state.fromBase64Encoding (settings.getValue ("filterState"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    check (home.getChildFile ("shell").getChildFile ("VORN MIRREL.settings"), data, size,
           vorn::files::kShellSettingsDepth, vorn::files::kMaxShellSettings);
    check (home.getChildFile ("editor").getChildFile ("VORN TESSIVA.settings"), data, size,
           vorn::files::kEditorSettingsDepth, vorn::files::kMaxEditorSettings);
    return 0;
}
