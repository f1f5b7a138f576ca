// The host parameters: the 75 table rows and the four pad axes, and the processor's own
// named-undo writes to them.
#include "processor/VornTessivaProcessor.h"

#include "processor/StepNames.h"
#include "processor/ValueText.h"

#include <cmath>

using namespace vorn::tessiva;

namespace
{

std::unique_ptr<juce::RangedAudioParameter> makeParameter (int index)
{
    const auto& row = getParamSpec (index);
    const juce::ParameterID id { row.id, 1 };

    switch (row.kind)
    {
        case ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, row.name, row.def >= 0.5f);

        case ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, row.name, row.choices, (int) row.def);

        case ParamKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, row.name, (int) row.min, (int) row.max, (int) row.def,
                                                              juce::AudioParameterIntAttributes().withLabel (row.unit));

        case ParamKind::real:
            break;
    }

    juce::NormalisableRange<float> range (row.min, row.max, 0.0f);
    if (row.isSkewed())
        range.setSkewForCentre (row.centre);

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (row.unit)
                          .withStringFromValueFunction ([index] (float value, int) {
                              return valueText (getParamSpec (index), value);
                          });
    return std::make_unique<juce::AudioParameterFloat> (id, row.name, range, row.def, attributes);
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VornTessivaProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < kNumParams; ++i)
        layout.add (makeParameter (i));

    struct Axis { const char* letter; float def; };
    for (const auto& axis : { Axis { "X", 0.5f }, Axis { "Y", 0.5f }, Axis { "Z", 0.0f }, Axis { "W", 0.0f } })
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { juce::String ("pad") + axis.letter, 1 },
                                                                 juce::String ("WXYZ ") + axis.letter,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), axis.def));
    return layout;
}

void VornTessivaProcessor::beginStep (const juce::String& stepName)
{
    // The parameter state writes knob moves into its tree on a timer, up to 500 ms late; flushing
    // first keeps a move made just before this step in the step before it.
    apvts.copyState();
    undoManager.beginNewTransaction (stepName);
}

void VornTessivaProcessor::setValues (const ParamValues& values, const juce::String& stepName)
{
    beginStep (stepName);

    for (int i = 0; i < kNumParams; ++i)
    {
        auto* parameter = params[(size_t) i];
        const auto& row = getParamSpec (i);
        const float current = parameter->convertFrom0to1 (parameter->getValue());
        const float wanted = values[(size_t) i];
        // A value that is not a number is left alone; one outside the row is held to it.
        if (! std::isfinite (wanted))
            continue;
        const float target = juce::jlimit (row.min, row.max, wanted);
        if (std::abs (target - current) <= 0.000001f)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (target));
        parameter->endChangeGesture();
    }

    // Writes the changed values into the state tree now, so their undo actions land in this step.
    apvts.copyState();

    // Controller pickup starts over against the new values.
    if (midiMap != nullptr)
        midiMap->generation.fetch_add (1);
}

void VornTessivaProcessor::toggleFreeze()
{
    const bool turnOn = raw[row::freeze]->load() < 0.5f;

    beginStep (ui::HistoryPanel::name (turnOn ? "ESCARCHA  ON" : "ESCARCHA  OFF"));

    auto* parameter = params[row::freeze];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (turnOn ? 1.0f : 0.0f));
    parameter->endChangeGesture();

    // The parameter state writes its tree on a timer; flushing now keeps two quick toggles
    // from folding into one step or none.
    apvts.copyState();
}
