// Any bytes as the render tool's input file: WAV, AIFF or FLAC by the first
// byte's choice of file name.

#include "RenderFuzz.h"

#include "../../tools/render/AudioFileGuard.h"

using namespace render_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    juce::MessageManager::getInstance();
    return 0;
}

namespace
{
// Renders longer than this teach the fuzzer nothing more about reading
// files, yet under the sanitizers each costs up to a second, and as the
// fuzzer's loop counters reward them, a corpus drifts towards tiny FLAC
// files claiming millions of frames. Inputs the tool would render at such a
// length have their headers read the tool's way and go no further, kept out
// of the corpus; those it refuses for their length still reach it. The
// longest FLAC block fits.
constexpr juce::int64 longestRender = 65536;

struct BasicFormats : juce::AudioFormatManager
{
    BasicFormats() { registerBasicFormats(); }
};

// The input's length as the tool's reader opening gives it (0 when it cannot
// open the file), and whether the tool would render it at full length.
struct InputLength
{
    juce::int64 frames = 0;
    bool rendersLong = false;
};

InputLength inputLength(const juce::File& input)
{
    static BasicFormats formats;
    const auto reader = openGuardedReader(input, formats).reader;
    if (reader == nullptr)
        return {};
    return {reader->lengthInSamples,
            reader->lengthInSamples > longestRender &&
                reader->lengthInSamples <= plausibleFrames(*reader, input.getSize())};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* names[] = {"in.wav", "in.aiff", "in.flac"};
    const auto input = workFolder().getChildFile(names[data[0] % 3]);
    input.replaceWithData(data + 1, size - 1);
    const auto length = inputLength(input);
    if (length.rendersLong)
    {
        input.deleteFile();
        return -1;
    }

    RenderOptions options;
    options.input = input;
    renderAndCheck(options, length.frames);
    input.deleteFile();
    return 0;
}
