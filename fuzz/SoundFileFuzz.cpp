// The sound-file loader: any bytes as a sound file (the first byte picks the extension, so
// each reader gets its turn), loaded through the file gate as a thread load is. The heap is
// watched while it loads: it may hold the decoded sound a few times over and the decoders'
// own state, never what a header claims. More is a finding, and so is a sound longer than two
// minutes or more frames than the file's bytes can hold.
#include "FuzzSupport.h"

#include "engine/SampleLoader.h"
#include "engine/SoundFileLimits.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

// Every decoder's own tables and buffers together stay well below this.
constexpr std::size_t kDecoderState = 8 * 1024 * 1024;
// Frames a compressed byte may stand for, as the loader believes at most.
constexpr std::uint64_t kFramesPerByte = 4096;
constexpr const char* kExtensions[] { "wav", "aiff", "flac", "ogg", "mp3" };

std::atomic<std::size_t> live { 0 };
std::atomic<std::size_t> peak { 0 };
std::atomic<std::size_t> ceiling { SIZE_MAX };

void added (const volatile void* p, std::size_t)
{
    const auto bytes = __sanitizer_get_allocated_size (const_cast<const void*> (p));
    const auto now = live.fetch_add (bytes) + bytes;
    auto seen = peak.load();
    while (now > seen && ! peak.compare_exchange_weak (seen, now))
    {
    }
    if (const auto budget = ceiling.load(); now > budget)
    {
        // The fuzzer's own report allocates too.
        ceiling = SIZE_MAX;
        std::fprintf (stderr, "sound file: %zu bytes held while loading, above the budget of %zu\n", now, budget);
        std::abort();
    }
}

void removed (const volatile void* p)
{
    live.fetch_sub (__sanitizer_get_allocated_size (const_cast<const void*> (p)));
}

struct Kept
{
    Kept() { formats.registerBasicFormats(); }
    juce::AudioFormatManager formats;
};

[[noreturn]] void finding (const char* what, std::size_t a, std::size_t b)
{
    std::fprintf (stderr, "sound file: %s (%zu, %zu)\n", what, a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vorn::fuzz::start();
    vorn::fuzz::kept<Kept>();
    if (__sanitizer_install_malloc_and_free_hooks (added, removed) == 0)
        finding ("the heap cannot be watched in this build", 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    auto& formats = vorn::fuzz::kept<Kept>().formats;
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = folder.getChildFile ("input").withFileExtension (kExtensions[data[0] % std::size (kExtensions)]);
    if (! file.replaceWithData (data + 1, size - 1))
        __builtin_trap();

    // The most a sound of these bytes may hold: two minutes at the highest rate, or as many
    // frames as its bytes can stand for, two channels of floats, joined from chunks once.
    const std::uint64_t mostFrames = std::min<std::uint64_t> ((std::uint64_t) (120.0 * vorn::tessiva::soundFile::kHighestRate),
                                                              (std::uint64_t) (size - 1) * kFramesPerByte + 65536);
    const std::size_t start = live.load();
    peak = start;
    ceiling = start + 3 * (std::size_t) mostFrames * 2 * sizeof (float) + kDecoderState;

    auto sample = vorn::tessiva::loadSampleFile (file, formats);
    ceiling = SIZE_MAX;
    const std::size_t held = peak.load() - start;

    std::size_t decoded = 0;
    if (sample != nullptr)
    {
        const auto& buffer = sample->buffer;
        const auto frames = (std::uint64_t) buffer.getNumSamples();
        decoded = (std::size_t) buffer.getNumChannels() * (std::size_t) frames * sizeof (float);
        if ((double) frames > 120.0 * sample->sampleRate + 1.0)
            finding ("a sound longer than two minutes", (std::size_t) frames, (std::size_t) sample->sampleRate);
        if (frames > (std::uint64_t) (size - 1) * kFramesPerByte)
            finding ("more frames than the file's bytes can hold", (std::size_t) frames, size - 1);
    }

    if (held > 3 * decoded + kDecoderState)
        finding ("the heap held more than the decoded sound allows", held, decoded);

    sample.reset();
    file.deleteFile();
    return 0;
}
