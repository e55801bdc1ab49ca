#include "PluginProcessor.h"

#include "ClipCurve.h"
#include "editor/PluginEditor.h"

namespace
{
constexpr double parameterRampSeconds = 0.2;
constexpr const char* listenedParameters[] = {clipInfo.id,  clipCurveInfo.id, clipBypassInfo.id,
                                              inputInfo.id, outputInfo.id,    qualityInfo.id};

float gainFromDecibels(float decibels)
{
    return juce::Decibels::decibelsToGain(decibels);
}

// A non-finite sample would stay in the oversampling filters' state and turn
// every later block into NaN; treat it as silence before anything sees it.
void silenceNonFiniteSamples(juce::AudioBuffer<float>& buffer) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::abs(samples[i]) <= largest ? samples[i] : 0.0f;
    }
}

// A pair of level values from channels 0 and 1; a single channel feeds both.
void updateLevels(Dsp::LevelFollower& left, Dsp::LevelFollower& right,
                  const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const double leftRms = Dsp::rootMeanSquare(buffer.getReadPointer(0), n);
    left.update(leftRms, n);
    right.update(buffer.getNumChannels() > 1 ? Dsp::rootMeanSquare(buffer.getReadPointer(1), n)
                                             : leftRms,
                 n);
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
    for (const auto* id : listenedParameters)
        valueTreeState.addParameterListener(id, this);
}

QuorvelAudioProcessor::~QuorvelAudioProcessor()
{
    for (const auto* id : listenedParameters)
        valueTreeState.removeParameterListener(id, this);
}

const juce::String QuorvelAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

float QuorvelAudioProcessor::rawValue(const char* parameterID) const
{
    return valueTreeState.getRawParameterValue(parameterID)->load();
}

void QuorvelAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const auto clipBypass = rawValue(clipBypassInfo.id);

    smoothedInputGain.reset(sampleRate, parameterRampSeconds,
                            gainFromDecibels(rawValue(inputInfo.id)));
    smoothedOutputGain.reset(sampleRate, parameterRampSeconds,
                             gainFromDecibels(rawValue(outputInfo.id)));
    smoothedClipGain.reset(sampleRate, parameterRampSeconds,
                           gainFromDecibels(rawValue(clipInfo.id)));
    smoothedCurve.reset(sampleRate, parameterRampSeconds,
                        normalise(clipCurveInfo, rawValue(clipCurveInfo.id)));
    smoothedWetMix.reset(sampleRate, parameterRampSeconds, 1.0f - clipBypass);

    for (auto* level : {&inputLevelLeft, &inputLevelRight, &outputLevelLeft, &outputLevelRight})
        level->prepare(sampleRate);

    clipBypassed.exchange(clipBypass != 0.0f);

    const int channels = juce::jmax(1, getTotalNumInputChannels());
    const int workingBlockSize = 2 * samplesPerBlock;
    clipActivityLevel.prepare(sampleRate, workingBlockSize);

    dryWetMixer.prepare({sampleRate, static_cast<juce::uint32>(workingBlockSize),
                         static_cast<juce::uint32>(channels)});
    dryWetMixer.setWetMixProportion(1.0f);

    qualityIndex.exchange(static_cast<int>(rawValue(qualityInfo.id)));

    using Oversampling = juce::dsp::Oversampling<float>;
    oversamplers.clear();
    oversamplers.push_back(std::make_unique<Oversampling>(
        static_cast<size_t>(channels), 0, Oversampling::filterHalfBandFIREquiripple, true, true));
    oversamplers.push_back(std::make_unique<Oversampling>(
        static_cast<size_t>(channels), 1, Oversampling::filterHalfBandFIREquiripple, true, true));
    for (auto& oversampler : oversamplers)
        oversampler->initProcessing(static_cast<size_t>(samplesPerBlock));

    const auto frames = static_cast<size_t>(workingBlockSize);
    frameDrive.assign(frames, 0.0f);
    frameKnee.assign(frames, 0.0f);
    frameOvershoot.assign(frames, 0.0f);
    preparedChannels = channels;
    preparedBlockSize = samplesPerBlock;
}

void QuorvelAudioProcessor::releaseResources()
{
    dryWetMixer.reset();
    oversamplers.clear();
}

void QuorvelAudioProcessor::takeOverTargets() noexcept
{
    for (auto* ramp : {&smoothedInputGain, &smoothedOutputGain, &smoothedClipGain, &smoothedCurve,
                       &smoothedWetMix})
        ramp->takeOverTarget();
}

void QuorvelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A host that calls us unprepared (or after releaseResources) gets its
    // audio back untouched rather than a crash.
    if (oversamplers.size() != 2 || preparedBlockSize <= 0)
        return;

    takeOverTargets();

    // Some hosts and validators pass more samples than they prepared us for;
    // every buffer here is sized for the prepared block, so work in pieces.
    const int channels = juce::jmin(buffer.getNumChannels(), preparedChannels);
    const int total = buffer.getNumSamples();
    int start = 0;
    do
    {
        const int length = juce::jmin(preparedBlockSize, total - start);
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), channels, start, length);
        processChunk(piece);
        start += length;
    } while (start < total);
}

void QuorvelAudioProcessor::processChunk(juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int lastChannel = buffer.getNumChannels() - 1;

    silenceNonFiniteSamples(buffer);
    smoothedInputGain.smoother().applyGain(buffer, numSamples);
    updateLevels(inputLevelLeft, inputLevelRight, buffer);

    if (numSamples > 0)
    {
        smoothedWetMix.smoother().skip(numSamples);
        dryWetMixer.setWetMixProportion(
            juce::jlimit(0.0f, 1.0f, smoothedWetMix.smoother().getCurrentValue()));

        auto& oversampler =
            *oversamplers[static_cast<size_t>(juce::jlimit(0, 1, qualityIndex.load()))];
        juce::dsp::AudioBlock<float> hostBlock(buffer);
        auto working = oversampler.processSamplesUp(hostBlock);
        dryWetMixer.pushDrySamples(working);
        clipStage(working);
        dryWetMixer.mixWetSamples(working);
        oversampler.processSamplesDown(hostBlock);

        if (!clipBypassed.load())
            for (int channel = 0; channel <= lastChannel; ++channel)
                juce::FloatVectorOperations::clip(buffer.getWritePointer(channel),
                                                  buffer.getReadPointer(channel), -1.0f, 1.0f,
                                                  numSamples);

        smoothedOutputGain.smoother().applyGain(buffer, numSamples);
    }

    updateLevels(outputLevelLeft, outputLevelRight, buffer);
}

void QuorvelAudioProcessor::clipStage(juce::dsp::AudioBlock<float> block) noexcept
{
    const int n = static_cast<int>(block.getNumSamples());
    if (clipStageIsLinear(block))
    {
        // Nothing reaches the knee: the curve would return every driven
        // sample unchanged, so the drive alone gives the identical result.
        const float drive = smoothedClipGain.smoother().getTargetValue();
        if (drive != 1.0f)
            block.multiplyBy(drive);
        clipActivityLevel.process(nullptr, n);
        return;
    }

    // The drive and curve ramps step once per frame of the working block, so
    // their values are laid out per frame first and then shared by all channels.
    float* drive = frameDrive.data();
    float* knee = frameKnee.data();
    float* overshoots = frameOvershoot.data();

    smoothedClipGain.fillFrames(drive, n);
    smoothedCurve.fillFrames(knee, n);
    for (int i = 0; i < n; ++i)
        knee[i] = Dsp::kneeHalfWidth(knee[i]);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        float* samples = block.getChannelPointer(channel);
        if (channel == 0)
            for (int i = 0; i < n; ++i)
                overshoots[i] = Dsp::overshoot(drive[i] * samples[i]);

        for (int i = 0; i < n; ++i)
            samples[i] = Dsp::softClip(drive[i] * samples[i], knee[i]);
    }

    clipActivityLevel.process(overshoots, n);
}

bool QuorvelAudioProcessor::clipStageIsLinear(
    const juce::dsp::AudioBlock<float>& block) const noexcept
{
    const auto& drive = smoothedClipGain.smoother();
    const auto& curve = smoothedCurve.smoother();
    if (drive.isSmoothing() || curve.isSmoothing())
        return false;

    // Rounding is monotonic, so no driven sample exceeds drive * peak.
    const float limit = 1.0f - Dsp::kneeHalfWidth(curve.getTargetValue());
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(
            block.getChannelPointer(channel), static_cast<int>(block.getNumSamples()));
        const float peak = std::max(-range.getStart(), range.getEnd());
        if (!(drive.getTargetValue() * peak <= limit))
            return false;
    }
    return true;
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
    // A blob we cannot read leaves the current settings as they are.
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml(*xml);
    if (tree.isValid())
        valueTreeState.replaceState(tree);
}

bool QuorvelAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void QuorvelAudioProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (parameterID.equalsIgnoreCase(clipInfo.id))
        smoothedClipGain.setTarget(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(clipCurveInfo.id))
        smoothedCurve.setTarget(normalise(clipCurveInfo, newValue));
    if (parameterID.equalsIgnoreCase(inputInfo.id))
        smoothedInputGain.setTarget(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(outputInfo.id))
        smoothedOutputGain.setTarget(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(clipBypassInfo.id))
    {
        smoothedWetMix.setTarget(1.0f - newValue);
        clipBypassed.exchange(newValue != 0.0f);
    }
    if (parameterID.equalsIgnoreCase(qualityInfo.id))
        qualityIndex.exchange(static_cast<int>(newValue));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
