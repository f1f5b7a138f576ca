#pragma once

// One gate for every file that comes from outside (threads, drops, choosers, presets, the saved
// state, settings, MIDI and controller maps, pad templates): only regular files within a size
// limit are read, XML is refused when it carries a DOCTYPE or nests deeper than its format needs,
// and nothing outside the bytes read is ever opened. Files the system writes are written whole,
// beside the old one first, so a failed write leaves the old file as it was.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace vorn::files
{

// Size limits for the kinds of file the system reads.
constexpr juce::int64 kMaxTextFile = 1024 * 1024;          // presets, maps, templates, settings
constexpr juce::int64 kMaxStateBlock = 64 * 1024 * 1024;   // a saved state

// True for an existing regular file (never a FIFO, a device or a folder), following links.
bool isRegularFile (const juce::File& file);

// True when `file` is a regular file of at most `maxBytes` bytes.
bool mayRead (const juce::File& file, juce::int64 maxBytes);

// The file's bytes, or nothing when it may not be read or the read fails.
std::optional<juce::MemoryBlock> readBytes (const juce::File& file, juce::int64 maxBytes);
// The file's text as UTF-8 (a byte-order mark is skipped), or nothing, also for bytes that are
// not UTF-8 or hold overlong forms.
std::optional<juce::String> readText (const juce::File& file, juce::int64 maxBytes = kMaxTextFile);

// How deep the elements of an XML text nest, or -1 for text that carries a DOCTYPE or an
// entity declaration or a processing instruction after the first element, whose bytes are not
// UTF-8, or that is cut off (inside a tag, a comment or CDATA, or with elements still open).
// Comments, CDATA and quoted attribute values are skipped.
int xmlDepth (const juce::String& text);

// Parses XML text that nests at most `maxDepth` elements deep and carries no DOCTYPE; nothing
// outside the text is read. Null for anything else, including a document that is cut off.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth);
// readText and parseXml together.
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, int maxDepth,
                                           juce::int64 maxBytes = kMaxTextFile);

// How deep the arrays and objects of a JSON text nest (strings skipped); the largest int for
// text whose bytes are not UTF-8.
int jsonDepth (const juce::String& text);
// Parses JSON that nests at most `maxDepth` deep; nothing for anything else.
std::optional<juce::var> parseJson (const juce::String& text, int maxDepth);

// Writes `text` (UTF-8, no byte-order mark) or `data` to a temporary file beside `file`, then
// moves it into place; false, with the old file untouched, when any step fails. Creates the
// parent folder when needed.
bool replaceWithText (const juce::File& file, const juce::String& text);
bool replaceWithData (const juce::File& file, const void* data, size_t size);

} // namespace vorn::files
