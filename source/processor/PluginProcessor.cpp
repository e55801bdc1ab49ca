#include "PluginProcessor.h"

#include "ClipCurve.h"
#include "FactoryBank.h"
#include "StateBlob.h"
#include "editor/PluginEditor.h"

namespace
{
float gainFromDecibels(float decibels)
{
    return juce::Decibels::decibelsToGain(decibels);
}
} // namespace

juce::AudioProcessor::BusesLayout matchingBusesLayout(int channels)
{
    const auto set =
        channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    return layout;
}

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, nullptr, "QuorvelParameters", createParameterLayout())
{
    for (auto [followed, id] : {std::pair{&input, inputInfo.id},
                                {&output, outputInfo.id},
                                {&clip, clipInfo.id},
                                {&clipCurve, clipCurveInfo.id},
                                {&clipBypass, clipBypassInfo.id},
                                {&quality, qualityInfo.id}})
    {
        followed->parameter = valueTreeState.getParameter(id);
        followed->asFloat = dynamic_cast<const FiniteFloatParameter*>(followed->parameter);
        followed->modulated = takesModulation(id);
        for (size_t index = 0; index < parameterRecords.size(); ++index)
            if (juce::String(idOf(parameterRecords[index])) == id)
                inHostOrder[index] = followed;
    }
    // HQ changes the latency, which hosts must hear of even while no audio runs.
    valueTreeState.addParameterListener(qualityInfo.id, this);
}

QuorvelAudioProcessor::~QuorvelAudioProcessor()
{
    valueTreeState.removeParameterListener(qualityInfo.id, this);
}

const juce::String QuorvelAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

QuorvelAudioProcessor::Stored QuorvelAudioProcessor::storedNow() const noexcept
{
    return {input.stored(),
            output.stored(),
            clip.stored(),
            clipCurve.stored(),
            clipBypass.stored(),
            quality.stored(),
            input.modulation.load(),
            output.modulation.load(),
            clip.modulation.load(),
            clipCurve.modulation.load(),
            clipBypass.modulation.load(),
            quality.modulation.load()};
}

void QuorvelAudioProcessor::setModulation(size_t index, float plainOffset) noexcept
{
    if (index < inHostOrder.size() && inHostOrder[index]->modulated && std::isfinite(plainOffset))
        inHostOrder[index]->modulation.store(plainOffset);
}

Dsp::ClipChain::Settings QuorvelAudioProcessor::settingsFor(const Stored& stored) const noexcept
{
    Dsp::ClipChain::Settings settings;
    settings.inputGain = gainFromDecibels(input.plainWith(stored[0], stored[6]));
    settings.outputGain = gainFromDecibels(output.plainWith(stored[1], stored[7]));
    settings.drive = gainFromDecibels(clip.plainWith(stored[2], stored[8]));
    settings.curve = normalise(clipCurveInfo, clipCurve.plainWith(stored[3], stored[9]));
    settings.clipBypassed = clipBypass.plainWith(stored[4], stored[10]) != 0.0f;
    settings.quality = static_cast<int>(quality.plain(stored[5]));
    return settings;
}

Dsp::ClipChain::Settings QuorvelAudioProcessor::currentSettings() const noexcept
{
    return settingsFor(storedNow());
}

int QuorvelAudioProcessor::wantedLatencySamples() const noexcept
{
    return quality.read() != 0.0f ? Dsp::ClipChain::highQualityLatency() : 0;
}

bool QuorvelAudioProcessor::takeStoredValues() noexcept
{
    const auto now = storedNow();
    if (!std::all_of(now.begin(), now.end(), [](float kept) { return std::isfinite(kept); }) ||
        now == followedStored)
        return false;
    followedStored = now;
    return true;
}

void QuorvelAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    followedStored = storedNow();
    following = settingsFor(followedStored);
    const Dsp::ProcessSetup setup{sampleRate, samplesPerBlock,
                                  juce::jmax(1, getTotalNumInputChannels())};
    chain.set(following);
    chain.prepare(setup);
    inputLevels.prepare(sampleRate);
    outputLevels.prepare(sampleRate);
    bypassDelay.prepare(setup);
    hostBypassFade.prepare(setup);
    delayedInputs.setSize(juce::jmax(2, setup.channels), juce::jmax(1, samplesPerBlock));
    resetPending.store(false);
    stateRestored.store(false);
    heardSincePrepare.store(false);
    settleAtNextBlock = false;

    latencyReporter.request(chain.getLatencySamples(), false);
}

void QuorvelAudioProcessor::releaseResources()
{
    chain.release();
}

void QuorvelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithHostBypass(buffer, false);
}

void QuorvelAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                 juce::MidiBuffer&)
{
    processWithHostBypass(buffer, true);
}

void QuorvelAudioProcessor::processWithHostBypass(juce::AudioBuffer<float>& buffer,
                                                  bool hostBypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    startAfreshIfAsked();
    const auto start = hostBypassFade.begin(hostBypassed);
    if (start.block == Dsp::HostBypassFade::Block::processed)
        processActive(buffer, nullptr);
    else if (start.block == Dsp::HostBypassFade::Block::bypassed)
        playBypassed(buffer);
    else if (chain.isPrepared())
        fadeHostBypass(buffer, start.leavesBypass);
}

void QuorvelAudioProcessor::processActive(juce::AudioBuffer<float>& buffer,
                                          juce::AudioBuffer<float>* delayedInput) noexcept
{
    // The host's bypass must delay the input as much as the filters do from
    // the moment it is switched on, and HQ may be switched on with it: the
    // input is remembered whether or not there is latency now.
    if (delayedInput == nullptr)
        bypassDelay.remember(buffer);
    const bool restored = stateRestored.exchange(false);
    followParameters();
    // Nothing has been heard since the host prepared or reset us: a session's
    // state, restored after activation, is there from the first sample, and
    // after a reset every glide has arrived.
    const bool afterReset = std::exchange(settleAtNextBlock, false);
    const bool restoredBeforeFirstBlock = !heardSincePrepare.exchange(true) && restored;
    if (afterReset || restoredBeforeFirstBlock)
        chain.settle();
    if (delayedInput != nullptr)
    {
        for (int channel = 0; channel < delayedInput->getNumChannels(); ++channel)
            delayedInput->copyFrom(channel, 0, buffer, channel, 0, buffer.getNumSamples());
        bypassDelay.delay(*delayedInput, chain.getLatencySamples());
    }
    chain.process(buffer, inputLevels, outputLevels);
}

void QuorvelAudioProcessor::playBypassed(juce::AudioBuffer<float>& buffer) noexcept
{
    heardSincePrepare.store(true);
    if (!chain.isPrepared())
        return;
    // HQ switched while bypassed delays the input at once, as the
    // processed signal would be.
    followParameters();
    bypassDelay.delay(buffer, chain.getLatencySamples());
}

void QuorvelAudioProcessor::fadeHostBypass(juce::AudioBuffer<float>& buffer,
                                           bool leavesBypass) noexcept
{
    // The filters still hold the audio of the moment the bypass began: the
    // processing starts from silence instead, under the fade.
    if (leavesBypass)
        chain.reset();
    const int channels = juce::jmin(buffer.getNumChannels(), delayedInputs.getNumChannels());
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int n = juce::jmin(delayedInputs.getNumSamples(), buffer.getNumSamples() - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), channels, start, n);
        juce::AudioBuffer<float> delayed(delayedInputs.getArrayOfWritePointers(), channels, 0, n);
        processActive(piece, &delayed);
        hostBypassFade.mix(piece, delayed);
        start += n;
    }
}

bool QuorvelAudioProcessor::isAtRest() const noexcept
{
    return chain.isAtRest() && hostBypassFade.isSteady() && !resetPending.load() &&
           !stateRestored.load() && !settleAtNextBlock;
}

void QuorvelAudioProcessor::reset()
{
    resetPending.store(true);
}

void QuorvelAudioProcessor::startAfreshIfAsked() noexcept
{
    if (!resetPending.exchange(false))
        return;
    chain.reset();
    bypassDelay.reset();
    hostBypassFade.reset();
    // The parameters the block follows next stand at once, too.
    settleAtNextBlock = true;
}

void QuorvelAudioProcessor::followParameters() noexcept
{
    // Only a change reaches the chain, and the conversions from what the
    // parameters keep to the chain's settings run only for a change too.
    if (!takeStoredValues())
        return;
    auto now = settingsFor(followedStored);
    if (now.inputGain != following.inputGain)
        chain.setInputGain(now.inputGain);
    if (now.outputGain != following.outputGain)
        chain.setOutputGain(now.outputGain);
    if (now.drive != following.drive)
        chain.setDrive(now.drive);
    if (now.curve != following.curve)
        chain.setCurve(now.curve);
    if (now.clipBypassed != following.clipBypassed)
        chain.setClipBypassed(now.clipBypassed);
    if (!qualityFollowed())
        now.quality = following.quality;
    else if (now.quality != following.quality)
        chain.setQuality(now.quality);
    following = now;
}

double QuorvelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QuorvelAudioProcessor::acceptsMidi() const
{
    return false;
}

bool QuorvelAudioProcessor::producesMidi() const
{
    return false;
}

bool QuorvelAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor()
{
    return new QuorvelAudioProcessorEditor(*this);
}

bool QuorvelAudioProcessor::hasEditor() const
{
    return true;
}

int QuorvelAudioProcessor::getNumPrograms()
{
    return 1;
}

int QuorvelAudioProcessor::getCurrentProgram()
{
    return 0;
}

void QuorvelAudioProcessor::setCurrentProgram(int) {}

const juce::String QuorvelAudioProcessor::getProgramName(int index)
{
    // Hosts list the one program by name, and validators refuse a nameless one.
    return index == 0 ? "Default" : juce::String();
}

void QuorvelAudioProcessor::changeProgramName(int, const juce::String&) {}

void QuorvelAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (const auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void QuorvelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool QuorvelAudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    const auto xml = readStateBlob(data, sizeInBytes);
    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return false;
    valueTreeState.replaceState(tree);
    stateRestored.store(true);
    return true;
}

void QuorvelAudioProcessor::applyPreset(const FactoryPreset& preset)
{
    applyFactoryPreset(valueTreeState, preset);
    stateRestored.store(true);
}

bool QuorvelAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto outputSet = layouts.getMainOutputChannelSet();
    if (outputSet != juce::AudioChannelSet::mono() && outputSet != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == outputSet;
}

void QuorvelAudioProcessor::parameterChanged(const juce::String&, float)
{
    // Only HQ is listened to. The value is read back rather than taken from
    // the announcement, which may be overtaken by a later one.
    if (!qualityFollowed())
        return;
    chain.setQuality(static_cast<int>(quality.read()));
    // Automation on the audio thread waits for the reporter's timer, and so
    // does a change off the message thread before the first block, when the
    // audio thread is not known yet; any other is told at once.
    const auto audio = audioThread.load(std::memory_order_relaxed);
    latencyReporter.request(chain.getLatencySamples(),
                            audio == std::thread::id() || audio == std::this_thread::get_id());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
