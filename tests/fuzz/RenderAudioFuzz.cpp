// Any bytes as the render tool's input file: WAV, AIFF or FLAC by the first
// byte's choice of file name.

#include "RenderFuzz.h"

using namespace render_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    juce::MessageManager::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* names[] = {"in.wav", "in.aiff", "in.flac"};
    const auto input = workFolder().getChildFile(names[data[0] % 3]);
    input.replaceWithData(data + 1, size - 1);

    RenderOptions options;
    options.input = input;
    renderAndCheck(options);
    input.deleteFile();
    return 0;
}
