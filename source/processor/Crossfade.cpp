/*
 * Steps a wet and a dry ramp together, one step per frame, towards targets that add up to 1.
 */
#include "Crossfade.h"

namespace Dsp
{
void Crossfade::prepare(const ProcessSetup& setup) noexcept
{
    // Sets the glide's length in steps: 0.05 s at 48000 Hz is 2400 frames.
    dry.reset(setup.sampleRate, glideSeconds);
    wet.reset(setup.sampleRate, glideSeconds);
    reset();
}

void Crossfade::reset() noexcept
{
    dry.setCurrentAndTargetValue(dry.getTargetValue());
    wet.setCurrentAndTargetValue(wet.getTargetValue());
}

void Crossfade::setWetProportion(float wetProportion) noexcept
{
    const float proportion = juce::jlimit(0.0f, 1.0f, wetProportion);
    dry.setTargetValue(1.0f - proportion);
    wet.setTargetValue(proportion);
}

void Crossfade::fillFrames(float* wetVolumes, float* dryVolumes, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        wetVolumes[i] = wet.getNextValue();
        dryVolumes[i] = dry.getNextValue();
    }
}
} // namespace Dsp
