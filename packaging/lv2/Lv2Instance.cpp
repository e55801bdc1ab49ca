#include "Lv2Instance.h"

#include "processor/PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace QuorvelLv2
{
namespace
{
// The processor's old property: its blob in JUCE's own base-64 text, as the
// wrapper of earlier releases saved it.
const juce::String earlierState = juce::String(QUORVEL_LV2_URI) + ":StateString";

// Runs longer than this are processed in pieces, for hosts that announce no
// bound.
constexpr int unboundedBlock = 4096;

// The largest block the host's options promise, if they do.
int largestBlock(const LV2_Feature* const* features, const LV2_URID_Map* map)
{
    const auto* options =
        static_cast<const LV2_Options_Option*>(hostFeature(features, LV2_OPTIONS__options));
    if (options == nullptr || map == nullptr)
        return unboundedBlock;
    const auto atomInt = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID keys[] = {map->map(map->handle, LV2_BUF_SIZE__maxBlockLength),
                             map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength)};
    for (const auto key : keys)
        for (auto* option = options; option->key != 0; ++option)
            if (option->key == key && option->type == atomInt && option->size == sizeof(int32_t) &&
                option->value != nullptr)
            {
                const auto value = *static_cast<const int32_t*>(option->value);
                if (value > 0)
                    return std::min(value, 1 << 20);
            }
    return unboundedBlock;
}
} // namespace

const void* hostFeature(const LV2_Feature* const* features, const char* uri)
{
    for (auto* each = features; each != nullptr && *each != nullptr; ++each)
        if (std::strcmp((*each)->URI, uri) == 0)
            return (*each)->data;
    return nullptr;
}

// The stock tools (lv2apply) offer no features at all: the audio runs
// without them, only the state needs the URID map.
std::unique_ptr<Instance> Instance::create(double sampleRate, const LV2_Feature* const* features)
{
    if (!(sampleRate > 0.0))
        return nullptr;
    const auto* map = static_cast<const LV2_URID_Map*>(hostFeature(features, LV2_URID__map));
    const auto* portChanges =
        static_cast<const PortChangeRequest*>(hostFeature(features, portChangeRequestUri));
    return std::unique_ptr<Instance>(
        new Instance(sampleRate, map, portChanges, largestBlock(features, map)));
}

Instance::Instance(double sampleRate, const LV2_URID_Map* uridMap,
                   const PortChangeRequest* portChangeRequest, int maximumBlock)
    : hosted(std::make_unique<QuorvelAudioProcessor>()), rate(sampleRate), map(uridMap),
      portChanges(portChangeRequest), block(maximumBlock)
{
    for (auto& value : seen)
        value.store(std::numeric_limits<float>::quiet_NaN());
}

Instance::~Instance() = default;

LV2_URID Instance::urid(const char* uri) const
{
    return map->map(map->handle, uri);
}

void Instance::connect(uint32_t port, void* data)
{
    if (port <= audioOut2)
        audio[port] = static_cast<float*>(data);
    else if (port < enabledPort)
        controls[port - firstParameter] = static_cast<const float*>(data);
    else if (port == enabledPort)
        enabled = static_cast<const float*>(data);
    else if (port == latencyPort)
        latency = static_cast<float*>(data);
}

void Instance::activate()
{
    hosted.prepare(rate, block);
    scratch.assign(2 * static_cast<size_t>(block), 0.0f);
    active = true;
    firstRun = true;
}

void Instance::deactivate()
{
    active = false;
    hosted.release();
}

// What a control port holds, if it changed since the audio thread last
// looked at it.
std::optional<float> Instance::portChange(uint32_t index) const
{
    const float* port = index < parameterCount ? controls[index] : enabled;
    if (port == nullptr)
        return std::nullopt;
    const float value = *port;
    if (!std::isfinite(value) || value == seen[index].load(std::memory_order_relaxed))
        return std::nullopt;
    return value;
}

void Instance::followControls()
{
    const auto unseen = baselinePending.exchange(0);
    for (uint32_t index = 0; index <= parameterCount; ++index)
    {
        const auto value = portChange(index);
        if (!value.has_value())
            continue;
        seen[index].store(*value, std::memory_order_relaxed);
        if (index == parameterCount)
            hosted.setBypassed(*value < 0.5f);
        else if ((unseen & (1u << index)) == 0)
            hosted.setFromHost(static_cast<int>(index), *value);
    }
}

void Instance::takePendingPortValues()
{
    // The run after this sees the same changes and sets the same values.
    const auto unseen = baselinePending.load();
    for (uint32_t index = 0; index < parameterCount; ++index)
        if (const auto value = portChange(index); value && (unseen & (1u << index)) == 0)
            hosted.setFromHost(static_cast<int>(index), *value);
}

// After a restore, what the ports hold now is no change: only what the host
// puts into them from here on is. A port not yet connected is looked at in
// the first run instead.
void Instance::takePortsAsTheyAre()
{
    uint32_t unseen = 0;
    for (uint32_t index = 0; index < parameterCount; ++index)
        if (controls[index] != nullptr && std::isfinite(*controls[index]))
            seen[index].store(*controls[index], std::memory_order_relaxed);
        else
            unseen |= 1u << index;
    baselinePending.store(unseen);
}

// After a restore the ports may not hold what plays (a session of the
// earlier release kept its settings in its state alone): the host is asked
// to set each such port to the value that plays. One it sets is no change.
void Instance::askForPortsAsPlayed()
{
    for (uint32_t index = 0; index < parameterCount; ++index)
    {
        const auto* parameter = hosted.parameters()[static_cast<int>(index)];
        const float plays = parameter->convertFrom0to1(parameter->getValue());
        if (controls[index] == nullptr || *controls[index] == plays)
            continue;
        if (portChanges->requestChange(portChanges->handle, parameterPort(index), plays) ==
            portChangeDone)
            seen[index].store(plays, std::memory_order_relaxed);
    }
}

void Instance::processAudio(uint32_t frames)
{
    float* const in[] = {audio[audioIn1], audio[audioIn2]};
    float* const out[] = {audio[audioOut1], audio[audioOut2]};
    // In place, or each input copied to its output first; a host that
    // connected an output to the other channel's input gets the inputs
    // through the scratch buffer, so that neither overwrites the other.
    const bool crossed = out[0] == in[1] || out[1] == in[0];
    for (uint32_t done = 0; done < frames;)
    {
        const auto n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(block));
        float* pieces[] = {out[0] + done, out[1] + done};
        if (crossed)
        {
            for (size_t channel = 0; channel < 2; ++channel)
                std::memcpy(scratch.data() + channel * static_cast<size_t>(block),
                            in[channel] + done, n * sizeof(float));
            for (size_t channel = 0; channel < 2; ++channel)
                std::memcpy(pieces[channel], scratch.data() + channel * static_cast<size_t>(block),
                            n * sizeof(float));
        }
        else
        {
            for (size_t channel = 0; channel < 2; ++channel)
                if (in[channel] != out[channel])
                    std::memcpy(pieces[channel], in[channel] + done, n * sizeof(float));
        }
        hosted.process(pieces, 2, static_cast<int>(n));
        done += n;
    }
}

void Instance::run(uint32_t frames)
{
    for (const auto* port : audio)
        if (port == nullptr)
            return;
    if (!active)
    {
        // Before activation there is nothing to run; the input passes.
        for (size_t channel = 0; channel < 2; ++channel)
            if (audio[channel] != audio[channel + 2])
                std::memmove(audio[channel + 2], audio[channel], frames * sizeof(float));
        if (latency != nullptr)
            *latency = 0.0f;
        return;
    }
    followControls();
    if (portChanges != nullptr && portsToTell.exchange(false))
        askForPortsAsPlayed();
    // What the ports hold at the first run is where the host starts, not a
    // change: it is there from the first sample, without a glide.
    if (std::exchange(firstRun, false))
        hosted.processor().reset();
    processAudio(frames);
    // The delay this run's audio carries, so that a host aligns it at once.
    if (latency != nullptr)
        *latency = static_cast<float>(hosted.processor().latencySamplesNow());
}

LV2_State_Status Instance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    takePendingPortValues();
    // The saved values are the ones the processor's state tree has heard of.
    hosted.announceHostChanges();
    const auto blob = hosted.saveState(HostedInstance::BypassInState::no);
    return store(handle, urid(uriWith("state").toRawUTF8()), blob.getData(), blob.getSize(),
                 urid(LV2_ATOM__Chunk), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    bool taken = false;
    if (const auto* data =
            retrieve(handle, urid(uriWith("state").toRawUTF8()), &size, &type, &flags))
    {
        if (type != urid(LV2_ATOM__Chunk))
            return LV2_STATE_ERR_BAD_TYPE;
        taken = hosted.loadState(data, size, HostedInstance::BypassInState::no);
    }
    else if (const auto* text =
                 retrieve(handle, urid(earlierState.toRawUTF8()), &size, &type, &flags))
    {
        if (type != urid(LV2_ATOM__String))
            return LV2_STATE_ERR_BAD_TYPE;
        if (size > 2 * HostedInstance::largestState)
            return LV2_STATE_ERR_UNKNOWN;
        juce::MemoryBlock blob;
        if (!blob.fromBase64Encoding(juce::String::fromUTF8(
                static_cast<const char*>(text),
                static_cast<int>(strnlen(static_cast<const char*>(text), size)))))
            return LV2_STATE_ERR_UNKNOWN;
        taken = hosted.loadState(blob.getData(), blob.getSize(), HostedInstance::BypassInState::no);
    }
    else
    {
        // A preset of port values only: the ports carry it.
        return LV2_STATE_ERR_NO_PROPERTY;
    }
    if (!taken)
        return LV2_STATE_ERR_UNKNOWN;
    takePortsAsTheyAre();
    portsToTell.store(true);
    return LV2_STATE_SUCCESS;
}
} // namespace QuorvelLv2
