#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace vorn::test
{

// Writes a picture for a person to look at into the build folder's "pictures".
inline void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (VORN_BUILD_DIR).getChildFile ("pictures").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}

} // namespace vorn::test
