/*
 * Covers the ways parameter values arrive in bulk: factory presets, the host's program calls and
 * preset files. Loading a factory preset writes the parameters and makes an undo step, whereas
 * filePresetValues only returns the values it read, or nothing for a file it refuses. The fixture
 * gives each test its own processor and a temporary preset file, and compares the raw parameter
 * values, the preset name and the undo history afterwards.
 */
#include "engine/FactoryPresets.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorn::tessiva;
using vorn::tessiva::ui::HistoryPanel;

namespace
{

struct FactoryProgramsTest : ::testing::Test
{
    VornTessivaProcessor processor;
    // Deleted with the fixture, so no preset text carries over into another test.
    juce::TemporaryFile presetFile { ".tessiva" };

    void set (int row, float value)
    {
        auto* parameter = processor.params[(size_t) row];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    // Reads the atomic behind the parameter, in the parameter's own units, so expectations can be
    // compared with preset values directly.
    float value (int row) const { return processor.raw[(size_t) row]->load(); }

    // Rows a non-INIT preset keeps, each moved away from any preset's value first.
    void moveKeptRows()
    {
        set (row::freeze, 1.0f);
        set (row::vaivenOn, 1.0f);
        set (row::vaivenPos, 0.77f);
        set (row::tempo, 173.0f);
        set (row::thread, 3.3f);
        set (row::thread3Level, 0.11f);
        set (row::weave, 0.66f);
        set (row::output, -17.0f);
        set (row::lowCut, 555.0f);
    }

    // Goes through a real file because the function under test takes one; the returned optional is
    // empty when the file is refused.
    std::optional<ParamValues> readPreset (const juce::String& text)
    {
        presetFile.getFile().replaceWithText (text);
        return processor.filePresetValues (presetFile.getFile());
    }
};

} // namespace

// Loads the same preset with and without MIX LOCK. The performance rows must survive both times,
// output and low cut survive only under the lock, and size, an ordinary row, must take the
// preset's value, which proves that the preset was loaded at all.
TEST_F (FactoryProgramsTest, APresetKeepsThePerformanceRowsAndTheMixerUnderMixLock)
{
    ASSERT_GE (processor.getNumPrograms(), 6);
    const auto& preset = getFactoryPresets()[5];

    for (bool mixLocked : { true, false })
    {
        SCOPED_TRACE (mixLocked ? "MIX LOCK on" : "MIX LOCK off");
        moveKeptRows();
        set (row::mixLock, mixLocked ? 1.0f : 0.0f);
        processor.loadFactoryPreset (5);

        EXPECT_FLOAT_EQ (value (row::freeze), 1.0f);
        EXPECT_FLOAT_EQ (value (row::vaivenOn), 1.0f);
        EXPECT_NEAR (value (row::vaivenPos), 0.77f, 1.0e-5f);
        EXPECT_NEAR (value (row::tempo), 173.0f, 1.0e-3f);
        EXPECT_NEAR (value (row::thread), 3.3f, 1.0e-5f);
        EXPECT_NEAR (value (row::thread3Level), 0.11f, 1.0e-5f);
        EXPECT_NEAR (value (row::weave), 0.66f, 1.0e-5f);
        EXPECT_NEAR (value (row::output), mixLocked ? -17.0f : preset.values[row::output], 1.0e-4f);
        EXPECT_NEAR (value (row::lowCut), mixLocked ? 555.0f : preset.values[row::lowCut], 1.0e-2f);
        // Size covers a wide range, so the tolerance grows with the value: at 300 it is 0.003.
        EXPECT_NEAR (value (row::size), preset.values[row::size], preset.values[row::size] * 1.0e-5f);
        EXPECT_EQ (processor.presetName, preset.name);
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        // Going back to INIT makes the second round prove its own load; otherwise the name and
        // program number could be left over from the first.
        processor.loadFactoryPreset (0);
    }
}

// INIT is the one preset that also resets the performance rows. Tempo and the lock itself are
// exempt, and with the lock on the output level stays as well.
TEST_F (FactoryProgramsTest, InitResetsThePerformanceRowsButKeepsTempoAndMixLock)
{
    moveKeptRows();
    set (row::mixLock, 1.0f);
    processor.loadFactoryPreset (0);

    EXPECT_FLOAT_EQ (value (row::freeze), 0.0f);
    EXPECT_FLOAT_EQ (value (row::vaivenOn), 0.0f);
    EXPECT_FLOAT_EQ (value (row::thread), 0.0f);
    EXPECT_NEAR (value (row::weave), 0.0f, 1.0e-6f);
    EXPECT_NEAR (value (row::tempo), 173.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (value (row::mixLock), 1.0f);
    EXPECT_NEAR (value (row::output), -17.0f, 1.0e-4f); // the mixer stays under MIX LOCK
}

// Values, preset name and factory index have to travel in one undo step. If the name were kept
// outside it, the undo would show the old sound under the new preset's name.
TEST_F (FactoryProgramsTest, OneUndoBringsBackTheValuesAndTheNameAndRedoTheirReturn)
{
    ASSERT_GE (processor.getNumPrograms(), 4);
    const float sizeBefore = value (row::size);
    processor.loadFactoryPreset (3);
    const auto name = getFactoryPresets()[3].name;
    EXPECT_EQ (HistoryPanel::labelOf (processor.undoManager.getUndoDescription()), "PRESET  " + name);

    processor.undoManager.undo();
    EXPECT_EQ (processor.presetName, "INIT");
    EXPECT_EQ (processor.factory, 0);
    EXPECT_NEAR (value (row::size), sizeBefore, 1.0e-3f);

    processor.undoManager.redo();
    EXPECT_EQ (processor.presetName, name);
    EXPECT_EQ (processor.factory, 3);
}

// Preset 0 is already current in a new processor, yet loading it explicitly must still give
// exactly one step to undo.
TEST_F (FactoryProgramsTest, ReloadingThePresetPlayingStillMakesAStep)
{
    processor.loadFactoryPreset (0);
    EXPECT_TRUE (processor.undoManager.canUndo());
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);
}

// Unlike loadFactoryPreset, a host's call for the program already current makes no undo step, and
// indices outside the bank are ignored. Hosts may repeat such calls when restoring a session,
// which must not fill the history.
TEST_F (FactoryProgramsTest, HostProgramsFollowTheBank)
{
    EXPECT_EQ (processor.getNumPrograms(), (int) getFactoryPresets().size());
    processor.setCurrentProgram (0);
    EXPECT_FALSE (processor.undoManager.canUndo());
    processor.setCurrentProgram (101);
    processor.setCurrentProgram (-1);
    EXPECT_FALSE (processor.undoManager.canUndo());

    ASSERT_GE (processor.getNumPrograms(), 3);
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (processor.getProgramName (2), getFactoryPresets()[2].name);
}

TEST_F (FactoryProgramsTest, PresetFilesThatAreNotOursGiveNothing)
{
    // In order: an empty file, plain text, well-formed XML with a foreign root, and a file of the
    // right kind cut off in the middle. The last must not yield the size it had already read.
    const char* texts[] { "", "not xml at all", "<OTHER><PARAM id=\"size\" value=\"100\"/></OTHER>",
                          "<VORN_TESSIVA version=\"0.4.8\"><PARAM id=\"size\" value=\"300\"/><PARAM id=\"pi" };
    for (const auto* text : texts)
        EXPECT_FALSE (readPreset (text).has_value()) << text;
    EXPECT_FALSE (processor.filePresetValues (juce::File ("/nonexistent/x.tessiva")).has_value());
}

// Each of these files would stop a plain read-and-parse: the read may wait or never end, or the
// parser may run out of stack or memory. A refusal has to come back as an empty result.
TEST_F (FactoryProgramsTest, PresetFilesThatCouldHangOrExhaustTheProgramGiveNothing)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto fifo = folder.getChildFile ("pipe.tessiva");
    fifo.deleteFile(); // the process's HOME is shared by every test it runs
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here,
    // so a reader that opened it would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Depth is the danger here, not size: a parser that calls itself for each level uses stack in
    // proportion to the nesting.
    const auto nested = [] (int depth) {
        return "<VORN_TESSIVA>" + juce::String::repeatedString ("<PARAM>", depth)
               + juce::String::repeatedString ("</PARAM>", depth) + "</VORN_TESSIVA>";
    };
    const auto writeFile = [&] (const char* name, const juce::String& text) {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    };
    // The same text is used padded and unpadded, so the size of the file is the sole reason for
    // the padded one to be refused.
    const auto valid = juce::String ("<VORN_TESSIVA><PARAM id=\"size\" value=\"300\"/></VORN_TESSIVA>");

    struct Case { const char* what; juce::File file; };
    const Case cases[] {
        { "a FIFO", fifo },
        { "a device", juce::File ("/dev/zero") },
        { "an entity read from a device",
          writeFile ("entity.tessiva", "<?xml version=\"1.0\"?><!DOCTYPE VORN_TESSIVA [<!ENTITY z SYSTEM \"/dev/zero\">]>"
                                       "<VORN_TESSIVA><PARAM id=\"size\" value=\"&z;\"/></VORN_TESSIVA>") },
        { "nested 20,000 deep", writeFile ("deep.tessiva", nested (20000)) },
        { "nested a million deep", writeFile ("deeper.tessiva", nested (1000000)) },
        { "a preset padded past 1 MB", writeFile ("padded.tessiva", valid + "<!--" + juce::String::repeatedString ("x", 1024 * 1024) + "-->") },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (processor.filePresetValues (c.file).has_value()) << c.what;
    // The counterpart to the refusals: the same folder and the same content are accepted at normal
    // size.
    EXPECT_TRUE (processor.filePresetValues (writeFile ("fine.tessiva", valid)).has_value());
}

// A knob move that is still on its way into the state tree must be closed as its own undo step
// before the preset writes over it. Otherwise one undo would jump back past the move.
TEST_F (FactoryProgramsTest, AKnobMovedJustBeforeAPresetKeepsItsOwnStep)
{
    const float original = value (row::spray);
    const float moved = 0.77f;
    // The preset's SPRAY has to lie more than 0.05 from both the original and the moved value, or
    // the three states could not be told apart after an undo.
    const auto differs = [&] (int i) {
        const float spray = getFactoryPresets()[(size_t) i].values[row::spray];
        return std::abs (spray - original) > 0.05f && std::abs (spray - moved) > 0.05f;
    };
    // Starts at 1 to pass over INIT and takes the first preset that fits, so the test does not
    // depend on a particular entry of the bank.
    int index = 1;
    while (index < (int) getFactoryPresets().size() && ! differs (index))
        ++index;
    // Must stop the test here, since the next line would index past the end of the bank.
    ASSERT_LT (index, (int) getFactoryPresets().size());
    const float preset = getFactoryPresets()[(size_t) index].values[row::spray];

    // The editor's gesture on SPRAY; the parameter state has not written it into its tree yet.
    processor.beginStep (HistoryPanel::name ("SPRAY"));
    set (row::spray, moved);
    processor.loadFactoryPreset (index);
    EXPECT_NEAR (value (row::spray), preset, 1.0e-4f);

    // The history unwinds in two steps: the first undo removes the preset and shows the knob at
    // 0.77, the second takes the knob back to where it began.
    processor.undoManager.undo();
    EXPECT_NEAR (value (row::spray), moved, 1.0e-4f) << "the move is not swallowed by the preset";
    EXPECT_EQ (processor.presetName, "INIT");
    processor.undoManager.undo();
    EXPECT_NEAR (value (row::spray), original, 1.0e-4f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (FactoryProgramsTest, PresetFilesReadTheTableRowsWithinTheirRanges)
{
    // Mixes good and bad entries in one file: a size in range, a pitch above its range, a fine
    // value that is no number, an id without a row and a tone without a value. A bad entry must
    // not spoil the file.
    const auto values = readPreset (R"(<?xml version="1.0" encoding="UTF-8"?>
<VORN_TESSIVA presetName="Mine" factory="4" version="0.4.8">
  <PARAM id="size" value="321"/>
  <PARAM id="pitch" value="99"/>
  <PARAM id="fine" value="nan"/>
  <PARAM id="padX" value="0.9"/>
  <PARAM id="nothing" value="5"/>
  <PARAM id="tone"/>
</VORN_TESSIVA>)");
    ASSERT_TRUE (values.has_value());

    struct Case { int row; float expected; };
    // Size keeps 321, pitch is limited from 99 to 24, fine falls back to 0 and tone to 9000. Rows
    // absent from the file are filled with defaults, so the result is a complete set.
    const Case cases[] { { 4, 321.0f }, { 9, 24.0f }, { 10, 0.0f }, { 21, 9000.0f }, { 16, 1.0f }, { 37, 0.0f }, { 1, 0.35f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ ((*values)[(size_t) c.row], c.expected) << getParamSpec (c.row).id;
}

TEST_F (FactoryProgramsTest, PresetNumbersAreReadStrictlyAndWhatIsNoNumberIsCounted)
{
    // TONE runs 200..20000 Hz from 9000; a value that is no number leaves it there, counted.
    struct Case { const char* value; float tone; int unreadable; };
    // Range and readability are separate matters. 1e30 is a finite float and is limited to 20000,
    // while 1e39 exceeds the largest float, about 3.4e38, and counts as no number. Trailing text
    // as in 2500Hz makes the whole value unreadable instead of yielding 2500.
    const Case cases[] {
        { "2500", 2500.0f, 0 },     { " 2500 ", 2500.0f, 0 },  { "2.5e3", 2500.0f, 0 },
        { "5", 200.0f, 0 },         { "1e30", 20000.0f, 0 },   { "-1e30", 200.0f, 0 },
        { "abc", 9000.0f, 1 },      { "", 9000.0f, 1 },        { "2500Hz", 9000.0f, 1 },
        { "1,5", 9000.0f, 1 },      { "nan", 9000.0f, 1 },     { "inf", 9000.0f, 1 },
        { "1e39", 9000.0f, 1 },     { "-1e300", 9000.0f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("value \"") + c.value + "\"");
        presetFile.getFile().replaceWithText (juce::String (R"(<VORN_TESSIVA version="0.4.8"><PARAM id="tone" value=")") + c.value
                                              + R"("/><PARAM id="size" value="321"/><PARAM id="nothing" value="abc"/></VORN_TESSIVA>)");
        // Starts at -1, so an expected count of 0 also proves that the function wrote it.
        int unreadable = -1;
        const auto values = processor.filePresetValues (presetFile.getFile(), &unreadable);
        ASSERT_TRUE (values.has_value());
        EXPECT_FLOAT_EQ ((*values)[row::tone], c.tone);
        // The neighbouring entry must still be read when tone is not.
        EXPECT_FLOAT_EQ ((*values)[row::size], 321.0f);
        EXPECT_EQ (unreadable, c.unreadable) << "a PARAM naming no row is not counted";
    }

    // An element carrying its value twice, the first no number and the second not finite.
    presetFile.getFile().replaceWithText (R"(<VORN_TESSIVA version="0.4.8"><PARAM id="tone" value="pitch" value="-nan"/></VORN_TESSIVA>)");
    int twice = -1;
    const auto doubled = processor.filePresetValues (presetFile.getFile(), &twice);
    ASSERT_TRUE (doubled.has_value());
    EXPECT_FLOAT_EQ ((*doubled)[row::tone], 9000.0f);
    EXPECT_EQ (twice, 1);

    // An old file's drive migration reads no number out of a VOLUME that is none.
    presetFile.getFile().replaceWithText (R"(<VORN_TESSIVA version="0.2.1"><PARAM id="colorOn" value="1"/>
<PARAM id="drive" value="0.2"/><PARAM id="output" value="loud"/></VORN_TESSIVA>)");
    int unreadable = -1;
    const auto values = processor.filePresetValues (presetFile.getFile(), &unreadable);
    ASSERT_TRUE (values.has_value());
    // The unreadable output level is counted once and replaced by its default.
    EXPECT_EQ (unreadable, 1);
    // The drive correction for old files is then added to that default, not to some number taken
    // from the word.
    EXPECT_NEAR ((*values)[row::output], getParamSpec (row::output).def + 2.7996f, 1.0e-3f);
}

// Files older than 0.2.16 get their output level raised to make up for the drive: with drive at
// 0.2 the correction is 2.7996, so -3 becomes -0.2004. From 0.2.16 on the level is taken as
// written.
TEST_F (FactoryProgramsTest, OldPresetFilesKeepTheirDriveLevel)
{
    struct Case { const char* version; float volume; };
    const Case cases[] { { "0.2.15", -3.0f + 2.7996f }, { "0.2", -3.0f + 2.7996f }, { "", -3.0f + 2.7996f },
                         { "0.2.16", -3.0f }, { "1.0.0", -3.0f } };
    for (const auto& c : cases)
    {
        const auto values = readPreset (juce::String (R"(<VORN_TESSIVA version=")") + c.version + R"(">
  <PARAM id="colorOn" value="1"/><PARAM id="drive" value="0.2"/><PARAM id="output" value="-3"/>
</VORN_TESSIVA>)");
        ASSERT_TRUE (values.has_value());
        EXPECT_NEAR ((*values)[40], c.volume, 1.0e-3f) << "version " << c.version;
    }
}

// Pins the folder's place under the user's music directory, since presets already saved would no
// longer be found if it moved.
TEST_F (FactoryProgramsTest, UserPresetsLiveInTheProductFolder)
{
    const auto folder = VornTessivaProcessor::getUserPresetFolder();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                           .getChildFile ("Brisvane/VORN TESSIVA/Presets"));
    EXPECT_FALSE (folder.exists()); // not created by asking
}
