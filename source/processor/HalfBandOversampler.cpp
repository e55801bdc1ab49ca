#include "HalfBandOversampler.h"

#include "VectorClones.h"

namespace Dsp
{
namespace
{
// Outputs computed together: four SIMD registers of accumulators.
constexpr int lanes = 16;

int roundedUp(int n)
{
    return (n + lanes - 1) / lanes * lanes;
}

// out[i] = sum over pairs p of (x[i + p] + x[i + span - 1 - p]) * tap[p], for
// groups of `lanes` outputs. Each output adds its pairs in the same order as
// a direct convolution, so the rounding is the same.
QUORVEL_VECTOR_CLONES
void filterPairs(const float* tap, int pairs, int span, const float* history, float* out,
                 int n) noexcept
{
    for (int start = 0; start < n; start += lanes)
    {
        const float* x = history + start;
        float sum[lanes] = {};
        for (int p = 0; p < pairs; ++p)
        {
            const float* older = x + p;
            const float* newer = x + span - 1 - p;
            for (int lane = 0; lane < lanes; ++lane)
                sum[lane] += (older[lane] + newer[lane]) * tap[p];
        }
        for (int lane = 0; lane < lanes; ++lane)
            out[start + lane] = sum[lane];
    }
}
} // namespace

void HalfBandOversampler::HalfBand::design(float transitionWidth, float stopbandDb)
{
    const auto coefficients =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod(transitionWidth,
                                                                                 stopbandDb);
    const auto* taps = coefficients->getRawCoefficients();
    const int length = static_cast<int>(coefficients->getFilterOrder()) + 1;

    // JUCE's design gives 4m + 3 taps: every other tap but the centre is
    // zero, and the non-zero ones sit at even positions around an odd centre.
    jassert(length % 4 == 3);
    const int half = length / 2;
    pairTaps.clear();
    for (int k = 0; k < half; k += 2)
        pairTaps.push_back(taps[k]);
    centreTap = taps[half];
    span = 2 * static_cast<int>(pairTaps.size());
}

void HalfBandOversampler::HalfBand::filter(const float* history, float* out, int n) const noexcept
{
    filterPairs(pairTaps.data(), static_cast<int>(pairTaps.size()), span, history, out, n);
}

void HalfBandOversampler::History::prepare(int keep, int maximumFrames)
{
    kept = keep;
    // Room for a whole group of lanes past the block: those sums are
    // computed and thrown away.
    samples.assign(static_cast<size_t>(keep + roundedUp(maximumFrames) + lanes), 0.0f);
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
        std::pair<HalfBand, HalfBand> filters;
        filters.first.design(upTransitionWidth, upStopbandDb);
        filters.second.design(downTransitionWidth, downStopbandDb);
        return filters;
    }();
    up = designed.first;
    down = designed.second;

    // The centre tap of the down-sampler meets the odd samples after the
    // delay of a quarter of the filter.
    oddDelay = static_cast<int>(down.pairTaps.size());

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
    sums.assign(static_cast<size_t>(roundedUp(maximumBlockSize) + lanes), 0.0f);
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

        up.filter(history.samples.data(), sums.data(), n);

        float* out = working.getWritePointer(static_cast<int>(channel));
        const float* delayed = history.samples.data() + up.span / 2;
        for (int i = 0; i < n; ++i)
        {
            out[2 * i] = sums[static_cast<size_t>(i)];
            out[2 * i + 1] = delayed[i] * up.centreTap;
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

        down.filter(even.samples.data(), sums.data(), n);

        float* out = output.getChannelPointer(channel);
        const float* oddDelayed = odd.samples.data();
        for (int i = 0; i < n; ++i)
            out[i] = sums[static_cast<size_t>(i)] + oddDelayed[i] * down.centreTap;

        even.advance(n);
        odd.advance(n);
    }
}
} // namespace Dsp
