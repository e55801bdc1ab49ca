#pragma once

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>
#include <vector>

// Loudness and peaks of one stream as ITU-R BS.1770-4 and EBU R128 define
// them, measured by libebur128: integrated loudness, loudness range, sample
// peak and true peak. Each channel is weighted as a front channel.
class LoudnessMeter
{
public:
    struct Figures
    {
        double integratedLufs; // -inf for silence
        double rangeLu;
        double samplePeakDbfs; // -inf for silence
        double truePeakDbtp;   // -inf for silence
    };

    LoudnessMeter(int channels, double sampleRate);
    ~LoudnessMeter();

    // Adds frames [start, start + n) of the buffer's channels.
    void add(const juce::AudioBuffer<float>& buffer, int start, int n);
    Figures figures() const;

private:
    struct Destroy
    {
        void operator()(ebur128_state* state) const;
    };
    std::unique_ptr<ebur128_state, Destroy> state;
    int channels;
    std::vector<float> interleaved;
};
