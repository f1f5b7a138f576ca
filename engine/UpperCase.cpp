/*
 * Turns text into capitals one character at a time, asking a UTF-8 locale's facet first and
 * falling back on fixed Latin code-point rules when there is no facet or it leaves the character
 * as it was.
 */
#include "engine/UpperCase.h"

#include <locale>

namespace vorn::tessiva
{
namespace
{

const std::ctype<wchar_t>* utf8Facet()
{
    // Looked up once; a null result is kept too, so the names are not tried again.
    static const std::ctype<wchar_t>* facet = [] () -> const std::ctype<wchar_t>*
    {
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
        {
            try
            {
                // Kept for the life of the process: the facet refers to it.
                const auto* locale = new std::locale (name);
                return &std::use_facet<std::ctype<wchar_t>> (*locale);
            }
            catch (const std::exception&) {}
        }
        return nullptr;
    }();
    return facet;
}

// Latin-1 and Latin Extended-A, for machines without a UTF-8 locale.
juce::juce_wchar upperLatin (juce::juce_wchar c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    // 0xf7 is the division sign; 32 less would make it the multiplication sign.
    if ((c >= 0xe0 && c <= 0xfe && c != 0xf7)) return c - 32;
    if (c == 0xff) return 0x178;
    if (c >= 0x100 && c <= 0x17f && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17f)
    {
        // In these two runs the small letters are even, elsewhere odd: 0x142 (ł) becomes 0x141,
        // and 0x10d (č) becomes 0x10c.
        const bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
        const bool isLower = evenIsLower ? (c % 2 == 0) : (c % 2 == 1);
        return isLower ? c - 1 : c;
    }
    return c;
}

} // namespace

juce::String upperCase (const juce::String& text)
{
    const auto* facet = utf8Facet();
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        auto upper = facet != nullptr ? (juce::juce_wchar) facet->toupper ((wchar_t) c) : c;
        if (upper == c)
            upper = upperLatin (c);
        result += juce::String::charToString (upper);
    }
    return result;
}

} // namespace vorn::tessiva
