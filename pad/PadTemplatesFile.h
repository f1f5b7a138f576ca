#pragma once

// The user's pad templates file: a PADTEMPLATES element with one TEMPLATE child per template.
// It comes from outside, so it is read through the safe-file gate and believed only so far.

#include "pad/PadTemplate.h"

#include <vector>

namespace vorn::pad
{

// Templates read past this many are left out.
constexpr int kMaxUserTemplates = 1000;
// The file nests two deep; a little slack for hand edits, nothing that could exhaust the parser.
constexpr int kMaxTemplatesDepth = 8;

// The templates of the file in file order; empty when it is missing, too large, not a regular
// file or not XML.
std::vector<Template> readTemplates (const juce::File& file);

// The whole list as the file's text: an XML declaration, CR LF line ends, wrapped at 60.
juce::String templatesText (const std::vector<Template>& templates);

// Replaces the file with the list (creating its folder); false, with the old file kept, when
// the write fails.
bool writeTemplates (const juce::File& file, const std::vector<Template>& templates);

} // namespace vorn::pad
