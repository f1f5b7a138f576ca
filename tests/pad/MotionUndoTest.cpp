// Motion that no gesture of the person began (DRIVE, DRIFT, controller moves from the audio
// thread) is never an undo action: the history keeps every step, the open one stays its size,
// and Ctrl+Z takes back the person's last step while the motion goes on from where it is.
#include "pad/PadFixture.h"

#include "processor/StepNames.h"
#include "support/AllocationCounter.h"

#include <thread>

using namespace vorn::tessiva;
using ui::HistoryPanel;

namespace
{
struct MotionUndo : vorn::test::PadFixture
{
    juce::UndoManager& undo = processor.undoManager;

    // Writes the tree as the framework's own timer does, with nothing of ours in front of it.
    void frameworkFlush() { static_cast<juce::AudioProcessorValueTreeState&> (processor.apvts).copyState(); }

    // 80 steps of the person's own, each moving TONE.
    void eightySteps()
    {
        processor.apvts.copyState();
        undo.clearUndoHistory();
        for (int i = 0; i < 80; ++i)
        {
            processor.beginStep (HistoryPanel::name ("STEP " + juce::String (i)));
            setValue (row::tone, 0.1f + 0.01f * (float) i);
            processor.apvts.copyState();
        }
    }

    juce::StringArray labels()
    {
        juce::StringArray names;
        for (const auto& d : undo.getUndoDescriptions())
            names.add (HistoryPanel::labelOf (d));
        return names;
    }

    bool everyStepListed()
    {
        const auto names = labels();
        for (int i = 0; i < 80; ++i)
            if (! names.contains ("STEP " + juce::String (i)))
                return false;
        return true;
    }
};
} // namespace

TEST_F (MotionUndo, SixtySecondsOfDriveKeepEveryStepAndCtrlZTakesBackThePersonsLast)
{
    struct Case { const char* name; int shape; bool corners; };
    for (const auto& c : { Case { "CIRCLE", 0, false }, Case { "DRIFT", 5, false }, Case { "CORNERS", 3, true } })
    {
        SCOPED_TRACE (c.name);
        eightySteps();
        processor.beginStep (HistoryPanel::name ("PAD  DRIVE"));
        pad.set ("corners", c.corners);
        pad.set ("shape", c.shape);
        pad.setDrive (true);
        processor.apvts.copyState();
        const int driveActions = undo.getNumActionsInCurrentTransaction();
        const int units = undo.getNumberOfUnitsTakenUpByStoredCommands();

        // 60 s of 16 ms ticks, the framework writing the tree every 100 ms; halfway through the
        // person drags SPRAY while DRIVE moves the thread's other controls.
        const float sprayBefore = value (row::spray);
        for (int t = 0; t < 3750; ++t)
        {
            if (t == 1875)
                processor.beginStep ({});
            if (t >= 1875 && t < 1900)
                setValue (row::spray, sprayBefore + 0.01f * (float) (t - 1874));
            if (t == 1900)
            {
                frameworkFlush();
                undo.setCurrentTransactionName (HistoryPanel::name ("SPRAY  DRAG"));
            }
            later (16.0);
            if (t % 6 == 0)
                frameworkFlush();
        }
        frameworkFlush();

        EXPECT_TRUE (everyStepListed()) << labels().joinIntoString (" | ");
        EXPECT_EQ (labels()[0], "SPRAY  DRAG");
        EXPECT_EQ (labels()[1], "PAD  DRIVE");
        EXPECT_LE (undo.getNumActionsInCurrentTransaction(), 2) << "the person's drag, and nothing of the motion";
        EXPECT_LE (undo.getNumberOfUnitsTakenUpByStoredCommands(), units + 200);

        // Ctrl+Z: the drag goes, the motion stays where it is and goes on from there.
        const float position = value (row::position), size = value (row::size), x = axis (0);
        undo.undo();
        EXPECT_FLOAT_EQ (value (row::spray), sprayBefore);
        EXPECT_FLOAT_EQ (value (row::position), position);
        EXPECT_FLOAT_EQ (value (row::size), size);
        EXPECT_FLOAT_EQ (axis (0), x);
        EXPECT_TRUE (pad.isDriveOn());
        for (int t = 0; t < 40; ++t)
            later (16.0);
        EXPECT_NE (axis (0), x) << "DRIVE goes on";
        // The next Ctrl+Z takes back the DRIVE step itself, with as many actions as it had.
        EXPECT_EQ (HistoryPanel::labelOf (undo.getUndoDescription()), "PAD  DRIVE");
        EXPECT_GE (driveActions, 1);
        undo.undo();
        EXPECT_FALSE (pad.isDriveOn());
        EXPECT_EQ (HistoryPanel::labelOf (undo.getUndoDescription()), "STEP 79");
        tick();
    }
}

TEST_F (MotionUndo, ControllerMovesFromTheAudioThreadAreMotionAndTheKnobInHandIsStillRecorded)
{
    eightySteps();
    processor.beginStep (HistoryPanel::name ("MIX"));
    const float mixBefore = value (row::mix);
    const float decayBefore = value (row::spaceDecay);
    const float positionBefore = value (row::position);
    const int units = undo.getNumberOfUnitsTakenUpByStoredCommands();

    // A long run of two links moving two rows and the pad's X axis, off the message thread (and
    // allocating nothing there), while the person turns MIX on the message thread.
    std::size_t allocations = 0;
    for (int run = 0; run < 400; ++run)
    {
        std::thread audio ([&]
        {
            const float v = (float) (run % 50) / 50.0f;
            vorn::test::ScopedAllocationTrap trap;
            processor.params[row::spaceDecay]->setValueNotifyingHost (v);
            processor.params[row::echoFeedback]->setValueNotifyingHost (1.0f - v);
            pad.axes[0]->setValueNotifyingHost (0.2f + 0.5f * v);
            allocations += trap.count();
        });
        audio.join();
        if (run < 20)
            setValue (row::mix, mixBefore * 0.5f + 0.01f * (float) run);
        tick();
        processor.apvts.copyState();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (everyStepListed());
    EXPECT_LE (undo.getNumActionsInCurrentTransaction(), 1) << "MIX alone";
    EXPECT_LE (undo.getNumberOfUnitsTakenUpByStoredCommands(), units + 100);
    EXPECT_NE (value (row::position), positionBefore) << "X still moves its target";

    const float decay = value (row::spaceDecay), position = value (row::position);
    undo.undo();
    EXPECT_FLOAT_EQ (value (row::mix), mixBefore);
    EXPECT_FLOAT_EQ (value (row::spaceDecay), decay) << "the controller's value stays";
    EXPECT_FLOAT_EQ (value (row::position), position);
    EXPECT_NE (decay, decayBefore);

    // The tree holds what the controller left, so a later step records from there.
    processor.beginStep (HistoryPanel::name ("DECAY"));
    setValue (row::spaceDecay, 0.9f);
    processor.apvts.copyState();
    undo.undo();
    EXPECT_FLOAT_EQ (value (row::spaceDecay), decay);
}
