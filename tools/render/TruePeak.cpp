/*
 * Tracks the largest magnitude found in a stream's samples and in its 16-times upsampled copy.
 * Each add call interleaves a block, scans it, then feeds it to one soxr stream whose filter state
 * carries over between blocks, so blocks must arrive in order. The upsampled frames go through
 * take into the same running maximum. The filter's tail is drained once, by peak, so that call
 * belongs after the last add.
 */
#include "TruePeak.h"

#include "Interleave.h"
#include "SoxrDrain.h"

#include <cmath>
#include <soxr.h>

void TruePeakMeter::Destroy::operator()(soxr* state) const
{
    soxr_delete(state);
}

TruePeakMeter::TruePeakMeter(int channelCount, double sampleRate) : channels(channelCount)
{
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // The pass band up to 99 % of the Nyquist frequency: the default stops at
    // 91 %, and the harmonics of clipping above it make the peaks.
    auto quality = soxr_quality_spec(SOXR_VHQ, 0);
    quality.passband_end = 0.99;
    soxr_error_t error = nullptr;
    resampler.reset(soxr_create(sampleRate, sampleRate * oversampling,
                                static_cast<unsigned>(channels), &error, &io, &quality, nullptr));
}

TruePeakMeter::~TruePeakMeter() = default;

void TruePeakMeter::add(const juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (resampler == nullptr || n <= 0)
        return;
    interleave(buffer, start, n, interleaved);
    // The samples themselves lie on the band-limited signal too.
    for (const float sample : interleaved)
        highest = std::max(highest, static_cast<double>(std::abs(sample)));
    // Counted in frames, 16 per input frame plus some slack: 512 frames give 512 * 16 + 64 = 8256,
    // which for 2 channels is 16512 floats.
    const auto room = static_cast<size_t>(n) * oversampling + 64;
    upsampled.resize(room * static_cast<size_t>(channels));
    for (size_t done = 0; done < static_cast<size_t>(n);)
    {
        size_t used = 0, made = 0;
        soxr_process(resampler.get(), interleaved.data() + done * static_cast<size_t>(channels),
                     static_cast<size_t>(n) - done, &used, upsampled.data(), room, &made);
        take(made);
        // A pass that neither reads nor writes would leave done unchanged and loop forever.
        if (used == 0 && made == 0)
            break;
        done += used;
    }
}

void TruePeakMeter::take(size_t frames)
{
    for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i)
        highest = std::max(highest, static_cast<double>(std::abs(upsampled[i])));
}

double TruePeakMeter::peak()
{
    if (resampler != nullptr && !flushed)
    {
        // Later calls skip the drain and return the stored maximum.
        flushed = true;
        drainResampler(resampler.get(), channels, upsampled,
                       [this](const float*, size_t made)
                       {
                           take(made);
                           return true;
                       });
    }
    return highest;
}
