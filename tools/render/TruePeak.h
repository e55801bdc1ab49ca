#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

struct soxr;

// The true peak of a stream: the highest magnitude the band-limited signal
// reaches between its samples, found by resampling it to 16 times its rate
// with libsoxr's very-high-quality, linear-phase filter. (libebur128's 4x
// reads clipped material up to 0.75 dB low.) At 16x a full-scale tone at
// 20 kHz reads at most 0.03 dB low; on clipped material, against an ideal
// band-limited reference, it has read up to 0.05 dB low.
class TruePeakMeter
{
public:
    static constexpr int oversampling = 16;
    // How far under the band-limited truth the meter may read: a true-peak
    // ceiling is met with this much room, so that it holds for the ideal
    // signal too.
    static constexpr double worstUnderReadDb = 0.05;

    TruePeakMeter(int channels, double sampleRate);
    ~TruePeakMeter();

    // Adds frames [start, start + n) of the buffer's channels.
    void add(const juce::AudioBuffer<float>& buffer, int start, int n);
    // The highest magnitude, linear, over every channel; the filter's tail
    // is flushed through first.
    double peak();

private:
    void take(size_t frames);

    struct Destroy
    {
        void operator()(soxr* resampler) const;
    };
    std::unique_ptr<soxr, Destroy> resampler;
    int channels;
    double highest = 0.0;
    bool flushed = false;
    std::vector<float> interleaved, upsampled;
};
