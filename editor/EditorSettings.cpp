#include "editor/EditorSettings.h"

#include "engine/SettingsGate.h"

#include <cstdlib>

namespace vorn::tessiva::ui
{

juce::File editorSettingsFile()
{
    // Only an absolute XDG_CONFIG_HOME counts, as the desktop's rules say.
    const char* xdg = std::getenv ("XDG_CONFIG_HOME");
    const juce::String configHome = xdg != nullptr ? juce::String::fromUTF8 (xdg) : juce::String();
    const auto base = juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("Brisvane").getChildFile ("VORN TESSIVA.settings");
}

std::unique_ptr<juce::PropertiesFile> openEditorSettings (const std::function<void (const juce::String&)>& tell)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VORN TESSIVA";
    options.folderName = "Brisvane";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // A settings file that is not a small regular file of plain XML is kept aside and a fresh one
    // takes its place; one that cannot even be moved is neither read nor overwritten, and the
    // editor keeps its settings for this run only.
    const auto file = editorSettingsFile();
    const auto gate = vorn::files::admitSettings (file, vorn::files::kEditorSettingsDepth, vorn::files::kMaxEditorSettings);
    if (gate.refused && tell)
        tell (vorn::files::settingsNotice (file, gate));
    const bool usable = ! gate.refused || gate.keptAs != juce::File();
    return std::make_unique<juce::PropertiesFile> (usable ? file : juce::File(), options);
}

} // namespace vorn::tessiva::ui
