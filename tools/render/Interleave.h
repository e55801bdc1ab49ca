#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Frames [start, start + n) of the buffer's channels, one frame after the
// other, as libsndfile, libebur128 and libsoxr take them.
inline void interleave(const juce::AudioBuffer<float>& buffer, int start, int n,
                       std::vector<float>& into)
{
    const auto channels = buffer.getNumChannels();
    into.resize(static_cast<size_t>(n) * static_cast<size_t>(channels));
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = buffer.getReadPointer(channel, start);
        for (int i = 0; i < n; ++i)
            into[static_cast<size_t>(i * channels + channel)] = samples[i];
    }
}
