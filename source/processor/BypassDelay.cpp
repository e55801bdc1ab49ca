/*
 * Keeps the latest inputs of each channel at the front of its history, oldest first, on both
 * paths: remember while processing, delay while bypassed. The first slides the history along; the
 * second, through take, appends the input behind it, reads d samples back and then slides. Until
 * prepare has run there are no channels and both do nothing.
 */
#include "BypassDelay.h"

namespace Dsp
{
void BypassDelay::prepare(const ProcessSetup& setup)
{
    // At least 1, as this is the step of the loop in take, which 0 would keep from ending.
    maximumBlock = juce::jmax(1, setup.maximumBlock);
    histories.assign(static_cast<size_t>(setup.channels),
                     std::vector<float>(static_cast<size_t>(capacity + maximumBlock), 0.0f));
}

void BypassDelay::reset() noexcept
{
    for (auto& history : histories)
        std::fill(history.begin(), history.end(), 0.0f);
}

template <typename Emit>
void BypassDelay::take(const juce::AudioBuffer<float>& input, Emit&& emit) noexcept
{
    const int channels = juce::jmin(input.getNumChannels(), static_cast<int>(histories.size()));
    if (channels == 0)
        return;
    for (int start = 0; start < input.getNumSamples(); start += maximumBlock)
    {
        const int n = juce::jmin(maximumBlock, input.getNumSamples() - start);
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& history = histories[static_cast<size_t>(channel)];
            const float* in = input.getReadPointer(channel, start);
            // Copied before emit runs, since delay writes over the same buffer that it reads from.
            std::copy(in, in + n, history.begin() + capacity);
            emit(channel, start, n, history.data() + capacity);
            std::copy(history.begin() + n, history.begin() + n + capacity, history.begin());
        }
    }
}

void BypassDelay::remember(const juce::AudioBuffer<float>& input) noexcept
{
    // Runs on every processed block: only the last `capacity` inputs matter,
    // so what stays moves up and the block's tail is appended.
    const int channels = juce::jmin(input.getNumChannels(), static_cast<int>(histories.size()));
    const int n = input.getNumSamples();
    const int kept = juce::jmin(n, capacity);
    if (kept == 0)
        return;
    for (int channel = 0; channel < channels; ++channel)
    {
        auto& history = histories[static_cast<size_t>(channel)];
        // With a capacity of 4 holding a b c d, a block e f keeps 2: c d move to the front and e f
        // follow.
        std::copy(history.begin() + kept, history.begin() + capacity, history.begin());
        const float* in = input.getReadPointer(channel, n - kept);
        std::copy(in, in + kept, history.begin() + (capacity - kept));
    }
}

void BypassDelay::delay(juce::AudioBuffer<float>& buffer, int delaySamples) noexcept
{
    const int d = juce::jlimit(0, capacity, delaySamples);
    take(buffer,
         [&buffer, d](int channel, int start, int n, const float* now)
         {
             float* out = buffer.getWritePointer(channel, start);
             // With d = 3 the first three outputs come from the inputs just before this stretch,
             // and the fourth is now[0].
             std::copy(now - d, now - d + n, out);
         });
}
} // namespace Dsp
