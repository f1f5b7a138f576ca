#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace vorn::tessiva::ui
{

// Where the editor keeps its settings on Linux: the desktop's settings folder
// ($XDG_CONFIG_HOME, else ~/.config) / "Brisvane" / "VORN TESSIVA.settings".
juce::File editorSettingsFile();

// The editor settings ("skin", "scale", "random", "reset"), saved 3 s after a change at the
// latest and when closed. A file that fails the gate is set aside first and the settings start
// fresh; `tell` then gets the status line that says so.
std::unique_ptr<juce::PropertiesFile> openEditorSettings (const std::function<void (const juce::String&)>& tell = {});

} // namespace vorn::tessiva::ui
