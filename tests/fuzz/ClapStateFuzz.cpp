// Any bytes as the state a CLAP host hands our CLAP layer, in small pieces
// as a host reading a file may.

#include "../formats/ClapHost.h"
#include "FuzzSupport.h"
#include "HostBypassState.h"

#include <vector>

using namespace fuzz_support;

// Loads the fuzzer's bytes as plug-in state through the CLAP entry point and compares the states
// saved before and after. Module and plugin are created once, in that order because the plug-in is
// made from the module, and are then shared by all runs. Each run flushes random settings, loads,
// checks ranges and the round trip, then activates, processes one block and deactivates, so that
// the next run can choose a port configuration again.
extern "C" const Clap::PluginEntry clap_entry;

namespace
{
clap_host::Module* module = nullptr;
clap_host::Plugin* plugin = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    module = new clap_host::Module(&clap_entry);
    plugin = new clap_host::Plugin(*module, QUORVEL_CLAP_ID);
    check(plugin->plugin != nullptr, "no plug-in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const juce::uint8* data, size_t size)
{
    const auto seed = hashOf(data, size);
    juce::Random random(static_cast<juce::int64>(seed));
    const auto* p = plugin->plugin;
    const auto count = plugin->params->count(p);
    clap_host::EventList settings;
    for (uint32_t index = 0; index < count; ++index)
    {
        Clap::ParamInfo info{};
        plugin->params->getInfo(p, index, &info);
        settings.addValue(0, info.id,
                          info.minValue + random.nextDouble() * (info.maxValue - info.minValue));
    }
    plugin->flush(settings);
    const auto before = plugin->save();

    const std::vector<uint8_t> bytes(data, data + size);
    const bool loaded = plugin->load(bytes);
    const auto after = plugin->save();
    for (uint32_t index = 0; index < count; ++index)
    {
        Clap::ParamInfo info{};
        plugin->params->getInfo(p, index, &info);
        const double value = plugin->value(info.id);
        check(value >= info.minValue && value <= info.maxValue, "a parameter left its range");
    }
    // The processor's blob, exactly, then the host bypass (or nothing) after it.
    const auto parts = HostBypassState::split(data, size);
    check(loaded == (parts.has_value() && isWholeStateBlob(data, parts->processorBytes) &&
                     isAcceptedBlob(data, parts->processorBytes)),
          "the layer and the processor disagree on a blob");
    if (loaded)
    {
        check(plugin->load(after), "a saved state was refused");
        check(plugin->save() == after, "an accepted state did not round-trip");
    }
    else
    {
        check(after == before, "a refused state changed the settings");
    }

    // A short block: finite output.
    const uint32_t channels = (seed & 1u) != 0 ? 2 : 1;
    const uint32_t block = 1 + (seed >> 1) % 128;
    plugin->configs->select(p, channels == 1 ? 1 : 2);
    check(plugin->activate(48000.0, block), "no activation");
    std::vector<std::vector<float>> audio(channels, std::vector<float>(block));
    for (auto& channel : audio)
        for (auto& sample : channel)
            sample = 2.0f * random.nextFloat() - 1.0f;
    audio = plugin->processAll(audio, block);
    plugin->deactivate();
    for (const auto& channel : audio)
        for (const float sample : channel)
            check(std::isfinite(sample) && std::abs(sample) < 1000.0f, "the output is not sane");
    check(clap_host::takeMisbehaviour().empty(), "a call on a wrong thread");
    return 0;
}
