#pragma once

#include "ProcessSetup.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// Blends the clip stage's output with its input: output = wet x wet volume +
// dry x dry volume, with linear volumes (dry = 1 - wet) that glide over 50 ms
// to each new proportion, one step per frame. The arithmetic is that of
// juce::dsp::DryWetMixer with its linear rule; being our own lets the blend
// run inside the clip stage's loop instead of as passes of its own.
//
//   setWetProportion(p)   a proportion to glide to (or to stand at, below)
//   prepare(setup)        the glide's length; stands at the proportion, so
//                         that the first block is already blended as set
//   reset()               stands at the proportion at once, without a glide
//   fillFrames(...)       the block's volumes, one per frame
class Crossfade
{
public:
    static constexpr double glideSeconds = 0.05;

    void prepare(const ProcessSetup& setup) noexcept;
    void reset() noexcept;

    // A new proportion (clamped to 0 ... 1).
    void setWetProportion(float wetProportion) noexcept;

    bool isGliding() const noexcept { return wet.isSmoothing() || dry.isSmoothing(); }
    float wetVolume() const noexcept { return wet.getTargetValue(); }
    float dryVolume() const noexcept { return dry.getTargetValue(); }

    // The volumes of the next n frames, one per frame.
    void fillFrames(float* wetVolumes, float* dryVolumes, int n) noexcept;

private:
    juce::SmoothedValue<float> dry{0.0f};
    juce::SmoothedValue<float> wet{1.0f};
};
} // namespace Dsp
