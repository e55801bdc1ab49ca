#pragma once

#include "ClipActivityMeter.h"
#include "LevelFollower.h"
#include "ParameterInfo.h"
#include "TargetedRamp.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The one input and one output bus of a mono (1) or stereo (2) layout, the
// two layouts the processor accepts.
juce::AudioProcessor::BusesLayout matchingBusesLayout(int channels);

class QuorvelAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    QuorvelAudioProcessor();
    ~QuorvelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Published values, safe to read from any thread while audio runs.
    float getInputLevelLeft() const noexcept { return inputLevelLeft.getCurrentValue(); }
    float getInputLevelRight() const noexcept { return inputLevelRight.getCurrentValue(); }
    float getOutputLevelLeft() const noexcept { return outputLevelLeft.getCurrentValue(); }
    float getOutputLevelRight() const noexcept { return outputLevelRight.getCurrentValue(); }
    float getClipActivity() const noexcept { return clipActivityLevel.getCurrentValue(); }

    juce::AudioProcessorValueTreeState valueTreeState;

private:
    void processChunk(juce::AudioBuffer<float>& buffer) noexcept;
    void clipStage(juce::dsp::AudioBlock<float> block) noexcept;
    bool clipStageIsLinear(const juce::dsp::AudioBlock<float>& block) const noexcept;
    void takeOverTargets() noexcept;
    float rawValue(const char* parameterID) const;

    Dsp::TargetedRamp smoothedInputGain{0.0f};
    Dsp::TargetedRamp smoothedOutputGain{0.0f};
    Dsp::TargetedRamp smoothedClipGain{0.0f};
    Dsp::TargetedRamp smoothedCurve{0.0f};
    Dsp::LevelFollower inputLevelLeft;
    Dsp::LevelFollower inputLevelRight;
    Dsp::LevelFollower outputLevelLeft;
    Dsp::LevelFollower outputLevelRight;
    Dsp::TargetedRamp smoothedWetMix{1.0f};
    juce::dsp::DryWetMixer<float> dryWetMixer{0};
    std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> oversamplers;
    std::atomic<int> qualityIndex{0};
    std::atomic<bool> clipBypassed{false};
    Dsp::ClipActivityMeter clipActivityLevel;

    // Audio-thread working memory, sized in prepareToPlay.
    std::vector<float> frameDrive;
    std::vector<float> frameKnee;
    std::vector<float> frameOvershoot;
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessor)
};
