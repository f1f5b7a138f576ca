#include "engine/UpperCase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <locale>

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

TEST (UpperCase, LatinExtendedLettersAndTheLettersWithoutOneCapital)
{
    std::setlocale (LC_ALL, "C");
    struct Case { const char* in; const char* out; };
    const Case cases[] {
        { "łódź čaj", "ŁÓDŹ ČAJ" },
        { "őrség şehir ğ ı ř ů ž ŀ ĸ", "ŐRSÉG ŞEHIR Ğ I Ř Ů Ž Ŀ ĸ" },      // ı's capital is I; ĸ has none
        { "ſ ǆ ǅ ǉ ǌ ǳ", "S Ǆ Ǆ Ǉ Ǌ Ǳ" },                              // long s, and the digraphs' title case
        { "ƀ ƕ ƚ ƞ ƿ ǝ ȿ ɀ ș ț ǻ ǿ ɏ", "Ƀ Ƕ Ƚ Ƞ Ƿ Ǝ Ȿ Ɀ Ș Ț Ǻ Ǿ Ɏ" },     // Latin Extended-B's odd ones
        { "straße ŉ", "STRASSE ʼN" },                                   // capitals of two letters
        { "µs ÷ × ß", "µS ÷ × SS" },                                     // µ's capital would be Greek
        { "ŁÓDŹ ČAJ Ǆ Ƀ", "ŁÓDŹ ČAJ Ǆ Ƀ" },                              // capitals stay
    };
    for (const auto& c : cases)
        EXPECT_EQ (vorn::tessiva::upperCase (juce::String::fromUTF8 (c.in)), juce::String::fromUTF8 (c.out)) << c.in;
}

TEST (UpperCase, AgreesWithTheCLibrarysUtf8TableOverEveryLatinLetter)
{
    // Where this machine has a UTF-8 locale, its table is a second opinion letter by letter
    // (the few whose capitals are two letters, or Greek, aside).
    std::locale utf8;
    try { utf8 = std::locale ("C.UTF-8"); }
    catch (const std::exception&) { GTEST_SKIP() << "no C.UTF-8 locale here"; }
    const auto& facet = std::use_facet<std::ctype<wchar_t>> (utf8);

    int compared = 0;
    for (juce::juce_wchar c = 1; c < 0x250; ++c)
    {
        if (c == 0xb5 || c == 0xdf || c == 0x149 || c == 0x1f0)
            continue;
        const auto expected = (juce::juce_wchar) facet.toupper ((wchar_t) c);
        EXPECT_EQ (vorn::tessiva::upperCase (juce::String::charToString (c)), juce::String::charToString (expected))
            << "U+" << juce::String::toHexString ((int) c);
        compared += expected != c;
    }
    EXPECT_GT (compared, 200) << "the C library's table knows these letters";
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
