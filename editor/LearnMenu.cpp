/*
 * Builds the MIDI learn menus for one target or several and carries out the chosen entry. Each
 * menu goes through present, which hands it to a replaceable shower and filters the answer that
 * arrives later. The answer then ends in learn, forget or cancel, which change the processor's
 * MIDI map and report through the status callback. The callbacks hold the processor by reference,
 * so it must outlive an open menu.
 */
#include "editor/LearnMenu.h"

#include "processor/VornTessivaProcessor.h"

#include <optional>

namespace vorn::tessiva::ui
{

// Returns a reference to one static function, so assigning to it changes how later menus are shown
// wherever no shower is passed in.
MenuShower& midiMenuShower()
{
    static MenuShower shower = [] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, MenuResult done) {
        // showMenuAsync is not const, so it is called on a copy of the menu.
        juce::PopupMenu (menu).showMenuAsync (options, std::move (done));
    };
    return shower;
}

namespace
{

// Entries of the many-target menu are numbered in pairs from here: even for learn, odd for forget.
// It must stay even, or the parity test on the answer swaps the two.
constexpr int kFirstOfMany = 100;

// The link a target's FORGET line names: the first in listing order, user layer first.
std::optional<vorn::MidiMap::Link> shownLink (const vorn::MidiMap& map, int target)
{
    for (const auto& link : map.getLinks())
        if (link.target == target)
            return link;
    return {};
}

void tell (const Status& status, const juce::String& text)
{
    // An empty callback is allowed and simply drops the text; calling an empty std::function would
    // throw.
    if (status)
        status (text);
}

void learn (VornTessivaProcessor& processor, int target, const juce::String& name, const Status& status)
{
    processor.midiMap->startLearning (target);
    tell (status, "MIDI LEARN  |  " + name + "  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
}

void forget (VornTessivaProcessor& processor, int target, const juce::String& name, const Status& status)
{
    // A false result does not stop the report: the status still says FORGOTTEN and adds the map's
    // own text about the writing.
    const bool written = processor.midiMap->forget (target);
    tell (status, "MIDI  |  " + name + "  |  FORGOTTEN" + (written ? juce::String() : "  |  " + processor.midiMap->notWritten()));
}

void cancel (VornTessivaProcessor& processor, const Status& status)
{
    // -1 means that no learning is pending, matching the >= 0 tests that decide whether a menu
    // shows the cancel entry.
    processor.midiMap->learnTarget.exchange (-1);
    tell (status, "MIDI LEARN  |  CANCELLED");
}

// Shows the menu; its answer is acted on only while the control it belongs to still stands.
void present (const MenuShower& shower, const juce::PopupMenu& menu, juce::Component* attachTo, std::function<void (int)> act)
{
    juce::Component::SafePointer<juce::Component> control (attachTo);
    // Remembered apart from the pointer, because a SafePointer is null both when no control was
    // given and when the control has been deleted. Without a control the answer counts; with a
    // deleted one it is dropped. Result 0 is a menu closed without a choice.
    const bool attached = attachTo != nullptr;
    (shower ? shower : midiMenuShower()) (menu, juce::PopupMenu::Options().withTargetComponent (attachTo),
                      [control, attached, act = std::move (act)] (int result) {
                          if (result != 0 && (! attached || control != nullptr))
                              act (result);
                      });
}

} // namespace

MidiMenuFacts midiMenuFacts (VornTessivaProcessor& processor, int target)
{
    const auto& map = *processor.midiMap;
    MidiMenuFacts facts;
    facts.description = processor.describeMidiTarget (target);
    if (const auto link = shownLink (map, target))
        facts.link = vorn::MidiMap::describeControl (*link);
    facts.learnPending = map.learnTarget.load() >= 0;
    return facts;
}

void answerMidiMenu (VornTessivaProcessor& processor, int target, const juce::String& label, int result,
                     const Status& status)
{
    // A result that matches none of the three does nothing.
    if (result == midiMenuLearn)
        learn (processor, target, label, status);
    else if (result == midiMenuForget)
        forget (processor, target, label, status);
    else if (result == midiMenuCancel)
        cancel (processor, status);
}

void showMidiMenu (VornTessivaProcessor& processor, int target, juce::Component* attachTo, Status status,
                   const MenuShower& shower)
{
    const auto facts = midiMenuFacts (processor, target);
    // The label is copied because facts is gone by the time the asynchronous answer arrives.
    present (shower, midiMenu (facts), attachTo, [&processor, target, label = facts.description, status = std::move (status)] (int result) {
        answerMidiMenu (processor, target, label, result, status);
    });
}

void showMidiMenuFor (VornTessivaProcessor& processor, std::vector<int> targets, const juce::String& label,
                      juce::Component* attachTo, Status status, const MenuShower& shower)
{
    const auto& map = *processor.midiMap;

    juce::PopupMenu menu;
    menu.addSectionHeader (label + "  |  MIDI");
    for (int k = 0; k < (int) targets.size(); ++k)
    {
        const auto name = processor.describeMidiTarget (targets[(size_t) k]);
        menu.addItem (kFirstOfMany + 2 * k, "MIDI LEARN " + name + midiLearnHint);
        // The forget entry is added only for a linked target, but its number stays reserved, so
        // the numbers of later targets do not depend on the links.
        if (const auto link = shownLink (map, targets[(size_t) k]))
            menu.addItem (kFirstOfMany + 2 * k + 1,
                          "FORGET MIDI " + name + "  (" + vorn::MidiMap::describeControl (*link) + ")");
    }
    if (map.learnTarget.load() >= 0)
        menu.addItem (midiMenuCancel, "CANCEL MIDI LEARN");

    present (shower, menu, attachTo, [&processor, targets = std::move (targets), status = std::move (status)] (int result) {
        // Tested first, because the cancel entry stands outside the numbered pairs.
        if (result == midiMenuCancel)
        {
            cancel (processor, status);
            return;
        }
        if (result < kFirstOfMany)
            return;
        // 103 gives k = 3 / 2 = 1 and is odd, so it forgets the second target; 102 learns the same
        // one.
        const int k = (result - kFirstOfMany) / 2;
        if (k >= (int) targets.size())
            return;
        const int target = targets[(size_t) k];
        // Described afresh, so the status names the target as it is when the answer comes.
        const auto name = processor.describeMidiTarget (target);
        if (result % 2 == 1)
            forget (processor, target, name, status);
        else
            learn (processor, target, name, status);
    });
}

} // namespace vorn::tessiva::ui
