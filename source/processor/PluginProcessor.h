#pragma once

#include "BypassDelay.h"
#include "ClipChain.h"
#include "HostBypassFade.h"
#include "LatencyReporter.h"
#include "LevelFollower.h"
#include "ParameterInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <thread>

// The one input and one output bus of a mono (1) or stereo (2) layout, the
// two layouts the processor accepts.
juce::AudioProcessor::BusesLayout matchingBusesLayout(int channels);

struct FactoryPreset;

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
    // The same, saying whether the blob was taken: one that cannot be read
    // changes nothing.
    bool restoreState(const void* data, int sizeInBytes);
    // A host's modulation of the parameter at `index` (host order): an
    // offset in its own units on top of its value, which the parameter, its
    // listeners, the editor and the state never see; 0 takes it back. Only
    // for the parameters that take one (takesModulation). Any thread,
    // without a lock; the chain follows from the next block, with the ramps
    // a change of the value has.
    void setModulation(size_t index, float plainOffset) noexcept;
    // A factory preset's values, taken as a restored state's are: all at
    // once, there from the first sample when nothing has played yet.
    void applyPreset(const FactoryPreset& preset);

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Forgets the audio heard so far (the oversampling filters' and the host
    // bypass's history) and lets every glide arrive, at the start of the next
    // block; the settings stay. Any thread.
    void reset() override;

    // For hosts that take a new latency only while they prepare the plug-in
    // (CLAP): once audio has been heard, a change of HQ waits for the next
    // prepareToPlay, so that the audio and the reported latency always change
    // together. Before the first block nothing can shift, and a change (a
    // session restored after activation) applies at once. Message thread,
    // before the first prepareToPlay.
    void holdQualityUntilPrepared() noexcept { qualityHeld = true; }
    // Any thread: the latency the current HQ setting asks for. While a held
    // change waits, it differs from getLatencySamples().
    int wantedLatencySamples() const noexcept;
    // Audio thread, after a block: the delay that block's audio carries,
    // processed or bypassed. getLatencySamples() is what the host was told,
    // which follows from the message thread.
    int latencySamplesNow() const noexcept { return chain.getLatencySamples(); }

    // Any thread: how long the output goes on after the input ends, in
    // samples: HQ's filters ring for as long again as their delay.
    int tailSamples() const noexcept { return 2 * chain.getLatencySamples(); }
    // Audio thread, between blocks: nothing glides or fades, and nothing
    // waits for the next block; blocks of silence would all sound alike.
    bool isAtRest() const noexcept;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Any thread: the chain's settings for the parameters' current values,
    // the one place where parameters become gains, the curve and switches.
    Dsp::ClipChain::Settings currentSettings() const noexcept;

    // Published values, safe to read from any thread while audio runs.
    float getInputLevelLeft() const noexcept { return inputLevels.left.getCurrentValue(); }
    float getInputLevelRight() const noexcept { return inputLevels.right.getCurrentValue(); }
    float getOutputLevelLeft() const noexcept { return outputLevels.left.getCurrentValue(); }
    float getOutputLevelRight() const noexcept { return outputLevels.right.getCurrentValue(); }
    float getClipActivity() const noexcept { return chain.getClipActivity(); }

    juce::AudioProcessorValueTreeState valueTreeState;

private:
    // Audio thread, at the start of each block: hands the parameters' current
    // values to the chain. Hosts may change one parameter on two threads at
    // once (automation on the audio thread, a restored state elsewhere), and
    // the announcements of the changes may then arrive in either order, or
    // later (a host layer may set a value on the audio thread and announce it
    // on the message thread); the parameters' own values are always the latest.
    void followParameters() noexcept;

    // Every block, processed or bypassed by the host, goes through here: the
    // host bypass crossfades in and out (HostBypassFade).
    void processWithHostBypass(juce::AudioBuffer<float>& buffer, bool hostBypassed) noexcept;
    // The processed signal; with `delayedInput`, the input delayed by the
    // latency as well, as the bypass plays it.
    void processActive(juce::AudioBuffer<float>& buffer,
                       juce::AudioBuffer<float>* delayedInput) noexcept;
    void playBypassed(juce::AudioBuffer<float>& buffer) noexcept;
    void fadeHostBypass(juce::AudioBuffer<float>& buffer, bool leavesBypass) noexcept;

    // One parameter, read without a lock.
    struct Followed
    {
        const juce::RangedAudioParameter* parameter = nullptr;
        const FiniteFloatParameter* asFloat = nullptr; // null for a switch
        bool modulated = false;                        // whether a host may modulate it
        // What the parameter keeps, read cheaply: a float parameter its plain
        // value, a switch its normalised one.
        float stored() const noexcept
        {
            return asFloat != nullptr ? asFloat->get() : parameter->getValue();
        }
        // The plain value for what it keeps: the same as converting its
        // normalised value, which is a function of what it keeps.
        float plain(float kept) const noexcept
        {
            return parameter->convertFrom0to1(asFloat != nullptr ? parameter->convertTo0to1(kept)
                                                                 : kept);
        }
        float read() const noexcept { return plain(stored()); }
        // The plain value for what it keeps with a modulation's offset on
        // top: within the range and on its steps, as a value set plainly
        // would be; a switch on from one half up.
        float plainWith(float kept, float offset) const noexcept
        {
            const float value = plain(kept);
            return offset == 0.0f
                       ? value
                       : parameter->convertFrom0to1(parameter->convertTo0to1(value + offset));
        }
        // A host's modulation, in the parameter's own units.
        std::atomic<float> modulation{0.0f};
    };
    Followed input{}, output{}, clip{}, clipCurve{}, clipBypass{}, quality{};
    std::array<Followed*, 6> inHostOrder{};
    // What each of the members above keeps, in their order, then each one's
    // modulation.
    using Stored = std::array<float, 12>;
    Stored storedNow() const noexcept;
    Dsp::ClipChain::Settings settingsFor(const Stored& stored) const noexcept;
    // Audio thread: the settings the chain was last given, and what the
    // parameters kept when they were worked out.
    Dsp::ClipChain::Settings following;
    Stored followedStored{};
    // Takes over what the parameters keep now; whether it differs from what
    // was taken before. A number that is not finite is one a parameter is
    // about to put back: nothing is taken over while one is there.
    bool takeStoredValues() noexcept;

    bool qualityHeld = false;
    // Whether a block (processed or bypassed) has run since prepareToPlay:
    // set by the audio thread, read anywhere.
    std::atomic<bool> heardSincePrepare{false};
    // Audio thread: whether the next block starts with every setting at its
    // target (after a reset).
    bool settleAtNextBlock = false;
    bool qualityFollowed() const noexcept { return !qualityHeld || !heardSincePrepare.load(); }
    // Set when a state has been restored: if no block has run since
    // prepareToPlay, its settings take effect at once rather than glide.
    std::atomic<bool> stateRestored{false};
    std::atomic<bool> resetPending{false};
    void startAfreshIfAsked() noexcept;

    Dsp::ClipChain chain;
    Dsp::LevelPair inputLevels;
    Dsp::LevelPair outputLevels;
    Dsp::BypassDelay bypassDelay{Dsp::ClipChain::highQualityLatency()};
    Dsp::HostBypassFade hostBypassFade;
    juce::AudioBuffer<float> delayedInputs; // audio thread, while the host bypass fades
    Dsp::LatencyReporter latencyReporter{*this};
    // The thread the last block came on (none before the first): host
    // automation arrives there, where the host must not be called.
    std::atomic<std::thread::id> audioThread{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessor)
};
