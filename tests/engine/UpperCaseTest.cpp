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
