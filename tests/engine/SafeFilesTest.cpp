#include "engine/SafeFiles.h"

#include <gtest/gtest.h>

TEST (SafeFiles, TextThatIsNotUtf8IsUnreadable)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct Case { const char* what; std::vector<unsigned char> bytes; bool readable; };
    const Case cases[] {
        { "plain", { '<', 'a', '/', '>' }, true },
        { "byte-order mark and an accent", { 0xef, 0xbb, 0xbf, '<', 'a', ' ', 'n', '=', '"', 0xc3, 0xa9, '"', '/', '>' }, true },
        { "a stray lead byte", { '<', 'a', ' ', 'n', '=', '"', 0xff, '"', '/', '>' }, false },
        { "a sequence cut off at the end", { '<', 'a', '/', '>', 0xf0, 0x9f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("text.xml");
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (vorn::files::readText (file).has_value(), c.readable);
        EXPECT_EQ (vorn::files::readXml (file, 4) != nullptr, c.readable);
    }
}
