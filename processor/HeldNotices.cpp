// Notices raised before the editor listens: held, then shown one at a time on its status line.
#include "processor/VornTessivaProcessor.h"

namespace
{
// As long as the editor leaves a status line standing.
constexpr std::uint32_t kNoticeMs = 5000;
} // namespace

void VornTessivaProcessor::holdNotice (const juce::String& notice)
{
    if (notice.isNotEmpty())
        heldNotices.add (notice);
}

void VornTessivaProcessor::showHeldNotices()
{
    if (! onStatus || heldNotices.isEmpty())
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // The MIDI map file's notices are shown in this same tick; they stand their time first.
    if (midiFileNotice.isNotEmpty() || midiWriteNotice.isNotEmpty())
    {
        heldNoticeMs = now;
        return;
    }
    if (heldNoticeMs && now - *heldNoticeMs < kNoticeMs)
        return;

    heldNoticeMs = now;
    const auto notice = heldNotices[0];
    heldNotices.remove (0);
    report (notice);
}
