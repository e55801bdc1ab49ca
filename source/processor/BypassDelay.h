#pragma once

#include "ProcessSetup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace Dsp
{
// Holds the last input samples of every channel so that the host's bypass
// can play the input delayed by the processor's latency: switching the host
// bypass on or off then never shifts the signal in time.
//
//   prepare(setup)       room for the setup's channels, cleared
//   reset()              forgets the input heard
//   remember(block)      each processed block's input, and in its place
//   delay(block, d)      each bypassed block: the input of d samples before
class BypassDelay
{
public:
    explicit BypassDelay(int maximumDelay) : capacity(maximumDelay) {}

    // Allocates: not on the audio thread's processing path.
    void prepare(const ProcessSetup& setup);
    void reset() noexcept;

    // Audio thread, while processing: remembers the block's input.
    void remember(const juce::AudioBuffer<float>& input) noexcept;

    // Audio thread, while bypassed: replaces each sample by the input of
    // `delay` samples before (at most the prepared maximum).
    void delay(juce::AudioBuffer<float>& buffer, int delaySamples) noexcept;

private:
    // Per channel: the last `capacity` inputs, then room for one block.
    std::vector<std::vector<float>> histories;
    int capacity;
    int maximumBlock = 0;

    template <typename Emit> void take(const juce::AudioBuffer<float>& input, Emit&& emit) noexcept;
};
} // namespace Dsp
