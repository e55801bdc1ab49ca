/*
 * Shared tools for tests that drive the processor as a host would: set parameters, prepare, render
 * a generated signal in blocks, then measure or compare the result. A Signal is a function of
 * channel and frame that makeSignal turns into a buffer. prepare has to come before
 * processInBlocks, which leaves its input untouched and returns a new buffer for peakOf, allFinite
 * or identicalChannel.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <functional>
#include <gtest/gtest.h>

namespace testing_support
{
inline void setParameter(QuorvelAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    // A fatal assertion leaves just this helper, not the calling test, which goes on with the
    // parameter unset. It also requires the helper to return void.
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

inline float getParameter(QuorvelAudioProcessor& processor, const char* id)
{
    // Reads the value in the parameter's own range, not 0 to 1. The id must exist, as the pointer
    // is used unchecked.
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

// Sets a mono or stereo layout and prepares, as a host does.
inline void prepare(QuorvelAudioProcessor& processor, int channels, double sampleRate, int block)
{
    const auto layout = matchingBusesLayout(channels);
    ASSERT_TRUE(processor.setBusesLayout(layout));
    // prepareToPlay does not store the rate and block size in the base class; this call does, so
    // getSampleRate and getBlockSize agree with it.
    processor.setRateAndBufferSizeDetails(sampleRate, block);
    processor.prepareToPlay(sampleRate, block);
}

using Signal = std::function<float(int channel, int frame)>;

inline juce::AudioBuffer<float> makeSignal(int channels, int frames, const Signal& signal)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    // Channel 0 is filled completely before channel 1, so a signal with state, such as a random
    // generator, gives each channel different values.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(channel, i, signal(channel, i));
    return buffer;
}

inline Signal constant(float value)
{
    return [value](int, int) { return value; };
}

inline Signal sine(double frequency, double sampleRate, float amplitude)
{
    return [=](int, int frame)
    {
        return amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi *
                                                       frequency * frame / sampleRate));
    };
}

// Feeds a whole signal through the processor in host blocks of the given
// size; calls afterBlock (if any) with the first frame of each block after it
// was processed. Returns the output.
inline juce::AudioBuffer<float> processInBlocks(QuorvelAudioProcessor& processor,
                                                const juce::AudioBuffer<float>& input, int block,
                                                const std::function<void(int)>& afterBlock = {})
{
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    // The block size must be positive or the loop never ends. The last block takes what is left:
    // 1000 frames in blocks of 256 end with one of 232.
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        const int n = std::min(block, output.getNumSamples() - start);
        juce::AudioBuffer<float> piece(output.getArrayOfWritePointers(), output.getNumChannels(),
                                       start, n);
        processor.processBlock(piece, midi);
        if (afterBlock)
            afterBlock(start);
    }
    return output;
}

inline float peakOf(const juce::AudioBuffer<float>& buffer, int from = 0)
{
    // An empty range gives 0. A NaN loses the comparison in std::max and leaves the peak as it
    // was, so allFinite has to be checked as well.
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = from; i < buffer.getNumSamples(); ++i)
            peak = std::max(peak, std::abs(buffer.getSample(channel, i)));
    return peak;
}

inline bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(channel, i)))
                return false;
    return true;
}

// Compares one channel of two outputs sample for sample, bit for bit.
inline testing::AssertionResult identicalChannel(const juce::AudioBuffer<float>& a,
                                                 const juce::AudioBuffer<float>& b, int channel)
{
    if (a.getNumSamples() != b.getNumSamples())
        return testing::AssertionFailure() << "lengths differ";
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample(channel, i) != b.getSample(channel, i))
            return testing::AssertionFailure() << "frame " << i << ": " << a.getSample(channel, i)
                                               << " vs " << b.getSample(channel, i);
    return testing::AssertionSuccess();
}

inline float decibelsToGain(float db)
{
    // 20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
    return std::pow(10.0f, db / 20.0f);
}
} // namespace testing_support
