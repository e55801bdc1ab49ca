#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvelAudioProcessor;

// The plug-in window: a fixed-size surface until its widgets arrive.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int width = 218;
    static constexpr int height = 523;

    explicit QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner);

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessorEditor)
};
