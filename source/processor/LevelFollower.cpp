#include "LevelFollower.h"

namespace Dsp
{
double rootMeanSquare(const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0;

    // Four partial sums keep the double-precision accumulation from being one
    // long dependency chain; the result differs from a single sum only in the
    // last bits.
    double partial[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            const double x = samples[i + lane];
            partial[lane] += x * x;
        }

    for (; i < n; ++i)
    {
        const double x = samples[i];
        partial[0] += x * x;
    }

    const double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    return std::sqrt(sum / n);
}

void LevelFollower::prepare(double sampleRate) noexcept
{
    level.reset(sampleRate, fallSeconds);
    published.store(level.getCurrentValue(), std::memory_order_relaxed);
}

void LevelFollower::update(const float* samples, int n) noexcept
{
    level.skip(n);

    const auto rms = static_cast<float>(rootMeanSquare(samples, n));
    const float db = juce::Decibels::gainToDecibels(rms, silenceDb);

    if (level.getCurrentValue() > db)
        level.setTargetValue(db);
    else
        level.setCurrentAndTargetValue(db);

    published.store(level.getCurrentValue(), std::memory_order_relaxed);
}
} // namespace Dsp
