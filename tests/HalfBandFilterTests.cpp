// The half-band filter's vector kernels against the plain loop they stand
// for, byte for byte, with the oversampler's own taps, on signals that make
// rounding differences show: every kernel this machine runs, forced in turn.

#include "processor/HalfBandFilter.h"
#include "processor/HalfBandOversampler.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>

namespace
{
using Dsp::HalfBandTaps;

// The arithmetic every kernel must keep: one output at a time, its sum
// started at zero and added to pair by pair.
void plainLoop(const float* tap, int pairs, int span, const float* x, float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < pairs; ++p)
            sum += (x[i + p] + x[i + span - 1 - p]) * tap[p];
        out[i] = sum;
    }
}

// The same sums with the multiply and the add fused into one rounding, and
// with the pairs added in the other order: what a kernel must not do.
void fusedLoop(const float* tap, int pairs, int span, const float* x, float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int p = 0; p < pairs; ++p)
            sum = std::fma(x[i + p] + x[i + span - 1 - p], tap[p], sum);
        out[i] = sum;
    }
}

void reorderedLoop(const float* tap, int pairs, int span, const float* x, float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int p = pairs - 1; p >= 0; --p)
            sum += (x[i + p] + x[i + span - 1 - p]) * tap[p];
        out[i] = sum;
    }
}

using Loop = std::function<void(const float*, int, int, const float*, float*, int)>;

const HalfBandTaps& upTaps()
{
    static const auto taps = HalfBandTaps::design(Dsp::HalfBandOversampler::upTransitionWidth,
                                                  Dsp::HalfBandOversampler::upStopbandDb);
    return taps;
}

const HalfBandTaps& downTaps()
{
    static const auto taps = HalfBandTaps::design(Dsp::HalfBandOversampler::downTransitionWidth,
                                                  Dsp::HalfBandOversampler::downStopbandDb);
    return taps;
}

constexpr int signalLength = 4096;

struct Signal
{
    const char* name;
    std::function<float(int)> sample;
};

// What the filters meet: noise at ordinary and at driven levels, tones just
// below and above the half-band edge (a quarter of the rate), silence, a
// full-scale square, and lone impulses.
const std::vector<Signal>& signals()
{
    static const std::vector<Signal> all = []
    {
        auto noise = std::make_shared<juce::Random>(11);
        std::vector<float> values(signalLength);
        for (auto& value : values)
            value = 2.0f * noise->nextFloat() - 1.0f;
        const auto table = [values](float scale)
        { return [values, scale](int i) { return scale * values[static_cast<size_t>(i)]; }; };
        const auto tone = [](double cyclesPerSample)
        {
            return [cyclesPerSample](int i)
            {
                return static_cast<float>(
                    0.99 * std::sin(2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
            };
        };
        return std::vector<Signal>{
            {"noise", table(1.0f)},
            {"noise at +20 dB", table(10.0f)},
            {"tone below the band edge", tone(0.24)},
            {"tone above the band edge", tone(0.26)},
            {"silence", [](int) { return 0.0f; }},
            {"full-scale square", [](int i) { return (i / 7) % 2 == 0 ? 1.0f : -1.0f; }},
            {"impulses", [](int i) { return i % 97 == 3 ? 1.0f : 0.0f; }},
        };
    }();
    return all;
}

// The first place where `loop` gives other bits than the plain loop, for
// either filter, any of the signals and outputs counts from 1 to 600 (the
// tails of every group width), or an empty string.
std::string firstDifference(const Loop& loop)
{
    for (const auto* taps : {&upTaps(), &downTaps()})
        for (const auto& signal : signals())
        {
            std::vector<float> x(signalLength);
            for (int i = 0; i < signalLength; ++i)
                x[static_cast<size_t>(i)] = signal.sample(i);
            for (const int n : {1, 3, 15, 16, 17, 31, 32, 33, 47, 64, 100, 255, 512, 600})
            {
                std::vector<float> expected(static_cast<size_t>(n)),
                    actual(static_cast<size_t>(n + Dsp::filterKernelSlack));
                const int pairs = static_cast<int>(taps->pairs.size());
                plainLoop(taps->pairs.data(), pairs, taps->span, x.data(), expected.data(), n);
                loop(taps->pairs.data(), pairs, taps->span, x.data(), actual.data(), n);
                for (int i = 0; i < n; ++i)
                    if (std::memcmp(&actual[static_cast<size_t>(i)],
                                    &expected[static_cast<size_t>(i)], sizeof(float)) != 0)
                    {
                        std::ostringstream where;
                        where << (taps == &upTaps() ? "up" : "down") << " filter, " << signal.name
                              << ", n " << n << ", output " << i << ": " << std::setprecision(9)
                              << actual[static_cast<size_t>(i)] << " vs "
                              << expected[static_cast<size_t>(i)];
                        return where.str();
                    }
            }
        }
    return {};
}

// Chooses a kernel for the oversamplers prepared inside a scope.
class KernelChoice
{
public:
    explicit KernelChoice(Dsp::FilterKernel kernel) : before(Dsp::filterKernelInUse())
    {
        Dsp::useFilterKernel(kernel);
    }
    ~KernelChoice() { Dsp::useFilterKernel(before); }

private:
    Dsp::FilterKernel before;
};
} // namespace

TEST(HalfBandFilter, EveryKernelGivesThePlainLoopsBits)
{
    const auto kernels = Dsp::filterKernelsHere();
    ASSERT_FALSE(kernels.empty());
#if defined(__x86_64__) && defined(__ELF__)
    if (__builtin_cpu_supports("avx2"))
        EXPECT_EQ(kernels.back(), Dsp::FilterKernel::vector32);
#endif
    for (const auto kernel : kernels)
    {
        SCOPED_TRACE(Dsp::nameOf(kernel));
        EXPECT_EQ(firstDifference(Dsp::pairFilter(kernel)), "");
    }
}

// The comparison above is sharp enough to notice the two ways a fast kernel
// most easily goes wrong.
TEST(HalfBandFilter, TheComparisonCatchesAFusedOrReorderedSum)
{
    EXPECT_NE(firstDifference(fusedLoop), "");
    EXPECT_NE(firstDifference(reorderedLoop), "");
    EXPECT_EQ(firstDifference(plainLoop), "");
}

// Through the whole oversampler, up and back down in blocks of odd lengths,
// every kernel gives the same bits as the first.
TEST(HalfBandFilter, TheOversamplerSoundsTheSameWithEveryKernel)
{
    constexpr int channels = 2, maximumBlock = 300;
    const auto& noise = signals()[1].sample;
    std::vector<std::vector<float>> outputs;
    for (const auto kernel : Dsp::filterKernelsHere())
    {
        const KernelChoice choice(kernel);
        Dsp::HalfBandOversampler oversampler;
        oversampler.prepare({48000.0, maximumBlock, channels});
        std::vector<float> output;
        int at = 0;
        for (const int n : {300, 1, 37, 64, 299, 2, 300, 17})
        {
            juce::AudioBuffer<float> buffer(channels, n);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(channel, i, noise((at + i + 500 * channel) % signalLength));
            juce::dsp::AudioBlock<float> block(buffer);
            auto up = oversampler.processSamplesUp(block);
            up.multiplyBy(0.5f);
            oversampler.processSamplesDown(block);
            for (int channel = 0; channel < channels; ++channel)
                output.insert(output.end(), buffer.getReadPointer(channel),
                              buffer.getReadPointer(channel) + n);
            at += n;
        }
        outputs.push_back(output);
    }
    for (size_t k = 1; k < outputs.size(); ++k)
        EXPECT_EQ(std::memcmp(outputs[k].data(), outputs[0].data(), outputs[0].size() * 4), 0)
            << Dsp::nameOf(Dsp::filterKernelsHere()[k]);
}
