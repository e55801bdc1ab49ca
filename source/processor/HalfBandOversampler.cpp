#include "HalfBandOversampler.h"

#include "VectorClones.h"

namespace Dsp
{
namespace
{
// The moves around the filters, in loops of their own so that they are
// compiled for AVX2 too where the machine has it.
QUORVEL_VECTOR_CLONES void scaled(const float* __restrict in, float gain, float* __restrict out,
                                  int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = gain * in[i];
}

QUORVEL_VECTOR_CLONES void interleave(const float* __restrict even, const float* __restrict odd,
                                      float oddGain, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i] * oddGain;
    }
}

QUORVEL_VECTOR_CLONES void deinterleave(const float* __restrict in, float* __restrict even,
                                        float* __restrict odd, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        even[i] = in[2 * i];
        odd[i] = in[2 * i + 1];
    }
}

QUORVEL_VECTOR_CLONES void addScaled(const float* __restrict sums, const float* __restrict odd,
                                     float oddGain, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = sums[i] + odd[i] * oddGain;
}
} // namespace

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
        // The zero-stuffed signal is scaled by 2 to keep the passband gain.
        scaled(in, 2.0f, history.incoming(), n);

        filter(up.pairs.data(), static_cast<int>(up.pairs.size()), up.span, history.samples.data(),
               sums.data(), n);

        interleave(sums.data(), history.samples.data() + up.span / 2, up.centre,
                   working.getWritePointer(static_cast<int>(channel)), n);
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
        deinterleave(working.getReadPointer(static_cast<int>(channel)), even.incoming(),
                     odd.incoming(), n);

        filter(down.pairs.data(), static_cast<int>(down.pairs.size()), down.span,
               even.samples.data(), sums.data(), n);

        addScaled(sums.data(), odd.samples.data(), down.centre, output.getChannelPointer(channel),
                  n);

        even.advance(n);
        odd.advance(n);
    }
}
} // namespace Dsp
