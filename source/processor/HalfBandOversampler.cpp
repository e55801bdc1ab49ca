#include "HalfBandOversampler.h"

namespace Dsp
{
void HalfBandOversampler::History::prepare(int keep, int maximumFrames)
{
    kept = keep;
    // Room past the block for the outputs a kernel computes and throws away.
    samples.assign(static_cast<size_t>(keep + maximumFrames + filterKernelSlack), 0.0f);
}

void HalfBandOversampler::History::advance(int n) noexcept
{
    std::copy(samples.begin() + n, samples.begin() + n + kept, samples.begin());
}

void HalfBandOversampler::prepare(const ProcessSetup& setup)
{
    const int channels = setup.channels;
    const int maximumBlockSize = setup.maximumBlock;
    // The design is the same every time and takes a while: done once.
    static const auto designed = []
    {
        return std::pair{HalfBandTaps::design(upTransitionWidth, upStopbandDb),
                         HalfBandTaps::design(downTransitionWidth, downStopbandDb)};
    }();
    up = designed.first;
    down = designed.second;
    filter = pairFilter(filterKernelInUse());

    // The centre tap of the down-sampler meets the odd samples after the
    // delay of a quarter of the filter.
    oddDelay = static_cast<int>(down.pairs.size());

    // Half of each filter's order, at the doubled rate: (order up + order
    // down) / 4 host samples. With JUCE's 4m + 3 taps this is a whole number,
    // so no fractional compensation is needed.
    latency = (2 * up.span - 2 + 2 * down.span - 2) / 4;

    maximumBlock = maximumBlockSize;
    working.setSize(channels, 2 * maximumBlockSize);
    upInputs.assign(static_cast<size_t>(channels), {});
    downEvenInputs.assign(static_cast<size_t>(channels), {});
    downOddInputs.assign(static_cast<size_t>(channels), {});
    for (int channel = 0; channel < channels; ++channel)
    {
        upInputs[static_cast<size_t>(channel)].prepare(up.span - 1, maximumBlockSize);
        downEvenInputs[static_cast<size_t>(channel)].prepare(down.span - 1, maximumBlockSize);
        downOddInputs[static_cast<size_t>(channel)].prepare(oddDelay, maximumBlockSize);
    }
    sums.assign(static_cast<size_t>(maximumBlockSize + filterKernelSlack), 0.0f);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    working.clear();
    for (auto* histories : {&upInputs, &downEvenInputs, &downOddInputs})
        for (auto& history : *histories)
            std::fill(history.samples.begin(), history.samples.end(), 0.0f);
}

juce::dsp::AudioBlock<float>
HalfBandOversampler::processSamplesUp(const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int n = static_cast<int>(input.getNumSamples());
    const auto channels = input.getNumChannels();
    jassert(n <= maximumBlock && channels <= upInputs.size());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto& history = upInputs[channel];
        const float* in = input.getChannelPointer(channel);
        float* incoming = history.incoming();
        // The zero-stuffed signal is scaled by 2 to keep the passband gain.
        for (int i = 0; i < n; ++i)
            incoming[i] = 2.0f * in[i];

        filter(up.pairs.data(), static_cast<int>(up.pairs.size()), up.span, history.samples.data(),
               sums.data(), n);

        float* out = working.getWritePointer(static_cast<int>(channel));
        const float* delayed = history.samples.data() + up.span / 2;
        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = sums[static_cast<size_t>(i)];
            out[2 * i + 1] = delayed[i] * up.centre;
        }
        history.advance(n);
    }
    return juce::dsp::AudioBlock<float>(working)
        .getSubsetChannelBlock(0, channels)
        .getSubBlock(0, static_cast<size_t>(2 * n));
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& output) noexcept
{
    const int n = static_cast<int>(output.getNumSamples());
    const auto channels = output.getNumChannels();
    jassert(n <= maximumBlock && channels <= downEvenInputs.size());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto& even = downEvenInputs[channel];
        auto& odd = downOddInputs[channel];
        const float* in = working.getReadPointer(static_cast<int>(channel));
        float* evenIncoming = even.incoming();
        float* oddIncoming = odd.incoming();
        for (int i = 0; i < n; ++i)
        {
            evenIncoming[i] = in[2 * i];
            oddIncoming[i] = in[2 * i + 1];
        }

        filter(down.pairs.data(), static_cast<int>(down.pairs.size()), down.span,
               even.samples.data(), sums.data(), n);

        float* out = output.getChannelPointer(channel);
        const float* oddDelayed = odd.samples.data();
        for (int i = 0; i < n; ++i)
            out[i] = sums[static_cast<size_t>(i)] + oddDelayed[i] * down.centre;

        even.advance(n);
        odd.advance(n);
    }
}
} // namespace Dsp
