#include "pad/PadTemplatesFile.h"

#include "engine/SafeFiles.h"

namespace vorn::pad
{

namespace
{
juce::String field (const char* letter, int axis) { return letter + juce::String (axis); }
} // namespace

std::vector<Template> readTemplates (const juce::File& file)
{
    std::vector<Template> templates;
    const auto root = vorn::files::readXml (file, kMaxTemplatesDepth);
    if (root == nullptr)
        return templates;

    for (auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if ((int) templates.size() >= kMaxUserTemplates)
            break;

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
    return templates;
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
