/*
 * Builds both folder paths from one parent in the user's music directory; nothing here creates a
 * folder on disk.
 */
#include "engine/ProductFolder.h"

namespace vorn::tessiva
{

namespace
{
juce::File makerFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Brisvane");
}
} // namespace

juce::File productFolder() { return makerFolder().getChildFile ("VORN TESSIVA"); }
juce::File controllersFolder() { return makerFolder().getChildFile ("Controllers"); }

} // namespace vorn::tessiva
