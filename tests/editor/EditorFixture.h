#pragma once

#include "editor/VornTessivaEditor.h"
#include "look/Skin.h"
#include "processor/VornTessivaProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test
{

// Makes the next processor think it runs in the given wrapper (JUCE's way of telling it).
struct WrapperFor
{
    explicit WrapperFor (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
};

// A processor with its editor, as the standalone shell or a host makes them; the skin is put
// back to the default afterwards, since it is process-wide.
template <juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined>
class EditorFixtureOf : public ::testing::Test
{
protected:
    EditorFixtureOf()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    void TearDown() override
    {
        editor.reset();
        vorn::tessiva::currentSkin() = vorn::tessiva::Skin::space;
    }

    VornTessivaEditor& open()
    {
        editor.reset (dynamic_cast<VornTessivaEditor*> (processor.createEditor()));
        return *editor;
    }

    // The canvas painted at its own size.
    juce::Image canvas() const
    {
        return editor->content.createComponentSnapshot ({ 0, 0, 1000, 864 }, true, 1.0f);
    }

    void setRaw (int row, float value)
    {
        auto* p = processor.params[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    WrapperFor wrapperFor { wrapper };
    VornTessivaProcessor processor;
    std::unique_ptr<VornTessivaEditor> editor;
};

using EditorFixture = EditorFixtureOf<>;
using StandaloneEditorFixture = EditorFixtureOf<juce::AudioProcessor::wrapperType_Standalone>;

} // namespace vorn::test
