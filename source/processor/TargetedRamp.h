#pragma once

#include "ProcessSetup.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// A linear ramp whose target may be set from any thread (parameter listeners
// run on the message thread, a host automation thread or the audio thread).
// The audio thread takes the newest target over at the start of a block, so
// the smoother itself is only ever touched by the audio thread.
//
//   setTarget(value)   any thread, any time
//   prepare(setup)     the ramp's length at the setup's rate; stands at its target
//   reset()            stands at the newest target at once, without a ramp
//   takeOverTarget()   at the start of each block, then
//   fillFrames(...)    the block's values, one per frame
class TargetedRamp
{
public:
    TargetedRamp(float initialValue, double rampSeconds)
        : seconds(rampSeconds), pendingTarget(initialValue)
    {
        ramp.setCurrentAndTargetValue(initialValue);
    }

    // Any thread.
    void setTarget(float newTarget) noexcept { pendingTarget.store(newTarget); }

    void prepare(const ProcessSetup& setup) noexcept
    {
        ramp.reset(setup.sampleRate, seconds);
        reset();
    }

    void reset() noexcept { ramp.setCurrentAndTargetValue(pendingTarget.load()); }

    // Audio thread, once per block.
    void takeOverTarget() noexcept { ramp.setTargetValue(pendingTarget.load()); }

    // Audio thread: standing at the newest target, with nothing to glide.
    bool isAtRest() const noexcept
    {
        return !ramp.isSmoothing() && pendingTarget.load() == ramp.getTargetValue();
    }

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
    double seconds;
    std::atomic<float> pendingTarget;
    juce::SmoothedValue<float> ramp;
};
} // namespace Dsp
