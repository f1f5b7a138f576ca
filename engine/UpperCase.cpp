#include "engine/UpperCase.h"

#include <cstring>
#include <locale>

namespace vorn::tessiva
{
namespace
{

const std::ctype<wchar_t>* utf8Facet()
{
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
    if ((c >= 0xe0 && c <= 0xfe && c != 0xf7)) return c - 32;
    if (c == 0xff) return 0x178;
    if (c >= 0x100 && c <= 0x17f && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17f)
    {
        const bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
        const bool isLower = evenIsLower ? (c % 2 == 0) : (c % 2 == 1);
        return isLower ? c - 1 : c;
    }
    return c;
}


// The next character of UTF-8 bytes. A byte that starts no well-formed sequence (a file name
// from another system, say) is taken alone as U+FFFD, so the text shows where it was.
juce::juce_wchar nextCharacter (const unsigned char*& p, const unsigned char* end)
{
    const unsigned int lead = *p;
    int more = 0;
    juce::juce_wchar c = 0, lowest = 0;
    if (lead < 0x80)             { ++p; return (juce::juce_wchar) lead; }
    if ((lead & 0xe0) == 0xc0)   { more = 1; c = lead & 0x1f; lowest = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { more = 2; c = lead & 0x0f; lowest = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { more = 3; c = lead & 0x07; lowest = 0x10000; }
    else                         { ++p; return 0xfffd; }

    if (end - p <= more)
    {
        ++p;
        return 0xfffd;
    }
    for (int i = 1; i <= more; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
        {
            ++p;
            return 0xfffd;
        }
        c = (c << 6) | (p[i] & 0x3f);
    }
    if (c < lowest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
    {
        ++p;
        return 0xfffd;
    }
    p += more + 1;
    return c;
}

} // namespace

juce::String upperCase (const juce::String& text)
{
    const auto* facet = utf8Facet();
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    // The byte count the framework gives walks characters, so it is wrong for such bytes.
    const char* raw = text.toRawUTF8();
    const auto* bytes = reinterpret_cast<const unsigned char*> (raw);
    const auto* end = bytes + std::strlen (raw);
    for (auto* p = bytes; p < end;)
    {
        const auto c = nextCharacter (p, end);
        auto upper = facet != nullptr ? (juce::juce_wchar) facet->toupper ((wchar_t) c) : c;
        if (upper == c)
            upper = upperLatin (c);
        result += juce::String::charToString (upper);
    }
    return result;
}

} // namespace vorn::tessiva
