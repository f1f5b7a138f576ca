#include "engine/SafeFiles.h"

#include <cstring>
#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vorn::files
{

namespace
{
// Bytes that are not UTF-8 would let a walk over the text's characters step past its end, and
// overlong forms change length when the framework copies them: both are refused.
bool isUtf8 (const char* bytes, int size)
{
    if (! juce::CharPointer_UTF8::isValidString (bytes, size))
        return false;
    // The bytes need not end in a zero; the text, as the framework reads it, ends at the first.
    for (juce::CharPointer_UTF8 p (bytes); p.getAddress() < bytes + size && *p.getAddress() != 0;)
    {
        const auto* start = p.getAddress();
        const auto c = p.getAndAdvance();
        if ((size_t) (p.getAddress() - start) != juce::CharPointer_UTF8::getBytesRequiredFor (c))
            return false;
    }
    return true;
}

bool isValidText (const juce::String& text)
{
    return isUtf8 (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}
} // namespace

bool isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

bool mayRead (const juce::File& file, juce::int64 maxBytes)
{
    return isRegularFile (file) && file.getSize() <= maxBytes;
}

std::optional<juce::MemoryBlock> readBytes (const juce::File& file, juce::int64 maxBytes)
{
   #if JUCE_WINDOWS
    if (! mayRead (file, maxBytes))
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // Read at most one byte past the limit, so a file that grew since the check is refused too.
    juce::MemoryBlock data;
    const auto got = in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) got > maxBytes)
        return {};
    return data;
   #else
    // Opened without blocking and checked as opened, so a path swapped for a FIFO or a device
    // between a check and the open can never stall the reader.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    std::optional<juce::MemoryBlock> result;
    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes)
    {
        // Read at most one byte past the limit, so a file that grew since fstat is refused too.
        juce::MemoryBlock data ((size_t) info.st_size + 1);
        size_t got = 0;
        bool failed = false;
        while (got < data.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            got += (size_t) n;
        }
        if (! failed && (juce::int64) got <= maxBytes)
        {
            data.setSize (got);
            result = std::move (data);
        }
    }
    ::close (fd);
    return result;
   #endif
}

std::optional<juce::String> readText (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = readBytes (file, maxBytes);
    if (! data)
        return {};

    auto* bytes = static_cast<const char*> (data->getData());
    auto size = data->getSize();
    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }
    if (! isUtf8 (bytes, (int) size))
        return {};
    return juce::String::fromUTF8 (bytes, (int) size);
}

namespace
{

bool startsWith (juce::String::CharPointerType p, const char* word)
{
    for (; *word != 0; ++word, ++p)
        if (juce::CharacterFunctions::toUpperCase (*p) != juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) *word))
            return false;
    return true;
}

// Moves past the first occurrence of `end`; false when the text ends first.
bool skipPast (juce::String::CharPointerType& p, const char* end)
{
    for (; ! p.isEmpty(); ++p)
        if (startsWith (p, end))
        {
            p += (int) std::strlen (end);
            return true;
        }
    return false;
}

} // namespace

int xmlDepth (const juce::String& text)
{
    if (! isValidText (text))
        return -1;
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))      { if (! skipPast (p, "-->")) return -1; continue; }
        if (startsWith (p, "<![CDATA[")) { if (! skipPast (p, "]]>")) return -1; continue; }
        if (startsWith (p, "<!"))        return -1; // DOCTYPE, ENTITY and their kin
        if (startsWith (p, "<?"))        { if (! skipPast (p, "?>")) return -1; continue; }

        // A processing instruction anywhere past the declaration (even inside a broken tag)
        // sends the framework's parser round in circles; none of our formats has one.
        if (deepest == 0 && std::strstr (p.getAddress(), "<?") != nullptr)
            return -1;

        const bool closing = startsWith (p, "</");
        ++p;

        // Walk the tag, skipping quoted attribute values, to see whether it closes itself.
        juce::juce_wchar previous = 0;
        while (! p.isEmpty() && *p != '>')
        {
            if (*p == '"' || *p == '\'')
            {
                const auto quote = *p;
                ++p;
                while (! p.isEmpty() && *p != quote)
                    ++p;
                if (p.isEmpty())
                    break;
            }
            previous = *p;
            ++p;
        }
        // A tag cut off before its '>' (the parser would take "<preset a='1'" as a whole preset).
        if (p.isEmpty())
            return -1;
        const bool selfClosing = previous == '/';
        ++p;

        if (closing)
            depth = std::max (0, depth - 1);
        else if (! selfClosing)
            deepest = std::max (deepest, ++depth);
        else
            deepest = std::max (deepest, depth + 1);
    }
    return depth == 0 ? deepest : -1;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth)
{
    const auto depth = xmlDepth (text);
    if (depth < 0 || depth > maxDepth)
        return nullptr;

    // A document parsed from text has no input source, so no external entity can be opened.
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;
    return element;
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, int maxDepth, juce::int64 maxBytes)
{
    const auto text = readText (file, maxBytes);
    return text ? parseXml (*text, maxDepth) : nullptr;
}

int jsonDepth (const juce::String& text)
{
    if (! isValidText (text))
        return std::numeric_limits<int>::max();
    int depth = 0, deepest = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '"')
        {
            for (++p; ! p.isEmpty() && *p != '"'; ++p)
                if (*p == '\\' && ! (p + 1).isEmpty())
                    ++p;
            if (p.isEmpty())
                break;
        }
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            depth = std::max (0, depth - 1);
    }
    return deepest;
}

std::optional<juce::var> parseJson (const juce::String& text, int maxDepth)
{
    if (jsonDepth (text) > maxDepth)
        return {};

    juce::var result;
    if (juce::JSON::parse (text, result).failed())
        return {};
    return result;
}

bool replaceWithData (const juce::File& file, const void* data, size_t size)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so a short write (a full disk, a file size limit) is seen here: a buffered
        // stream's flush drops it silently.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (! out.openedOk() || (size > 0 && ! out.write (data, size)))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream does not report a short write (a full disk, a size limit): only a temporary
    // file that holds every byte may replace the old one.
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceWithText (const juce::File& file, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return replaceWithData (file, utf8, std::strlen (utf8));
}

} // namespace vorn::files
