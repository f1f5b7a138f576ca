// The pad engine's life, listeners and settings: everything it keeps lives in the PAD child, read
// afresh at every call, so undo, redo and a restored state need no bookkeeping here.
#include "pad/PadEngine.h"

#include "pad/PadTemplatesFile.h"

namespace vorn::pad
{

namespace
{

const juce::Identifier& padType()
{
    static const juce::Identifier type { "PAD" };
    return type;
}

// Builds property names such as "t0" or "c2". An index out of range is clamped, not refused, so
// the getters check it first; otherwise they would answer for the last axis.
juce::Identifier field (const char* letter, int index)
{
    return juce::Identifier (letter + juce::String (juce::jlimit (0, kNumAxes - 1, index)));
}

constexpr int kTimerMs = 16;

// True when the text already shows the unit, at its end or (as in "x 0.50") at its start;
// spaces inside either are not counted.
bool showsUnit (const juce::String& text, const juce::String& label)
{
    const auto compactText = text.removeCharacters (" ");
    const auto compactLabel = label.removeCharacters (" ");
    return compactText.endsWithIgnoreCase (compactLabel) || compactText.startsWithIgnoreCase (compactLabel);
}

} // namespace

// The order matters: the axes and their last values are filled before the timer starts, so the
// first tick finds a complete engine. The tree listener is added after ensureSetup, so writing the
// default template does not call back into a half-built object.
Engine::Engine (juce::AudioProcessorValueTreeState& state, Setup&& setup, std::unique_ptr<Surroundings> world)
    : apvts (state),
      targetable (std::move (setup.targetable)),
      sectionName (std::move (setup.sectionName)),
      factoryTemplates (std::move (setup.factoryTemplates)),
      templatesFile (std::move (setup.templatesFile)),
      offerRandom (setup.offerRandom),
      idPrefix (std::move (setup.idPrefix)),
      surroundings (world != nullptr ? std::move (world) : Surroundings::real())
{
    for (int i = 0; i < kNumAxes; ++i)
    {
        const auto id = idPrefix + axisLetter (i);
        axes[(size_t) i] = apvts.getParameter (id);
        apvts.addParameterListener (id, this);
        // Starting from the current value keeps the first comparison from seeing a move that
        // nobody made. axes must be filled first, since axisValue reads it.
        last[(size_t) i] = axisValue (i);
    }

    ensureSetup();
    apvts.state.addListener (this);
    startTimer (kTimerMs);
}

Engine::~Engine()
{
    // The timer stops before anything it uses is taken apart.
    stopTimer();
    apvts.state.removeListener (this);
    for (int i = 0; i < kNumAxes; ++i)
        apvts.removeParameterListener (idPrefix + axisLetter (i), this);
    // Windows lowered while in the background stay as they are: the application is going.
    loweredWindows.clear();
}

void Engine::useSurroundings (std::unique_ptr<Surroundings> replacement)
{
    if (replacement != nullptr)
        surroundings = std::move (replacement);
}

// Creates the PAD child when it is missing, without an undo step, so even a getter can add to the
// tree. Once the engine listens to the tree, that addition also bumps changes.
juce::ValueTree Engine::pad() const
{
    return apvts.state.getOrCreateChildWithName (padType(), nullptr);
}

float Engine::axisValue (int axis) const
{
    auto* parameter = axes[(size_t) juce::jlimit (0, kNumAxes - 1, axis)];
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// ---- settings

bool Engine::isOn() const { return pad().getProperty ("on", true); }
bool Engine::isCorners() const { return pad().getProperty ("corners", false); }
bool Engine::isHold() const { return pad().getProperty ("hold", false); }
bool Engine::isDriveOn() const { return pad().getProperty ("drive", false); }
// The default of 2 makes driveBeats return 4 beats a turn. The stored number is returned as it is,
// because driveBeats clamps it.
int Engine::driveRate() const { return pad().getProperty ("rate", 2); }
int Engine::driveShape() const { return pad().getProperty ("shape", 0); }
float Engine::driveSize() const { return pad().getProperty ("size", 0.7); }
juce::String Engine::templateName() const { return pad().getProperty ("template", juce::String()).toString(); }

// The tree holds parameter IDs, not indexes, so a reordered target list does not redirect a saved
// pad. Empty text means that no target is chosen.
int Engine::findTarget (const juce::String& id) const
{
    if (id.isEmpty())
        return -1;
    for (size_t i = 0; i < targetable.size(); ++i)
        if (targetable[i] != nullptr && targetable[i]->paramID == id)
            return (int) i;
    return -1;
}

int Engine::axisTarget (int axis) const
{
    if (! juce::isPositiveAndBelow (axis, kNumAxes))
        return -1;
    return findTarget (pad().getProperty (field ("t", axis), juce::String()).toString());
}

int Engine::cornerTarget (int corner) const
{
    if (! juce::isPositiveAndBelow (corner, kNumAxes))
        return -1;
    return findTarget (pad().getProperty (field ("c", corner), juce::String()).toString());
}

bool Engine::cornerDown (int corner) const
{
    if (! juce::isPositiveAndBelow (corner, kNumAxes))
        return false;
    return pad().getProperty (field ("d", corner), false);
}

int Engine::target (int i) const
{
    return isCorners() ? cornerTarget (i) : axisTarget (i);
}

// changes is bumped here and again by the property listener when the value really differs. Treat
// it as a sign that something changed, not as a count of changes.
void Engine::set (const juce::String& name, const juce::var& value)
{
    pad().setProperty (name, value, apvts.undoManager);
    ++changes;
}

// Asking for the current state does nothing, so a repeated "on" does not restart the shape or move
// its centre.
void Engine::setDrive (bool on)
{
    if (on == isDriveOn())
        return;

    if (on)
    {
        // The starting point is recorded before the drive property is set, so DRIVE does not begin
        // around an old centre. A driftStep of -1 discards the previous DRIFT leg.
        centreX = axisValue (0);
        centreY = axisValue (1);
        phase = 0.0;
        driftStep = -1;
    }
    else
    {
        endTouch();
    }
    set ("drive", on);
}

void Engine::setHold (bool on)
{
    set ("hold", on);
}

// The open touch is ended first, since its gestures belong to the targets that are about to be
// replaced. Both axis and corner fields are written whatever the mode, so nothing of the old
// template remains behind.
void Engine::applyTemplate (const Template& t, bool undoable)
{
    endTouch();

    auto* undo = undoable ? apvts.undoManager : nullptr;
    auto tree = pad();
    tree.setProperty ("corners", t.corners, undo);
    for (int i = 0; i < kNumAxes; ++i)
    {
        tree.setProperty (field ("t", i), t.t[(size_t) i], undo);
        tree.setProperty (field ("c", i), t.c[(size_t) i], undo);
        tree.setProperty (field ("d", i), t.d[(size_t) i], undo);
    }
    tree.setProperty ("template", t.name, undo);
    ++changes;
}

// Tests whether the properties exist, not what they hold. A pad whose targets were all emptied
// therefore keeps them, and a second call after a template was applied does nothing.
void Engine::ensureSetup()
{
    const auto tree = pad();
    if (tree.hasProperty ("t0") || tree.hasProperty ("c0"))
        return;
    if (! factoryTemplates.empty())
        applyTemplate (factoryTemplates.front(), false);
}

std::vector<Template> Engine::userTemplates() const
{
    return readTemplates (templatesFile);
}

TemplatesRead Engine::readUserTemplates() const
{
    return readTemplatesFile (templatesFile);
}

bool Engine::writeUserTemplates (const std::vector<Template>& templates) const
{
    return writeTemplates (templatesFile, templates);
}

// A text of "440" with the unit "Hz" becomes "440 Hz", while "440 Hz" stays as it is. The text is
// asked for with a limit of 12 characters, before the unit is added.
juce::String Engine::valueText (int index, float value) const
{
    if (! juce::isPositiveAndBelow (index, (int) targetable.size()) || targetable[(size_t) index] == nullptr)
        return {};

    auto* parameter = targetable[(size_t) index];
    const auto text = parameter->getText (value, 12).trim();
    const auto label = parameter->getLabel().trim();
    if (label.isEmpty() || showsUnit (text, label))
        return text;
    return text + " " + label;
}

// ---- listeners

void Engine::parameterChanged (const juce::String& parameterID, float)
{
    // May run on the audio thread (a MIDI link): compare and flag, nothing more.
    for (int i = 0; i < kNumAxes; ++i)
        if (axes[(size_t) i] != nullptr && parameterID == axes[(size_t) i]->paramID)
        {
            // The origin is stored before dirty, so a timer that finds dirty set also finds where
            // the move came from.
            if (! juce::MessageManager::existsAndIsCurrentThread())
                movedElsewhere[(size_t) i].store (true);
            dirty[(size_t) i].store (true);
        }
}

// The same tree also holds the parameters' own state, so changes outside PAD are ignored.
void Engine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (tree.hasType (padType()))
        ++changes;
}

void Engine::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (padType()))
        ++changes;
}

void Engine::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (padType()))
        ++changes;
}

// Comes when the state is pointed at a different tree. It only raises a flag here and leaves the
// follow-up to the timer.
void Engine::valueTreeRedirected (juce::ValueTree&)
{
    redirected.store (true);
    ++changes;
}

} // namespace vorn::pad
