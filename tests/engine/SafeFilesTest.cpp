// The gate for files from outside: what may be read, how deep XML and JSON may nest, and
// writes that leave the old file whole when they fail.
#include "engine/SafeFiles.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace vorn::files
{
namespace
{

// The tests here put their files straight into the home folder and leave them there, so each uses
// names of its own.
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Opens depth elements and then closes as many: nested (2) gives <e><e></e></e>, seven bytes for
// each level.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<e>", depth) + juce::String::repeatedString ("</e>", depth);
}

TEST (SafeFiles, OnlyRegularFilesWithinTheirLimitAreRead)
{
    const auto fifo = home().getChildFile ("pipe.tessiva");
    // mkfifo fails on a path that already exists, so this test needs a home folder without a pipe
    // from an earlier run.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto small = home().getChildFile ("small.txt");
    // Four bytes, so a limit of 4 fits exactly and 3 is one short. The text is also well-formed
    // XML one level deep, which leaves readXml no reason but the file itself to refuse it.
    ASSERT_TRUE (small.replaceWithText ("<a/>"));
    const auto link = home().getChildFile ("link.txt");
    ASSERT_TRUE (small.createSymbolicLink (link, true));

    struct Case { const char* what; juce::File file; juce::int64 limit; bool readable; };
    const Case cases[] {
        { "a regular file", small, 4, true },
        { "a link to one", link, 4, true },
        { "one byte over the limit", small, 3, false },
        { "a FIFO (opening it would wait for a writer)", fifo, kMaxTextFile, false },
        { "a device that never ends", juce::File ("/dev/zero"), kMaxTextFile, false },
        { "a folder", home(), kMaxTextFile, false },
        { "a missing file", home().getChildFile ("missing.txt"), kMaxTextFile, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The gate and the three readers have to agree on each file. A reader that opened the FIFO
        // without asking the gate would hang the test instead of failing it.
        EXPECT_EQ (mayRead (c.file, c.limit), c.readable);
        EXPECT_EQ (readBytes (c.file, c.limit).has_value(), c.readable);
        EXPECT_EQ (readText (c.file, c.limit).has_value(), c.readable);
        EXPECT_EQ (readXml (c.file, 4, c.limit) != nullptr, c.readable);
    }
}

TEST (SafeFiles, TextSkipsAByteOrderMark)
{
    const auto file = home().getChildFile ("marked.txt");
    const unsigned char bytes[] { 0xef, 0xbb, 0xbf, 'V', 'O', 'R', 'N' };
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes)));
    // A mark left in the text would be an extra first character, and the comparison would fail.
    EXPECT_EQ (readText (file), juce::String ("VORN"));
}

TEST (SafeFiles, TextThatIsNotUtf8IsUnreadable)
{
    struct Case { const char* what; std::vector<unsigned char> bytes; bool readable; };
    // 0xc3 0xa9 is a complete two-byte sequence. 0xff can't occur anywhere in UTF-8, and 0xf0
    // promises four bytes where only two are left.
    const Case cases[] {
        { "plain", { '<', 'a', '/', '>' }, true },
        { "byte-order mark and an accent", { 0xef, 0xbb, 0xbf, '<', 'a', ' ', 'n', '=', '"', 0xc3, 0xa9, '"', '/', '>' }, true },
        { "a stray lead byte", { '<', 'a', ' ', 'n', '=', '"', 0xff, '"', '/', '>' }, false },
        { "a sequence cut off at the end", { '<', 'a', '/', '>', 0xf0, 0x9f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = home().getChildFile ("text.xml");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (readText (file).has_value(), c.readable);
        EXPECT_EQ (readXml (file, 4) != nullptr, c.readable);
    }
}

TEST (SafeFiles, XmlDepthCountsOnlyRealElements)
{
    struct Case { const char* what; juce::String text; int depth; };
    // Depth is the largest number of elements open at once, with a self-closing one counted as a
    // level: b and c are siblings inside a, so the answer is 2 and not 3. Text that is cut off or
    // declares a document type or an entity gives -1 instead of a depth.
    const Case cases[] {
        { "a self-closing root", "<a/>", 1 },
        { "self-closing children count one level", "<a><b/><c x='1'/></a>", 2 },
        { "a declaration is not an element", "<?xml version=\"1.0\"?><a><b></b></a>", 2 },
        { "tags inside comments", "<a><!-- <b><c><d> --></a>", 1 },
        { "tags inside CDATA", "<a><![CDATA[<b><c>]]></a>", 1 },
        { "'>' and '/' inside quoted attributes", "<a x=\"1>2\" y='/'><b z=\"/>\"></b></a>", 2 },
        { "deep nesting", nested (300), 300 },
        { "a DOCTYPE", "<!DOCTYPE a [<!ENTITY z SYSTEM \"/dev/zero\">]><a>&z;</a>", -1 },
        { "an entity declaration alone", "<a><!ENTITY z \"zz\"></a>", -1 },
        { "cut off inside a tag", "<a x=\"1\"", -1 },
        { "cut off inside a quoted value", "<a x=\"1", -1 },
        { "cut off inside a comment", "<a><!-- ", -1 },
        { "cut off with elements open", "<a><b></b>", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (xmlDepth (c.text), c.depth) << c.what;
}

TEST (SafeFiles, XmlParsesOnlyWithinItsDepthAndWhole)
{
    struct Case { const char* what; juce::String text; int maxDepth; bool parses; };
    // The limit is inclusive: P inside R is two levels and passes a limit of 2, while Q inside P
    // inside R makes three and fails.
    const Case cases[] {
        { "a preset-like tree", "<?xml version=\"1.0\"?>\r\n<R v=\"1\"><P id=\"x\" value=\"0.5\"/></R>", 2, true },
        { "one level too deep", "<R><P><Q/></P></R>", 2, false },
        { "a million levels (7 MB) never reaches the parser", nested (1000000), 8, false },
        { "an external entity", "<!DOCTYPE R [<!ENTITY z SYSTEM \"/dev/zero\">]><R>&z;</R>", 8, false },
        { "a root cut off inside its tag", "<R a=\"1\" b=\"2\"", 8, false },
        { "a root cut off after a child", "<R><P/>", 8, false },
        { "not XML", "VORN", 8, false },
        { "empty", "", 8, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseXml (c.text, c.maxDepth) != nullptr, c.parses) << c.what;

    // Refusing declared entities must not cost the predefined ones: &amp; still has to come out as
    // a plain ampersand.
    const auto xml = parseXml ("<R><P id=\"a&amp;b\"/></R>", 2);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("P")->getStringAttribute ("id"), "a&b");
}

TEST (SafeFiles, JsonDepthSkipsBracketsInStrings)
{
    struct Case { const char* what; juce::String text; int depth; int maxDepth; bool parses; };
    // In the escaped quote case the string goes on after the quote. Taking that quote for the end
    // of the string would count the three brackets and give 4 instead of 1. The last case is
    // within its limit, so there it is the parser that has to refuse.
    const Case cases[] {
        { "a flat object", "{\"a\": 1}", 1, 1, true },
        { "an array in an object", "{\"a\": [1, 2]}", 2, 2, true },
        { "brackets inside a string", "{\"a\": \"[[[{{{\"}", 1, 1, true },
        { "an escaped quote before brackets", "{\"a\": \"\\\"[[[\"}", 1, 1, true },
        { "one level too deep", "[[[1]]]", 3, 2, false },
        { "deep arrays", juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000), 100000, 32, false },
        { "not JSON", "{\"a\": ", 1, 8, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (jsonDepth (c.text), c.depth);
        EXPECT_EQ (parseJson (c.text, c.maxDepth).has_value(), c.parses);
    }
}

TEST (SafeFiles, ReplacingWritesTheWholeFileOrLeavesTheOldOne)
{
    // The test doesn't make this folder itself, so in a fresh home the first write has to create
    // it.
    const auto file = home().getChildFile ("New Folder").getChildFile ("settings.txt");
    ASSERT_TRUE (replaceWithText (file, "first"));
    EXPECT_EQ (file.loadFileAsString(), "first");
    ASSERT_TRUE (replaceWithText (file, "second, longer"));
    EXPECT_EQ (file.loadFileAsString(), "second, longer");
    // A null pointer with size zero is a valid request and leaves an empty file.
    ASSERT_TRUE (replaceWithData (file, nullptr, 0));
    EXPECT_EQ (file.getSize(), 0);
    ASSERT_TRUE (replaceWithText (file, "kept"));

    // A write that runs out of room (here a file size limit; a full disk alike) fails whole.
    struct rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write call returns an error instead, as it would on a full disk.
    const auto oldSignal = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    struct rlimit small = before;
    small.rlim_cur = 2;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept for later because the limit holds for the whole process: a failed check
    // that printed to a log file here would hit the two bytes as well.
    const bool written = replaceWithText (file, "a text longer than two bytes");
    ::setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, oldSignal);

    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), "kept");
    // The folder holds settings.txt alone, so a count of two would mean that the failed write left
    // something behind.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1)
        << "the temporary file is gone";
}

} // namespace
} // namespace vorn::files
