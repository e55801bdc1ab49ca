#pragma once

#include "ProcessSetup.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace Dsp
{
// The host's bypass, engaged and released as a crossfade between the
// processed signal and the input delayed by the same latency, so that it
// never clicks and never shifts the track. The fade lasts 10 ms: a jump
// between the two signals becomes a ramp too slow to click (a jump of a full
// 2.0 moves by less than 0.005 a sample at 48 kHz), and a footswitch still
// feels immediate. Once it is over the output is the one signal alone, bit
// for bit.
//
//   prepare(setup)      the fade's length at the setup's rate
//   reset()             the next block stands at its side at once
//   begin(bypassed)     audio thread, at the start of each block: where the
//                       block goes, and how it gets there
//   mix(out, dry, n)    while fading: out = processed x (1 - m) + dry x m,
//                       with m stepping towards the bypassed side per frame
class HostBypassFade
{
public:
    static constexpr double fadeSeconds = 0.01;

    enum class Block
    {
        processed, // processed alone
        bypassed,  // the delayed input alone
        fading,    // both, mixed
    };

    struct Start
    {
        Block block;
        // The fade away from a full bypass begins with this block: the
        // processing picks up from a standstill, so that nothing heard before
        // the bypass is played after it.
        bool leavesBypass;
    };

    void prepare(const ProcessSetup& setup) noexcept;
    void reset() noexcept { standAtOnce = true; }

    Start begin(bool bypassed) noexcept;
    // Standing on one side, not fading.
    bool isSteady() const noexcept { return position == (towardsBypass ? length : 0); }

    // Mixes n frames of each channel: `processed` becomes the output.
    void mix(juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry) noexcept;

private:
    int length = 1;
    int position = 0; // frames into the fade towards bypass: 0 processed ... length bypassed
    bool towardsBypass = false;
    bool standAtOnce = true;
};
} // namespace Dsp
