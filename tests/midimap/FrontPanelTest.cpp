// The front-panel jobs and the product-description file in "Controllers/Products".
#include "midimap/FrontPanel.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <map>

using vorn::MidiMap;
namespace row = vorn::tessiva::row;

// Positions in the jobs table count as much as names: 0 to 15 are the MAIN knobs, 16 to 23 the
// switches, 24 to 27 the pads, then names of single targets, and the actions from 32 on. A job
// inserted in the middle shifts the later ones and fails here.
TEST (FrontPanelJobs, FortyOneJobsInOrderFoundByNameTrimmedAndUpperCased)
{
    VornTessivaProcessor processor;
    const auto& map = *processor.midiMap;
    const auto& jobs = map.jobs;
    ASSERT_EQ (jobs.size(), 41u);

    // Targets of MAIN 1 to MAIN 16 in order. They don't follow the row order, so p = 0 gives MAIN
    // 1 with target 1, which is row::position, while p = 15 gives MAIN 16 with target 40.
    const int mainKnobs[] { 1, 4, 5, 3, 9, 2, 6, 36, 11, 13, 21, 23, 68, 74, 39, 40 };
    for (int p = 0; p < 16; ++p)
    {
        EXPECT_EQ (jobs[(size_t) p].name, "MAIN " + juce::String (p + 1));
        EXPECT_EQ (jobs[(size_t) p].target, mainKnobs[p]);
    }
    // Targets from 100000 up are actions, not parameters: 100003 is action 3. Several names may
    // share one target, as VAIVEN does with its accented spelling and HIELO with ESCARCHA.
    const std::pair<size_t, MidiMap::Job> some[] {
        { 16, { "SWITCH 1", row::keysOn } }, { 23, { "SWITCH 8", row::vaivenOn } }, { 24, { "PAD X", 75 } },
        { 27, { "PAD W", 78 } }, { 28, { "MIX", row::mix } }, { 29, { "LEVEL", row::output } },
        { 30, { "VAIVEN", row::vaivenPos } }, { 31, { juce::String::fromUTF8 ("VAIV\xc3\x89N"), row::vaivenPos } },
        { 32, { "RANDOM", 100000 } }, { 35, { "HIELO", 100003 } }, { 37, { "ESCARCHA", 100003 } }, { 40, { "REDO", 100006 } },
    };
    for (const auto& [index, job] : some)
    {
        EXPECT_EQ (jobs[index].name, job.name) << index;
        EXPECT_EQ (jobs[index].target, job.target) << index;
    }

    // Names match whole after trimming and upper-casing, the accented letter included. A bare MAIN
    // is no prefix match, and a number past the last knob or switch gives -1, as the empty name
    // does.
    const std::pair<const char*, int> lookups[] {
        { "  VAIV\xc3\x89N ", row::vaivenPos }, { "vaiven", row::vaivenPos }, { "vaiv\xc3\xa9n", row::vaivenPos },
        { " main 1 ", row::position }, { "Switch 3", row::echoOn }, { "freeze", 100003 }, { "next preset", 100001 },
        { "MAIN 17", -1 }, { "SWITCH 9", -1 }, { "", -1 }, { "MAIN", -1 },
    };
    for (const auto& [name, target] : lookups)
        EXPECT_EQ (map.jobTarget (juce::String::fromUTF8 (name)), target) << name;
}

namespace
{
// A real file in the controllers folder, shared by the tests below, so what one of them leaves on
// disk is there when the next one starts. Each test therefore sets up the state it needs first.
juce::File productFile()
{
    return MidiMap::controllersFolder().getChildFile ("Products").getChildFile ("VORN TESSIVA.json");
}
} // namespace

TEST (ProductDescription, AFirstStartWritesEveryTargetWithItsKindAndEveryJob)
{
    // Removing the whole folder makes the processor's constructor create the folders as well as
    // the file.
    ASSERT_TRUE (MidiMap::controllersFolder().deleteRecursively());
    VornTessivaProcessor processor;
    const auto file = productFile();
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    // With the CR LF pairs taken out, any line feed still left had no carriage return before it.
    // The next check makes sure there are line breaks at all, since a file on one line would pass
    // this one too.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("\r\n  "));

    const auto json = juce::JSON::parse (text);
    auto* object = json.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& members = object->getProperties();
    ASSERT_EQ (members.size(), 4);
    EXPECT_EQ (members.getName (0).toString(), "vornproduct");
    EXPECT_EQ (members.getName (1).toString(), "product");
    EXPECT_EQ (members.getName (2).toString(), "params");
    EXPECT_EQ (members.getName (3).toString(), "frontPanel");
    // The type is checked apart from the value, because the cast below would also turn the text
    // "1" into 1.
    EXPECT_TRUE (json["vornproduct"].isInt());
    EXPECT_EQ ((int) json["vornproduct"], 1);
    EXPECT_EQ (json["product"].toString(), "VORN TESSIVA");

    const auto* params = json["params"].getArray();
    ASSERT_NE (params, nullptr);
    // One entry per parameter target, with the target as its index: entry 1 is row::position and
    // entry 78 is padW, the target of PAD W.
    ASSERT_EQ (params->size(), 79);
    std::map<juce::String, juce::String> kinds;
    std::map<juce::String, int> counts;
    for (const auto& p : *params)
    {
        kinds[p["id"].toString()] = p["kind"].toString();
        ++counts[p["kind"].toString()];
    }
    EXPECT_EQ ((*params)[0]["id"].toString(), "source");
    EXPECT_EQ ((*params)[78]["id"].toString(), "padW");
    EXPECT_EQ ((*params)[78]["name"].toString(), "WXYZ W");
    EXPECT_EQ ((*params)[1]["name"].toString(), processor.params[row::position]->getName (64));
    EXPECT_EQ (kinds["source"], "switch");
    EXPECT_EQ (kinds["keysMode"], "switch");
    EXPECT_EQ (kinds["freeze"], "switch");
    EXPECT_EQ (kinds["grid"], "steps");
    EXPECT_EQ (kinds["lfo3Target"], "steps");
    EXPECT_EQ (kinds["position"], "knob");
    EXPECT_EQ (kinds["padW"], "knob");
    // The three counts add up to the 79 entries, 15 + 19 + 45, so no entry has a kind outside
    // these three.
    EXPECT_EQ (counts["switch"], 15);
    EXPECT_EQ (counts["steps"], 19);
    EXPECT_EQ (counts["knob"], 45);

    const auto* front = json["frontPanel"].getArray();
    ASSERT_NE (front, nullptr);
    ASSERT_EQ (front->size(), 41);
    // Comparing the exact text also fixes the member order, and shows that an entry holds either a
    // param or an action. For an action the 100000 is taken off, so RANDOM is written as 0.
    EXPECT_EQ (juce::JSON::toString ((*front)[0], true), R"({"job": "MAIN 1", "param": "position"})");
    EXPECT_EQ (juce::JSON::toString ((*front)[24], true), R"({"job": "PAD X", "param": "padX"})");
    EXPECT_EQ (juce::JSON::toString ((*front)[32], true), R"({"job": "RANDOM", "action": 0})");
    for (int i : { 35, 36, 37 })
        EXPECT_EQ ((int) (*front)[i]["action"], 3) << (*front)[i]["job"].toString();
    EXPECT_EQ ((*front)[31]["job"].toString(), juce::String::fromUTF8 ("VAIV\xc3\x89N"));
}

// The write depends on a comparison with what is on disk: equal content must not touch the file,
// and a difference of any tested sort must bring the full text back.
TEST (ProductDescription, ASecondStartLeavesTheFileAloneAndAnyEditIsWrittenOver)
{
    const auto file = productFile();
    juce::String written;
    {
        VornTessivaProcessor first;
        written = file.loadFileAsString();
    }
    // A date in the past works as a marker, since even a rewrite with identical text would move it
    // to the present. Months count from 0 here, so this is January.
    const juce::Time old (2001, 0, 1, 12, 0);
    ASSERT_TRUE (file.setLastModificationTime (old));
    {
        VornTessivaProcessor second;
    }
    EXPECT_EQ (file.getLastModificationTime(), old) << "an unchanged product leaves the file untouched";
    EXPECT_EQ (file.loadFileAsString(), written);

    // Only the line ends changed, then the text itself, then a longer file, then one that is no text.
    const std::string edits[] { written.replace ("\r\n", "\n").toStdString(),
                                written.replace ("MAIN 1\"", "MAIN 01\"").toStdString(), (written + " ").toStdString(),
                                "\xff\xfe" };
    // The quote in the MAIN 1 edit keeps MAIN 10 to MAIN 16 out of the replacement. The added
    // space catches a comparison that stops at the expected length, and the last two bytes are not
    // valid UTF-8.
    for (const auto& edit : edits)
    {
        ASSERT_TRUE (file.replaceWithData (edit.data(), edit.size()));
        // Must come after the edit, which itself stamps the file with the current time. Otherwise
        // the last check would pass without a rewrite.
        ASSERT_TRUE (file.setLastModificationTime (old));
        VornTessivaProcessor next;
        EXPECT_EQ (file.loadFileAsString(), written);
        EXPECT_NE (file.getLastModificationTime(), old);
    }
}

TEST (ProductDescription, AFolderWhereTheFileBelongsOrAProductsFileFailsSilently)
{
    const auto file = productFile();
    // A folder with something in it: the framework would put a file in place of an empty one.
    file.deleteRecursively();
    // Creating the inner file also creates the folder that takes the product file's name.
    ASSERT_TRUE (file.getChildFile ("mine.txt").create().wasOk());
    {
        VornTessivaProcessor processor;
        EXPECT_TRUE (file.isDirectory());
        // The write reports its failure through the return value, while the constructor above
        // carries on without it.
        EXPECT_FALSE (vorn::tessiva::writeProductDescription (*processor.midiMap));
    }
    // Now the parent is blocked instead: with a plain file named Products, there is no folder to
    // write into. The processor must leave that file as it is and still have its 41 jobs, which
    // don't depend on the description being written.
    ASSERT_TRUE (file.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder"));
    VornTessivaProcessor processor;
    EXPECT_EQ (file.getParentDirectory().loadFileAsString(), "not a folder");
    EXPECT_EQ (processor.midiMap->jobs.size(), 41u);
}
