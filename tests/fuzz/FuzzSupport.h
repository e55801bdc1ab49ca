#pragma once

// Shared by the fuzz targets: a deterministic setting derived from the input,
// a short signal, and the invariants every target checks. A broken invariant
// aborts, which libFuzzer reports as a crash with the input that caused it.

#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz_support
{
[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds)
        broken(what);
}

// A small, cheap hash of the input: picks the settings a target starts from,
// so that a refused blob is seen to leave a non-default state untouched.
inline juce::uint32 hashOf(const juce::uint8* data, size_t size)
{
    juce::uint32 h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// Sets every parameter to a value derived from seed.
inline void applySettings(juce::AudioProcessor& processor, juce::uint32 seed)
{
    juce::Random random(static_cast<juce::int64>(seed));
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());
}

inline juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// The rule for a blob the processor accepts: readable binary XML, every value
// finite (readStateBlob), whose tree is valid.
inline bool isAcceptedBlob(const void* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    const auto xml = readStateBlob(data, static_cast<int>(size));
    return xml != nullptr && juce::ValueTree::fromXml(*xml).isValid();
}

inline void checkParametersInRange(juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        check(value >= 0.0f && value <= 1.0f, "a parameter left its range");
    }
}

// Runs a short block of noise at most 1.0 through the processor and checks
// the output: finite, and within the ceiling times the output gain while the
// clip stage is active (settings made before prepare apply without a ramp).
inline void checkAudio(QuorvelAudioProcessor& processor, juce::uint32 seed)
{
    const int channels = (seed & 1u) != 0 ? 2 : 1;
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const double rate = rates[(seed >> 1) % 3];
    const int block = 1 + static_cast<int>((seed >> 3) % 256);
    const auto layout = matchingBusesLayout(channels);
    check(processor.setBusesLayout(layout), "a matching layout was refused");
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(channels, block);
    juce::Random random(static_cast<juce::int64>(seed));
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < block; ++i)
            buffer.setSample(channel, i, 2.0f * random.nextFloat() - 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    const auto value = [&](const char* id)
    { return processor.valueTreeState.getRawParameterValue(id)->load(); };
    const float outputGain = juce::Decibels::decibelsToGain(value("output"));
    const float bound = value("clipBypass") != 0.0f
                            ? 1.5f * juce::Decibels::decibelsToGain(value("input")) * outputGain
                            : outputGain;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < block; ++i)
        {
            const float sample = buffer.getSample(channel, i);
            check(std::isfinite(sample), "the output is not finite");
            check(std::abs(sample) <= bound * (1.0f + 1e-6f), "the output passed its bound");
        }
    processor.releaseResources();
}
} // namespace fuzz_support
