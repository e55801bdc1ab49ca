#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// A linear ramp whose target may be set from any thread (parameter listeners
// run on the message thread, a host automation thread or the audio thread).
// The audio thread takes the newest target over at the start of a block, so
// the smoother itself is only ever touched by the audio thread.
class TargetedRamp
{
public:
    explicit TargetedRamp(float initialValue) : pendingTarget(initialValue)
    {
        ramp.setCurrentAndTargetValue(initialValue);
    }

    // Any thread.
    void setTarget(float newTarget) noexcept { pendingTarget.store(newTarget); }

    // Audio thread (prepare): sets the ramp length and jumps to value without a ramp.
    void reset(double sampleRate, double rampSeconds, float value) noexcept
    {
        ramp.reset(sampleRate, rampSeconds);
        pendingTarget.store(value);
        ramp.setCurrentAndTargetValue(value);
    }

    // Audio thread, once per block.
    void takeOverTarget() noexcept { ramp.setTargetValue(pendingTarget.load()); }

    // Audio thread, between blocks: stands at the newest target at once.
    void settle() noexcept { ramp.setCurrentAndTargetValue(pendingTarget.load()); }

    juce::SmoothedValue<float>& smoother() noexcept { return ramp; }
    const juce::SmoothedValue<float>& smoother() const noexcept { return ramp; }

    // Writes the next n ramp values, one per frame.
    void fillFrames(float* destination, int n) noexcept
    {
        if (!ramp.isSmoothing())
        {
            std::fill(destination, destination + n, ramp.getTargetValue());
            return;
        }

        for (int i = 0; i < n; ++i)
            destination[i] = ramp.getNextValue();
    }

private:
    std::atomic<float> pendingTarget;
    juce::SmoothedValue<float> ramp;
};
} // namespace Dsp
