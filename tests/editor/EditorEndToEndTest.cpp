// The editor end to end in one process: audio blocks at real-time pace on their own thread, the
// message loop pumped, a script of menu choices, keys and files, each step checked on the status
// line, the undo labels, the values and the settings, with a picture after each.
#include "MenusFixture.h"

#include "../views/ViewFixtures.h"
#include "editor/EditorSettings.h"
#include "midimap/MidiMap.h"
#include "engine/FactoryPresets.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorn::tessiva;
// As the standalone application runs it: no host song to wait for.
class EditorEndToEnd : public vorn::test::MenusFixtureOf<vorn::test::StandaloneEditorFixture>
{
protected:
    void picture (const juce::String& name)
    {
        const auto file = juce::File (VORN_BUILD_DIR).getChildFile ("pictures").getChildFile ("e2e-" + name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (this->canvas(), out);
    }
};

TEST_F (EditorEndToEnd, AScriptOfMenusKeysAndFilesWhileAudioRuns)
{
    processor.prepareToPlay (48000.0, 512);
    // The mirrel on its own, no dry: what is heard is the thread.
    setRaw (row::keysOn, 0.0f);
    setRaw (row::dryOn, 0.0f);
    auto& e = openRecorded();
    e.clock = [] { return juce::Time::getMillisecondCounter(); };

    std::atomic<bool> done { false };
    std::atomic<float> loudest { 0.0f };
    std::atomic<int> ccToSend { -1 };   // a CC 74 value the next block carries
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random noise (7);
        auto next = std::chrono::steady_clock::now();
        while (! done.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, noise.nextFloat() * 0.1f - 0.05f);
            midi.clear();
            if (const int v = ccToSend.exchange (-1); v >= 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, v), 0);
            processor.processBlock (buffer, midi);
            loudest = std::max (loudest.load(), buffer.getMagnitude (0, 512));
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        }
    });
    auto settle = [] { vorn::test::pumpMessages (150); };

    // A sound onto thread 2 from the LOAD menu.
    const auto wav = vorn::test::homeFile ("sounds").getChildFile ("Low Hum.wav");
    vorn::test::writeTone (wav, 110.0, 2.0);
    e.showLoadMenu();
    choose (2);
    EXPECT_EQ (asked.title, "A sound for thread 2");
    answerChooser (wav);
    settle();
    EXPECT_EQ (e.status(), "THREAD 2  |  LOW HUM  |  UNDO BRINGS BACK WHAT WAS THERE");
    EXPECT_EQ (lastStep(), "THREAD 2  LOW HUM");
    EXPECT_TRUE (e.threadCaption().startsWith ("THREAD ")) << e.threadCaption();
    picture ("1-loaded");

    // ">" to the next preset, then Ctrl+Z back.
    e.nextButton.triggerClick();
    settle();
    const auto& bank = getFactoryPresets();
    EXPECT_EQ (processor.presetName, bank[1].name);
    EXPECT_EQ (e.status(), "PRESET  |  " + bank[1].name.toUpperCase() + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    EXPECT_EQ (e.presetButton.getButtonText(), bank[1].name) << "the timer shows the name";
    picture ("2-preset");
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    settle();
    EXPECT_EQ (processor.presetName, "INIT");
    EXPECT_EQ (lastStep(), "THREAD 2  LOW HUM");

    // RANDOM rolls, ORIGINAL goes back, undo brings the roll back, Esc closes the dock.
    e.randomKey.triggerClick();
    settle();
    ASSERT_NE (e.randomDock, nullptr);
    const float toneBefore = processor.raw[row::tone]->load();
    e.rollParts ({ "COLOR" }, 1.0f);
    settle();
    EXPECT_EQ (lastStep(), "RANDOM  COLOR");
    const float rolledTone = processor.raw[row::tone]->load();
    e.flipOriginal();
    settle();
    EXPECT_EQ (lastStep(), "ORIGINAL");
    EXPECT_NEAR (processor.raw[row::tone]->load(), toneBefore, 0.5f);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    settle();
    EXPECT_NEAR (processor.raw[row::tone]->load(), rolledTone, 0.5f);
    EXPECT_EQ (lastStep(), "RANDOM  COLOR");
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    settle();
    EXPECT_EQ (e.randomDock, nullptr);
    picture ("3-rolled");

    // A popup click on TONE gives its MIDI menu; LEARN, then a CC through the MIDI buffer.
    e.onMidiMenu (e.toneKnob, row::tone);
    EXPECT_EQ (target, &e.toneKnob);
    choose (1);
    EXPECT_EQ (e.status(), "MIDI LEARN  |  TONE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    ccToSend = 64;
    for (int i = 0; i < 40 && processor.midiMap->learnTarget.load() >= 0; ++i)
        settle();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    const auto links = processor.midiMap->getLinks();
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].target, (int) row::tone);
    EXPECT_EQ (links[0].number, 74);

    // The COLOR module's menu: RESET, then Ctrl+Z.
    for (const auto& zone : e.moduleZones())
        if (zone.name.contains ("COLOR"))
            e.showModuleMenu (zone);
    ASSERT_NE (line (1), nullptr);
    EXPECT_TRUE (line (1)->text.startsWith ("RESET "));
    const float toneNow = processor.raw[row::tone]->load();
    choose (1);
    settle();
    EXPECT_NEAR (processor.raw[row::tone]->load(), getParamSpec (row::tone).def, 0.5f);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    settle();
    EXPECT_NEAR (processor.raw[row::tone]->load(), toneNow, 0.5f);

    // The frost, then Esc thaws it as a step of its own.
    processor.toggleFreeze();
    settle();
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    settle();
    EXPECT_EQ (e.status(), "ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN");
    EXPECT_EQ (lastStep(), "ESCARCHA  OFF");
    picture ("4-thawed");

    // Saved through the chooser, changed, and loaded back from MY PRESETS.
    setRaw (row::tone, 2500.0f);
    e.saveButton.triggerClick();
    settle();
    answerChooser (VornTessivaProcessor::getUserPresetFolder().getChildFile ("evening"));
    EXPECT_EQ (e.status(), "SAVED  |  EVENING  |  MY PRESETS");
    setRaw (row::tone, 300.0f);
    e.presetButton.triggerClick();
    settle();
    ASSERT_NE (line (1000), nullptr);
    EXPECT_EQ (line (1000)->text, "evening");
    choose (1000);
    settle();
    EXPECT_EQ (e.status(), "PRESET  |  EVENING");
    EXPECT_NEAR (processor.raw[row::tone]->load(), 2500.0f, 1.0f);
    EXPECT_EQ (lastStep(), "PRESET  evening");
    picture ("5-reloaded");

    // The VORN skin from the View menu, stored in the settings file.
    e.skinKey.triggerClick();
    settle();
    EXPECT_EQ (target, &e.skinKey);
    choose (2);
    settle();
    EXPECT_EQ (currentSkin(), Skin::vorn);
    EXPECT_EQ (vorn::tessiva::ui::openEditorSettings()->getIntValue ("skin", -1), 0);
    picture ("6-vorn");

    done = true;
    audio.join();
    EXPECT_GT (loudest.load(), 0.0f) << "it sounds";
    EXPECT_GT (processor.lastAudioMs.load(), 0u);

    // Quit and come back: the saved state brings the preset, the knobs, the threads and the links.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    editor.reset();
    VornTessivaProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    vorn::test::pumpMessages (300);
    EXPECT_EQ (restored.presetName, "evening");
    EXPECT_NEAR (restored.raw[row::tone]->load(), processor.raw[row::tone]->load(), 0.5f);
    const auto restoredLinks = restored.midiMap->getLinks();
    ASSERT_EQ (restoredLinks.size(), 1u);
    EXPECT_EQ (restoredLinks[0].target, (int) row::tone);
    std::shared_ptr<const Sample> second;
    {
        const juce::SpinLock::ScopedLockType lock (restored.engine.slotLock);
        second = restored.engine.slots[1];
    }
    EXPECT_TRUE ((second != nullptr && second->path == wav.getFullPathName()) || restored.slotFiles[1] == wav.getFullPathName())
        << "thread 2 comes back from its file";
    processor.midiMap->defaultFile().deleteFile();
}
