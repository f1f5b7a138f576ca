/*
 * Ties front-panel job names to target numbers and describes the product as JSON for use outside
 * the program. frontPanelJobs() builds the table that MidiMap::jobTarget() searches by name;
 * productDescription() walks the parameters and the map's jobs and writes both out under the ids
 * and names that controller maps use. writeProductDescription() puts that text below the
 * controllers folder, and only when the file there differs.
 */
#include "midimap/FrontPanel.h"

#include "engine/ParamTable.h"
#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"

#include <cstring>

namespace vorn::tessiva
{

std::vector<MidiMap::Job> frontPanelJobs()
{
    // The place in the list is the job's number: position is MAIN 1, mix MAIN 8, output MAIN 16.
    // Reordering changes what existing controller maps reach; the switches follow the same rule.
    static constexpr int mainKnobs[] { row::position, row::size, row::density, row::spray, row::pitch, row::scan,
                                       row::chaos, row::mix, row::scatter, row::reverse, row::tone, row::drive,
                                       row::thread, row::weave, row::width, row::output };
    static constexpr int switches[] { row::keysOn, row::colorOn, row::echoOn, row::spaceOn,
                                      row::lfo1On, row::lfo2On, row::dryOn, row::vaivenOn };
    constexpr int action = MidiMap::kFirstAction;

    std::vector<MidiMap::Job> jobs;
    for (int p = 0; p < (int) std::size (mainKnobs); ++p)
        jobs.push_back ({ "MAIN " + juce::String (p + 1), mainKnobs[p] });
    for (int s = 0; s < (int) std::size (switches); ++s)
        jobs.push_back ({ "SWITCH " + juce::String (s + 1), switches[s] });

    // Several names may share a target, as HIELO, FREEZE and ESCARCHA do. The bytes C3 89 are an
    // accented E in UTF-8, hence fromUTF8() below.
    const std::pair<const char*, int> named[] {
        { "PAD X", kNumParams }, { "PAD Y", kNumParams + 1 }, { "PAD Z", kNumParams + 2 }, { "PAD W", kNumParams + 3 },
        { "MIX", row::mix }, { "LEVEL", row::output }, { "VAIVEN", row::vaivenPos }, { "VAIV\xc3\x89N", row::vaivenPos },
        { "RANDOM", action + 0 }, { "NEXT PRESET", action + 1 }, { "PREVIOUS PRESET", action + 2 },
        { "HIELO", action + 3 }, { "FREEZE", action + 3 }, { "ESCARCHA", action + 3 },
        { "TIDE", action + 4 }, { "UNDO", action + 5 }, { "REDO", action + 6 },
    };
    for (const auto& [name, target] : named)
        jobs.push_back ({ juce::String::fromUTF8 (name), target });

    // jobTarget() compares with ==, so the stored names must be trimmed and in upper case.
    for (auto& job : jobs)
        job.name = upperCase (job.name.trim());
    return jobs;
}

juce::File productDescriptionFile (const MidiMap& map)
{
    return MidiMap::controllersFolder().getChildFile ("Products").getChildFile (map.productName + ".json");
}

namespace
{
juce::String kindOf (const juce::RangedAudioParameter& p)
{
    // Two steps are asked about first, or such a parameter would come out as "steps".
    if (p.isBoolean() || p.getNumSteps() == 2)
        return "switch";
    return p.isDiscrete() ? "steps" : "knob";
}

juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var takes shared ownership of the object, which is freed with its last reference.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}
} // namespace

juce::String productDescription (const MidiMap& map)
{
    juce::Array<juce::var> params;
    for (int t = 0; t < MidiMap::kNumTargets; ++t)
        if (const auto* p = map.parameterOf (t))
            params.add (objectOf ({ { "id", p->paramID }, { "name", p->getName (64) }, { "kind", kindOf (*p) } }));

    juce::Array<juce::var> frontPanel;
    for (const auto& job : map.jobs)
    {
        // Actions are numbered from 0 in the file: UNDO is written as 5. A target that is neither
        // action nor parameter leaves the job's name alone.
        if (MidiMap::isAction (job.target))
            frontPanel.add (objectOf ({ { "job", job.name }, { "action", job.target - MidiMap::kFirstAction } }));
        else if (const auto* p = map.parameterOf (job.target))
            frontPanel.add (objectOf ({ { "job", job.name }, { "param", p->paramID } }));
        else
            frontPanel.add (objectOf ({ { "job", job.name } }));
    }

    const auto description = objectOf ({ { "vornproduct", 1 }, { "product", map.productName },
                                         { "params", params }, { "frontPanel", frontPanel } });
    // Every line ends in CR LF, whatever the writer's own habit.
    return juce::JSON::toString (description, false).replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool writeProductDescription (const MidiMap& map)
{
    const auto file = productDescriptionFile (map);
    const auto text = productDescription (map);
    const auto* utf8 = text.toRawUTF8();
    // Counted in bytes, not characters. The pointer belongs to `text`, which must outlive the
    // write.
    const auto size = std::strlen (utf8);

    // Read at most what the new text holds: a larger file differs anyway.
    if (const auto old = files::readBytes (file, (juce::int64) size))
        if (old->getSize() == size && (size == 0 || std::memcmp (old->getData(), utf8, size) == 0))
            return true;

    return files::replaceWithData (file, utf8, size);
}

} // namespace vorn::tessiva
