#pragma once

#include <algorithm>
#include <vector>

// Runs `audio` ([channel][frame]) in place through `process(inputs, outputs,
// channels, frames)` in blocks of `block` frames, as a host feeds a plug-in.
template <typename Frames, typename Process>
std::vector<std::vector<float>> inBlocks(std::vector<std::vector<float>> audio, Frames block,
                                         Process&& process)
{
    const auto channels = static_cast<Frames>(audio.size());
    const auto frames = static_cast<Frames>(audio[0].size());
    for (Frames start = 0; start < frames; start += block)
    {
        std::vector<float*> pointers;
        for (auto& channel : audio)
            pointers.push_back(channel.data() + start);
        process(pointers.data(), pointers.data(), channels, std::min(block, frames - start));
    }
    return audio;
}
