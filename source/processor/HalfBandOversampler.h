#pragma once

#include "HalfBandFilter.h"
#include "ProcessSetup.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace Dsp
{
// Twice the host rate and back, with the half-band equiripple FIR filters
// that JUCE designs for its own 2x oversampler at maximum quality: the same
// coefficients, the same arithmetic in the same order, so the output is that
// of juce::dsp::Oversampling with integer latency, sample for sample.
//
// What makes it cheaper: the filters' zero taps are skipped and their
// symmetric pairs folded, as JUCE does, but the state lives in a linear
// history that moves once per block instead of once per sample, and each
// tap is applied to 16 or 32 consecutive outputs at a time, in explicit
// vectors across outputs (HalfBandFilter.h). The kernel is the one in use
// when prepare() is called.
//
//   prepare(setup)              designs the filters, sizes for the setup
//   reset()                     clears the filters' state
//   processSamplesUp(block)     n host samples up to 2n working samples,
//   ... work on those ...
//   processSamplesDown(block)   and back down into the host block
class HalfBandOversampler
{
public:
    static constexpr float upTransitionWidth = 0.05f;
    static constexpr float upStopbandDb = -90.0f;
    static constexpr float downTransitionWidth = 0.06f;
    static constexpr float downStopbandDb = -75.0f;

    // Allocates: not on the audio thread. The rate plays no part.
    void prepare(const ProcessSetup& setup);
    void reset() noexcept;

    // The delay from input to output in host samples.
    int getLatencyInSamples() const noexcept { return latency; }

    // Up-samples n host samples of each channel into 2n working samples,
    // held here until processSamplesDown.
    juce::dsp::AudioBlock<float>
    processSamplesUp(const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Down-samples the working samples into the host block.
    void processSamplesDown(juce::dsp::AudioBlock<float>& output) noexcept;

private:
    // A channel's inputs to one filter: the last `kept` samples of earlier
    // blocks, then this block's.
    struct History
    {
        std::vector<float> samples;
        int kept = 0;

        void prepare(int keep, int maximumFrames);
        float* incoming() noexcept { return samples.data() + kept; }
        void advance(int n) noexcept;
    };

    HalfBandTaps up, down;
    PairFilter filter = nullptr;
    int oddDelay = 0;
    int latency = 0;
    int maximumBlock = 0;
    juce::AudioBuffer<float> working;
    std::vector<History> upInputs, downEvenInputs, downOddInputs;
    std::vector<float> sums;
};
} // namespace Dsp
