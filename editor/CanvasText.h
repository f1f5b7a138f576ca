#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorn::tessiva
{
struct Sample;
}

// The texts, colours and places the canvas painter chooses, apart from the painting itself.
namespace vorn::tessiva::ui
{

// The counts line: "5 DROPS   2 KEYS" ("1 DROP", "1 KEY" for one), or "... DROPS   THE MIRREL FORMS ON
// ITS OWN" with KEYS off.
juce::String countsText (int sounding, bool keysOn, int keyVoices);
// Where the counts sit: right-aligned in the header strip of THE MIXER, clear of every caption.
juce::Rectangle<float> countsArea (juce::Rectangle<int> mixerZone);

// A thread's caption: its sound's name in upper case (the painter cuts it to its place), or "EMPTY".
juce::String threadCaption (const Sample* sound);

// Captions on panels: muted text lifted to a contrast of 5 against the panel.
juce::Colour labelColour();
// An empty thread's caption: dimmed, yet at a contrast of at least 3 against the panel.
juce::Colour emptyThreadColour();

// The input meter's width in a track of `width`: the square root of the peak, clamped to 0..1.
float meterWidth (float width, float inputPeak);

// The second title word's ink: it dims toward the muted colour, at most 60 %, as ESCARCHA freezes.
juce::Colour titleInk (float freeze);

// The hint line in the header strip of EL HILO; it ends 4 px before STOP REC while that shows.
juce::Rectangle<float> hintArea (juce::Rectangle<int> threadZone, bool stopRecShown, int stopRecX);

// With VORN_TEXT_CHECK set to anything but an empty text, each new status or hint line is
// printed as "VORN STATUS  text" or "VORN HINT  text", so a test of the whole application can
// read what the canvas says.
void echoText (const char* line, const juce::String& text);

} // namespace vorn::tessiva::ui
