#include "LevelFollower.h"

#include "VectorClones.h"

namespace Dsp
{
QUORVEL_VECTOR_CLONES double rootMeanSquare(const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0;

    // The squares are summed in double precision. Eight running sums keep
    // the additions from being one long dependency chain and are written out
    // lane by lane, so the compiler maps them onto SIMD registers without
    // reordering anything; the result differs from a single running sum only
    // in the last bits.
    double partial[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int lane = 0; lane < 8; ++lane)
        {
            const double x = samples[i + lane];
            partial[lane] += x * x;
        }
    double sum = ((partial[0] + partial[2]) + (partial[4] + partial[6])) +
                 ((partial[1] + partial[3]) + (partial[5] + partial[7]));
    for (; i < n; ++i)
    {
        const double x = samples[i];
        sum += x * x;
    }
    return std::sqrt(sum / n);
}

void LevelFollower::prepare(double sampleRate) noexcept
{
    level.reset(sampleRate, fallSeconds);
    published.store(level.getCurrentValue(), std::memory_order_relaxed);
}

void LevelFollower::update(const float* samples, int n) noexcept
{
    update(rootMeanSquare(samples, n), n);
}

void LevelFollower::update(double rootMeanSquareOfBlock, int n) noexcept
{
    level.skip(n);

    const auto rms = static_cast<float>(rootMeanSquareOfBlock);
    const float db = juce::Decibels::gainToDecibels(rms, silenceDb);

    if (level.getCurrentValue() > db)
        level.setTargetValue(db);
    else
        level.setCurrentAndTargetValue(db);

    published.store(level.getCurrentValue(), std::memory_order_relaxed);
}

void LevelPair::prepare(double sampleRate) noexcept
{
    left.prepare(sampleRate);
    right.prepare(sampleRate);
}

void LevelPair::update(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const double leftRms = rootMeanSquare(buffer.getReadPointer(0), n);
    left.update(leftRms, n);
    right.update(
        buffer.getNumChannels() > 1 ? rootMeanSquare(buffer.getReadPointer(1), n) : leftRms, n);
}
} // namespace Dsp
