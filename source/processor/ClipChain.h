#pragma once

#include "ClipActivityMeter.h"
#include "Crossfade.h"
#include "HalfBandOversampler.h"
#include "LevelFollower.h"
#include "TargetedRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace Dsp
{
// The clipper's signal path: input gain, optionally up to twice the rate,
// drive into the clip curve, the crossfade against the unclipped signal,
// back down, the +-1 ceiling (skipped while the clip stage is bypassed) and
// the output gain. Every setting glides to its target over 0.2 s, and the
// clip bypass blends in and out over the wet-mix ramp.
//
// Settings may come from any thread; they are taken over by the audio thread
// at the start of each block. While nothing glides, the clip stage, the
// crossfade, the ceiling and the output gain each run as one fused loop; the
// result is the same, bit for bit, as the step-by-step form the gliding path
// uses.
//
//   set(settings) / setInputGain(...) ...   any thread, any time
//   prepare(setup)  allocates; starts clean at the settings given so far
//   reset()         audio thread, between blocks: forgets the audio heard
//                   (the oversampling filters' history) and stands at the
//                   newest settings at once, without a glide
//   settle()        audio thread, between blocks: only the latter
//   process(...)    audio thread: a block of any length
//   release()       frees what prepare allocated, until the next prepare
class ClipChain
{
public:
    static constexpr double rampSeconds = 0.2;

    struct Settings
    {
        float inputGain = 1.0f;
        float outputGain = 1.0f;
        float drive = 1.0f;
        float curve = 0.8f; // 0 soft ... 1 hard
        bool clipBypassed = false;
        int quality = 0; // 0: host rate, 1: twice the host rate
    };

    // Any thread.
    void setInputGain(float gain) noexcept { inputGain.setTarget(gain); }
    void setOutputGain(float gain) noexcept { outputGain.setTarget(gain); }
    void setDrive(float gain) noexcept { drive.setTarget(gain); }
    void setCurve(float normalisedCurve) noexcept { curve.setTarget(normalisedCurve); }
    void setClipBypassed(bool bypassed) noexcept;
    void setQuality(int index) noexcept { quality.store(juce::jlimit(0, 1, index)); }
    void set(const Settings& settings) noexcept;

    // The delay at twice the host rate, in host samples; fixed by the filter design.
    static int highQualityLatency();
    // The delay of the path the next block takes, in host samples.
    int getLatencySamples() const noexcept;

    void prepare(const ProcessSetup& setup);
    void reset() noexcept;
    void settle() noexcept;
    void release() noexcept;
    bool isPrepared() const noexcept { return maximumBlock > 0; }

    // Processes a block of any length in place (in pieces of the prepared
    // size) and updates the levels after the input gain and after the
    // output gain.
    void process(juce::AudioBuffer<float>& buffer, LevelPair& inputLevels,
                 LevelPair& outputLevels) noexcept;

    // Any thread.
    float getClipActivity() const noexcept { return clipActivity.getCurrentValue(); }

    // Audio thread, between blocks: every setting stands at its newest
    // target, so that a block of silence changes nothing the next block hears.
    bool isAtRest() const noexcept;

private:
    void processPiece(juce::AudioBuffer<float>& buffer, LevelPair& inputLevels,
                      LevelPair& outputLevels) noexcept;
    void applyInputGain(juce::AudioBuffer<float>& buffer) noexcept;
    void clipAndBlend(juce::dsp::AudioBlock<float> block) noexcept;
    void applyCeilingAndOutputGain(juce::AudioBuffer<float>& buffer) noexcept;
    bool staysBelowTheKnee(const juce::dsp::AudioBlock<float>& block) const noexcept;

    TargetedRamp inputGain{1.0f, rampSeconds};
    TargetedRamp outputGain{1.0f, rampSeconds};
    TargetedRamp drive{1.0f, rampSeconds};
    TargetedRamp curve{0.8f, rampSeconds};
    TargetedRamp wetMix{1.0f, rampSeconds};
    Crossfade crossfade;
    HalfBandOversampler oversampler;
    std::atomic<int> quality{0};
    std::atomic<bool> clipBypassed{false};
    ClipActivityMeter clipActivity;

    // Audio-thread working memory: one value per frame.
    std::vector<float> frameGain, frameDrive, frameKnee, frameWet, frameDry, frameOvershoot;
    int channels = 0;
    int maximumBlock = 0;
};
} // namespace Dsp
