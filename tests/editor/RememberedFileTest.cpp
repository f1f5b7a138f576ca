// A thread that remembers a missing file: whatever the thread menu puts there instead, undo brings
// the remembered file back and redo takes it away again, and the saved state says so each time.
#include "MenusFixture.h"

#include "../views/ViewFixtures.h"
#include "processor/StateBlock.h"

using namespace vorn::tessiva;
using vorn::test::MenusFixture;

namespace
{

// What the saved state says of a thread: "file=" and its path, "factory", or "" for nothing.
juce::String savedThread (VornTessivaProcessor& processor, int slot)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = readStateBlock (block.getData(), block.getSize());
    if (xml == nullptr)
        return "no state";
    if (const auto* threads = xml->getChildByName ("THREADS"))
        for (const auto* thread : threads->getChildWithTagNameIterator ("THREAD"))
            if (thread->getIntAttribute ("slot", -1) == slot)
            {
                if (thread->hasAttribute ("file"))
                    return "file=" + thread->getStringAttribute ("file");
                return thread->getBoolAttribute ("factory") ? "factory" : "";
            }
    return "no thread";
}

} // namespace

class RememberedFile : public MenusFixture {};

TEST_F (RememberedFile, UndoAndRedoCarryTheMissingFileAndTheSavedStateFollows)
{
    auto& e = openRecorded();
    const auto gone = vorn::test::homeFile ("sounds").getChildFile ("gone.wav").getFullPathName();
    const auto found = vorn::test::homeFile ("sounds").getChildFile ("found again.wav");
    vorn::test::writeTone (found, 330.0);

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::String saved;   // what the state says of thread 3 after the act
        bool sound;           // whether thread 3 then holds a sound
    };
    const Case cases[] {
        { "CLEAR", [&] { e.showThreadMenu (2); choose (7); }, "", false },
        { "TIRSA", [&] { e.showThreadMenu (2); choose (5); }, "factory", true },
        { "FIND and a chooser load", [&] { e.showThreadMenu (2); choose (2); answerChooser (found); },
          "file=" + found.getFullPathName(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // As a restore leaves a thread whose file went missing.
        processor.putThread (2, nullptr);
        processor.slotFiles[2] = gone;
        processor.undoManager.clearUndoHistory();
        ASSERT_EQ (savedThread (processor, 2), "file=" + gone);

        c.act();
        EXPECT_EQ (processor.slotFiles[2], "");
        EXPECT_EQ (processor.engine.slots[2] != nullptr, c.sound);
        EXPECT_EQ (savedThread (processor, 2), c.saved);

        ASSERT_TRUE (processor.undoManager.undo());
        EXPECT_EQ (processor.slotFiles[2], gone);
        EXPECT_EQ (processor.engine.slots[2], nullptr);
        EXPECT_EQ (savedThread (processor, 2), "file=" + gone);
        e.showThreadMenu (2);
        ASSERT_NE (line (2), nullptr) << "the menu offers to find it again";
        EXPECT_EQ (line (2)->text, "FIND GONE.WAV AGAIN...");
        choose (0);

        ASSERT_TRUE (processor.undoManager.redo());
        EXPECT_EQ (processor.slotFiles[2], "");
        EXPECT_EQ (processor.engine.slots[2] != nullptr, c.sound);
        EXPECT_EQ (savedThread (processor, 2), c.saved);

        ASSERT_TRUE (processor.undoManager.undo());
        EXPECT_EQ (savedThread (processor, 2), "file=" + gone) << "a second undo, after the redo";
    }
}
