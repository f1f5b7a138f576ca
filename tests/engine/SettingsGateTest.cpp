// The gate in front of the settings files: what passes stays as it is; what fails is kept whole
// beside its place and the place is left free for fresh settings.
#include "engine/SettingsGate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vorn::files
{
namespace
{

// Tests that put settings files of known content in a scratch folder, pass them to admitSettings
// and look at what is on disk afterwards. The returned check says whether the file was refused and
// where it was kept, and settingsNotice turns that result into the line shown to the user. The
// tests share the one folder on disk, so each deletes it at its end.
juce::File folder()
{
    auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("gate");
    // Creating a folder that already exists succeeds, so folder() can be called again and again,
    // even straight after a deletion.
    f.createDirectory();
    return f;
}

// 97 bytes long: the one-over case sets the limit to 96, and the cut-off case keeps 77, ending
// just after val= with the root still open.
const juce::String kGood { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"skin\" val=\"0\"/>\n</PROPERTIES>\n" };

// The byte count leaves out the terminating zero, so the file holds the text alone.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

TEST (SettingsGate, AFileThatFailsIsKeptAsideWholeAndTheRestPass)
{
    juce::MemoryBlock binary;
    // Steps through the four bytes in turn, one at a time with an explicit length, so the zero
    // byte is written too.
    for (int i = 0; i < 4096; ++i)
        binary.append ("\xff\xfe\x00\x81" + (i % 4), 1);
    // Each opened element is closed again, so the nesting is deep but well formed.
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 30000)
                      + juce::String::repeatedString ("</VALUE>", 30000) + "</PROPERTIES>";

    struct Case { const char* what; juce::MemoryBlock bytes; juce::int64 limit; bool refused; };
    const Case cases[] {
        { "plain settings", bytesOf (kGood), kMaxTextFile, false },
        { "settings nested 30,000 deep", bytesOf (deep), kMaxShellSettings, true },
        { "bytes that are not text", binary, kMaxTextFile, true },
        { "one byte over the limit", bytesOf (kGood), (juce::int64) kGood.getNumBytesAsUTF8() - 1, true },
        { "another root", bytesOf ("<?xml version=\"1.0\"?><PRESET/>"), kMaxTextFile, true },
        { "cut off", bytesOf (kGood.dropLastCharacters (20)), kMaxTextFile, true },
        { "a DOCTYPE", bytesOf ("<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PROPERTIES>&e;</PROPERTIES>"), kMaxTextFile, true },
        { "empty", {}, kMaxTextFile, true },
        // The framework's property file crashes on this one as it reads the audio setup back.
        { "text beside an element", bytesOf ("<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP a=\"1\">0<MIDIINPUT identifier=\""
                                             + juce::String::repeatedString ("x", 200) + "\" b=\"2\"/></DEVICESETUP></VALUE></PROPERTIES>"),
          kMaxTextFile, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder().getChildFile ("VORN MIRREL.settings");
        // (The framework deletes a file it is asked to fill with nothing.)
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto check = admitSettings (file, kShellSettingsDepth, c.limit);
        EXPECT_EQ (check.refused, c.refused);
        // The notice is empty exactly when the file was admitted.
        EXPECT_EQ (settingsNotice (file, check).isEmpty(), ! c.refused);
        juce::MemoryBlock now;
        if (c.refused)
        {
            EXPECT_FALSE (file.exists()) << "the place is free for fresh settings";
            EXPECT_EQ (check.keptAs, folder().getChildFile ("VORN MIRREL.settings.damaged"));
            ASSERT_TRUE (check.keptAs.loadFileAsData (now));
            EXPECT_EQ (settingsNotice (file, check),
                       "SETTINGS  |  VORN MIRREL.SETTINGS COULD NOT BE READ  |  KEPT AS VORN MIRREL.SETTINGS.DAMAGED, STARTED FRESH");
        }
        else
        {
            ASSERT_TRUE (file.loadFileAsData (now));
            EXPECT_EQ (check.keptAs, juce::File());
        }
        EXPECT_EQ (now, c.bytes) << "not a byte changed";
        // Each case needs an empty folder: with an earlier .damaged file still there, the next
        // would be kept under a numbered name and the check of keptAs would fail.
        folder().deleteRecursively();
    }
}

TEST (SettingsGate, APipeOrAFolderInThePlaceIsMovedItselfWithoutBeingOpened)
{
    const auto fifo = folder().getChildFile ("pipe.settings");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe to read blocks until a writer comes, and none does here, so a gate that
    // opened it would hang the test.
    const auto check = admitSettings (fifo, kShellSettingsDepth, kMaxShellSettings);   // must not wait on the pipe
    ASSERT_TRUE (check.refused);
    struct stat info {};
    ASSERT_EQ (::stat (check.keptAs.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_FALSE (fifo.exists());

    const auto inPlace = folder().getChildFile ("folder.settings");
    // create() also makes the missing parent, which puts a folder in the settings file's place.
    ASSERT_TRUE (inPlace.getChildFile ("inside.txt").create());
    const auto moved = admitSettings (inPlace, kShellSettingsDepth, kMaxShellSettings);
    EXPECT_TRUE (moved.refused);
    EXPECT_TRUE (moved.keptAs.getChildFile ("inside.txt").existsAsFile());
    folder().deleteRecursively();
}

TEST (SettingsGate, AMissingFilePassesAndAnEarlierDamagedFileIsNeverOverwritten)
{
    const auto file = folder().getChildFile ("VORN TESSIVA.settings");
    EXPECT_FALSE (admitSettings (file, kEditorSettingsDepth, kMaxEditorSettings).refused);
    EXPECT_FALSE (file.exists());

    for (const auto* expected : { "VORN TESSIVA.settings.damaged", "VORN TESSIVA.settings 2.damaged", "VORN TESSIVA.settings 3.damaged" })
    {
        // The gate moved the last file away, so each turn writes a new one. Its content is the
        // name it should end up under, which is no settings XML and so is refused.
        ASSERT_TRUE (file.replaceWithText (expected));
        EXPECT_EQ (admitSettings (file, kEditorSettingsDepth, kMaxEditorSettings).keptAs.getFileName(), juce::String (expected));
    }
    // Read after all three moves, a content that still matches its own name shows that no later
    // file replaced it.
    EXPECT_EQ (folder().getChildFile ("VORN TESSIVA.settings.damaged").loadFileAsString(), "VORN TESSIVA.settings.damaged");
    EXPECT_EQ (folder().getChildFile ("VORN TESSIVA.settings 3.damaged").loadFileAsString(), "VORN TESSIVA.settings 3.damaged");
    folder().deleteRecursively();
}

} // namespace
} // namespace vorn::files
