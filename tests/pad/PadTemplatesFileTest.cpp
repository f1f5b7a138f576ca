// "Pad Templates.xml": the bytes written, the round trip, and what a damaged file gives.
#include "pad/PadFixture.h"
#include "pad/PadTemplatesFile.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn::pad;
using vorn::test::PadFixture;

namespace
{

// Leaves corners, c and d at their defaults, which the file shows as 0 and empty text.
Template axesTemplate (const char* name, std::array<juce::String, 4> targets)
{
    Template t;
    t.name = name;
    t.t = targets;
    return t;
}

// Leaves the axis targets empty, as the factory's corner templates do.
Template cornersTemplate (const char* name, std::array<juce::String, 4> targets, std::array<bool, 4> down)
{
    Template t;
    t.name = name;
    t.corners = true;
    t.c = targets;
    t.d = down;
    return t;
}

// Gives each test a folder of its own. The destructor empties it before the TemporaryFile member
// is destroyed, as that member removes a folder only when nothing is left in it.
struct TemplatesFileTest : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File file;

    TemplatesFileTest()
    {
        folder.getFile().createDirectory();
        file = folder.getFile().getChildFile ("Pad Templates.xml");
    }
    ~TemplatesFileTest() override { folder.getFile().deleteRecursively(); }
};

} // namespace

TEST_F (TemplatesFileTest, TheFileHoldsExactlyTheseBytes)
{
    // The first name holds characters that XML must escape, and both templates have a gap among
    // their targets to show that an empty one is still written.
    const std::vector<Template> list {
        axesTemplate ("MY <DRONE> & \"FRIENDS\"", { "position", "", "spray", "density" }),
        cornersTemplate ("FALL", { "size", "tone", "", "pan" }, { true, false, false, true }),
    };
    ASSERT_TRUE (writeTemplates (file, list));

    // Attribute order, wrapping and the CRLF line ends are all pinned, so a change in how
    // templates are written shows here even if they still read back equal.
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<PADTEMPLATES>\r\n"
        "  <TEMPLATE name=\"MY &lt;DRONE&gt; &amp; &quot;FRIENDS&quot;\" corners=\"0\"\r\n"
        "            t0=\"position\" c0=\"\" d0=\"0\" t1=\"\" c1=\"\" d1=\"0\" t2=\"spray\" c2=\"\"\r\n"
        "            d2=\"0\" t3=\"density\" c3=\"\" d3=\"0\"/>\r\n"
        "  <TEMPLATE name=\"FALL\" corners=\"1\" t0=\"\" c0=\"size\" d0=\"1\" t1=\"\" c1=\"tone\"\r\n"
        "            d1=\"0\" t2=\"\" c2=\"\" d2=\"0\" t3=\"\" c3=\"pan\" d3=\"1\"/>\r\n"
        "</PADTEMPLATES>\r\n";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), expected);

    EXPECT_EQ (readTemplates (file), list);
}

TEST_F (TemplatesFileTest, AnEmptyListLeavesAnEmptyRootAndReadsBackEmpty)
{
    ASSERT_TRUE (writeTemplates (file, {}));
    // Saving no templates still writes a file, with a root and no children.
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PADTEMPLATES/>\r\n");
    EXPECT_TRUE (readTemplates (file).empty());
}

TEST_F (TemplatesFileTest, EveryChildOfTheRootIsATemplateWhateverItsTag)
{
    file.replaceWithText ("<PADTEMPLATES><TEMPLATE name=\"A\" t0=\"tone\"/>some text<OTHER name=\"B\" corners=\"1\" c2=\"bits\" d2=\"1\"/>"
                          "<TEMPLATE/></PADTEMPLATES>");
    // Text between elements is skipped and absent attributes take the defaults. The bare last
    // element therefore counts as a default template and is not dropped, which makes three.
    const auto list = readTemplates (file);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0], axesTemplate ("A", { "tone", "", "", "" }));
    EXPECT_EQ (list[1], cornersTemplate ("B", { "", "", "bits", "" }, { false, false, true, false }));
    EXPECT_EQ (list[2], Template {});
}

TEST_F (TemplatesFileTest, ADamagedFileGivesNoTemplates)
{
    // Also the base for the cut-off case: dropping 20 characters takes the root's end tag, which
    // is 15 long, and five more, so the text breaks off inside the t0 value.
    const juce::String good = "<PADTEMPLATES><TEMPLATE name=\"A\" t0=\"tone\"/></PADTEMPLATES>";
    juce::String deep = "<PADTEMPLATES>";
    for (int i = 0; i < 40; ++i)
        deep << "<TEMPLATE>";
    deep << "</PADTEMPLATES>";

    struct Case { const char* what; std::function<void (const juce::File&)> make; };
    const Case cases[] {
        { "missing", [] (const juce::File&) {} },
        { "empty", [] (const juce::File& f) { f.create(); } },
        { "not XML", [] (const juce::File& f) { f.replaceWithText ("name=A, t0=tone"); } },
        { "binary", [] (const juce::File& f) { const char junk[] { 0, 1, 2, (char) 0xff, '<', 0 }; f.replaceWithData (junk, sizeof (junk)); } },
        { "cut off", [good] (const juce::File& f) { f.replaceWithText (good.dropLastCharacters (20)); } },
        { "a DOCTYPE with entities", [] (const juce::File& f) {
              f.replaceWithText ("<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><PADTEMPLATES><TEMPLATE name=\"&x;\"/></PADTEMPLATES>"); } },
        { "nested too deep", [deep] (const juce::File& f) { f.replaceWithText (deep); } },
        { "larger than 1 MB", [good] (const juce::File& f) {
              // The XML before the padding is well formed, so it is the size alone that turns this
              // file away.
              f.replaceWithText (good + juce::String::repeatedString (" ", 1024 * 1024)); } },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
    };

    // The FIFO case has no writer: opening it for reading in the ordinary way would block, and the
    // test would hang instead of failing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.make (file);
        EXPECT_TRUE (readTemplates (file).empty());
        // The cases share one path, so whatever was made there, folder and FIFO included, must go
        // before the next one.
        file.deleteRecursively();
    }
}

TEST_F (TemplatesFileTest, AtMostAThousandTemplatesAreRead)
{
    juce::String text = "<PADTEMPLATES>";
    for (int i = 0; i < 1500; ++i)
        text << "<TEMPLATE name=\"T" << i << "\"/>";
    text << "</PADTEMPLATES>";
    file.replaceWithText (text);

    const auto list = readTemplates (file);
    // Of 1500 entries the first 1000 are kept, T0 to T999; the surplus is ignored and does not
    // make the file unreadable.
    ASSERT_EQ (list.size(), (size_t) kMaxUserTemplates);
    EXPECT_EQ (list.back().name, "T999");
}

TEST_F (TemplatesFileTest, AFailedWriteSaysSoAndKeepsTheOldFile)
{
    ASSERT_TRUE (writeTemplates (file, { axesTemplate ("OLD", { "tone", "", "", "" }) }));
    const auto before = file.loadFileAsString();

    // A plain file where the folder should be: nothing can be written beneath it.
    const auto blocked = folder.getFile().getChildFile ("not a folder");
    blocked.replaceWithText ("x");
    EXPECT_FALSE (writeTemplates (blocked.getChildFile ("Pad Templates.xml"), {}));

    ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0500);
    // The folder is read-only here but the old file is not. Failure is expected because the writer
    // needs to create something in the folder, which an overwrite in place would not. The mode is
    // restored before any check, so the fixture can still delete the folder.
    const bool written = writeTemplates (file, {});
    ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0700);
    if (::geteuid() != 0) // a superuser writes anywhere
    {
        EXPECT_FALSE (written);
    }
    // Where the write did succeed, as it can for a superuser, the old content is rightly gone and
    // there is nothing to compare.
    if (! written)
    {
        EXPECT_EQ (file.loadFileAsString(), before);
    }
}

TEST_F (PadFixture, UserTemplatesLiveInTheProductFolderAndUnknownTargetsMeanNone)
{
    EXPECT_TRUE (pad.userTemplates().empty());
    // Unknown ids are kept as they stand in the file and in the list read back. They turn into no
    // target only when an axis looks them up.
    const std::vector<Template> list { axesTemplate ("ODD", { "tone", "noSuchRow", "POSITION", "tempo" }) };
    ASSERT_TRUE (pad.writeUserTemplates (list));
    EXPECT_TRUE (vorn::tessiva::productFolder().getChildFile ("Pad Templates.xml").existsAsFile());

    const auto read = pad.userTemplates();
    ASSERT_EQ (read, list);
    pad.applyTemplate (read.front(), true);
    EXPECT_EQ (pad.targetable[(size_t) pad.axisTarget (0)]->paramID, "tone");
    for (int axis = 1; axis < 4; ++axis)
        EXPECT_EQ (pad.axisTarget (axis), -1) << axis;

    // Moving an axis without a target moves nothing and opens no gesture.
    vorn::test::GestureCounter gestures (pad.targetable);
    // The counter exists before this move, so it sees every gesture the move leads to. The single
    // begin is tone's, through axis 0; the three axes at -1 add none.
    setAxis (1, 0.9f);
    tick();
    EXPECT_EQ (gestures.totalBegins(), 1) << "only tone is a target";
}
