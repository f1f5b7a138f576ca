#pragma once

// The gate in front of a settings file that the framework's property file reads itself: the
// file must be a regular file within its size limit holding plain XML with the property file's
// root, nested no deeper than its format needs, with no text between its elements. One that fails is kept beside its place under a
// name ending in ".damaged", so the app starts fresh without losing it.

#include "engine/SafeFiles.h"

#include <juce_core/juce_core.h>

namespace vorn::files
{

// The shell's settings hold the saved state in base64, so they may be as large as a state block
// allows; the audio setup nests four deep (PROPERTIES > VALUE > DEVICESETUP > MIDIINPUT).
constexpr juce::int64 kMaxShellSettings = kMaxStateBlock / 3 * 4 + kMaxTextFile;
constexpr int kShellSettingsDepth = 8;
// The editor's settings: a few plain values (PROPERTIES > VALUE).
constexpr juce::int64 kMaxEditorSettings = kMaxTextFile;
constexpr int kEditorSettingsDepth = 4;

// What the gate made of one settings file.
struct SettingsCheck
{
    bool refused = false;   // the file was there and failed the gate
    juce::File keptAs;      // where a refused file now lies; none when it could not be moved
};

// Checks `file` before it is read and moves it aside when it fails: to its name with ".damaged"
// appended, or, when that is taken, its name with " 2.damaged", " 3.damaged"... appended. A
// missing file passes.
SettingsCheck admitSettings (const juce::File& file, int maxDepth, juce::int64 maxBytes);

// The status line that tells of a refused file; empty when the file passed.
juce::String settingsNotice (const juce::File& file, const SettingsCheck& check);

} // namespace vorn::files
