#include "editor/ShowFolder.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vorn::tessiva::ui
{

void showFolder (const juce::File& folder, std::function<void (bool)> done)
{
    // The path goes as one argument, never through a shell.
    auto opener = std::make_shared<juce::ChildProcess>();
    if (! opener->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
    {
        juce::MessageManager::callAsync ([done] { if (done) done (false); });
        return;
    }
    juce::Thread::launch ([opener, done]
    {
        // Still running after a while: it runs the file manager itself, which is open.
        const bool finished = opener->waitForProcessToFinish (5000);
        const bool opened = ! finished || opener->getExitCode() == 0;
        juce::MessageManager::callAsync ([done, opened] { if (done) done (opened); });
    });
}

} // namespace vorn::tessiva::ui
