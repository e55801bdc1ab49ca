#pragma once

#include "BypassDelay.h"
#include "ClipChain.h"
#include "LatencyReporter.h"
#include "LevelFollower.h"
#include "ParameterInfo.h"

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
    // The host's bypass: the input, delayed by the reported latency.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer,
                              juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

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
    float getInputLevelLeft() const noexcept { return inputLevels.left.getCurrentValue(); }
    float getInputLevelRight() const noexcept { return inputLevels.right.getCurrentValue(); }
    float getOutputLevelLeft() const noexcept { return outputLevels.left.getCurrentValue(); }
    float getOutputLevelRight() const noexcept { return outputLevels.right.getCurrentValue(); }
    float getClipActivity() const noexcept { return chain.getClipActivity(); }

    juce::AudioProcessorValueTreeState valueTreeState;

private:
    float rawValue(const char* parameterID) const;
    // Audio thread, at the start of each block: hands the parameters' current
    // values to the chain. Hosts may change one parameter on two threads at
    // once (automation on the audio thread, a restored state elsewhere), and
    // the announcements of the changes may then arrive in either order; the
    // values themselves are always the latest.
    void followParameters() noexcept;

    struct Followed
    {
        std::atomic<float>* value;
        float last;
    };
    Followed input{}, output{}, clip{}, clipCurve{}, clipBypass{}, quality{};

    Dsp::ClipChain chain;
    Dsp::LevelPair inputLevels;
    Dsp::LevelPair outputLevels;
    Dsp::BypassDelay bypassDelay;
    Dsp::LatencyReporter latencyReporter{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessor)
};
