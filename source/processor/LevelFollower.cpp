#include "LevelFollower.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Dsp
{
double rootMeanSquare(const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0;

    // The squares are summed in double precision. Eight running sums (four
    // pairs of SIMD lanes) keep the additions from being one long dependency
    // chain; the result differs from a single running sum only in the last bits.
    double sum = 0.0;
    int i = 0;
#if defined(__SSE2__)
    __m128d partial[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    for (; i + 8 <= n; i += 8)
    {
        const __m128 low = _mm_loadu_ps(samples + i);
        const __m128 high = _mm_loadu_ps(samples + i + 4);
        const __m128d x[4] = {_mm_cvtps_pd(low), _mm_cvtps_pd(_mm_movehl_ps(low, low)),
                              _mm_cvtps_pd(high), _mm_cvtps_pd(_mm_movehl_ps(high, high))};
        for (int lane = 0; lane < 4; ++lane)
            partial[lane] = _mm_add_pd(partial[lane], _mm_mul_pd(x[lane], x[lane]));
    }
    const __m128d total =
        _mm_add_pd(_mm_add_pd(partial[0], partial[1]), _mm_add_pd(partial[2], partial[3]));
    double lanes[2];
    _mm_storeu_pd(lanes, total);
    sum = lanes[0] + lanes[1];
#endif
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
