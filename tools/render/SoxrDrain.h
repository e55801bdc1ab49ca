#pragma once

#include <soxr.h>

#include <cstddef>
#include <vector>

// Hands what is still in a resampler's filter, once its input has ended, to
// `take(frames, count)` until the filter is empty or `take` answers false
// (then so does this). `buffer` is room for 4096 frames of `channels`.
template <typename Take>
bool drainResampler(soxr* resampler, int channels, std::vector<float>& buffer, Take&& take)
{
    constexpr size_t room = 4096;
    buffer.resize(room * static_cast<size_t>(channels));
    for (size_t made = 1; made > 0;)
    {
        soxr_process(resampler, nullptr, 0, nullptr, buffer.data(), room, &made);
        if (!take(buffer.data(), made))
            return false;
    }
    return true;
}
