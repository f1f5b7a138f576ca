/*
 * Converts the template list to and from XML text. Reading passes a row of checks, from file kind
 * and size through text decoding to parsing, and the first that fails sets the refusal and ends
 * the read. Writing builds the whole text in memory before the file is replaced. Both directions
 * share the same attribute names, so a change to one needs the other.
 */
#include "pad/PadTemplatesFile.h"

#include "engine/SafeFiles.h"

namespace vorn::pad
{

namespace
{
juce::String field (const char* letter, int axis) { return letter + juce::String (axis); }
} // namespace

TemplatesRead readTemplatesFile (const juce::File& file)
{
    TemplatesRead read;
    // A dangling symbolic link fails exists() but is still a link, so it goes on to the next check
    // instead of passing for a missing file.
    if (! file.exists() && ! file.isSymbolicLink())
        return read;
    if (! vorn::files::isRegularFile (file))
    {
        read.refusal = "IS NOT A FILE";
        return read;
    }
    if (! vorn::files::mayRead (file, vorn::files::kMaxTextFile))
    {
        read.refusal = "IS LARGER THAN 1 MB";
        return read;
    }

    const auto text = vorn::files::readText (file);
    if (! text)
    {
        // Bytes that could be read but are no text, or bytes that could not be read at all.
        read.refusal = vorn::files::readBytes (file, vorn::files::kMaxTextFile) ? "IS NOT UTF-8 TEXT" : "COULD NOT BE READ";
        return read;
    }
    // A blank file counts as read whole with no templates, so it may be written over.
    if (text->trim().isEmpty())
        return read;

    const auto root = vorn::files::parseXml (*text, kMaxTemplatesDepth);
    if (root == nullptr)
    {
        read.refusal = "IS DAMAGED";
        return read;
    }

    auto& templates = read.templates;
    for (auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        // Checked before adding: 1000 templates read whole, while a 1001st sets the refusal and
        // the first 1000 stay in the list.
        if ((int) templates.size() >= kMaxUserTemplates)
        {
            read.refusal = "HOLDS MORE THAN " + juce::String (kMaxUserTemplates) + " TEMPLATES";
            break;
        }

        // The tag name is not checked, and a missing attribute reads as an empty string or false.
        Template t;
        t.name = element->getStringAttribute ("name");
        t.corners = element->getBoolAttribute ("corners");
        for (int i = 0; i < kNumAxes; ++i)
        {
            t.t[(size_t) i] = element->getStringAttribute (field ("t", i));
            t.c[(size_t) i] = element->getStringAttribute (field ("c", i));
            t.d[(size_t) i] = element->getBoolAttribute (field ("d", i));
        }
        templates.push_back (std::move (t));
    }
    return read;
}

std::vector<Template> readTemplates (const juce::File& file)
{
    // Drops the refusal, so a caller that means to write the list back needs readTemplatesFile and
    // whole().
    return readTemplatesFile (file).templates;
}

juce::String templatesText (const std::vector<Template>& templates)
{
    juce::XmlElement root ("PADTEMPLATES");
    for (const auto& t : templates)
    {
        auto* element = root.createNewChildElement ("TEMPLATE");
        element->setAttribute ("name", t.name);
        element->setAttribute ("corners", t.corners ? 1 : 0);
        for (int i = 0; i < kNumAxes; ++i)
        {
            element->setAttribute (field ("t", i), t.t[(size_t) i]);
            element->setAttribute (field ("c", i), t.c[(size_t) i]);
            element->setAttribute (field ("d", i), t.d[(size_t) i] ? 1 : 0);
        }
    }
    return root.toString();
}

bool writeTemplates (const juce::File& file, const std::vector<Template>& templates)
{
    return vorn::files::replaceWithText (file, templatesText (templates));
}

} // namespace vorn::pad
