/*
 * Feeds one stream to libebur128 in steps of a tenth of a second and keeps the highest of the
 * running values after each step. add() interleaves the frames and addWhole() cuts them at the
 * step borders, whatever block sizes the caller uses; the true peak meter gets the same frames
 * from the buffer itself. figures() then turns the peaks into decibels and takes the rest from the
 * state.
 */
#include "Loudness.h"

#include "Interleave.h"

#include <algorithm>
#include <cmath>
#include <limits>

void LoudnessMeter::Destroy::operator()(ebur128_state* st) const
{
    // The library takes the pointer's address to null it; here that is only the local copy.
    ebur128_destroy(&st);
}

// A step is at least one frame, or addWhole would never advance. 44100 Hz gives 4410 frames.
LoudnessMeter::LoudnessMeter(int channelCount, double sampleRate, TruePeak measureTruePeak)
    : state(ebur128_init(static_cast<unsigned>(channelCount),
                         static_cast<unsigned long>(std::lround(sampleRate)),
                         EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S |
                             EBUR128_MODE_SAMPLE_PEAK)),
      channels(channelCount),
      framesPerStep(static_cast<size_t>(std::max(1L, std::lround(sampleRate / 10.0)))),
      maxMomentary(-std::numeric_limits<double>::infinity()), maxShortTerm(maxMomentary)
{
    if (measureTruePeak == TruePeak::measure)
        truePeak = std::make_unique<TruePeakMeter>(channelCount, sampleRate);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const juce::AudioBuffer<float>& buffer, int start, int n)
{
    // A null state means that libebur128 could not be set up; figures() then gives its starting
    // values.
    if (state == nullptr || n <= 0)
        return;
    interleave(buffer, start, n, interleaved);
    addWhole(interleaved.data(), static_cast<size_t>(n));
    if (truePeak != nullptr)
        truePeak->add(buffer, start, n);
}

void LoudnessMeter::addWhole(const float* frames, size_t n)
{
    const auto width = static_cast<size_t>(channels);
    for (size_t done = 0; done < n;)
    {
        // With 4800 frames per step and 4000 already in, 6000 frames go as 800, 4800 and 400;
        // intoStep carries the 400 over to the next call.
        const auto piece = std::min(n - done, framesPerStep - intoStep);
        ebur128_add_frames_float(state.get(), frames + done * width, piece);
        done += piece;
        intoStep += piece;
        if (intoStep < framesPerStep)
            continue;
        intoStep = 0;
        double momentary = 0.0, shortTerm = 0.0;
        if (ebur128_loudness_momentary(state.get(), &momentary) == EBUR128_SUCCESS)
            maxMomentary = std::max(maxMomentary, momentary);
        if (ebur128_loudness_shortterm(state.get(), &shortTerm) == EBUR128_SUCCESS)
            maxShortTerm = std::max(maxShortTerm, shortTerm);
    }
}

LoudnessMeter::Figures LoudnessMeter::figures()
{
    const double silence = -std::numeric_limits<double>::infinity();
    Figures result{silence, 0.0, silence, silence, silence, silence};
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
    // 0.5 becomes about -6.02 dB.
    const auto decibels = [silence](double linear)
    { return linear > 0.0 ? 20.0 * std::log10(linear) : silence; };
    result.samplePeakDbfs = decibels(samplePeak);
    result.truePeakDbtp =
        truePeak != nullptr ? decibels(truePeak->peak()) : std::numeric_limits<double>::quiet_NaN();
    // libebur128 answers -HUGE_VAL for a window of silence.
    const auto finiteOrSilence = [silence](double value)
    { return std::isfinite(value) && value > -200.0 ? value : silence; };
    // A stream shorter than one step leaves both maxima at their starting -inf.
    result.maxMomentaryLufs = finiteOrSilence(maxMomentary);
    result.maxShortTermLufs = finiteOrSilence(maxShortTerm);
    return result;
}
