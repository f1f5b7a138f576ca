#pragma once

// The saved state's outer form: "VC2!", a 32-bit little-endian length, the XML on one line and a
// zero byte, as the framework's plug-in state helpers read and write it.

#include <juce_core/juce_core.h>

#include <memory>

namespace vorn::tessiva
{

// How deep the state's elements nest at most: the root, its children (parameters, PAD, MIDI_MAP,
// VAIVEN, THREADS), their entries and a little room below those.
constexpr int kStateDepth = 8;

// The state block holding `root`; replaces what `block` held.
void writeStateBlock (const juce::XmlElement& root, juce::MemoryBlock& block);

// The XML a state block holds, or null for a block that is too short or too long (over
// vorn::files::kMaxStateBlock), has another magic or a zero length, or whose text is not XML
// nesting at most kStateDepth deep. A length word beyond the data reads only what is there.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, size_t size);

} // namespace vorn::tessiva
