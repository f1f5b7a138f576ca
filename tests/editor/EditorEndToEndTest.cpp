// The editor end to end in one process: audio blocks at real-time pace on their own thread, the
// message loop pumped, a script of menu choices, keys and files, each step checked on the status
// line, the undo labels, the values and the settings, with a picture after each.
#include "MenusFixture.h"

#include "../views/ViewFixtures.h"
#include "editor/EditorSettings.h"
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

    // The frost, then Esc thaws it as a step of its own.
    processor.toggleFreeze();
    settle();
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    settle();
    EXPECT_EQ (e.status(), "ESCARCHA  |  THAWED  |  THE THREAD MOVES AGAIN");
    EXPECT_EQ (lastStep(), "ESCARCHA  OFF");
    picture ("3-thawed");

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
    picture ("4-reloaded");

    // The VORN skin from the View menu, stored in the settings file.
    e.skinKey.triggerClick();
    settle();
    EXPECT_EQ (target, &e.skinKey);
    choose (2);
    settle();
    EXPECT_EQ (currentSkin(), Skin::vorn);
    EXPECT_EQ (vorn::tessiva::ui::openEditorSettings()->getIntValue ("skin", -1), 0);
    picture ("5-vorn");

    done = true;
    audio.join();
    EXPECT_GT (loudest.load(), 0.0f) << "it sounds";
    EXPECT_GT (processor.lastAudioMs.load(), 0u);
}
