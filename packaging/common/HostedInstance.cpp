#include "HostedInstance.h"

#include "HostBypassState.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <optional>

HostedInstance::HostedInstance(std::unique_ptr<QuorvelAudioProcessor> processor)
    : quorvel(std::move(processor))
{
    for (auto* each : quorvel->getParameters())
        ranged.add(dynamic_cast<juce::RangedAudioParameter*>(each));
    quorvel->setBusesLayout(matchingBusesLayout(channelCount));
}

HostedInstance::~HostedInstance() = default;

juce::RangedAudioParameter* HostedInstance::parameter(const juce::String& id) const
{
    for (auto* each : ranged)
        if (each->getParameterID() == id)
            return each;
    return nullptr;
}

bool HostedInstance::setChannels(int channels)
{
    // The count changes only once the processor has accepted the layout, so a refusal leaves
    // prepare with the previous one.
    if ((channels != 1 && channels != 2) || !quorvel->setBusesLayout(matchingBusesLayout(channels)))
        return false;
    channelCount = channels;
    return true;
}

bool HostedInstance::prepare(double sampleRate, int64_t maximumBlock)
{
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(sampleRate > 0.0) || maximumBlock <= 0 ||
        !quorvel->setBusesLayout(matchingBusesLayout(channelCount)))
        return false;
    // Capped at 1,048,576 while still 64 bits wide, so that the narrowing to int cannot overflow.
    const auto block = static_cast<int>(std::min<int64_t>(maximumBlock, 1 << 20));
    quorvel->setRateAndBufferSizeDetails(sampleRate, block);
    quorvel->prepareToPlay(sampleRate, block);
    return true;
}

void HostedInstance::release()
{
    quorvel->releaseResources();
}

void HostedInstance::process(float* const* channels, int numChannels, int numSamples)
{
    // The buffer refers to the caller's channels without copying them, so the result lands in the
    // caller's memory.
    juce::AudioBuffer<float> buffer(channels, numChannels, numSamples);
    if (bypassed.load())
        quorvel->processBlockBypassed(buffer, midi);
    else
        quorvel->processBlock(buffer, midi);
}

static_assert(parameterRecords.size() <= 32, "a bit for each parameter in hostChanged");

void HostedInstance::setFromHost(int index, float plainValue) noexcept
{
    auto* changed = ranged[index];
    changed->setValue(changed->convertTo0to1(plainValue));
    hostChanged.fetch_or(1u << index);
}

namespace
{
struct HostChangeScope
{
    explicit HostChangeScope(std::atomic<bool>& flag) : applying(flag) { applying.store(true); }
    ~HostChangeScope() { applying.store(false); }
    std::atomic<bool>& applying;
};
} // namespace

void HostedInstance::announceHostChanges()
{
    const auto changed = hostChanged.exchange(0);
    const HostChangeScope fromHost(applyingHostChange);
    for (int index = 0; index < ranged.size(); ++index)
        if ((changed & (1u << index)) != 0)
            ranged[index]->sendValueChangedMessageToListeners(ranged[index]->getValue());
}

juce::MemoryBlock HostedInstance::saveState(BypassInState withBypass)
{
    juce::MemoryBlock state;
    quorvel->getStateInformation(state);
    if (withBypass == BypassInState::yes)
        HostBypassState::append(state, bypassed.load());
    return state;
}

bool HostedInstance::loadState(const void* data, size_t size, BypassInState withBypass,
                               bool asHostChange)
{
    if (data == nullptr || size > largestState)
        return false;
    auto processorBytes = size;
    auto bypass = false;
    if (withBypass == BypassInState::yes)
    {
        // Read exactly: the processor's blob, then the bypass as we write it,
        // or the blob alone. Bytes that neither accounts for (a trailer cut
        // short, anything appended) make the state malformed rather than a
        // blob without a bypass.
        const auto parts = HostBypassState::split(data, size);
        if (!parts.has_value() || !isWholeStateBlob(data, parts->processorBytes))
            return false;
        processorBytes = parts->processorBytes;
        bypass = parts->bypassed;
    }
    // Values the host set but the parameter tree has not heard of yet would
    // otherwise hide a restored value equal to the tree's stale one.
    announceHostChanges();
    std::optional<HostChangeScope> fromHost;
    if (asHostChange)
        fromHost.emplace(applyingHostChange);
    if (!quorvel->restoreState(data, static_cast<int>(processorBytes)))
        return false;
    if (withBypass == BypassInState::yes)
        bypassed.store(bypass);
    return true;
}

void HostedInstance::setModulation(int index, float plainOffset) noexcept
{
    quorvel->setModulation(static_cast<size_t>(index), plainOffset);
}

void HostedInstance::applyPreset(const FactoryPreset& preset, bool asHostChange)
{
    announceHostChanges();
    std::optional<HostChangeScope> fromHost;
    if (asHostChange)
        fromHost.emplace(applyingHostChange);
    quorvel->applyPreset(preset);
}
