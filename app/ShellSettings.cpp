/*
 * Builds the shell's settings from a fixed set of options, letting admitSettings judge the file on
 * disk before a PropertiesFile is made for it.
 */
#include "app/ShellSettings.h"

#include "engine/SettingsGate.h"

namespace vorn::shell
{

juce::PropertiesFile::Options shellSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VORN MIRREL";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

ShellSettings openShellSettings()
{
    const auto options = shellSettingsOptions();
    const auto file = options.getDefaultFile();
    const auto gate = vorn::files::admitSettings (file, vorn::files::kShellSettingsDepth, vorn::files::kMaxShellSettings);
    // A refused file with keptAs set has been moved away, so its path is free for fresh settings;
    // refused without keptAs, the PropertiesFile gets an empty path instead.
    const bool usable = ! gate.refused || gate.keptAs != juce::File();
    return { std::make_unique<juce::PropertiesFile> (usable ? file : juce::File(), options),
             vorn::files::settingsNotice (file, gate) };
}

} // namespace vorn::shell
