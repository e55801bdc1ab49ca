#include "HostBypassFade.h"

namespace Dsp
{
void HostBypassFade::prepare(const ProcessSetup& setup) noexcept
{
    length = juce::jmax(1, juce::roundToInt(fadeSeconds * setup.sampleRate));
    standAtOnce = true;
}

HostBypassFade::Start HostBypassFade::begin(bool bypassed) noexcept
{
    towardsBypass = bypassed;
    if (std::exchange(standAtOnce, false))
        position = bypassed ? length : 0;
    if (position == (bypassed ? length : 0))
        return {bypassed ? Block::bypassed : Block::processed, false};
    return {Block::fading, !bypassed && position == length};
}

void HostBypassFade::mix(juce::AudioBuffer<float>& processed,
                         const juce::AudioBuffer<float>& dry) noexcept
{
    const int n = processed.getNumSamples();
    const int channels = juce::jmin(processed.getNumChannels(), dry.getNumChannels());
    const int step = towardsBypass ? 1 : -1;
    const int start = position;
    for (int channel = 0; channel < channels; ++channel)
    {
        float* out = processed.getWritePointer(channel);
        const float* in = dry.getReadPointer(channel);
        int at = start;
        for (int i = 0; i < n; ++i)
        {
            at = juce::jlimit(0, length, at + step);
            const float m = static_cast<float>(at) / static_cast<float>(length);
            out[i] = out[i] * (1.0f - m) + in[i] * m;
        }
        position = at;
    }
}
} // namespace Dsp
