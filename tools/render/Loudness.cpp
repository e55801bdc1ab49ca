#include "Loudness.h"

#include "Interleave.h"

#include <cmath>
#include <limits>

void LoudnessMeter::Destroy::operator()(ebur128_state* st) const
{
    ebur128_destroy(&st);
}

LoudnessMeter::LoudnessMeter(int channelCount, double sampleRate, TruePeak measureTruePeak)
    : state(ebur128_init(static_cast<unsigned>(channelCount),
                         static_cast<unsigned long>(std::lround(sampleRate)),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK)),
      channels(channelCount)
{
    if (measureTruePeak == TruePeak::measure)
        truePeak = std::make_unique<TruePeakMeter>(channelCount, sampleRate);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (state == nullptr || n <= 0)
        return;
    interleave(buffer, start, n, interleaved);
    ebur128_add_frames_float(state.get(), interleaved.data(), static_cast<size_t>(n));
    if (truePeak != nullptr)
        truePeak->add(buffer, start, n);
}

LoudnessMeter::Figures LoudnessMeter::figures()
{
    const double silence = -std::numeric_limits<double>::infinity();
    Figures result{silence, 0.0, silence, silence};
    if (state == nullptr)
        return result;
    ebur128_loudness_global(state.get(), &result.integratedLufs);
    ebur128_loudness_range(state.get(), &result.rangeLu);
    // The peaks of the loudest channel, as linear values first.
    double samplePeak = 0.0;
    for (int channel = 0; channel < channels; ++channel)
    {
        double value = 0.0;
        if (ebur128_sample_peak(state.get(), static_cast<unsigned>(channel), &value) ==
            EBUR128_SUCCESS)
            samplePeak = std::max(samplePeak, value);
    }
    const auto decibels = [silence](double linear)
    { return linear > 0.0 ? 20.0 * std::log10(linear) : silence; };
    result.samplePeakDbfs = decibels(samplePeak);
    result.truePeakDbtp =
        truePeak != nullptr ? decibels(truePeak->peak()) : std::numeric_limits<double>::quiet_NaN();
    return result;
}
