// The pad's save dialog as the keyboard meets it: it needs a real window, so it runs under Xvfb
// (the pad.saveDialog test) and is skipped in the headless run.
#include "PadFixture.h"
#include "pad/PadPanel.h"
#include "support/MessageLoop.h"

#include <cstdlib>

namespace
{
bool onAnXDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && juce::String (display).startsWith (":") && juce::String (display) != ":vorn-no-display";
}

// Lets the message loop run until the condition holds or two seconds have passed.
template <typename Condition>
bool within2s (Condition done)
{
    for (int i = 0; i < 200 && ! done(); ++i)
        vorn::test::pumpMessages (10);
    return done();
}
} // namespace

class PadSaveDialog : public vorn::test::PadFixture {};

TEST_F (PadSaveDialog, TheNameFieldHasTheKeyboardAndWhatIsTypedNamesTheTemplate)
{
    if (! onAnXDisplay())
        GTEST_SKIP() << "needs an X display: runs under Xvfb as pad.saveDialog";

    // An older "MY PAD" that Return alone would replace.
    vorn::pad::Template older;
    older.name = "MY PAD";
    ASSERT_TRUE (pad.writeUserTemplates ({ older }));

    std::vector<juce::String> said;
    vorn::pad::Panel panel (pad, {}, {}, [&] (const juce::String& text) { said.push_back (text); });
    panel.setSize (700, 300);
    panel.askTemplateName();

    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (within2s ([&] { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ (focused, field) << "focus on " << (focused != nullptr ? focused->getName() : juce::String ("nothing"));

    // Typed through the window, as the keyboard does, once the dialog is up: the letters replace the
    // offered name. (Typed within the dialog's first message, the field's own first notice would put
    // the offered name back; no hand is that quick.)
    vorn::test::pumpMessages (200);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);
    auto* peer = dialog->getPeer();
    ASSERT_NE (peer, nullptr);
    for (auto c : juce::String ("low hum"))
        peer->handleKeyPress (juce::KeyPress (0, {}, c));
    EXPECT_EQ (field->getText(), "low hum");
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (within2s ([&] { return ! said.empty(); }));
    EXPECT_EQ (said, std::vector<juce::String> { "PAD  |  SAVED AS LOW HUM" });

    juce::StringArray names;
    for (const auto& t : pad.userTemplates())
        names.add (t.name);
    EXPECT_EQ (names, juce::StringArray ("MY PAD", "LOW HUM"));
}
