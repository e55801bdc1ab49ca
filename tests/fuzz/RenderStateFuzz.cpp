// Any bytes as the render tool's --load-state file, with a short real input.

#include "RenderFuzz.h"

using namespace render_fuzz;

namespace
{
constexpr int inputFrames = 480;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    juce::MessageManager::getInstance();
    // A hundredth of a second of stereo noise at 48 kHz.
    juce::AudioBuffer<float> noise(2, inputFrames);
    juce::Random random(3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample(channel, i, random.nextFloat() - 0.5f);
    juce::WavAudioFormat wav;
    const auto input = workFolder().getChildFile("in.wav");
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(input.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer(noise, 0, noise.getNumSamples());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    const auto state = workFolder().getChildFile("settings.state");
    state.replaceWithData(data, size);

    RenderOptions options;
    options.input = workFolder().getChildFile("in.wav");
    options.loadState = state;
    renderAndCheck(options, inputFrames);
    return 0;
}
