#pragma once

#include "TruePeak.h"

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <vector>

// Loudness and peaks of one stream as ITU-R BS.1770-4 and EBU R128 define
// them: integrated loudness, loudness range, the highest momentary (400 ms)
// and short-term (3 s) loudness and sample peak measured by libebur128,
// true peak by TruePeakMeter. Each channel is weighted as a front channel.
class LoudnessMeter
{
public:
    struct Figures
    {
        double integratedLufs; // -inf for silence
        double rangeLu;
        double samplePeakDbfs;   // -inf for silence
        double truePeakDbtp;     // -inf for silence
        double maxMomentaryLufs; // -inf for silence
        double maxShortTermLufs; // -inf for silence
    };

    enum class TruePeak
    {
        skip,
        measure
    };

    // Without the true peak (it costs the most), figures() gives it as NaN.
    LoudnessMeter(int channels, double sampleRate, TruePeak truePeak = TruePeak::measure);
    ~LoudnessMeter();

    // Adds frames [start, start + n) of the buffer's channels.
    void add(const juce::AudioBuffer<float>& buffer, int start, int n);
    // Once every frame is in.
    Figures figures();

private:
    void addWhole(const float* frames, size_t n);

    struct Destroy
    {
        void operator()(ebur128_state* state) const;
    };
    std::unique_ptr<ebur128_state, Destroy> state;
    std::unique_ptr<TruePeakMeter> truePeak;
    int channels;
    // The momentary and short-term loudness move every 100 ms: they are
    // read at each such step of the stream.
    size_t framesPerStep;
    size_t intoStep = 0;
    double maxMomentary, maxShortTerm;
    std::vector<float> interleaved;
};
