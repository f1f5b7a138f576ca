// The VAIVÉN strip's gestures and shore menu; its painting is in VaivenStripPaint.cpp.
#include "views/VaivenStrip.h"

#include "engine/FactoryPresets.h"
#include "engine/UpperCase.h"
#include "processor/StepNames.h"
#include "processor/VornTessivaProcessor.h"
#include "views/PopupClick.h"

#include <cmath>

namespace vorn::tessiva::ui
{
namespace
{

// Turns mouse input on the strip into parameter changes and shore edits. A press either starts a
// drag, recorded in ferryDrag or puckDrag until release, or opens the shore menu, depending on the
// mode and where it lands. Drags write normalised values straight to the processor's parameters,
// inside change gestures that the release must close. The menu answers asynchronously with an item
// id, which shoreChosen decodes into a new set of shores and passes on as one named step. The two
// static helpers at the end are pure geometry.
constexpr int kKnobsNow = 1;
constexpr int kEmpty = 2;
// Factory ids start here and are tested before file ids, so the factory list must stay below 900
// entries to keep the two ranges apart.
constexpr int kFactoryBase = 100;
constexpr int kFileBase = 1000;
constexpr float kCornerColumn = 160.0f;

juce::String letterOf (int shore)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + shore));
}

const juce::String& vaivenWord()
{
    // The hex escape stops by itself at N, which is not a hex digit; a letter from A to F there
    // would be swallowed into it.
    static const juce::String word = juce::CharPointer_UTF8 ("VAIV\xc3\x89N");
    return word;
}

} // namespace

VaivenStrip::VaivenStrip (VornTessivaProcessor& p)
    : processor (p)
{
    // The menu is copied because showMenuAsync is not const and the caller's menu is a local that
    // is gone before the answer comes.
    showMenu = [] (const juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)> done) {
        juce::PopupMenu (menu).showMenuAsync (options, std::move (done));
    };
}

VaivenStrip::~VaivenStrip() = default;

float VaivenStrip::raw (int r) const { return processor.raw[(size_t) r]->load (std::memory_order_relaxed); }
bool VaivenStrip::padMode() const { return raw (row::vaivenPad) > 0.5f; }
bool VaivenStrip::vaivenOn() const { return raw (row::vaivenOn) > 0.5f; }
// Clamped to 0..6, so the crossing spans one to seven tile widths.
int VaivenStrip::route() const { return juce::jlimit (0, 6, (int) raw (row::vaivenRoute)); }
float VaivenStrip::padSide() const { return juce::jmin ((float) getHeight() - 1.0f, 131.0f); }
bool VaivenStrip::holds (int shore) const { return shore == 0 || processor.shores[(size_t) shore].has_value(); }

void VaivenStrip::setNormalised (int r, float value01)
{
    processor.params[(size_t) r]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value01));
}

void VaivenStrip::moveFerry (float x)
{
    const float tw = (float) getWidth() / 8.0f;
    // The crossing runs from the centre of the first tile to the centre of the last on the route.
    // At width 800 and route 2, x = 50 gives 0, x = 200 gives 0.5 and x = 350 gives 1. The lower
    // bound of 1 avoids dividing by zero while the strip has no width.
    setNormalised (row::vaivenPos, (x - tw / 2.0f) / juce::jmax ((float) (route() + 1) * tw, 1.0f));
}

void VaivenStrip::movePuck (juce::Point<float> p)
{
    const float side = juce::jmax (padSide(), 1.0f);
    setNormalised (row::vaivenPadX, (p.x - 0.5f) / side);
    // Screen y grows downwards, so it is flipped: the bottom edge is 0 and the top edge is 1.
    setNormalised (row::vaivenPadY, (padSide() + 0.5f - p.y) / side);
}

// ---- pointer

void VaivenStrip::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
        return;
    const auto p = e.position;

    if (padMode())
    {
        const float side = padSide();
        // The square is drawn half a pixel in, and this accepts 4 pixels more on each side. A
        // press in that margin puts the puck on the edge, since setNormalised clamps.
        if (p.x >= -3.5f && p.x < side + 4.5f && p.y >= -3.5f && p.y < side + 4.5f)
        {
            puckDrag = true;
            processor.beginStep (HistoryPanel::name (vaivenWord() + "  THE PUCK"));
            // Both axes open a gesture even if only one moves; mouseUp ends both, so the pairs
            // must stay matched.
            processor.params[row::vaivenPadX]->beginChangeGesture();
            processor.params[row::vaivenPadY]->beginChangeGesture();
            movePuck (p);
            repaint();
            return;
        }
        if (p.x < kCornerColumn || p.x >= (float) getWidth())
            return;
        for (int corner = 0; corner < 4; ++corner)
        {
            // Rows are 19 high at a pitch of 21, so a press in the 2 pixel gap between them
            // matches no corner.
            const float top = 21.0f * (float) corner;
            if (p.y < top || p.y >= top + 19.0f)
                continue;
            if (corner == 0)
            {
                if (say)
                    say ("CORNER W  |  ALWAYS THE KNOBS  |  TURN A KNOB AND W CHANGES");
            }
            else
            {
                showShoreMenu (corner);
            }
            return;
        }
        return;
    }

    const float tw = (float) getWidth() / 8.0f;
    if (p.y >= 32.0f)
    {
        ferryDrag = true;
        processor.beginStep (HistoryPanel::name (vaivenWord() + "  THE FERRY"));
        processor.params[row::vaivenPos]->beginChangeGesture();
        moveFerry (p.x);
        repaint();
        return;
    }
    if (p.y < 0.0f || p.y >= 30.0f || tw <= 0.0f)
        return;
    // floor keeps a press left of the strip negative: x = -5 with 100 wide tiles gives -1, where a
    // plain cast would give 0 and hit shore A.
    const int k = (int) std::floor (p.x / tw);
    if (k < 0 || k > 7)
        return;
    const float inTile = p.x - (float) k * tw;
    if (inTile < 2.0f || inTile >= tw - 2.0f)
        return;
    if (k == 0)
    {
        if (say)
            say ("SHORE A  |  ALWAYS THE KNOBS  |  TURN A KNOB AND SHORE A CHANGES");
        return;
    }
    showShoreMenu (k);
}

void VaivenStrip::mouseDrag (const juce::MouseEvent& e)
{
    // The flags decide, not the current mode, so a drag keeps its target if PAD changes midway.
    if (puckDrag)
        movePuck (e.position);
    else if (ferryDrag)
        moveFerry (e.position.x);
    else
        return;
    repaint();
}

void VaivenStrip::mouseUp (const juce::MouseEvent&)
{
    if (puckDrag)
    {
        puckDrag = false;
        processor.params[row::vaivenPadX]->endChangeGesture();
        processor.params[row::vaivenPadY]->endChangeGesture();
        if (! vaivenOn() && say)
            say (vaivenWord() + " IS OFF  |  TURN IT ON TO HEAR THE PAD");
    }
    else if (ferryDrag)
    {
        ferryDrag = false;
        processor.params[row::vaivenPos]->endChangeGesture();
        if (! vaivenOn() && say)
            say (vaivenWord() + " IS OFF  |  TURN IT ON TO HEAR THE CROSSING");
    }
}

// ---- the shore menu

void VaivenStrip::showShoreMenu (int shore)
{
    // Shore A has no menu, so 0 is raised to 1.
    const int n = juce::jlimit (1, 7, shore);
    const auto letter = letterOf (n);

    juce::PopupMenu menu;
    if (padMode())
        menu.addSectionHeader ("CORNER " + letterOf (juce::jlimit (0, 3, n) + ('W' - 'A')) + "  (SHORE " + letter + ")");
    else
        menu.addSectionHeader ("SHORE " + letter);
    menu.addItem (kKnobsNow, "THE KNOBS NOW  (" + upperCase (processor.presetName) + ")");

    juce::PopupMenu factory;
    const auto& presets = getFactoryPresets();
    // The inner loop advances i. Presets of one category must sit next to each other in the list,
    // or the category would appear as several submenus. Ids use the overall index, not the place
    // within the group.
    for (size_t i = 0; i < presets.size();)
    {
        const auto category = presets[i].category;
        juce::PopupMenu group;
        for (; i < presets.size() && presets[i].category == category; ++i)
            group.addItem (kFactoryBase + (int) i, presets[i].name);
        factory.addSubMenu (category == "INIT" ? category : category + "S", group);
    }
    menu.addSubMenu ("A FACTORY PRESET", factory);

    const auto files = VornTessivaProcessor::getUserPresetFolder().findChildFiles (juce::File::findFiles, false, "*.tessiva");
    if (! files.isEmpty())
    {
        juce::PopupMenu mine;
        for (int j = 0; j < files.size(); ++j)
            mine.addItem (kFileBase + j, files[j].getFileNameWithoutExtension());
        menu.addSubMenu ("MY PRESETS", mine);
    }
    menu.addSeparator();
    menu.addItem (kEmpty, "EMPTY", holds (n));

    const float tw = (float) getWidth() / 8.0f;
    const juce::Rectangle<int> tile (juce::roundToInt ((float) n * tw + 2.0f), 0, juce::roundToInt (tw - 4.0f), 30);
    const auto options = juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (tile));

    // The answer may come after the strip is deleted, so the callback checks this pointer first.
    // It also carries its own copy of the file list, which keeps ids matched to files if the
    // folder changes while the menu is open.
    juce::Component::SafePointer<VaivenStrip> safe (this);
    showMenu (menu, options, [safe, n, files] (int result) {
        if (safe != nullptr)
            safe->shoreChosen (n, result, files);
    });
}

void VaivenStrip::shoreChosen (int shore, int result, const juce::Array<juce::File>& presetFiles)
{
    // JUCE reports 0 when a menu is dismissed without a choice.
    if (result == 0)
        return;
    const int n = juce::jlimit (1, 7, shore);
    const auto letter = letterOf (n);
    // Edits go to a copy, so every early return below leaves the processor's shores as they were.
    auto next = processor.shores;
    auto& chosen = next[(size_t) n];
    juce::String stepName;
    int unreadable = 0;
    const auto& presets = getFactoryPresets();

    if (result == kKnobsNow)
    {
        VornTessivaProcessor::Shore knobs;
        knobs.name = processor.presetName;
        for (int r = 0; r < kNumParams; ++r)
            knobs.values[(size_t) r] = raw (r);
        chosen = knobs;
        stepName = "SHORE " + letter + "  " + processor.presetName + " (THE KNOBS)";
    }
    else if (result == kEmpty)
    {
        // Emptying an empty shore leaves stepName blank, and so no step is made further down.
        if (chosen.has_value())
        {
            chosen.reset();
            stepName = "SHORE " + letter + "  EMPTY";
        }
    }
    else if (result >= kFactoryBase && result < kFactoryBase + (int) presets.size())
    {
        const auto& preset = presets[(size_t) (result - kFactoryBase)];
        chosen = VornTessivaProcessor::Shore { preset.name, preset.values };
        stepName = "SHORE " + letter + "  " + preset.name;
    }
    else if (result >= kFileBase && result < kFileBase + presetFiles.size())
    {
        // The id is an offset into the list the menu was built from: 1002 is the third file.
        const auto file = presetFiles[result - kFileBase];
        const auto name = file.getFileNameWithoutExtension();
        // A pipe, a device, an oversized or a damaged file yields nothing here.
        const auto values = processor.filePresetValues (file, &unreadable);
        if (! values)
        {
            if (say)
                say ("SHORE " + letter + "  |  COULD NOT READ " + upperCase (name));
            repaint();
            return;
        }
        chosen = VornTessivaProcessor::Shore { name, *values };
        stepName = "SHORE " + letter + "  " + name;
    }
    else
    {
        return;
    }

    if (stepName.isNotEmpty())
        processor.changeShores (next, stepName);
    // chosen refers into the edited copy, so this names the new content. A count of unreadable
    // values takes the place of the undo hint.
    if (say)
        say ("SHORE " + letter + "  |  " + (chosen ? upperCase (chosen->name) : juce::String ("EMPTY"))
             + (unreadable > 0 ? "  |  " + VornTessivaProcessor::unreadableValuesText (unreadable)
                               : juce::String ("  |  UNDO TAKES IT BACK")));
    repaint();
}

// ---- helpers shared with the painting

std::array<float, 4> VaivenStrip::cornerWeights (float x, float y)
{
    // Bilinear weights that sum to 1 for any x and y. At x = 0.25, y = 0.5 they are 0.375, 0.125,
    // 0.375, 0.125.
    return { (1.0f - x) * (1.0f - y), x * (1.0f - y), (1.0f - x) * y, x * y };
}

juce::Array<juce::Point<float>> VaivenStrip::tidePath (int shape, juce::Point<float> knob)
{
    // Listed in order round the square, W, X, Z, Y, unlike the weights, so that each step follows
    // an edge and not a diagonal.
    static const juce::Point<float> corners[] { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    // Keeping the centre within 0.3..0.7 leaves room for the 0.3 radius, so the curves are not
    // flattened at the edges.
    const juce::Point<float> c (juce::jlimit (0.3f, 0.7f, knob.x), juce::jlimit (0.3f, 0.7f, knob.y));
    const float twoPi = juce::MathConstants<float>::twoPi;

    juce::Array<juce::Point<float>> points;
    for (int k = 0; k <= 96; ++k)
    {
        // Taking the fraction makes k = 96 wrap to 0, so the last point repeats the first and
        // closes the path.
        const float f = (float) k / 96.0f - std::floor ((float) k / 96.0f);
        juce::Point<float> p;
        switch (shape)
        {
            // The vertical part runs at twice the horizontal rate, which draws a figure of eight
            // lying on its side.
            case 1: p = c + juce::Point<float> (0.3f * std::sin (twoPi * f), 0.18f * std::sin (2.0f * twoPi * f)); break;
            case 2: p = corners[juce::jmin ((int) (4.0f * f), 3)]; break;
            case 3:
            {
                const int m = juce::jmin ((int) (4.0f * f), 3);
                // Each quarter rests on its corner for the first half, then eases to the next. At
                // k = 18, 4f is 0.75, so t and s are both 0.5 and the point is midway along the
                // first edge.
                const float t = juce::jlimit (0.0f, 1.0f, 2.0f * (4.0f * f - (float) m - 0.5f));
                const float s = t * t * (3.0f - 2.0f * t);
                p = corners[m] + (corners[(m + 1) % 4] - corners[m]) * s;
                break;
            }
            default: p = c + juce::Point<float> (0.3f * std::cos (twoPi * f), 0.3f * std::sin (twoPi * f)); break;
        }
        points.add ({ juce::jlimit (0.0f, 1.0f, p.x), juce::jlimit (0.0f, 1.0f, p.y) });
    }
    return points;
}

} // namespace vorn::tessiva::ui
