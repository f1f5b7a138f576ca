/*
 * Builds docks off screen and checks them through their public members: state strings, ticks, key
 * presses, pixel bounds, tooltips and the amount slider. Ticks are the shared state: setState,
 * pick, the quick keys and the chip keys change them, tickedParts reads them back in chip order,
 * and the action key is enabled only while at least one is set. A roll goes from a key press
 * through the dock to onRoll, which receives the ticked parts and the amount as a fraction. Bounds
 * are exact pixels for a 600 by 176 dock, so a layout change means new numbers here.
 */
#include "views/RandomDock.h"

#include <gtest/gtest.h>

using vorn::tessiva::ui::RandomDock;

namespace
{
// The order counts: tests index chipKeys by it (3 is COLOR, 7 is LFO) and expect ticks back in it.
// Names hold no spaces, because a state string separates its parts with them.
const juce::StringArray eight { "THREAD", "DROPS", "KEYS", "COLOR", "ECHO", "SPACE", "MIXER", "LFO" };

// Gives each chip the tooltip "<name> tip" and starts with THREAD and DROPS ticked. The last quick
// pick lists whatever parts were passed in, so it covers the whole dock for a ninth chip too.
std::unique_ptr<RandomDock> makeDock (juce::StringArray parts = eight, RandomDock::Words words = {})
{
    std::vector<RandomDock::Chip> chips;
    for (const auto& p : parts)
        chips.push_back ({ p, p + " tip" });
    std::vector<RandomDock::Quick> quicks { { "THE MIRREL", { "THREAD", "DROPS" } },
                                            { "THE LIGHT", { "COLOR", "ECHO", "SPACE" } },
                                            { "ALL", parts } };
    auto dock = std::make_unique<RandomDock> (std::move (chips), std::move (quicks), juce::StringArray { "THREAD", "DROPS" },
                                              std::move (words));
    // Sizing is what lays the keys out; bounds read before it would be empty.
    dock->setSize (600, 176);
    return dock;
}
} // namespace

TEST (RandomDock, StateStringsRoundTripAndBadOnesAreHeldOrIgnored)
{
    auto dock = makeDock();
    // makeDock passes no amount, so 60 is the dock's own starting value.
    EXPECT_EQ (dock->getState(), "60|THREAD DROPS");

    struct Case { const char* state; int amount; const char* ticked; };
    // One dock takes these in order, so a case can depend on the one before it: the string without
    // a bar must leave 0 and LFO standing. Moving a case changes what that one expects.
    const Case cases[] {
        { "75|THREAD COLOR", 75, "THREAD COLOR" },
        { "150|", 100, "" },
        { "-5|LFO", 0, "LFO" },
        { "no bar here", 0, "LFO" },                       // unchanged from the case before
        { "99999999999999999999999|KEYS", 100, "KEYS" },   // no overflow, held to 100
        { "  42abc|thread  MIXER NOPE", 42, "MIXER" },     // exact names only; empty words tick nothing
        { "|DROPS", 0, "DROPS" },
    };
    for (const auto& c : cases)
    {
        dock->setState (c.state);
        EXPECT_EQ ((int) dock->amount.getValue(), c.amount) << c.state;
        EXPECT_EQ (dock->tickedParts().joinIntoString (" "), c.ticked) << c.state;
        EXPECT_EQ (dock->actionKey.isEnabled(), juce::String (c.ticked).isNotEmpty()) << c.state;
    }
    // With nothing ticked the bar stays, so the string still reads back as an amount and an empty
    // list.
    dock->setState ("60|");
    EXPECT_EQ (dock->getState(), "60|");
}

TEST (RandomDock, AmountWordsChangeAtTheirEdges)
{
    // The words change at 25, 50 and 80, and each edge is tested from both sides: 24 is still
    // SUBTLE, 25 is MILD.
    const std::pair<int, const char*> cases[] { { 0, "SUBTLE  0%" }, { 24, "SUBTLE  24%" }, { 25, "MILD  25%" },
                                                { 49, "MILD  49%" }, { 50, "BOLD  50%" }, { 60, "BOLD  60%" },
                                                { 79, "BOLD  79%" }, { 80, "WILD  80%" }, { 100, "WILD  100%" } };
    for (const auto& [percent, text] : cases)
        EXPECT_EQ (RandomDock::amountText (percent), text);
}

TEST (RandomDock, QuickPicksTickTheirPartsAndSayWhat)
{
    auto dock = makeDock();
    // An ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ (dock->quickKeys.size(), 3u);
    EXPECT_EQ (dock->quickKeys[1].first->getTooltip(), "Tick COLOR, ECHO, SPACE");
    EXPECT_EQ (dock->quickKeys[2].first->getTooltip(), "Tick everything");
    dock->quickKeys[1].first->triggerClick();
    // triggerClick only posts a message, so the loop has to run briefly before the click arrives;
    // without it the starting ticks would still be there. The pick replaces those ticks and
    // doesn't add to them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (dock->tickedParts().joinIntoString (" "), "COLOR ECHO SPACE");
    EXPECT_EQ (dock->chipKeys[3]->getTooltip(), "COLOR tip");
}

TEST (RandomDock, RollHandsOverTheTicksAndReturnAndEscReachTheDock)
{
    auto dock = makeDock();
    std::vector<std::pair<juce::String, float>> rolls;
    int closes = 0;
    dock->onRoll = [&] (const juce::StringArray& parts, float amount) { rolls.emplace_back (parts.joinIntoString (" "), amount); };
    dock->onClose = [&] { ++closes; };

    dock->amount.setValue (35.0);
    // Picked in reverse on purpose, to show that the roll reports chip order. The slider's 35
    // percent arrives as 0.35.
    dock->pick ({ "LFO", "THREAD" });
    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (rolls.size(), 1u);
    EXPECT_EQ (rolls[0].first, "THREAD LFO") << "chip order, not the order picked";
    EXPECT_FLOAT_EQ (rolls[0].second, 0.35f);

    // Unticking the last chip disables the action; Return still reaches roll, which does nothing.
    dock->pick ({ "LFO" });
    // Stands in for a click without the message loop: the chip is switched off silently first, so
    // that onClick runs with the new state in place.
    dock->chipKeys[7]->setToggleState (false, juce::dontSendNotification);
    dock->chipKeys[7]->onClick();
    EXPECT_FALSE (dock->actionKey.isEnabled());
    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (rolls.size(), 1u);

    EXPECT_TRUE (dock->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    // Only plain Esc closes. Returning false leaves Shift+Esc and letters for other components to
    // handle.
    EXPECT_FALSE (dock->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (dock->keyPressed (juce::KeyPress ('r')));
    EXPECT_EQ (closes, 1);

    // The keys leave the keyboard to the dock.
    for (auto& chip : dock->chipKeys)
        EXPECT_FALSE (chip->getWantsKeyboardFocus());
    EXPECT_TRUE (dock->getWantsKeyboardFocus());
}

TEST (RandomDock, LayoutOfChipsQuickRowAndBottomKeys)
{
    // Eight and nine chips both need two rows, so everything beneath them must land in the same
    // place.
    for (int chips : { 8, 9 })
    {
        auto parts = eight;
        if (chips == 9)
            parts.add ("SHORES");
        auto dock = makeDock (parts);
        SCOPED_TRACE (chips);
        // Each step of 82 is a 76 wide key and a gap of 6. The seventh ends at 16 + 82 * 6 + 76 =
        // 584, the right margin of 600, so the eighth wraps to y = 38 + 24 + 6 = 68.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (dock->chipKeys[(size_t) i]->getBounds(), juce::Rectangle<int> (16 + 82 * i, 38, 76, 24));
        EXPECT_EQ (dock->chipKeys[7]->getBounds(), juce::Rectangle<int> (16, 68, 76, 24));
        if (chips == 9)
        {
            EXPECT_EQ (dock->chipKeys[8]->getBounds(), juce::Rectangle<int> (98, 68, 76, 24));
        }

        // The bottom keys are set from the right: the action ends at 584, and CLOSE ends at 490, 6
        // before it.
        EXPECT_EQ (dock->actionKey.getBounds(), juce::Rectangle<int> (496, 140, 88, 24));
        EXPECT_EQ (dock->closeKey.getBounds(), juce::Rectangle<int> (414, 140, 76, 24));
        EXPECT_FALSE (dock->originalKey.isVisible());
        EXPECT_EQ (dock->resultLine(), juce::Rectangle<int> (16, 140, 414 - 28, 24)) << "ends 12 left of CLOSE";

        // Quick keys sit under the chips; AMOUNT's label takes 70 before the slider.
        const auto& last = *dock->quickKeys.back().first;
        // 38 + 2 * (24 + 6) + 4 = 102.
        EXPECT_EQ (last.getY(), 102) << "two chip rows with their gaps, then 4";
        EXPECT_EQ (dock->amount.getX(), last.getRight() + 6 + 70);
        EXPECT_TRUE (dock->wide);
    }

    auto narrow = makeDock();
    // At 500 the dock is no longer wide: the slider starts 10 after the last quick key, where the
    // wide layout leaves 6 + 70 for the gap and label.
    narrow->setSize (500, 176);
    EXPECT_FALSE (narrow->wide);
    EXPECT_EQ (narrow->amount.getX(), narrow->quickKeys.back().first->getRight() + 10);
    EXPECT_GE (narrow->quickKeys[0].first->getWidth(), 56);

    std::vector<RandomDock::Chip> none;
    RandomDock empty (none, {}, {}, {});
    empty.setSize (600, 176);   // lays out nothing, divides by nothing
    EXPECT_FALSE (empty.actionKey.isEnabled());
}

TEST (RandomDock, OriginalKeyFollowsItsPairAndLaysOutOnlyOnAChange)
{
    auto dock = makeDock();
    const int before = dock->layouts();
    dock->setOriginal (true, false);
    dock->setOriginal (true, false);
    // Two equal calls cost one layout, because the second changes nothing.
    EXPECT_EQ (dock->layouts(), before + 1);
    EXPECT_TRUE (dock->originalKey.isVisible());
    EXPECT_EQ (dock->originalKey.getButtonText(), "ORIGINAL");
    EXPECT_EQ (dock->originalKey.getWidth(), 92);
    // Once shown, this key takes over from CLOSE as the edge that the result line stops 12 short
    // of.
    EXPECT_EQ (dock->resultLine().getRight(), dock->originalKey.getX() - 12);

    // The second flag alone changes the caption, widens the key from 92 to 128 and lights it.
    dock->setOriginal (true, true);
    EXPECT_EQ (dock->originalKey.getButtonText(), "BACK TO RANDOM");
    EXPECT_EQ (dock->originalKey.getWidth(), 128);
    EXPECT_TRUE (dock->originalKey.getToggleState());
    EXPECT_EQ (dock->originalKey.getTooltip(), "BACK TO RANDOM: the last roll again (one undo step)");

    dock->setOriginal (false, false);
    EXPECT_FALSE (dock->originalKey.isVisible());
}

TEST (RandomDock, ResetWordsHideTheAmount)
{
    RandomDock::Words words;
    words.title = "RESET";
    words.action = "RESET";
    words.close = "CANCEL";
    words.amountShown = false;
    auto dock = makeDock (eight, words);
    EXPECT_FALSE (dock->amount.isVisible());
    EXPECT_EQ (dock->actionKey.getButtonText(), "RESET");
    EXPECT_EQ (dock->closeKey.getButtonText(), "CANCEL");
    EXPECT_TRUE (dock->actionKey.getToggleState()) << "the action key always shows lit";
}

TEST (RandomDock, TheAmountIsTakenWhereItsThumbIs)
{
    auto dock = makeDock();
    auto& amount = dock->amount;
    const auto track = amount.getLookAndFeel().getSliderLayout (amount).sliderBounds;
    // Two pixels inside the slider's right end, far from the thumb at 60, so a slider that snaps
    // to the pointer would fail at the press.
    const juce::Point<float> end ((float) amount.getWidth() - 2.0f, (float) amount.getHeight() / 2.0f);
    auto event = [&] (juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &amount, &amount, juce::Time::getCurrentTime(), end,
                                 juce::Time::getCurrentTime(), 1, false);
    };
    amount.mouseDown (event (end));
    EXPECT_EQ (amount.getValue(), 60.0) << "no jump on the press";
    // The drag is measured on the track, which can be narrower than the component. A quarter of it
    // to the left takes 25 off the value: 60 - 25 = 35, with 2 allowed for rounding.
    amount.mouseDrag (event (end.translated (-(float) track.getWidth() / 4.0f, 0.0f)));
    amount.mouseUp (event (end.translated (-(float) track.getWidth() / 4.0f, 0.0f)));
    EXPECT_NEAR (amount.getValue(), 35.0, 2.0) << "the thumb follows the pointer";
}
