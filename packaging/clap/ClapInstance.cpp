#include "ClapInstance.h"

#include "ClapEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <cstring>

namespace QuorvelClap
{
namespace
{
// Set while a change the host made reaches the processor's listeners on
// this thread, so that it is not sent back to the host as the editor's.
thread_local bool applyingHostChange = false;

struct HostChangeScope
{
    HostChangeScope() { applyingHostChange = true; }
    ~HostChangeScope() { applyingHostChange = false; }
};

// The most a saved state may be; ours are a few hundred bytes.
constexpr size_t largestState = 1 << 20;

void copyText(char* destination, size_t capacity, const juce::String& text)
{
    if (capacity > 0)
        text.copyToUTF8(destination, capacity);
}
} // namespace

Clap::Id idForParameter(const juce::String& id)
{
    uint32_t h = 0;
    for (const char c : id.toStdString())
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

Instance::Instance(const Clap::Host* host, const Clap::PluginDescriptor* descriptor)
    : clapHost(host), quorvel(std::make_unique<QuorvelAudioProcessor>())
{
    clapPlugin.desc = descriptor;
    clapPlugin.pluginData = this;
    for (auto* parameter : quorvel->getParameters())
    {
        parameters.add(dynamic_cast<juce::RangedAudioParameter*>(parameter));
        parameterIds.add(idForParameter(parameters.getLast()->getParameterID()));
    }
    quorvel->setBusesLayout(matchingBusesLayout(static_cast<int>(channelCount)));
    quorvel->addListener(this);
}

Instance::~Instance()
{
    editor.reset();
    eventLoop.reset();
    quorvel->removeListener(this);
}

Instance& Instance::of(const Clap::Plugin* plugin)
{
    return *static_cast<Instance*>(plugin->pluginData);
}

bool Instance::activate(double sampleRate, uint32_t maximumFrames)
{
    if (!(sampleRate > 0.0) || maximumFrames == 0 ||
        !quorvel->setBusesLayout(matchingBusesLayout(static_cast<int>(channelCount))))
        return false;
    const auto block = static_cast<int>(std::min<uint32_t>(maximumFrames, 1u << 20));
    quorvel->setRateAndBufferSizeDetails(sampleRate, block);
    quorvel->prepareToPlay(sampleRate, block);
    active = true;
    if (latency() != reportedLatency)
    {
        reportedLatency = latency();
        if (const auto* hostLatency = hostExtension<Clap::HostLatency>(Clap::extLatency))
            hostLatency->changed(clapHost);
    }
    return true;
}

void Instance::deactivate()
{
    quorvel->releaseResources();
    active = false;
}

bool Instance::selectChannels(uint32_t channels)
{
    if (active || (channels != 1 && channels != 2))
        return false;
    channelCount = channels;
    return quorvel->setBusesLayout(matchingBusesLayout(static_cast<int>(channels)));
}

uint32_t Instance::latency() const
{
    return static_cast<uint32_t>(std::max(0, quorvel->getLatencySamples()));
}

uint32_t Instance::parameterCount() const
{
    return static_cast<uint32_t>(parameters.size()) + 1;
}

bool Instance::parameterInfo(uint32_t index, Clap::ParamInfo& info) const
{
    info = {};
    if (index == static_cast<uint32_t>(parameters.size()))
    {
        info.id = bypassId;
        info.flags = Clap::paramIsStepped | Clap::paramIsAutomatable | Clap::paramIsBypass;
        copyText(info.name, sizeof(info.name), "Bypass");
        info.maxValue = 1.0;
        return true;
    }
    if (index > static_cast<uint32_t>(parameters.size()))
        return false;
    const auto* parameter = parameters[static_cast<int>(index)];
    const auto& range = parameter->getNormalisableRange();
    info.id = parameterIds[static_cast<int>(index)];
    info.flags = Clap::paramIsAutomatable;
    if (parameter->isDiscrete() || parameter->isBoolean())
        info.flags |= Clap::paramIsStepped;
    copyText(info.name, sizeof(info.name), parameter->getName(Clap::nameSize - 1));
    info.minValue = range.start;
    info.maxValue = range.end;
    info.defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
    return true;
}

juce::RangedAudioParameter* Instance::find(Clap::Id id) const
{
    const int index = parameterIds.indexOf(id);
    return index >= 0 ? parameters[index] : nullptr;
}

bool Instance::parameterValue(Clap::Id id, double& value) const
{
    if (id == bypassId)
    {
        value = bypassed.load() ? 1.0 : 0.0;
        return true;
    }
    const auto* parameter = find(id);
    if (parameter == nullptr)
        return false;
    value = parameter->convertFrom0to1(parameter->getValue());
    return true;
}

bool Instance::valueToText(Clap::Id id, double value, char* text, uint32_t capacity) const
{
    if (text == nullptr)
        return false;
    if (id == bypassId)
    {
        copyText(text, capacity, value >= 0.5 ? "On" : "Off");
        return true;
    }
    const auto* parameter = find(id);
    if (parameter == nullptr)
        return false;
    const auto normalised = parameter->convertTo0to1(static_cast<float>(value));
    copyText(text, capacity, parameter->getText(normalised, static_cast<int>(capacity) - 1));
    return true;
}

bool Instance::textToValue(Clap::Id id, const char* text, double& value) const
{
    if (text == nullptr)
        return false;
    if (id == bypassId)
    {
        value = juce::String(text).trim().equalsIgnoreCase("on") ? 1.0 : 0.0;
        return true;
    }
    const auto* parameter = find(id);
    if (parameter == nullptr)
        return false;
    value = parameter->convertFrom0to1(parameter->getValueForText(juce::String::fromUTF8(text)));
    return true;
}

bool Instance::save(const Clap::OutputStream& stream)
{
    juce::MemoryBlock state;
    quorvel->getStateInformation(state);
    const auto* bytes = static_cast<const char*>(state.getData());
    for (size_t written = 0; written < state.getSize();)
    {
        const auto n = stream.write(&stream, bytes + written, state.getSize() - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool Instance::load(const Clap::InputStream& stream)
{
    juce::MemoryBlock state;
    char chunk[4096];
    for (;;)
    {
        const auto n = stream.read(&stream, chunk, sizeof(chunk));
        if (n < 0 || state.getSize() + static_cast<size_t>(n) > largestState)
            return false;
        if (n == 0)
            break;
        state.append(chunk, static_cast<size_t>(n));
    }
    // Refused unless the processor would take it, so that the host hears of it.
    const auto size = static_cast<int>(state.getSize());
    const auto xml = readStateBlob(state.getData(), size);
    if (xml == nullptr || !juce::ValueTree::fromXml(*xml).isValid())
        return false;
    const HostChangeScope fromHost;
    quorvel->setStateInformation(state.getData(), size);
    return true;
}

void Instance::apply(const Clap::EventHeader& event)
{
    if (event.spaceId != Clap::coreEventSpace || event.type != Clap::eventParamValue ||
        event.size < sizeof(Clap::EventParamValue))
        return;
    const auto& change = reinterpret_cast<const Clap::EventParamValue&>(event);
    if (change.paramId == bypassId)
    {
        bypassed.store(change.value >= 0.5);
        return;
    }
    if (auto* parameter = find(change.paramId))
    {
        const auto normalised = parameter->convertTo0to1(static_cast<float>(change.value));
        const HostChangeScope fromHost;
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
}

void Instance::processSegment(float* const* channels, uint32_t channelsUsed, uint32_t start,
                              uint32_t frames)
{
    float* pointers[2] = {};
    for (uint32_t channel = 0; channel < channelsUsed; ++channel)
        pointers[channel] = channels[channel] + start;
    juce::AudioBuffer<float> buffer(pointers, static_cast<int>(channelsUsed),
                                    static_cast<int>(frames));
    if (bypassed.load())
        quorvel->processBlockBypassed(buffer, midi);
    else
        quorvel->processBlock(buffer, midi);
}

// The block is split at every event's frame, so that each automation step
// lands on its sample: the chain takes new targets at the start of a piece.
Clap::ProcessStatus Instance::process(const Clap::Process& process)
{
    const uint32_t frames = process.framesCount;
    if (process.audioOutputsCount < 1 || process.audioOutputs[0].data32 == nullptr)
        return Clap::processError;
    const auto& out = process.audioOutputs[0];
    const auto channelsUsed = std::min({out.channelCount, channelCount, 2u});
    if (process.audioInputsCount > 0 && process.audioInputs[0].data32 != nullptr)
    {
        const auto& in = process.audioInputs[0];
        for (uint32_t channel = 0; channel < channelsUsed; ++channel)
        {
            if (in.channelCount == 0)
            {
                std::fill_n(out.data32[channel], frames, 0.0f);
                continue;
            }
            const float* source = in.data32[std::min(channel, in.channelCount - 1)];
            if (source != out.data32[channel])
                std::copy_n(source, frames, out.data32[channel]);
        }
    }

    const auto* events = process.inEvents;
    const uint32_t eventCount = events != nullptr ? events->size(events) : 0;
    uint32_t next = 0;
    for (uint32_t done = 0; done < frames;)
    {
        for (; next < eventCount; ++next)
        {
            const auto* event = events->get(events, next);
            if (event == nullptr)
                continue;
            if (event->time > done)
                break;
            apply(*event);
        }
        uint32_t until = frames;
        if (next < eventCount)
            if (const auto* event = events->get(events, next))
                until = std::min(frames, event->time);
        processSegment(out.data32, channelsUsed, done, until - done);
        done = until;
    }
    for (; next < eventCount; ++next)
        if (const auto* event = events->get(events, next))
            apply(*event);
    for (uint32_t channel = channelsUsed; channel < out.channelCount; ++channel)
        std::fill_n(out.data32[channel], frames, 0.0f);

    sendEditorChanges(process.outEvents);
    return Clap::processContinue;
}

void Instance::flush(const Clap::InputEvents* in, const Clap::OutputEvents* out)
{
    const uint32_t count = in != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get(in, i))
            apply(*event);
    sendEditorChanges(out);
}

void Instance::reset()
{
    quorvel->reset();
}

void Instance::queue(EditorChange change)
{
    const auto scope = editorFifo.write(1);
    if (scope.blockSize1 > 0)
        editorChanges[static_cast<size_t>(scope.startIndex1)] = change;
    if (const auto* hostParams = hostExtension<Clap::HostParams>(Clap::extParams))
        hostParams->requestFlush(clapHost);
}

void Instance::sendEditorChanges(const Clap::OutputEvents* out)
{
    if (out == nullptr)
        return;
    const auto scope = editorFifo.read(editorFifo.getNumReady());
    const auto send = [this, out](int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& change = editorChanges[static_cast<size_t>(i)];
            const auto* parameter = parameters[change.index];
            const auto id = parameterIds[change.index];
            if (change.type == Clap::eventParamValue)
            {
                Clap::EventParamValue event{};
                event.header = {sizeof(event), 0, Clap::coreEventSpace, change.type, 0};
                event.paramId = id;
                event.noteId = event.portIndex = event.channel = event.key = -1;
                event.value = parameter->convertFrom0to1(change.normalised);
                out->tryPush(out, &event.header);
            }
            else
            {
                Clap::EventParamGesture event{};
                event.header = {sizeof(event), 0, Clap::coreEventSpace, change.type, 0};
                event.paramId = id;
                out->tryPush(out, &event.header);
            }
        }
    };
    send(scope.startIndex1, scope.blockSize1);
    send(scope.startIndex2, scope.blockSize2);
}

void Instance::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    if (!applyingHostChange && juce::isPositiveAndBelow(index, parameters.size()))
        queue({Clap::eventParamValue, index, value});
}

void Instance::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (!applyingHostChange && juce::isPositiveAndBelow(index, parameters.size()))
        queue({Clap::eventParamGestureBegin, index, 0.0f});
}

void Instance::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (!applyingHostChange && juce::isPositiveAndBelow(index, parameters.size()))
        queue({Clap::eventParamGestureEnd, index, 0.0f});
}

// The latency may change only as the plug-in is activated: while it is
// active the host is asked to restart it, and hears the new value from
// activate (which also covers a change made while it was deactivated).
void Instance::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged && active && latency() != reportedLatency)
        clapHost->requestRestart(clapHost);
}
} // namespace QuorvelClap
