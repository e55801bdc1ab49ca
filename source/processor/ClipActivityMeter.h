#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// Clip activity: after every frame of the clip stage, the RMS of the first n
// entries of the overshoot row (this block's overshoots up to the frame, the
// previous block's after it), followed with an instant rise and a linear fall.
//
// The RMS is kept as a running sum of squares instead of being recomputed over
// the window after every frame; the sum is rebuilt from the row at the start
// of each block, so rounding cannot accumulate from one block to the next.
class ClipActivityMeter
{
public:
    static constexpr double fallSeconds = 0.05;

    // Sizes the row for the largest working block (all zeros) and sets the
    // fall length from the host rate; ends any fall in progress.
    void prepare(double hostSampleRate, int maximumFrames);

    // Audio thread: takes over one block of overshoots, one per frame.
    void process(const float* overshoots, int n) noexcept;

    // Any thread.
    float getCurrentValue() const noexcept { return published.load(std::memory_order_relaxed); }

    // The overshoot row as the clip stage last left it.
    const juce::AudioBuffer<float>& getOvershootBuffer() const noexcept { return overshootBuffer; }

private:
    void step(float rms) noexcept;
    void fadeToSilence(int n) noexcept;

    juce::AudioBuffer<float> overshootBuffer;
    int nonZeroEntries = 0;
    juce::SmoothedValue<float> activity{0.0f};
    std::atomic<float> published{0.0f};
};
} // namespace Dsp
