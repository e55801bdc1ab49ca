#include "LevelFollower.h"

namespace Dsp
{
double rootMeanSquare(const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0;

    // Sixteen partial sums keep the double-precision accumulation from being
    // one long dependency chain (and let it vectorise); the result differs
    // from a single running sum only in the last bits.
    constexpr int lanes = 16;
    double partial[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
        {
            const double x = samples[i + lane];
            partial[lane] += x * x;
        }

    for (; i < n; ++i)
    {
        const double x = samples[i];
        partial[0] += x * x;
    }

    double sum = 0.0;
    for (const double p : partial)
        sum += p;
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
} // namespace Dsp
