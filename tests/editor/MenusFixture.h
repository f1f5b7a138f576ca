/*
 * Replaces the editor's outlets to the user with recorders, so a test can read what would have
 * been shown and answer it by hand. Opening the editor through the fixture installs the recorders;
 * each menu then overwrites the recorded lines, and its handler waits until a test chooses an id.
 * Choosers work the same way, while questions leave their reply for the test to call. The
 * recorders write into the fixture, which must therefore outlive the editor's use of them. The
 * clock is a plain number that moves only when a test changes it.
 */
#pragma once

// An editor whose menus, choosers and questions are recorded instead of shown.

#include "EditorFixture.h"
#include "processor/StepNames.h"

#include <functional>
#include <vector>

namespace vorn::test
{

// One line of a built menu, submenus flattened after their parent's line.
struct MenuLine
{
    juce::String text;
    int id = 0;
    bool enabled = true, ticked = false, header = false, separator = false;
    int depth = 0;
};

// Walks depth first, so a submenu's lines directly follow their parent, one level deeper.
inline void flatten (const juce::PopupMenu& menu, std::vector<MenuLine>& out, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator, depth });
        if (item.subMenu != nullptr)
            flatten (*item.subMenu, out, depth + 1);
    }
}

// The base decides which kind of editor is opened. Its members depend on the template argument, so
// they need this-> to be found.
template <class Base = EditorFixture>
class MenusFixtureOf : public Base
{
protected:
    VornTessivaEditor& openRecorded()
    {
        auto& e = this->open();
        e.clock = [this] { return now; };
        e.showMenu = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> handler)
        {
            // Without clearing, lines of an earlier menu could satisfy a lookup.
            lines.clear();
            flatten (menu, lines);
            target = options.getTargetComponent();
            pick = std::move (handler);
            ++menusShown;
        };
        e.openChooser = [this] (const VornTessivaEditor::ChooserAsk& a, std::function<void (const juce::File&)> done)
        {
            asked = a;
            answer = std::move (done);
            ++choosersShown;
        };
        e.ask = [this] (const juce::String&, const juce::String& q, std::function<void (bool)> done)
        {
            question = q;
            reply = std::move (done);
        };
        e.freeArea = [this] { return free; };
        e.mapView.openChooser = [this] (const juce::String&, const juce::File&, std::function<void (const juce::File&)>) { ++mapFolderAsks; };
        return e;
    }

    // Returns the first match, or null when there is none. The pointer leads into lines and is
    // invalid once another menu is recorded.
    const MenuLine* line (int id) const
    {
        for (auto& l : lines)
            if (l.id == id && ! l.header && ! l.separator)
                return &l;
        return nullptr;
    }

    std::vector<juce::String> headers() const
    {
        std::vector<juce::String> h;
        for (auto& l : lines)
            if (l.header)
                h.push_back (l.text);
        return h;
    }

    void choose (int id)
    {
        // The handler is taken out before it runs, so each menu answers once. Clearing pick
        // afterwards would wipe the handler of a menu that this answer opens.
        auto handler = std::move (pick);
        pick = nullptr;
        ASSERT_TRUE (handler != nullptr) << "no menu is open";
        handler (id);
    }

    void answerChooser (const juce::File& f)
    {
        // Taken out first for the same reason: the callback may open another chooser.
        auto done = std::move (answer);
        answer = nullptr;
        ASSERT_TRUE (done != nullptr) << "no chooser is open";
        done (f);
    }

    // The newest step's label, once the parameter moves are in the state (as the next step flushes them).
    juce::String lastStep()
    {
        this->processor.apvts.copyState();
        return vorn::tessiva::ui::HistoryPanel::labelOf (this->processor.undoManager.getUndoDescription());
    }

    std::uint32_t now = 100000;
    std::vector<MenuLine> lines;
    juce::Component* target = nullptr;
    std::function<void (int)> pick;
    int menusShown = 0;
    VornTessivaEditor::ChooserAsk asked;
    std::function<void (const juce::File&)> answer;
    int choosersShown = 0;
    juce::String question;
    std::function<void (bool)> reply;
    juce::Rectangle<int> free;
    int mapFolderAsks = 0;
};

using MenusFixture = MenusFixtureOf<>;

} // namespace vorn::test
