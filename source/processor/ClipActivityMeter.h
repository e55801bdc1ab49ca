#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// The RMS over the first n entries of a row of overshoots while a block's
// values replace the previous block's one by one. Kept as a running sum of
// squares rather than recomputed after every frame. The sum is compensated
// (Neumaier) so that large overshoots leaving the window do not leave
// rounding residue behind, it is rebuilt from the row at the start of each
// block, it is exactly 0 whenever every entry in the window is, and it is
// never allowed below zero.
class OvershootWindow
{
public:
    // Sizes the row for the largest working block, all zeros.
    void prepare(int maximumFrames);

    // Starts a block of n frames (n no more than prepared).
    void beginBlock(int n) noexcept;

    // Puts frame i's overshoot into the row; returns the RMS over the window.
    float replace(int i, float overshoot) noexcept
    {
        auto* row = overshootBuffer.getWritePointer(0);
        const float previous = row[i];
        if (overshoot != previous)
        {
            const int change = (overshoot != 0.0f ? 1 : 0) - (previous != 0.0f ? 1 : 0);
            rowNonZero += change;
            windowNonZero += change;
            row[i] = overshoot;
            add(static_cast<double>(overshoot) * overshoot);
            add(-static_cast<double>(previous) * previous);
            rms = windowNonZero == 0
                      ? 0.0f
                      : static_cast<float>(std::sqrt(std::max(sum + compensation, 0.0) / length));
        }
        return rms;
    }

    // True when every entry of the window is zero.
    bool isSilent() const noexcept { return windowNonZero == 0; }

private:
    void add(double term) noexcept
    {
        const double total = sum + term;
        compensation +=
            std::abs(sum) >= std::abs(term) ? (sum - total) + term : (term - total) + sum;
        sum = total;
    }

    juce::AudioBuffer<float> overshootBuffer;
    int rowNonZero = 0;    // over the whole row: lets a silent row skip the rebuild
    int windowNonZero = 0; // over the first `length` entries
    int length = 1;
    double sum = 0.0;
    double compensation = 0.0;
    float rms = 0.0f;
};

// Clip activity: after every frame of the clip stage, the window's RMS,
// followed with an instant rise and a linear fall. The audio thread writes
// it; any thread may read the published copy.
class ClipActivityMeter
{
public:
    static constexpr double fallSeconds = 0.05;

    // Sizes the window for the largest working block and sets the fall length
    // from the host rate; ends any fall in progress.
    void prepare(double hostSampleRate, int maximumFrames);

    // Audio thread: takes over one block of overshoots, one per frame;
    // a null pointer stands for a block of zeros.
    void process(const float* overshoots, int n) noexcept;

    // Any thread.
    float getCurrentValue() const noexcept { return published.load(std::memory_order_relaxed); }

private:
    // The instant-rise, linear-fall rule with the arithmetic of
    // juce::SmoothedValue (value, target, step and countdown alike), written
    // with selects rather than branches: whether a frame rises or falls
    // depends on the signal, and mispredicted branches would cost more than
    // the arithmetic.
    struct Follower
    {
        void reset(double sampleRate, double seconds) noexcept;
        void step(float rms) noexcept;
        // Frames of an RMS of exactly 0 after the first, which only advance a fall.
        void fall(int frames) noexcept;

        float current = 0.0f;
        float target = 0.0f;
        float stepSize = 0.0f;
        int countdown = 0;
        int stepsToTarget = 0;
    };

    OvershootWindow window;
    Follower activity;
    std::atomic<float> published{0.0f};
};
} // namespace Dsp
