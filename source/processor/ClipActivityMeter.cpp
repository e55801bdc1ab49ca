#include "ClipActivityMeter.h"

namespace Dsp
{
namespace
{
bool anyNonZero(const float* values, int n) noexcept
{
    int nonZero = 0;
    for (int i = 0; i < n; ++i)
        nonZero += values[i] != 0.0f ? 1 : 0;
    return nonZero != 0;
}
} // namespace

void OvershootWindow::prepare(int maximumFrames)
{
    overshootBuffer.setSize(1, std::max(1, maximumFrames));
    overshootBuffer.clear();
    rowNonZero = 0;
    windowNonZero = 0;
    length = 1;
    sum = 0.0;
    compensation = 0.0;
    rms = 0.0f;
}

void OvershootWindow::beginBlock(int n) noexcept
{
    jassert(n > 0 && n <= overshootBuffer.getNumSamples());
    length = n;
    sum = 0.0;
    compensation = 0.0;
    windowNonZero = 0;
    if (rowNonZero > 0)
    {
        const auto* row = overshootBuffer.getReadPointer(0);
        for (int i = 0; i < n; ++i)
        {
            sum += static_cast<double>(row[i]) * row[i];
            windowNonZero += row[i] != 0.0f ? 1 : 0;
        }
    }
    rms = static_cast<float>(std::sqrt(sum / length));
}

void ClipActivityMeter::prepare(double hostSampleRate, int maximumFrames)
{
    window.prepare(maximumFrames);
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

void ClipActivityMeter::process(const float* overshoots, int n) noexcept
{
    if (n <= 0)
        return;

    window.beginBlock(n);
    if (window.isSilent() && (overshoots == nullptr || !anyNonZero(overshoots, n)))
    {
        // Every frame sees an RMS of exactly 0: the first frame sets the
        // target, the rest only advance the fall, one frame at a time so the
        // value rounds exactly as the frame-by-frame rule does.
        step(0.0f);
        for (int i = 1; i < n && activity.isSmoothing(); ++i)
            activity.getNextValue();
    }
    else
    {
        for (int i = 0; i < n; ++i)
            step(window.replace(i, overshoots != nullptr ? overshoots[i] : 0.0f));
    }

    published.store(activity.getCurrentValue(), std::memory_order_relaxed);
}
} // namespace Dsp
