#include "Crossfade.h"

namespace Dsp
{
void Crossfade::prepare(double frameRate, float wetProportion) noexcept
{
    dry.reset(frameRate, glideSeconds);
    wet.reset(frameRate, glideSeconds);
    standAt(wetProportion);
}

void Crossfade::standAt(float wetProportion) noexcept
{
    const float proportion = juce::jlimit(0.0f, 1.0f, wetProportion);
    dry.setCurrentAndTargetValue(1.0f - proportion);
    wet.setCurrentAndTargetValue(proportion);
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
