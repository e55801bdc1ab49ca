// Any bytes as the render tool's input file, under a name the first byte
// picks (libsndfile recognises files by their contents; the name only
// matters where the contents leave it open).

#include "RenderFuzz.h"

#include "../../tools/render/SoundFile.h"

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
// fuzzer's loop counters reward them, a corpus drifts towards tiny
// compressed files of millions of frames. Inputs that really hold more
// frames than this go no further and stay out of the corpus; those whose
// header claims more than they hold still reach the tool, which must refuse
// them where their audio breaks off.
constexpr int longestRender = 65536;

// The input's length as the tool's reader gives it (0 when it cannot open
// the file), and whether it holds more than the longest render. For the
// lossy codecs the stated length is an estimate and the decoded audio is
// the length: the frames are counted, read in the render's blocks as the
// tool reads them (a damaged stream can decode to another length when read
// in other amounts).
struct InputLength
{
    juce::int64 frames = 0;
    bool rendersLong = false;
};

InputLength inputLength(const juce::File& input)
{
    juce::String error;
    const auto reader = SoundFileReader::open(input, error);
    if (reader == nullptr || reader->channels() < 1 || reader->channels() > 2)
        return {};
    if (reader->frames() <= longestRender && !reader->lengthIsEstimated())
        return {reader->frames(), false};
    juce::AudioBuffer<float> buffer(reader->channels(), renderBlockSize);
    juce::int64 decoded = 0;
    for (int got = renderBlockSize; got == renderBlockSize && decoded <= longestRender;)
    {
        got = reader->read(buffer, renderBlockSize);
        decoded += got;
    }
    return {reader->lengthIsEstimated() ? decoded : reader->frames(), decoded > longestRender};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* names[] = {"in.wav", "in.aiff", "in.flac", "in.ogg", "in.opus", "in.mp3"};
    const auto input = workFolder().getChildFile(names[data[0] % 6]);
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
