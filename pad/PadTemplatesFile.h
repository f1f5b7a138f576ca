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

// What the file holds, and whether it was read whole: a file that was not must never be written
// over, or every template it holds that could not be read would be lost.
struct TemplatesRead
{
    std::vector<Template> templates;   // in file order, at most kMaxUserTemplates
    juce::String refusal;              // why it was not read whole ("IS NOT UTF-8 TEXT", ...); empty when it was or is missing

    bool whole() const { return refusal.isEmpty(); }
};

TemplatesRead readTemplatesFile (const juce::File& file);

// The templates of the file in file order; empty when it is missing, too large, not a regular
// file or not XML.
std::vector<Template> readTemplates (const juce::File& file);

// The whole list as the file's text: an XML declaration, CR LF line ends, wrapped at 60.
juce::String templatesText (const std::vector<Template>& templates);

// Replaces the file with the list (creating its folder); false, with the old file kept, when
// the write fails.
bool writeTemplates (const juce::File& file, const std::vector<Template>& templates);

} // namespace vorn::pad
