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

void ClipActivityMeter::Follower::reset(double sampleRate, double seconds) noexcept
{
    stepsToTarget = static_cast<int>(std::floor(seconds * sampleRate));
    current = target;
    countdown = 0;
}

void ClipActivityMeter::Follower::step(float rms) noexcept
{
    // One ramp step...
    const int left = countdown > 0 ? countdown - 1 : 0;
    const float next = left > 0 ? current + stepSize : target;

    // ...then a rise to rms at once, or a fall towards it that a new target
    // restarts and an equal one leaves as it is.
    const bool falls = next > rms;
    const bool restarts = falls && rms != target;
    const float restartedStep = (rms - next) / static_cast<float>(stepsToTarget);
    stepSize = restarts ? restartedStep : stepSize;
    countdown = falls ? (restarts ? stepsToTarget : left) : 0;
    current = falls ? next : rms;
    target = rms;
}

void ClipActivityMeter::Follower::fall(int frames) noexcept
{
    for (int i = 0; i < frames && countdown > 0; ++i)
    {
        --countdown;
        current = countdown > 0 ? current + stepSize : target;
    }
}

void ClipActivityMeter::prepare(double hostSampleRate, int maximumFrames)
{
    window.prepare(maximumFrames);
    activity.reset(hostSampleRate, fallSeconds);
    published.store(activity.current, std::memory_order_relaxed);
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
        activity.step(0.0f);
        activity.fall(n - 1);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            activity.step(window.replace(i, overshoots != nullptr ? overshoots[i] : 0.0f));
    }

    published.store(activity.current, std::memory_order_relaxed);
}
} // namespace Dsp
