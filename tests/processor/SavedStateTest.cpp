// The saved state: its bytes, a rich round trip, old states brought forward, and damaged blocks
// that must change nothing.
#include "processor/VornTessivaProcessor.h"

#include "engine/ProductFolder.h"
#include "midimap/MidiMap.h"
#include "support/SyntheticSound.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace vorn::tessiva;

namespace
{

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Writes a mono 16-bit WAV at 48 kHz holding a sine of peak 0.5, and returns its file. The default
// 4800 frames last 0.1 s; a step of 0.05 radians per frame gives about 382 Hz.
juce::File writeSound (const juce::String& name, int frames = 4800)
{
    const auto file = home().getChildFile ("sounds").getChildFile (name);
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    juce::WavAudioFormat wav;
    // The writer takes over the stream and completes the WAV header when it is destroyed, so the
    // file is whole by the time the caller gets it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

// Takes a const processor so that checks can save one they only read. The cast is needed because
// the framework declares getStateInformation non-const.
juce::MemoryBlock blockOf (const VornTessivaProcessor& constProcessor)
{
    auto& processor = const_cast<VornTessivaProcessor&> (constProcessor);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A block around any text, the way the framework frames it.
juce::MemoryBlock frame (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // The length counts the text's bytes only, not the closing zero, so a block is 4 + 4 + length
    // + 1 bytes. writeInt writes it little-endian, as the readers of the block expect.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}

// A state of this product holding `inside`.
juce::String stateText (const juce::String& inside, const juce::String& version = "0.4.8")
{
    // `inside` is spliced in unescaped, so it must already be well-formed XML unless the test
    // wants it broken. The preset name OLD and factory 3 are fixed, which lets a test tell a
    // restored state from a fresh processor.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VORN_TESSIVA presetName=\"OLD\" factory=\"3\" version=\""
           + version + "\">" + inside + "</VORN_TESSIVA>";
}

// Neither argument is checked or escaped, so a test can pass values such as "nan" or "abc" just as
// they are.
juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

void restore (VornTessivaProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Copies the shared pointer while holding the engine's slot lock, so the sound stays alive for the
// caller even if the slot is changed afterwards. Null means an empty slot. Slots count from 0.
std::shared_ptr<const Sample> slot (const VornTessivaProcessor& processor, int s)
{
    const juce::SpinLock::ScopedLockType lock (processor.engine.slotLock);
    return processor.engine.slots[(size_t) s];
}

// Takes a plain value in the parameter's own units. The host call wants 0 to 1, hence the
// conversion through the parameter's range.
void set (VornTessivaProcessor& processor, int row, float value)
{
    auto* parameter = processor.params[(size_t) row];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the plain value, not the 0 to 1 one, so it compares directly with the table's defaults.
float value (const VornTessivaProcessor& processor, int row) { return processor.raw[(size_t) row]->load(); }

// Renders a few blocks; true when every sample came out a number.
bool rendersCleanly (VornTessivaProcessor& processor)
{
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    // Eight blocks of 512 frames of silence, about 85 ms at 48 kHz. Any sound therefore comes from
    // the processor's own threads and settings, which is where a bad restored value would show.
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
    }
    return true;
}

// Every row and pad axis moved away from its default, shores B to H, three threads from files,
// a fourth whose file has gone, MIDI links and settings, a map folder and the pad's settings.
void makeRich (VornTessivaProcessor& processor, const juce::File& goneFile)
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& spec = getParamSpec (i);
        float moved = 0.0f;
        // Moves 0.37 along the normalised range and wraps round: a default at 0.5 goes to 0.87,
        // one at 0.8 goes to 0.17. The result stays in range and away from the default.
        if (spec.kind == ParamKind::real)
            moved = spec.fromNormalised (std::fmod (spec.toNormalised (spec.def) + 0.37f, 1.0f));
        else
            moved = std::fmod (spec.def + 1.0f, spec.max + 1.0f);
        // Rows that aren't real step to the next whole value and wrap after the largest: a switch
        // with max 1 goes from 0 to 1, and from 1 to fmod (2, 2) = 0.
        set (processor, i, moved);
    }
    for (const auto* axis : { "padX", "padY", "padZ", "padW" })
        processor.apvts.getParameter (axis)->setValueNotifyingHost (0.81f);

    VornTessivaProcessor::Shores shores;
    // Starts at 1, leaving index 0 empty. The restore test further down shows that a saved shore
    // with index 0 is ignored.
    for (int k = 1; k < 8; ++k)
    {
        VornTessivaProcessor::Shore shore { "PRESET " + juce::String (k), {} };
        for (int i = 0; i < kNumParams; ++i)
            shore.values[(size_t) i] = getParamSpec (i).fromNormalised ((float) ((k * 7 + i) % 10) / 9.0f);
        // Three values that try the number format: a large whole one, one with more than six
        // significant digits, and one small enough to be written with an exponent.
        shore.values[row::tone] = 9000.0f;
        shore.values[row::pitch] = 0.1234567f;
        shore.values[row::bits] = 1e-05f;
        shores[(size_t) k] = shore;
    }
    processor.putShores (shores);

    processor.loadThread (writeSound ("rain.wav"), 1);
    processor.loadThread (writeSound ("tin roof.wav"), 2);
    processor.loadThread (writeSound ("wind.wav"), 3);
    // The file must still exist here, so the thread loads. The round trip deletes it after saving;
    // the damaged-block tests leave it in place.
    processor.loadThread (goneFile, 4);

    // Links of every kind: a CC, a note, an NRPN, a pad axis and an action.
    processor.midiMap->linkUser (vorn::MidiMap::cc, 1, 7, row::spray);
    processor.midiMap->linkUser (vorn::MidiMap::note, 2, 60, row::freeze);
    processor.midiMap->linkUser (vorn::MidiMap::nrpn, 16, 1234, row::tone);
    processor.midiMap->linkUser (vorn::MidiMap::cc, 3, 21, 77);
    processor.midiMap->linkUser (vorn::MidiMap::note, 1, 36, 100004);

    // Each setting differs from what a fresh processor saves (channel 0, program change on, thru
    // off, out channel 1), so a setting that was lost would show.
    processor.midiChannel = 5;
    processor.programChange = false;
    processor.midiThru = true;
    processor.midiOutChannel = 9;

    const auto folder = home().getChildFile ("map sounds");
    // Made for real, so that restoring finds a folder that exists.
    folder.createDirectory();
    processor.map.setFolder (folder, false);

    // The pad's first axis target is stored by parameter id, not by row number; the round trip
    // looks for "spray" in the saved PAD child.
    processor.padEngine->set ("t0", getParamSpec (row::spray).id);
    processor.padEngine->setHold (true);

    processor.presetName = "MY RAIN";
    processor.factory = 17;
}

} // namespace

// Pins the exact form of a fresh processor's block. Hosts keep these bytes in their sessions, so a
// change here can make sessions already saved unreadable.
TEST (SavedState, ABlockIsTheFrameworksMagicLengthOneLineOfXmlAndAZero)
{
    VornTessivaProcessor processor;
    const auto block = blockOf (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Nine bytes are the frame alone: four of magic, four of length and the zero. Asserted first,
    // because the subtractions below would wrap on a shorter block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the eight header bytes and stops before the zero.
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    // A blank, not a line break, stands between the XML declaration and the root.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VORN_TESSIVA "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto tree = juce::ValueTree::fromXml (text);
    EXPECT_EQ (tree["presetName"].toString(), "INIT");
    EXPECT_EQ (tree["factory"].toString(), "0");
    EXPECT_EQ (tree["version"].toString(), "0.4.8");
    // Written even when no folder has been chosen.
    EXPECT_TRUE (tree.hasProperty ("mapFolder"));

    juce::StringArray types;
    // Gathers the children that aren't parameters in the order they were written; that order is
    // part of the form being checked, since other tests compare whole blocks byte for byte.
    for (const auto& child : tree)
        if (! child.hasType ("PARAM"))
            types.add (child.getType().toString());
    EXPECT_EQ (types.joinIntoString (" "), "PAD MIDI_MAP MIDI_SETTINGS VAIVEN THREADS");
    EXPECT_EQ (tree.getChildWithName ("MIDI_SETTINGS")["channel"].toString(), "0");
    EXPECT_EQ (tree.getChildWithName ("MIDI_SETTINGS")["programChange"].toString(), "1");
    EXPECT_EQ (tree.getChildWithName ("MIDI_SETTINGS")["thru"].toString(), "0");
    EXPECT_EQ (tree.getChildWithName ("MIDI_SETTINGS")["outChannel"].toString(), "1");

    const auto threads = tree.getChildWithName ("THREADS");
    ASSERT_EQ (threads.getNumChildren(), 5);
    EXPECT_EQ (threads.getChild (0)["factory"].toString(), "1");
    // An empty slot still gets its THREAD child, holding one property, so a child's position is
    // the slot's number.
    for (int s = 1; s < 5; ++s)
        EXPECT_EQ (threads.getChild (s).getNumProperties(), 1) << s;
    // 79 PARAM children and the five named above. Adding a parameter changes the first number.
    EXPECT_EQ (tree.getNumChildren(), 79 + 5);
}

// Shores are written as text of the form "id=value id=value", in table order. The numbers are
// shortened, so a shore comes back close to its value but not always exact, unlike the parameters
// themselves.
TEST (SavedState, ShoreValuesAreWrittenWithSixSignificantDigitsLeavingOutRowsThatNeverCross)
{
    VornTessivaProcessor processor;
    VornTessivaProcessor::Shores shores;
    VornTessivaProcessor::Shore shore { "KEEP", {} };
    // Starts from the defaults, so that only the three rows set below need a special look.
    for (int i = 0; i < kNumParams; ++i)
        shore.values[(size_t) i] = getParamSpec (i).def;
    shore.values[row::tone] = 9000.0f;
    shore.values[row::spray] = 0.1234567f;
    shore.values[row::bits] = 1e-05f;
    shores[2] = shore;
    processor.putShores (shores);

    const auto block = blockOf (processor);
    // Skips the eight header bytes and leaves out the closing zero, nine bytes in all.
    const auto tree = juce::ValueTree::fromXml (juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9));
    const auto saved = tree.getChildWithName ("VAIVEN").getChildWithName ("SHORE");
    EXPECT_EQ (saved["index"].toString(), "2");
    EXPECT_EQ (saved["name"].toString(), "KEEP");
    const auto items = juce::StringArray::fromTokens (saved["values"].toString(), " ", "");
    // The one row is freeze and the twelve are those from mixLock to tempo; these are never part
    // of a shore's text.
    EXPECT_EQ (items.size(), kNumParams - 1 - 12);
    EXPECT_TRUE (items.contains ("tone=9000"));
    // 0.1234567 rounded to six significant digits.
    EXPECT_TRUE (items.contains ("spray=0.123457"));
    EXPECT_TRUE (items.contains ("bits=1e-05"));
    // Row 0 comes first, and a whole number has no decimal point.
    EXPECT_EQ (items[0], "source=0");
    // The equals sign is part of each prefix, so a longer id that merely starts the same way
    // doesn't match.
    for (const auto* never : { "freeze=", "mixLock=", "vaivenOn=", "vaivenPadY=", "tempo=" })
        for (const auto& item : items)
            EXPECT_FALSE (item.startsWith (never)) << item;
}

// Saves a processor with everything changed, restores into a fresh one and saves again. Equal
// bytes show that nothing is lost or reordered, but a value ignored both ways could still pass, so
// the restored members are checked one by one as well.
TEST (SavedState, ARichStateComesBackByteForByte)
{
    const auto gone = writeSound ("gone.wav");
    VornTessivaProcessor first;
    makeRich (first, gone);
    const auto block = blockOf (first);
    // Deleted only after saving, so the state names a file that the second processor can't find.
    gone.deleteFile();

    VornTessivaProcessor second;
    // Taken before restoring, to show later that the sound already loaded is kept rather than
    // replaced by another copy.
    const auto factorySound = slot (second, 0);
    restore (second, block);
    const auto again = blockOf (second);
    EXPECT_EQ (again, block) << again.toString() << "\n" << block.toString();

    // What came back, not just its bytes.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (value (second, i), value (first, i)) << getParamSpec (i).id;
    EXPECT_EQ (second.apvts.getParameter ("padW")->getValue(), first.apvts.getParameter ("padW")->getValue());
    EXPECT_EQ (second.presetName, "MY RAIN");
    EXPECT_EQ (second.factory, 17);
    for (int k = 1; k < 8; ++k)
    {
        ASSERT_TRUE (second.shores[(size_t) k].has_value());
        EXPECT_EQ (second.shores[(size_t) k]->name, first.shores[(size_t) k]->name);
        for (int i = 0; i < kNumParams; ++i)
        {
            // Leaves out the rows that aren't written into a shore, which can't come back with
            // their old value.
            if (i != row::freeze && (i < row::mixLock || i > row::tempo))
            {
                // A relative margin of 1e-5 leaves room for six significant digits: 0.1234567
                // comes back as 0.123457, off by 3e-7 where about 1.2e-6 is allowed. The tiny
                // constant covers values of zero.
                EXPECT_NEAR (second.shores[(size_t) k]->values[(size_t) i], first.shores[(size_t) k]->values[(size_t) i],
                             1e-5f * std::abs (first.shores[(size_t) k]->values[(size_t) i]) + 1e-9f);
            }
        }
    }
    EXPECT_EQ (slot (second, 0), factorySound); // the very same factory sound
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ (slot (second, s)->path, slot (first, s)->path);
    // The slot is empty but its path is remembered. Without that path the second save would drop
    // the file's name, and a session opened while a drive is away would lose it for good.
    EXPECT_EQ (slot (second, 4), nullptr);
    EXPECT_EQ (second.slotFiles[4], gone.getFullPathName());
    EXPECT_EQ (second.midiMap->getLinks().size(), 5u);
    EXPECT_EQ (second.midiChannel.load(), 5);
    EXPECT_FALSE (second.programChange.load());
    EXPECT_TRUE (second.midiThru.load());
    EXPECT_EQ (second.midiOutChannel.load(), 9);
    EXPECT_EQ (second.map.folder, home().getChildFile ("map sounds").getFullPathName());
    EXPECT_EQ (second.apvts.state.getChildWithName ("PAD")["t0"].toString(), "spray");
    EXPECT_EQ (second.padEngine->axisTarget (0), first.padEngine->axisTarget (0));
    EXPECT_TRUE (second.padEngine->isHold());
    // Restoring sets many parameters, yet none of that may be left as something to undo or redo.
    EXPECT_FALSE (second.undoManager.canUndo());
    EXPECT_FALSE (second.undoManager.canRedo());

    // The same processor restoring its own state changes nothing either.
    restore (first, block);
    // Here the fourth thread's file is gone from disk too, and the state must still come out the
    // same.
    EXPECT_EQ (blockOf (first), block);
}

// Undo steps and the kept original belong to the values from before the restore; going back to
// them afterwards would mix two sessions.
TEST (SavedState, RestoringForgetsTheUndoHistoryAndRandomsStartingPoint)
{
    VornTessivaProcessor processor;
    const auto block = blockOf (processor);
    ParamValues values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = getParamSpec (i).def;
    values[row::spray] = 0.9f;
    processor.setValues (values, "ROLL");
    // Set by hand, so the test needs no random roll to reach this condition.
    processor.original = values;
    processor.showingOriginal = true;
    // Makes sure there is a history to forget; otherwise the check after restoring would prove
    // nothing.
    ASSERT_TRUE (processor.undoManager.canUndo());

    restore (processor, block);
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (processor.original.has_value());
    EXPECT_FALSE (processor.showingOriginal);
    EXPECT_EQ (value (processor, row::spray), getParamSpec (row::spray).def);
}

// States from before 0.2.16 with COLOR on and DRIVE above nothing get their output raised by an
// amount that grows with DRIVE. Newer ones keep the saved output as it is.
TEST (SavedState, OldStatesKeepTheirDriveLevelAndTheirKeysAndDry)
{
    struct Case { const char* version; float color; float drive; const char* volume; float expected; };
    // The rise is added to the saved volume: at drive 0.2 it is 2.80, so -3 becomes -0.20. At
    // drive 1 it is 8.88, and 11 + 8.88 = 19.88 is held to 12. A short, empty or absent version
    // counts as old.
    const Case cases[] {
        { "0.2.15", 1, 0.2f, "0", 2.80f },
        { "0.2.15", 1, 0.5f, "0", 6.04f },
        { "0.2.15", 1, 1.0f, "0", 8.88f },
        { "0.2.15", 1, 1.0f, "11", 12.0f },
        { "0.2.15", 1, 0.2f, nullptr, 2.80f },   // no VOLUME: its default raised
        { "0.1.40", 1, 0.2f, "-3", -0.20f },
        { "0.2", 1, 0.2f, "0", 2.80f },
        { "", 1, 0.2f, "0", 2.80f },
        { nullptr, 1, 0.2f, "0", 2.80f },        // no version at all
        { "0.2.16", 1, 0.2f, "0", 0.0f },
        { "0.3.0", 1, 1.0f, "0", 0.0f },
        { "1.0.0", 1, 1.0f, "0", 0.0f },
        { "0.2.15", 0, 1.0f, "0", 0.0f },        // COLOR off
        { "0.2.15", 1, 0.001f, "-2", -2.0f },    // DRIVE off
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.version ? c.version : "(none)") << " color " << c.color << " drive " << c.drive);
        VornTessivaProcessor processor;
        juce::String inside = param ("colorOn", juce::String (c.color)) + param ("drive", juce::String (c.drive));
        if (c.volume != nullptr)
            inside += param ("output", c.volume);
        auto text = stateText (inside, c.version ? c.version : "");
        // Takes out the empty attribute on the root. The XML declaration keeps its own version,
        // because that one is "1.0" and doesn't match.
        if (c.version == nullptr)
            text = text.replace (" version=\"\"", "");
        restore (processor, frame (text));
        // The margin allows for expected values given to two decimals.
        EXPECT_NEAR (value (processor, row::output), c.expected, 0.01f);
        EXPECT_EQ (processor.presetName, "OLD");
        EXPECT_EQ (processor.factory, 3);
    }
}

// A restore replaces the whole set of parameters: a row the state doesn't name goes to its default
// instead of keeping what the processor had before.
TEST (SavedState, MissingRowsTakeTheirDefaultsWithKeysOnAndDryOff)
{
    VornTessivaProcessor processor;
    // Each of these is moved first, so that a row left alone by the restore would fail the checks.
    set (processor, row::spray, 0.9f);
    set (processor, row::keysOn, 0.0f);
    set (processor, row::dryOn, 1.0f);
    processor.apvts.getParameter ("padX")->setValueNotifyingHost (0.9f);

    restore (processor, frame (stateText (param ("tone", "1000"))));
    EXPECT_NEAR (value (processor, row::tone), 1000.0f, 0.01f);
    EXPECT_EQ (value (processor, row::spray), getParamSpec (row::spray).def);
    // Compared with fixed numbers rather than the table, so a later change of default can't
    // silently alter how such states open.
    EXPECT_EQ (value (processor, row::keysOn), 1.0f);
    EXPECT_EQ (value (processor, row::dryOn), 0.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("padX")->load(), 0.5f);
}

// Puts out-of-range numbers, repeated entries and unknown names into one readable state. Each is
// held to its range, replaced or skipped on its own, and the rest of the state still loads.
TEST (SavedState, RestoreReadsMidiSettingsThreadsAndShoresByTheirRules)
{
    const auto rain = writeSound ("rain.wav");
    VornTessivaProcessor processor;
    // This thread and the shore at index 5 aren't in the state, so both must be gone afterwards.
    processor.putThread (3, vorn::test::makeSine (440.0, 4800));
    VornTessivaProcessor::Shores shores;
    shores[5] = VornTessivaProcessor::Shore { "OLD", {} };
    processor.putShores (shores);

    // Channel 40 is held to 16 and out channel 0 to 1. The two switches left out take their
    // defaults: program change on, thru off.
    const auto inside = param ("spray", "0.5")
        + "<MIDI_SETTINGS channel=\"40\" outChannel=\"0\"/>"
        + "<VAIVEN><SHORE index=\"0\" name=\"A\"/><SHORE index=\"8\" name=\"I\"/>"
          "<SHORE index=\"2\" name=\"FIRST\" values=\"tone=500\"/>"
          "<SHORE index=\"2\" name=\"C\" values=\"tone=50 nothing=3 pitch=7\"/></VAIVEN>"
        + "<THREADS><THREAD slot=\"5\" file=\"" + rain.getFullPathName() + "\"/><THREAD slot=\"-1\" factory=\"1\"/>"
          "<THREAD slot=\"0\"/><THREAD slot=\"0\" file=\"" + rain.getFullPathName() + "\"/>"
          "<THREAD slot=\"2\" factory=\"1\"/></THREADS>";
    restore (processor, frame (stateText (inside)));

    EXPECT_EQ (processor.midiChannel.load(), 16);
    EXPECT_EQ (processor.midiOutChannel.load(), 1);
    EXPECT_TRUE (processor.programChange.load());
    EXPECT_FALSE (processor.midiThru.load());

    for (int k : { 0, 1, 3, 4, 5, 6, 7 })
        EXPECT_FALSE (processor.shores[(size_t) k].has_value()) << k;
    ASSERT_TRUE (processor.shores[2].has_value());
    EXPECT_EQ (processor.shores[2]->name, "C");
    EXPECT_EQ (processor.shores[2]->values[row::tone], 200.0f); // held to TONE's range
    EXPECT_EQ (processor.shores[2]->values[row::pitch], 7.0f);
    EXPECT_EQ (processor.shores[2]->values[row::keysOn], 1.0f);
    EXPECT_EQ (processor.shores[2]->values[row::dryOn], 0.0f);
    // A row missing from a shore takes the table's default, not the state's own spray of 0.5.
    EXPECT_EQ (processor.shores[2]->values[row::spray], getParamSpec (row::spray).def);

    ASSERT_NE (slot (processor, 0), nullptr);
    EXPECT_EQ (slot (processor, 0)->path, rain.getFullPathName());
    EXPECT_EQ (slot (processor, 1), nullptr);
    ASSERT_NE (slot (processor, 2), nullptr);
    // The factory sound has no file, so its path is empty.
    EXPECT_TRUE (slot (processor, 2)->path.isEmpty());
    EXPECT_EQ (slot (processor, 3), nullptr);
    EXPECT_EQ (slot (processor, 4), nullptr);
}

// A sound without a file of its own that is not TIRSA would come back as TIRSA: it is saved as
// nothing rather than as the factory sound.
TEST (SavedState, OnlyTirsaItselfIsSavedAsTheFactorySound)
{
    VornTessivaProcessor processor;
    processor.putThread (2, vorn::test::makeSine (440.0, 4800));
    const auto block = blockOf (processor);
    // Reads the block with the framework's own reader, which also shows that the frame is one it
    // accepts.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* threads = xml->getChildByName ("THREADS");
    ASSERT_NE (threads, nullptr);
    EXPECT_TRUE (threads->getChildElement (0)->getBoolAttribute ("factory"));
    // Neither attribute is there, so this slot comes back empty.
    EXPECT_FALSE (threads->getChildElement (2)->hasAttribute ("factory"));
    EXPECT_FALSE (threads->getChildElement (2)->hasAttribute ("file"));
}

// Covers two older forms: a state with no threads at all, and one with a single THREAD directly
// under the root instead of inside THREADS.
TEST (SavedState, AStateWithoutThreadsPutsTheFactorySoundOnTheFirst)
{
    const auto rain = writeSound ("rain.wav");
    VornTessivaProcessor processor;
    // Both slots are filled beforehand, so the restore has something to replace on the first and
    // to clear on the third.
    processor.putThread (0, vorn::test::makeSine (440.0, 4800));
    processor.putThread (2, vorn::test::makeSine (440.0, 4800));
    restore (processor, frame (stateText ("")));
    ASSERT_NE (slot (processor, 0), nullptr);
    EXPECT_TRUE (slot (processor, 0)->path.isEmpty());
    for (int s = 1; s < 5; ++s)
        EXPECT_EQ (slot (processor, s), nullptr);

    // A state of one thread names its file on the root.
    restore (processor, frame (stateText ("<THREAD file=\"" + rain.getFullPathName() + "\"/>")));
    ASSERT_NE (slot (processor, 0), nullptr);
    EXPECT_EQ (slot (processor, 0)->path, rain.getFullPathName());
}

//==============================================================================
// Damaged and hostile blocks: an unreadable one changes nothing; a readable one with bad values
// or paths restores what it can trust. Either way the processor goes on rendering.
namespace
{

// One damaged block and what restoring it should do. The block is built by a function, so large
// blocks and files on disk are made only when the case runs.
struct Damaged
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<juce::MemoryBlock()> make;
    // Null: nothing may change. Otherwise a check of what was restored.
    std::function<void (VornTessivaProcessor&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damaged.
// It prints the short name instead of the struct's bytes.
void PrintTo (const Damaged& damaged, std::ostream* out) { *out << damaged.name; }

juce::MemoryBlock raw (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    // Appends the first byte in memory of each int, which is its low byte on a little-endian
    // machine.
    for (int b : bytes)
        block.append (&b, 1);
    return block;
}

juce::String threadsWithFile (const juce::String& path)
{
    // Slot 0 is written empty, so the file in slot 1 is the only sound the state asks for.
    return "<THREADS><THREAD slot=\"0\"/><THREAD slot=\"1\" file=\"" + path + "\"/></THREADS>";
}

// Thread 2 is empty and remembers `path`; the rest of the state was restored.
std::function<void (VornTessivaProcessor&)> remembers (juce::String path)
{
    // The path is captured by value, because the check runs long after this function has returned.
    return [path] (VornTessivaProcessor& p) {
        EXPECT_EQ (slot (p, 1), nullptr);
        EXPECT_EQ (p.slotFiles[1], path);
        EXPECT_NEAR (value (p, row::tone), 1000.0f, 0.01f);
        // Saved again as it was named.
        const auto block = blockOf (p);
        // The path must come back as written, not resolved or cleaned up: "sounds/rain.wav" stays
        // relative.
        EXPECT_TRUE (juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9)
                         .contains ("file=\"" + path + "\""));
    };
}

juce::String fifoPath()
{
    // A second call finds the pipe already there; mkfifo then fails and the path is still right.
    const auto path = home().getChildFile ("a fifo.wav").getFullPathName();
    ::mkfifo (path.toRawUTF8(), 0600);
    return path;
}

const std::vector<Damaged>& damagedBlocks()
{
    // Built once and kept for the whole run. The paths given to `remembers` are worked out when
    // the table is built, those inside the blocks when a case runs, so the home folder must be the
    // same at both times.
    static const std::vector<Damaged> cases {
        { "Empty", [] { return juce::MemoryBlock(); }, nullptr },
        { "OneByte", [] { return raw ({ 'V' }); }, nullptr },
        { "FourBytes", [] { return raw ({ 'V', 'C', '2', '!' }); }, nullptr },
        { "EightBytes", [] { return raw ({ 'V', 'C', '2', '!', 9, 0, 0, 0 }); }, nullptr },
        { "HeaderAndZero", [] { return raw ({ 'V', 'C', '2', '!', 1, 0, 0, 0, 0 }); }, nullptr },
        { "WrongMagic", [] {
              auto block = frame (stateText (param ("tone", "1000")));
              // Turns the magic into "VC1!" and leaves a good state behind it.
              static_cast<char*> (block.getData())[2] = '1';
              return block; }, nullptr },
        { "ZeroLength", [] {
              auto block = frame (stateText (param ("tone", "1000")));
              // The text is all there, but the header says it has no bytes.
              std::memset (static_cast<char*> (block.getData()) + 4, 0, 4);
              return block; }, nullptr },
        { "CutOffXml", [] {
              const auto text = stateText (param ("tone", "1000") + "<VAIVEN><SHORE index=\"1\" name=\"B\" values=\"tone=300\"/></VAIVEN>");
              // Cuts right after the word "name" inside the SHORE tag. The PARAM before it is
              // complete, so this fails if values are applied before the whole text has been read.
              return frame (text.substring (0, text.indexOf ("name=\"B") + 4)); }, nullptr },
        { "DeepNesting", [] {
              std::string open, close;   // juce::String grows one append at a time
              // 200000 levels would exhaust the stack of a parser that calls itself for each
              // level, so the depth has to be limited before or while parsing.
              for (int i = 0; i < 200000; ++i) { open += "<a>"; close += "</a>"; }
              return frame (stateText (juce::String (open + close))); }, nullptr },
        { "NestedOneLevelTooDeep", [] {
              // Eight elements inside the root, nine levels in all, is already refused.
              return frame (stateText ("<a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>")); }, nullptr },
        { "Doctype", [] {
              // A document type can declare entities that stand for other files. The block is
              // refused whole, not read with the entity left out.
              return frame ("<?xml version=\"1.0\"?><!DOCTYPE VORN_TESSIVA [<!ENTITY e SYSTEM \"/etc/passwd\">]>"
                            "<VORN_TESSIVA><PARAM id=\"tone\" value=\"&e;\"/></VORN_TESSIVA>"); }, nullptr },
        { "ForeignRoot", [] {
              // The children are ones that would be read under the right root, so only the root's
              // name can be the reason to refuse.
              return frame ("<FOO><MIDI_SETTINGS channel=\"3\"/><VAIVEN/><THREADS><THREAD slot=\"0\"/></THREADS>"
                            + param ("tone", "1000") + "</FOO>"); }, nullptr },
        { "NotXml", [] { return frame ("just some words"); }, nullptr },
        { "NotUtf8", [] {
              auto block = frame (stateText (param ("tone", "1000") + "<VAIVEN><SHORE index=\"1\" name=\"BB\"/></VAIVEN>"));
              auto* bytes = static_cast<char*> (block.getData());
              // The text is plain ASCII, so a character's index is also its byte's index; 8 more
              // skips the header.
              const auto at = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9).indexOf ("BB") + 8;
              // 0xff can't occur anywhere in UTF-8, and 0xf0 must be followed by three more bytes.
              bytes[at] = (char) 0xff;
              bytes[at + 1] = (char) 0xf0;
              return block; }, nullptr },
        { "OverSixtyFourMegabytes", [] {
              // A readable state, padded with blanks after its root to one byte over the limit.
              const auto text = stateText (param ("tone", "1000"));
              // 67108865 bytes. The text is short and the length field is right (size - 9), so
              // only the size can be the reason to refuse.
              const size_t size = 64 * 1024 * 1024 + 1;
              juce::MemoryBlock block (size);
              auto* bytes = static_cast<char*> (block.getData());
              std::memset (bytes, ' ', size);
              std::memcpy (bytes, "VC2!", 4);
              const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (size - 9));
              std::memcpy (bytes + 4, &length, 4);
              std::memcpy (bytes + 8, text.toRawUTF8(), text.getNumBytesAsUTF8());
              bytes[size - 1] = 0;
              return block; }, nullptr },
        { "LengthBeyondTheData", [] {
              auto block = frame (stateText (param ("tone", "1000")));
              // The length field now reads 4294967295 when taken as unsigned. Reading has to stop
              // at the end of the data, and the state still loads.
              std::memset (static_cast<char*> (block.getData()) + 4, 0xff, 4);
              return block; },
          [] (VornTessivaProcessor& p) { EXPECT_NEAR (value (p, row::tone), 1000.0f, 0.01f); } },
        { "NotANumberAndHugeValues", [] {
              // Values that aren't finite numbers fall back to the default, while 1e40, finite as
              // a double though too large for a float, is held to the nearest end of the range.
              return frame (stateText (param ("tone", "nan") + param ("spray", "1e40") + param ("pitch", "-inf")
                                       + param ("size", "abc") + param ("padX", "nan")
                                       + "<VAIVEN><SHORE index=\"1\" name=\"B\" values=\"tone=nan spray=1e40 pitch==3 =5 x size=-1e40\"/></VAIVEN>"
                                       + "<MIDI_SETTINGS channel=\"nan\" outChannel=\"1e40\"/>")); },
          [] (VornTessivaProcessor& p) {
              EXPECT_EQ (value (p, row::tone), getParamSpec (row::tone).def);
              EXPECT_EQ (value (p, row::spray), 1.0f);
              EXPECT_EQ (value (p, row::pitch), getParamSpec (row::pitch).def);
              EXPECT_EQ (value (p, row::size), getParamSpec (row::size).def);
              EXPECT_EQ (p.apvts.getRawParameterValue ("padX")->load(), 0.5f);
              ASSERT_TRUE (p.shores[1].has_value());
              EXPECT_EQ (p.shores[1]->values[row::tone], getParamSpec (row::tone).def);
              EXPECT_EQ (p.shores[1]->values[row::spray], 1.0f);
              // "pitch==3" has no readable number after its first equals sign, so the row keeps
              // its default.
              EXPECT_EQ (p.shores[1]->values[row::pitch], getParamSpec (row::pitch).def);
              EXPECT_EQ (p.shores[1]->values[row::size], getParamSpec (row::size).min);
              // Channel "nan" becomes 0, while out channel 1e40 is held to 16.
              EXPECT_EQ (p.midiChannel.load(), 0);
              EXPECT_EQ (p.midiOutChannel.load(), 16);
              for (int i = 0; i < kNumParams; ++i)
                  EXPECT_TRUE (std::isfinite (value (p, i))) << i;
          } },
        { "ParametersNamedTwiceOrByOtherChildren", [] {
              return frame (stateText (param ("tone", "1000") + param ("spray", "0.5") + param ("spray", "nan")
                                       + "<PAD id=\"pitch\" value=\"inf\"/>")); },
          [] (VornTessivaProcessor& p) {
              EXPECT_NEAR (value (p, row::tone), 1000.0f, 0.01f);
              // The later of two entries counts even when its value is unreadable: spray gets its
              // default, not the 0.5 given first.
              EXPECT_EQ (value (p, row::spray), getParamSpec (row::spray).def);
              // Only PARAM children set parameters; a PAD child with an id and a value doesn't.
              EXPECT_EQ (value (p, row::pitch), getParamSpec (row::pitch).def);
          } },
        { "OddVersions", [] { return frame (stateText (param ("tone", "1000") + param ("colorOn", "1"), "-1.-1.x.y")); },
          [] (VornTessivaProcessor& p) { EXPECT_NEAR (value (p, row::tone), 1000.0f, 0.01f); } },
        { "RelativeThreadPath", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile ("sounds/rain.wav"))); },
          remembers ("sounds/rain.wav") },
        { "ClimbingThreadPath", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile ("../../etc/passwd"))); },
          remembers ("../../etc/passwd") },
        { "MissingThreadFile", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile ("/no/such/rain.wav"))); },
          remembers ("/no/such/rain.wav") },
        { "DeviceAsThreadFile", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile ("/dev/zero"))); },
          remembers ("/dev/zero") },
        { "FifoAsThreadFile", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile (fifoPath()))); },
          remembers (home().getChildFile ("a fifo.wav").getFullPathName()) },
        { "FolderAsThreadFile", [] { return frame (stateText (param ("tone", "1000") + threadsWithFile (home().getFullPathName()))); },
          remembers (home().getFullPathName()) },
        { "EmptyWavAsThreadFile", [] {
              const auto file = home().getChildFile ("empty.wav");
              // An ordinary file that exists but holds no sound.
              file.replaceWithText ("");
              return frame (stateText (param ("tone", "1000") + threadsWithFile (file.getFullPathName()))); },
          remembers (home().getChildFile ("empty.wav").getFullPathName()) },
        { "HostileMapFolders", [] {
              auto text = stateText (param ("tone", "1000"));
              return frame (text.replace ("version=", "mapFolder=\"../elsewhere\" version=")); },
          [] (VornTessivaProcessor& p) {
              EXPECT_NEAR (value (p, row::tone), 1000.0f, 0.01f);
              // The relative path is ignored and the folder set by makeRich stays.
              EXPECT_EQ (p.map.folder, home().getChildFile ("map sounds").getFullPathName());
          } },
    };
    return cases;
}

struct DamagedBlock : ::testing::TestWithParam<Damaged> {};

} // namespace

// Runs once for each entry of the table, starting from a processor with everything changed, so
// that a partial restore has something to disturb.
TEST_P (DamagedBlock, ChangesOnlyWhatItCanTrustAndTheProcessorPlaysOn)
{
    const auto& damaged = GetParam();
    VornTessivaProcessor processor;
    makeRich (processor, writeSound ("gone.wav"));
    // Taken before the block is made and restored; for refused blocks the state afterwards must
    // match it byte for byte.
    const auto before = blockOf (processor);
    const bool couldUndo = processor.undoManager.canUndo();

    const auto block = damaged.make();
    processor.setStateInformation (block.getData(), (int) block.getSize());

    if (damaged.check == nullptr)
    {
        EXPECT_EQ (blockOf (processor), before);
        // A refused block must leave the undo history alone as well, whereas a restored one
        // empties it.
        EXPECT_EQ (processor.undoManager.canUndo(), couldUndo);
    }
    else
    {
        damaged.check (processor);
        EXPECT_FALSE (processor.undoManager.canUndo());
    }
    // Checked in both cases, because a value that reads back well can still break the sound.
    EXPECT_TRUE (rendersCleanly (processor));
}

// Uses each case's name in place of a number, so a failing test tells which block it was.
INSTANTIATE_TEST_SUITE_P (SavedState, DamagedBlock, ::testing::ValuesIn (damagedBlocks()),
                          [] (const auto& info) { return std::string (info.param.name); });

// In the standalone app learned links are written at once while the shell saves the state only
// now and then: after a crash the first restore must not put the older links back.
TEST (SavedState, AFirstRestoreKeepsAMidiMapFileNewerThanTheSavedState)
{
    const auto shellFile = home().getChildFile ("shell.settings");
    // Deleted before each processor is built, so links left by another test or case can't add to
    // the counts.
    const auto mapFile = productFolder().getChildFile ("MIDI Map.xml"); // shared by every test here
    mapFile.deleteFile();
    juce::MemoryBlock stateWithOneLink;
    {
        VornTessivaProcessor before;
        before.midiMap->linkUser (vorn::MidiMap::cc, 1, 7, row::spray);
        before.getStateInformation (stateWithOneLink);
    }
    shellFile.replaceWithText ("saved state");

    // fileAge is how many milliseconds older than the shell's file the map file is; a negative age
    // makes it newer.
    struct Case { const char* what; juce::int64 fileAge; int restores; size_t links; };
    const Case cases[] {
        { "file newer than the state: its links stay", -60000, 1, 2 },
        { "file older than the state: the state's links", 60000, 1, 1 },
        { "a second restore always takes the state's", -60000, 2, 1 },
    };
    for (const auto& c : cases)
    {
        mapFile.deleteFile();
        VornTessivaProcessor processor;
        processor.shellStateFile = [shellFile] { return shellFile; };
        processor.midiMap->linkUser (vorn::MidiMap::cc, 1, 20, row::tone);
        processor.midiMap->linkUser (vorn::MidiMap::cc, 1, 21, row::pitch);
        // Writes both links to the file before its time is set below, as writing would stamp it
        // anew.
        processor.midiMap->saveDefault();
        const auto now = juce::Time::getCurrentTime();
        shellFile.setLastModificationTime (now);
        // Subtracting a negative age moves the time forward: -60000 puts the map file one minute
        // after the shell's file. Setting both times makes the outcome independent of how fast the
        // test runs.
        processor.midiMap->defaultFile().setLastModificationTime (now - juce::RelativeTime::milliseconds (c.fileAge));

        for (int i = 0; i < c.restores; ++i)
            processor.setStateInformation (stateWithOneLink.getData(), (int) stateWithOneLink.getSize());
        EXPECT_EQ (processor.midiMap->getLinks().size(), c.links) << c.what;
    }
}

// A MIDI map file newer than the settings that could not be read left the map empty: the first
// restore takes the state's links, writes them back, and the status line still tells of the file.
TEST (SavedState, AFirstRestoreKeepsTheStatesLinksOverANewerFileItCouldNotRead)
{
    const auto shellFile = home().getChildFile ("shell.settings");
    const auto mapFile = productFolder().getChildFile ("MIDI Map.xml");
    mapFile.deleteFile();
    productFolder().createDirectory();
    juce::MemoryBlock stateWithOneLink;
    {
        VornTessivaProcessor before;
        before.midiMap->linkUser (vorn::MidiMap::cc, 1, 7, row::spray);
        before.getStateInformation (stateWithOneLink);
    }
    // A readable map with one link, CC 20 to tone, unlike the state's CC 7 to spray, so the two
    // can't be confused.
    const juce::String good = R"(<?xml version="1.0"?><MIDI_MAP version="2"><LINK channel="1" cc="20" param="tone"/></MIDI_MAP>)";

    struct Case { const char* what; juce::String text; };
    const Case cases[] {
        { "cut off", good.dropLastCharacters (20) },
        { "empty", "" },
        { "a foreign root", R"(<?xml version="1.0"?><PADTEMPLATES><LINK channel="1" cc="20" param="tone"/></PADTEMPLATES>)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (mapFile.replaceWithText (c.text));
        shellFile.replaceWithText ("saved state");
        const auto now = juce::Time::getCurrentTime();
        // The map file is a minute newer, which would make it win if it could be read.
        shellFile.setLastModificationTime (now - juce::RelativeTime::minutes (1));
        mapFile.setLastModificationTime (now);

        // Built only after the damaged file is in place and dated, so the file is there from the
        // processor's start.
        VornTessivaProcessor processor;
        processor.shellStateFile = [shellFile] { return shellFile; };
        processor.setStateInformation (stateWithOneLink.getData(), (int) stateWithOneLink.getSize());

        const auto links = processor.midiMap->getLinks();
        ASSERT_EQ (links.size(), 1u);
        EXPECT_EQ (links[0].number, 7);
        EXPECT_EQ (links[0].target, row::spray);
        EXPECT_TRUE (mapFile.loadFileAsString().contains ("param=\"spray\"")) << "the state's links, written back";

        juce::StringArray lines;
        // Attached after the restore: the message has to wait until the follow-ups run.
        processor.onStatus = [&lines] (const juce::String& line) { lines.add (line); };
        processor.runFollowUps();
        // The second run must add nothing, as the message is given once.
        processor.runFollowUps();
        // The callback refers to `lines`, which is destroyed before the processor, so it is
        // detached first.
        processor.onStatus = nullptr;
        EXPECT_EQ (lines, juce::StringArray ("MIDI  |  THE MIDI MAP FILE COULD NOT BE READ  |  THE SESSION'S OWN LINKS STAND"));
    }
    // The file is shared, so it is removed to keep these links out of other tests.
    mapFile.deleteFile();
}
