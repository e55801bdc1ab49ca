#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// Root-mean-square of n samples, the squares summed in double precision.
double rootMeanSquare(const float* samples, int n) noexcept;

// A level in dB that rises at once to each block's RMS and falls linearly to
// a quieter level over a fixed time. The audio thread updates it; any thread
// may read the published copy.
class LevelFollower
{
public:
    static constexpr float silenceDb = -100.0f;
    static constexpr float initialDb = -60.0f;
    static constexpr double fallSeconds = 0.05;

    // Sets the fall length for this rate and ends any fall in progress.
    void prepare(double sampleRate) noexcept;

    // Once per block with that block's samples of one channel (n may be 0),
    // or with their RMS when it is already known.
    void update(const float* samples, int n) noexcept;
    void update(double rootMeanSquareOfBlock, int n) noexcept;

    // Any thread.
    float getCurrentValue() const noexcept { return published.load(std::memory_order_relaxed); }

private:
    juce::SmoothedValue<float> level{initialDb};
    std::atomic<float> published{initialDb};
};

// The left and right levels at one point of the chain, from channels 0 and
// 1; a single channel feeds both.
struct LevelPair
{
    void prepare(double sampleRate) noexcept;
    void update(const juce::AudioBuffer<float>& buffer) noexcept;

    LevelFollower left;
    LevelFollower right;
};
} // namespace Dsp
