#include "engine/UpperCase.h"

#include <gtest/gtest.h>

#include <clocale>

TEST (UpperCase, HandlesAccentedLettersInTheCLocale)
{
    // JUCE leaves Linux processes in the "C" locale; upper-casing must not depend on it.
    std::setlocale (LC_ALL, "C");

    struct Case { const char* in; const char* out; };
    const Case cases[] {
        { "vaivén", "VAIVÉN" },
        { "café noir.wav", "CAFÉ NOIR.WAV" },
        { "ñandú ÿ œuvre", "ÑANDÚ Ÿ ŒUVRE" },
        { "łódź", "ŁÓDŹ" },
        { "already UPPER 123", "ALREADY UPPER 123" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vorn::tessiva::upperCase (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (UpperCase, ShowsBytesThatAreNotUtf8AsTheReplacementCharacter)
{
    // File names as another system leaves them: the framework keeps their bytes as they are.
    struct Case { const char* in; const char* out; };
    const Case cases[] {
        { "caf\xe9 noir", "CAF\xef\xbf\xbd NOIR" },
        { "\x80 tone", "\xef\xbf\xbd TONE" },
        { "pad \xe2\x82", "PAD \xef\xbf\xbd\xef\xbf\xbd" },
        { "\xc0\xaf.wav", "\xef\xbf\xbd\xef\xbf\xbd.WAV" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "d\xfcnn", "D\xef\xbf\xbdNN" },
        { "\xf0\x9f\x8e\xb5 ok", "\xf0\x9f\x8e\xb5 OK" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vorn::tessiva::upperCase (juce::String::fromUTF8 (c.in)).toStdString(), std::string (c.out)) << c.in;
}
