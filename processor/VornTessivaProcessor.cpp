/*
 * Builds the processor, answers the host's questions about programs and bus layouts, and drives
 * the periodic work. The constructor fills the parameter pointers first, because the pad engine
 * and the MIDI map are both built from them, and starts the timer last. From then on each tick
 * runs the follow-ups, which go ahead only on the message thread.
 */
#include "processor/VornTessivaProcessor.h"

#include "editor/VornTessivaEditor.h"
#include "engine/FactoryPresets.h"
#include "engine/FactoryThread.h"
#include "engine/SafeFiles.h"
#include "midimap/FrontPanel.h"
#include "processor/PadSetup.h"

#include <algorithm>

using namespace vorn::tessiva;

VornTessivaProcessor::VornTessivaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Side In", juce::AudioChannelSet::stereo(), false)),
      apvts (*this, &undoManager, "VORN_TESSIVA", createLayout())
{
    // Row i, `params[i]` and `raw[i]` all mean the same parameter, so other code can index by row
    // without looking up an id.
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& id = getParamSpec (i).id;
        params[(size_t) i] = apvts.getParameter (id);
        raw[(size_t) i] = apvts.getRawParameterValue (id);
        jassert (params[(size_t) i] != nullptr && raw[(size_t) i] != nullptr);
    }

    // Seeds the displayed values with the defaults, so a reader of `shown` finds sensible numbers
    // before any audio block has run.
    for (int i = 0; i < kNumParams; ++i)
    {
        blockValues[(size_t) i] = getParamSpec (i).def;
        shown[(size_t) i].store (blockValues[(size_t) i]);
    }

    // Needs `params` filled above, since the pad setup is made from those pointers.
    padEngine = std::make_unique<vorn::pad::Engine> (apvts, makePadSetup (params));
    padEngine->onMotion = [this] (juce::RangedAudioParameter& p) { apvts.countMotion (p.getParameterIndex()); };

    // The MIDI map over the 75 rows and the pad engine's four axes (MIDI targets 75 to 78),
    // holding what its file held; a refused file is told once the editor listens.
    std::vector<juce::RangedAudioParameter*> midiTargets (params.begin(), params.end());
    // The axes must follow the rows: a target number is a position in this list, so another order
    // would point existing links at other parameters.
    midiTargets.insert (midiTargets.end(), padEngine->axes.begin(), padEngine->axes.end());
    midiMap = std::make_unique<vorn::MidiMap> (std::move (midiTargets));
    midiFileNotice = midiMap->readDefault();
    // The jobs controller maps assign by name, then their published description, rewritten
    // only when it differs.
    midiMap->jobs = frontPanelJobs();
    writeProductDescription (*midiMap);

    // Starts at the second entry because the first, A, stands for the knobs and is not a stored
    // shore.
    shoresHeld = [this] {
        return std::any_of (shores.begin() + 1, shores.end(), [] (const auto& shore) { return shore.has_value(); });
    };
    emptyShoresInStep = [this] { addShoresReset(); };

    putThread (0, makeFactoryThread (48000.0));

    // The map's folder: a path that is not absolute or no existing folder counts as missing.
    const auto mapSetting = settingsFile();
    if (const auto text = vorn::files::readText (mapSetting, 64 * 1024))
        if (const auto folder = text->trim(); folder.isNotEmpty())
            map.setFolder (folder, false);

    // Only the standalone shell gets this function; in a host it stays empty, so callers must test
    // it before calling. The name is captured by value, which keeps the function independent of
    // the processor.
    if (wrapperType == wrapperType_Standalone)
        shellStateFile = [name = getName()]
        {
            // Where JUCE's standalone holder keeps its settings, "filterState" among them.
            juce::PropertiesFile::Options options;
            options.applicationName = name;
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName = "~/.config";
           #endif
            return options.getDefaultFile();
        };

    // Comes last so that no tick can meet a pad engine or MIDI map that is not built yet.
    startTimer (100);
}

VornTessivaProcessor::~VornTessivaProcessor()
{
    // The timer base class is destroyed after the members, so it is stopped here, before anything
    // a tick uses goes away.
    stopTimer();
}

const juce::String VornTessivaProcessor::getName() const { return "VORN MIRREL"; }

void VornTessivaProcessor::releaseResources() {}

double VornTessivaProcessor::getTailLengthSeconds() const { return 10.0; }
bool VornTessivaProcessor::acceptsMidi() const { return true; }
bool VornTessivaProcessor::producesMidi() const { return false; }
bool VornTessivaProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VornTessivaProcessor::createEditor() { return new VornTessivaEditor (*this); }
bool VornTessivaProcessor::hasEditor() const { return true; }

int VornTessivaProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }
int VornTessivaProcessor::getCurrentProgram() { return factory; }

void VornTessivaProcessor::setCurrentProgram (int index)
{
    // A host naming the program already current changes nothing, so edits made since that preset
    // was loaded survive.
    if (index != factory)
        loadFactoryPreset (index);
}

const juce::String VornTessivaProcessor::getProgramName (int index)
{
    const auto& bank = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) bank.size()) ? bank[(size_t) index].name : juce::String();
}

void VornTessivaProcessor::changeProgramName (int, const juce::String&) {}

// Accepts mono or stereo output, with the main input either off or matching the output: stereo
// into stereo passes, mono into stereo does not. The side input is judged on its own and may be
// off, mono or stereo.
bool VornTessivaProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (layout.inputBuses.size() > 1)
    {
        const auto& side = layout.inputBuses.getReference (1);
        if (side.size() > 0 && side != mono && side != stereo)
            return false;
    }

    const auto output = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                     : layout.outputBuses.getReference (0);
    if (output != mono && output != stereo)
        return false;

    const auto input = layout.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                   : layout.inputBuses.getReference (0);
    return input.isDisabled() || input == output;
}

void VornTessivaProcessor::report (const juce::String& notice) const
{
    if (onStatus)
        onStatus (notice);
}

void VornTessivaProcessor::timerCallback()
{
    runFollowUps();
}

// Asks for the message manager without creating one, so a call made when none exists returns
// instead of bringing one to life.
void VornTessivaProcessor::runFollowUps()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return;

    showHeldNotices();
    runMidi();
    tidyThreads();
    pollRecording();
}
