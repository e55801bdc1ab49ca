#include "ClipActivityMeter.h"

namespace Dsp
{
namespace
{
double sumOfSquares(const float* values, int n) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = values[i];
        sum += x * x;
    }
    return sum;
}

bool anyNonZero(const float* values, int n) noexcept
{
    bool found = false;
    for (int i = 0; i < n; ++i)
        found |= values[i] != 0.0f;
    return found;
}
} // namespace

void ClipActivityMeter::prepare(double hostSampleRate, int maximumFrames)
{
    overshootBuffer.setSize(1, maximumFrames);
    overshootBuffer.clear();
    nonZeroEntries = 0;
    activity.reset(hostSampleRate, fallSeconds);
    published.store(activity.getCurrentValue(), std::memory_order_relaxed);
}

void ClipActivityMeter::step(float rms) noexcept
{
    if (activity.getNextValue() > rms)
        activity.setTargetValue(rms);
    else
        activity.setCurrentAndTargetValue(rms);
}

void ClipActivityMeter::fadeToSilence(int n) noexcept
{
    // Every frame sees an RMS of exactly 0: the first frame sets the target,
    // the rest only advance the fall.
    step(0.0f);
    activity.skip(n - 1);
}

void ClipActivityMeter::process(const float* overshoots, int n) noexcept
{
    jassert(n <= overshootBuffer.getNumSamples());
    if (n <= 0)
        return;

    auto* row = overshootBuffer.getWritePointer(0);
    double sum = nonZeroEntries == 0 ? 0.0 : sumOfSquares(row, n);

    if (sum == 0.0 && !anyNonZero(overshoots, n))
    {
        fadeToSilence(n);
    }
    else
    {
        auto rms = static_cast<float>(std::sqrt(sum / n));
        for (int i = 0; i < n; ++i)
        {
            const float previous = row[i];
            const float current = overshoots[i];
            if (current != previous)
            {
                nonZeroEntries += (current != 0.0f ? 1 : 0) - (previous != 0.0f ? 1 : 0);
                row[i] = current;
                sum += static_cast<double>(current) * current -
                       static_cast<double>(previous) * previous;
                sum = std::max(sum, 0.0);
                rms = static_cast<float>(std::sqrt(sum / n));
            }
            step(rms);
        }
    }

    published.store(activity.getCurrentValue(), std::memory_order_relaxed);
}
} // namespace Dsp
