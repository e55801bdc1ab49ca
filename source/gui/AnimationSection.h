#pragma once

#include "ClipAnimation.h"
#include "Meter.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvelAudioProcessor;

namespace Gui
{
// A transparent layer over the whole editor that holds the clip animation
// and the four level meters, follows clip, clipCurve and clipBypass, and
// refreshes the animation from the processor about 24 times a second.
class AnimationSection : public juce::Component,
                         public juce::AudioProcessorValueTreeState::Listener,
                         public juce::Timer
{
public:
    explicit AnimationSection(QuorvelAudioProcessor& processor);
    ~AnimationSection() override;

    void resized() override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    const ClipAnimation& getClipAnimation() const noexcept { return clipAnimation; }
    bool isBypassed() const noexcept { return bypassed; }

private:
    void applyBypass(bool shouldBeBypassed);

    QuorvelAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    ClipAnimation clipAnimation;
    Meter inputMeterLeft;
    Meter inputMeterRight;
    Meter outputMeterLeft;
    Meter outputMeterRight;
    bool bypassed = false;

    // A bypass change that arrived off the message thread, waiting for the
    // next tick: -1 none, 0 off, 1 on. Never waited for by the sender.
    std::atomic<int> pendingBypass{-1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AnimationSection)
};
} // namespace Gui
