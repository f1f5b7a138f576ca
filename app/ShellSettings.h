#pragma once

// The shell's settings, "VORN MIRREL.settings": the audio setup, the saved state and the
// window's place, read only once the file has passed the gate.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vorn::shell
{

// The options the framework's standalone holder has always used, so the file stays where it was.
juce::PropertiesFile::Options shellSettingsOptions();

struct ShellSettings
{
    std::unique_ptr<juce::PropertiesFile> file;
    juce::String notice;   // the status line for a file that was set aside; empty when none was
};

// Opens the settings; a file that fails the gate is set aside first and they start fresh. One
// that cannot even be moved is neither read nor written: the settings then last this run only.
ShellSettings openShellSettings();

} // namespace vorn::shell
