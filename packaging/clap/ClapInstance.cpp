#include "ClapInstance.h"

#include "ClapEditor.h"
#include "ClapEventLoop.h"
#include "processor/FactoryBank.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace QuorvelClap
{
namespace
{
void copyText(char* destination, size_t capacity, const juce::String& text)
{
    // A capacity of zero leaves the destination untouched, as there is no room even for the
    // terminator.
    if (capacity > 0)
        text.copyToUTF8(destination, capacity);
}

// Qtractor (0.9.31 and the versions before it) answers a restart request,
// and a latency change too, by clearing the plug-in's automation curves and
// building its parameters and instances anew, which leaves the plug-in
// inactive and silent. It is never asked: there a new HQ setting takes
// effect when the host next activates the plug-in (a session reopened).
bool restartLosesThePlugin(const Clap::Host* host)
{
    // A host that gives no name is treated as one that can be restarted.
    return host->name != nullptr && juce::String(host->name).startsWithIgnoreCase("qtractor");
}
} // namespace

// Hashes the parameter's text id with a base of 31, wrapping on overflow: "ab" gives 97 * 31 + 98
// = 3105. The mask clears the top bit, so results stay below 2^31. Hosts store these ids in
// sessions and automation, so changing the hash or a parameter's text id cuts old projects off
// from their parameters.
Clap::Id idForParameter(const juce::String& id)
{
    uint32_t h = 0;
    for (const char c : id.toStdString())
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

Instance::Instance(const Clap::Host* host, const Clap::PluginDescriptor* descriptor)
    : clapHost(host), hosted(std::make_unique<QuorvelAudioProcessor>()),
      parameters(hosted.parameters())
{
    clapPlugin.desc = descriptor;
    clapPlugin.pluginData = this;
    // The ids are kept in the order of the parameters, so one index serves both lists, the bits of
    // hostChanged and the overflow masks.
    for (const auto* parameter : parameters)
        parameterIds.add(idForParameter(parameter->getParameterID()));
    processor().holdQualityUntilPrepared();
    // Listening starts last, once the ids that outgoing events need are in place.
    processor().addListener(this);
}

Instance::~Instance()
{
    // The editor is destroyed while the event loop and the processor still exist; the listener is
    // removed before the hosted processor itself goes with the members.
    editor.reset();
    eventLoop.reset();
    processor().removeListener(this);
}

Instance& Instance::of(const Clap::Plugin* plugin)
{
    return *static_cast<Instance*>(plugin->pluginData);
}

bool Instance::activate(double sampleRate, uint32_t maximumFrames)
{
    if (!hosted.prepare(sampleRate, maximumFrames))
        return false;
    for (size_t channel = 0; channel < wide.size(); ++channel)
    {
        wide[channel].assign(maximumFrames, 0.0f);
        widePointers[channel] = wide[channel].data();
    }
    active = true;
    restartRequested = false;
    quietFrames = 0;
    asleep = false;
    restFrames = static_cast<uint32_t>(std::ceil(Dsp::LevelFollower::fallSeconds * sampleRate));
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
    hosted.release();
    active = false;
}

bool Instance::selectChannels(uint32_t channels)
{
    // The channel count is fixed while active, because the processor was prepared for it; the host
    // must deactivate first.
    return !active && hosted.setChannels(static_cast<int>(channels));
}

uint32_t Instance::latency() const
{
    return static_cast<uint32_t>(std::max(0, hosted.processor().getLatencySamples()));
}

uint32_t Instance::tail() const
{
    return static_cast<uint32_t>(std::max(0, hosted.processor().tailSamples()));
}

void Instance::wakeIfAsleep()
{
    if (asleep.exchange(false))
        clapHost->requestProcess(clapHost);
}

// Compares the latency the current settings call for with the one the host was last told, so it
// stays true from the change of setting until an activation reports the new figure.
bool Instance::latencyWillChange() const
{
    return static_cast<uint32_t>(hosted.processor().wantedLatencySamples()) != reportedLatency;
}

void Instance::onMainThread()
{
    hosted.announceHostChanges();
    if (active && !restartRequested && !restartLosesThePlugin(clapHost) && latencyWillChange())
    {
        restartRequested = true;
        clapHost->requestRestart(clapHost);
    }
}

void Instance::askForMainThread() const
{
    // The host answers later by calling back on its main thread, which leads to onMainThread. CLAP
    // allows this request from any thread, so the audio thread may use it.
    clapHost->requestCallback(clapHost);
}

uint32_t Instance::parameterCount() const
{
    // One more than the processor's own parameters: the bypass takes the last index.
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
    if (takesModulation(parameter->getParameterID()))
        info.flags |= Clap::paramIsModulatable;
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
        value = hosted.isBypassed() ? 1.0 : 0.0;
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
        // The halfway threshold matches the one in apply, so the text agrees with the state that
        // the same value would set.
        copyText(text, capacity, boolValueToText(value >= 0.5, 0));
        return true;
    }
    const auto* parameter = find(id);
    if (parameter == nullptr)
        return false;
    // CLAP has no unit of its own: it goes with the value.
    const auto normalised = parameter->convertTo0to1(static_cast<float>(value));
    // One byte of the capacity is left for the terminator; copyText then cuts the text again if
    // the added unit makes it too long.
    auto shown = parameter->getText(normalised, static_cast<int>(capacity) - 1);
    if (parameter->getLabel().isNotEmpty())
        shown << " " << parameter->getLabel();
    copyText(text, capacity, shown);
    return true;
}

bool Instance::textToValue(Clap::Id id, const char* text, double& value) const
{
    if (text == nullptr)
        return false;
    const auto typed = juce::String::fromUTF8(text);
    const auto* parameter = id == bypassId ? nullptr : find(id);
    if (id != bypassId && parameter == nullptr)
        return false;
    if (parameter == nullptr)
    {
        const auto on = switchFromText(typed);
        if (on.has_value())
            value = *on ? 1.0 : 0.0;
        return on.has_value();
    }
    const auto read =
        valueFromText(*recordOf(parameter->getParameterID()), typed, OutOfRange::nearest);
    if (read.has_value())
        value = *read;
    return read.has_value();
}

// A snapshot of the normalised values with the bypass in the last slot, which loadState takes
// before and after to see whether a restore changed anything.
std::array<double, parameterRecords.size() + 1> Instance::currentValues() const
{
    std::array<double, parameterRecords.size() + 1> values{};
    for (int index = 0; index < parameters.size(); ++index)
        values[static_cast<size_t>(index)] = parameters[index]->getValue();
    values.back() = hosted.isBypassed() ? 1.0 : 0.0;
    return values;
}

bool Instance::save(const Clap::OutputStream& stream)
{
    // The saved values are the ones the processor's state tree has heard of.
    hosted.announceHostChanges();
    const auto state = hosted.saveState(HostedInstance::BypassInState::yes);
    const auto* bytes = static_cast<const char*>(state.getData());
    for (size_t written = 0; written < state.getSize();)
    {
        const auto left = state.getSize() - written;
        const auto n = stream.write(&stream, bytes + written, left);
        if (n <= 0 || static_cast<uint64_t>(n) > left)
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
        // The state is gathered in full before it is applied, so a read error or an oversized
        // stream leaves the current settings alone. The size is checked before each append, which
        // bounds the memory a long stream can take. A read of zero marks the end.
        const auto n = stream.read(&stream, chunk, sizeof(chunk));
        if (n < 0 || static_cast<uint64_t>(n) > sizeof(chunk) ||
            state.getSize() + static_cast<size_t>(n) > HostedInstance::largestState)
            return false;
        if (n == 0)
            break;
        state.append(chunk, static_cast<size_t>(n));
    }
    return loadState(state, HostedInstance::BypassInState::yes);
}

bool Instance::remoteControlsPage(uint32_t index, Clap::RemoteControlsPage& page) const
{
    if (index >= remoteControlsPageCount())
        return false;
    page = {};
    copyText(page.pageName, sizeof(page.pageName), "Controls");
    std::fill(std::begin(page.paramIds), std::end(page.paramIds), Clap::invalidId);
    static_assert(reachOrder.size() <= Clap::remoteControlsCount);
    for (size_t slot = 0; slot < reachOrder.size(); ++slot)
        for (int parameter = 0; parameter < parameters.size(); ++parameter)
            if (parameters[parameter]->getParameterID() == reachOrder[slot])
                page.paramIds[slot] = parameterIds[parameter];
    return true;
}

bool Instance::loadFactoryPreset(const char* name)
{
    const auto* preset =
        name != nullptr ? findFactoryPreset(juce::String::fromUTF8(name)) : nullptr;
    if (preset == nullptr)
        return false;
    const auto before = currentValues();
    hosted.applyPreset(*preset, true);
    valuesLoaded(before);
    return true;
}

bool Instance::loadState(const juce::MemoryBlock& state, HostedInstance::BypassInState withBypass)
{
    const auto before = currentValues();
    // The host hears of the values through a rescan, not as the editor's.
    if (!hosted.loadState(state.getData(), state.getSize(), withBypass, true))
        return false;
    valuesLoaded(before);
    return true;
}

void Instance::valuesLoaded(const std::array<double, parameterRecords.size() + 1>& before)
{
    if (currentValues() != before)
        if (const auto* hostParams = hostExtension<Clap::HostParams>(Clap::extParams))
            hostParams->rescan(clapHost, Clap::paramRescanValues);
    wakeIfAsleep();
    if (latencyWillChange())
        askForMainThread();
}

void Instance::apply(const Clap::EventHeader& event)
{
    if (event.spaceId != Clap::coreEventSpace)
        return;
    if (event.type == Clap::eventParamMod && event.size >= sizeof(Clap::EventParamMod))
    {
        // Global modulation only: the plug-in has no voices.
        const auto& modulation = reinterpret_cast<const Clap::EventParamMod&>(event);
        const int index = parameterIds.indexOf(modulation.paramId);
        if (index >= 0 && modulation.noteId == -1 && modulation.key == -1 &&
            std::isfinite(modulation.amount))
            hosted.setModulation(index, static_cast<float>(modulation.amount));
        return;
    }
    if (event.type != Clap::eventParamValue || event.size < sizeof(Clap::EventParamValue))
        return;
    const auto& change = reinterpret_cast<const Clap::EventParamValue&>(event);
    // A number that is not finite is no value: the parameter keeps its own.
    if (!std::isfinite(change.value))
        return;
    if (change.paramId == bypassId)
    {
        hosted.setBypassed(change.value >= 0.5);
        return;
    }
    // The value is set without a lock (the processor follows it from the next
    // sample on); its listeners hear of it on the main thread.
    const int index = parameterIds.indexOf(change.paramId);
    if (index < 0)
        return;
    hosted.setFromHost(index, static_cast<float>(change.value));
}

void Instance::processSegment(float* const* channels, uint32_t channelsUsed, uint32_t start,
                              uint32_t frames)
{
    // Two slots are enough because process limits channelsUsed to two.
    float* pointers[2] = {};
    for (uint32_t channel = 0; channel < channelsUsed; ++channel)
        pointers[channel] = channels[channel] + start;
    hosted.process(pointers, static_cast<int>(channelsUsed), static_cast<int>(frames));
}

namespace
{
void toFloat(const double* source, uint32_t frames, float* target)
{
    std::transform(source, source + frames, target,
                   [](double sample) { return static_cast<float>(sample); });
}
} // namespace

// The output's channels in float: the host's own, or with 64-bit buffers
// ours, holding the input. The processing is float either way, so a double
// block sounds as the same block in float.
float* const* Instance::floatChannels(const Clap::Process& process, uint32_t channelsUsed)
{
    const uint32_t frames = process.framesCount;
    const auto& out = process.audioOutputs[0];
    const bool floatOut = out.data32 != nullptr;
    float* const* outputs = floatOut ? out.data32 : widePointers.data();
    const Clap::AudioBuffer* in = process.audioInputsCount > 0 ? &process.audioInputs[0] : nullptr;
    for (uint32_t channel = 0; channel < channelsUsed; ++channel)
    {
        float* target = outputs[channel];
        // No channels means silence. This case must come first, since channelCount - 1 would wrap
        // around for zero in the branches below.
        if (in != nullptr && in->channelCount == 0)
            std::fill_n(target, frames, 0.0f);
        else if (in != nullptr && in->data32 != nullptr)
        {
            // An input with fewer channels repeats its last one: with mono input, channel 1 reads
            // min(1, 0) = 0, so both sides get the same signal.
            const float* source = in->data32[std::min(channel, in->channelCount - 1)];
            // A host may pass the same buffer for input and output; the samples are then already
            // in place.
            if (source != target)
                std::copy_n(source, frames, target);
        }
        else if (in != nullptr && in->data64 != nullptr)
            toFloat(in->data64[std::min(channel, in->channelCount - 1)], frames, target);
        else if (!floatOut) // no input: processed in place, as in float
            toFloat(process.audioOutputs[0].data64[channel], frames, target);
    }
    return outputs;
}

void Instance::returnFloatChannels(const Clap::Process& process, uint32_t channelsUsed)
{
    const auto& out = process.audioOutputs[0];
    // With 32-bit buffers the processor wrote straight into the host's memory, so there is nothing
    // to copy back.
    if (out.data32 != nullptr)
        return;
    for (uint32_t channel = 0; channel < channelsUsed; ++channel)
        std::copy_n(widePointers[channel], process.framesCount, out.data64[channel]);
}

// The block is split at every event's frame, so that each automation step
// lands on its sample: the chain takes new targets at the start of a piece.
Clap::ProcessStatus Instance::process(const Clap::Process& process)
{
    // From the first copy on: denormal input is flushed in the copies too.
    const juce::ScopedNoDenormals noDenormals;
    const uint32_t frames = process.framesCount;
    if (process.audioOutputsCount < 1)
        return Clap::processError;
    const auto& out = process.audioOutputs[0];
    if (out.data32 == nullptr && (out.data64 == nullptr || frames > wide[0].size()))
        return Clap::processError;
    const auto channelsUsed = std::min({out.channelCount, channels(), 2u});
    auto* const* outputs = floatChannels(process, channelsUsed);
    bool quiet = true;
    for (uint32_t channel = 0; channel < channelsUsed && quiet; ++channel)
        quiet = std::all_of(outputs[channel], outputs[channel] + frames,
                            [](float sample) { return sample == 0.0f; });
    quietFrames = quiet ? quietFrames + frames : 0;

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
        processSegment(outputs, channelsUsed, done, until - done);
        done = until;
    }
    for (; next < eventCount; ++next)
        if (const auto* event = events->get(events, next))
            apply(*event);
    returnFloatChannels(process, channelsUsed);
    for (uint32_t channel = channelsUsed; channel < out.channelCount; ++channel)
    {
        if (out.data32 != nullptr)
            std::fill_n(out.data32[channel], frames, 0.0f);
        else
            std::fill_n(out.data64[channel], frames, 0.0);
    }

    sendEditorChanges(process.outEvents);
    if (hosted.hasHostChangesWaiting())
        askForMainThread();
    // Silence in for longer than the response lasts and the meters take to
    // fall, with nothing gliding: every further block of silence would be
    // silence out and change nothing, so the host may stop calling until
    // input or an event comes. Processing then picks up as if it never had.
    const bool rested =
        quiet && quietFrames >= uint64_t{tail()} + restFrames && hosted.processor().isAtRest();
    asleep = rested;
    return rested ? Clap::processSleep : Clap::processContinue;
}

void Instance::flush(const Clap::InputEvents* in, const Clap::OutputEvents* out)
{
    const uint32_t count = in != nullptr ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (const auto* event = in->get(in, i))
            apply(*event);
    sendEditorChanges(out);
    if (!hosted.hasHostChangesWaiting())
        return;
    if (active.load())
        askForMainThread();
    else
        onMainThread();
}

void Instance::reset()
{
    hosted.processor().reset();
}

void Instance::queue(EditorChange change)
{
    const auto bit = 1u << change.index;
    auto& waiting = overflow;
    // Once something waits beside the queue, everything does, so that the
    // host hears a parameter's changes in the order they were made.
    const bool overflowing =
        (waiting.begins.load() | waiting.values.load() | waiting.ends.load()) != 0;
    bool queued = false;
    if (!overflowing)
    {
        const auto scope = editorFifo.write(1);
        if (scope.blockSize1 > 0)
        {
            editorChanges[static_cast<size_t>(scope.startIndex1)] = change;
            queued = true;
        }
    }
    if (!queued)
    {
        if (change.type == Clap::eventParamGestureBegin)
            waiting.begins.fetch_or(bit);
        else if (change.type == Clap::eventParamGestureEnd)
            waiting.ends.fetch_or(bit);
        else
        {
            waiting.latest[static_cast<size_t>(change.index)].store(change.normalised);
            waiting.values.fetch_or(bit);
        }
    }
    // Some hosts flush at once, from inside this call: the change is in
    // the queue by now.
    if (const auto* hostParams = hostExtension<Clap::HostParams>(Clap::extParams))
        hostParams->requestFlush(clapHost);
    wakeIfAsleep();
}

void Instance::sendEditorChanges(const Clap::OutputEvents* out)
{
    // Most blocks have nothing to send: that is told by four loads.
    if (out == nullptr ||
        (editorFifo.getNumReady() == 0 &&
         (overflow.begins.load() | overflow.values.load() | overflow.ends.load()) == 0))
        return;
    const auto send = [this, out](uint16_t type, int index, float normalised)
    {
        const auto id = parameterIds[index];
        if (type == Clap::eventParamValue)
        {
            Clap::EventParamValue event{};
            event.header = {sizeof(event), 0, Clap::coreEventSpace, type, 0};
            event.paramId = id;
            event.noteId = event.portIndex = event.channel = event.key = -1;
            event.value = parameters[index]->convertFrom0to1(normalised);
            out->tryPush(out, &event.header);
        }
        else
        {
            Clap::EventParamGesture event{};
            event.header = {sizeof(event), 0, Clap::coreEventSpace, type, 0};
            event.paramId = id;
            out->tryPush(out, &event.header);
        }
    };
    {
        const auto scope = editorFifo.read(editorFifo.getNumReady());
        scope.forEach(
            [&](int i)
            {
                const auto& change = editorChanges[static_cast<size_t>(i)];
                send(change.type, change.index, change.normalised);
            });
    }
    const auto begins = overflow.begins.exchange(0);
    const auto values = overflow.values.exchange(0);
    const auto ends = overflow.ends.exchange(0);
    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto bit = 1u << index;
        if ((begins & bit) != 0)
            send(Clap::eventParamGestureBegin, index, 0.0f);
        if ((values & bit) != 0)
            send(Clap::eventParamValue, index, overflow.latest[static_cast<size_t>(index)].load());
        if ((ends & bit) != 0)
            send(Clap::eventParamGestureEnd, index, 0.0f);
    }
}

void Instance::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value)
{
    if (hosted.isApplyingHostChange() || !juce::isPositiveAndBelow(index, parameters.size()))
        return;
    queue({Clap::eventParamValue, index, value});
    // A new HQ setting needs a restart, asked for from the main thread
    // later: not from inside the change, which the host may be making.
    if (latencyWillChange())
        askForMainThread();
}

void Instance::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    if (!hosted.isApplyingHostChange() && juce::isPositiveAndBelow(index, parameters.size()))
        queue({Clap::eventParamGestureBegin, index, 0.0f});
}

void Instance::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    if (!hosted.isApplyingHostChange() && juce::isPositiveAndBelow(index, parameters.size()))
        queue({Clap::eventParamGestureEnd, index, 0.0f});
}

} // namespace QuorvelClap
