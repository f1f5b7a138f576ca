#include "processor/StateBlock.h"

#include "engine/SafeFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorn::tessiva
{

void writeStateBlock (const juce::XmlElement& root, juce::MemoryBlock& block)
{
    block.reset();
    juce::AudioProcessor::copyXmlToBinary (root, block);
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, size_t size)
{
    constexpr size_t header = 8;
    if (data == nullptr || size < header + 1 || size > (size_t) vorn::files::kMaxStateBlock)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return nullptr;

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length == 0)
        return nullptr;

    const auto textBytes = (int) juce::jmin (length, size - header);
    // Text that is not UTF-8 is refused whole: a stray lead byte would carry any reader of
    // the text past its end.
    if (! juce::CharPointer_UTF8::isValidString (bytes + header, textBytes))
        return nullptr;
    const auto text = bytes[header] == 0 ? juce::String() : juce::String::fromUTF8 (bytes + header, textBytes);
    return vorn::files::parseXml (text, kStateDepth);
}

} // namespace vorn::tessiva
