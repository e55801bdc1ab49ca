#include "PluginProcessor.h"

#include "ClipCurve.h"
#include "StateBlob.h"
#include "editor/PluginEditor.h"

namespace
{
constexpr const char* listenedParameters[] = {clipInfo.id,  clipCurveInfo.id, clipBypassInfo.id,
                                              inputInfo.id, outputInfo.id,    qualityInfo.id};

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
    Dsp::ClipChain::Settings start;
    start.inputGain = gainFromDecibels(rawValue(inputInfo.id));
    start.outputGain = gainFromDecibels(rawValue(outputInfo.id));
    start.drive = gainFromDecibels(rawValue(clipInfo.id));
    start.curve = normalise(clipCurveInfo, rawValue(clipCurveInfo.id));
    start.clipBypassed = rawValue(clipBypassInfo.id) != 0.0f;
    start.quality = static_cast<int>(rawValue(qualityInfo.id));

    const int channels = juce::jmax(1, getTotalNumInputChannels());
    chain.prepare(sampleRate, samplesPerBlock, channels, start);
    inputLevels.prepare(sampleRate);
    outputLevels.prepare(sampleRate);
    bypassDelay.prepare(channels, Dsp::ClipChain::highQualityLatency(), samplesPerBlock);

    latencyReporter.request(chain.getLatencySamples());
    latencyReporter.reportNow();
}

void QuorvelAudioProcessor::releaseResources()
{
    chain.release();
}

void QuorvelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // While the filters delay the signal, the host's bypass must delay it
    // just as much from the moment it is switched on.
    bypassDelay.remember(buffer);
    chain.process(buffer, inputLevels, outputLevels);
}

void QuorvelAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                 juce::MidiBuffer&)
{
    if (chain.isPrepared())
        bypassDelay.delay(buffer, chain.getLatencySamples());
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
    const auto xml = readStateBlob(data, sizeInBytes);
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
        chain.setDrive(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(clipCurveInfo.id))
        chain.setCurve(normalise(clipCurveInfo, newValue));
    if (parameterID.equalsIgnoreCase(inputInfo.id))
        chain.setInputGain(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(outputInfo.id))
        chain.setOutputGain(gainFromDecibels(newValue));
    if (parameterID.equalsIgnoreCase(clipBypassInfo.id))
        chain.setClipBypassed(newValue != 0.0f);
    if (parameterID.equalsIgnoreCase(qualityInfo.id))
    {
        chain.setQuality(static_cast<int>(newValue));
        latencyReporter.request(chain.getLatencySamples());
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
