// The CLAP entry point, the factory with its one plug-in, and the C calls of
// the plug-in and its extensions, each handing over to the instance.

#include "ClapEditor.h"
#include "ClapEventLoop.h"
#include "ClapInstance.h"

#include <cstring>

#if defined(_WIN32)
#define QUORVEL_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define QUORVEL_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using QuorvelClap::Instance;

namespace
{
// "audio-effect distortion mono stereo" as the null-terminated list CLAP wants.
const char* const* features()
{
    static const auto words = juce::StringArray::fromTokens(QUORVEL_CLAP_FEATURES, false);
    static const auto list = []
    {
        std::vector<const char*> pointers;
        for (const auto& word : words)
            pointers.push_back(word.toRawUTF8());
        pointers.push_back(nullptr);
        return pointers;
    }();
    return list.data();
}

const Clap::PluginDescriptor* descriptor()
{
    static const Clap::PluginDescriptor described{Clap::version,
                                                  QUORVEL_CLAP_ID,
                                                  QUORVEL_PRODUCT_NAME,
                                                  QUORVEL_COMPANY_NAME,
                                                  QUORVEL_COMPANY_URL,
                                                  "",
                                                  "",
                                                  QUORVEL_VERSION,
                                                  QUORVEL_CLAP_DESCRIPTION,
                                                  features()};
    return &described;
}

Instance& instance(const Clap::Plugin* plugin)
{
    return Instance::of(plugin);
}

// Audio ports: one main input and one main output, both mono or both
// stereo as the chosen configuration says.
constexpr Clap::Id monoConfig = 1, stereoConfig = 2;

const Clap::PluginAudioPorts audioPorts{
    [](const Clap::Plugin*, bool) -> uint32_t { return 1; },
    [](const Clap::Plugin* plugin, uint32_t index, bool isInput, Clap::AudioPortInfo* info)
    {
        if (index != 0 || info == nullptr)
            return false;
        const auto channels = instance(plugin).channels();
        *info = {};
        info->id = isInput ? 0 : 1;
        juce::String(isInput ? "Input" : "Output").copyToUTF8(info->name, sizeof(info->name));
        info->flags = Clap::audioPortIsMain;
        info->channelCount = channels;
        info->portType = channels == 1 ? Clap::portMono : Clap::portStereo;
        info->inPlacePair = isInput ? 1 : 0;
        return true;
    }};

const Clap::PluginAudioPortsConfig audioPortsConfig{
    [](const Clap::Plugin*) -> uint32_t { return 2; },
    [](const Clap::Plugin*, uint32_t index, Clap::AudioPortsConfig* config)
    {
        if (index > 1 || config == nullptr)
            return false;
        const bool mono = index == 0;
        *config = {};
        config->id = mono ? monoConfig : stereoConfig;
        juce::String(mono ? "Mono" : "Stereo").copyToUTF8(config->name, sizeof(config->name));
        config->inputPortCount = config->outputPortCount = 1;
        config->hasMainInput = config->hasMainOutput = true;
        config->mainInputChannelCount = config->mainOutputChannelCount = mono ? 1 : 2;
        config->mainInputPortType = config->mainOutputPortType =
            mono ? Clap::portMono : Clap::portStereo;
        return true;
    },
    [](const Clap::Plugin* plugin, Clap::Id id)
    {
        if (id != monoConfig && id != stereoConfig)
            return false;
        return instance(plugin).selectChannels(id == monoConfig ? 1 : 2);
    }};

const Clap::PluginParams params{
    [](const Clap::Plugin* plugin) { return instance(plugin).parameterCount(); },
    [](const Clap::Plugin* plugin, uint32_t index, Clap::ParamInfo* info)
    { return info != nullptr && instance(plugin).parameterInfo(index, *info); },
    [](const Clap::Plugin* plugin, Clap::Id id, double* value)
    { return value != nullptr && instance(plugin).parameterValue(id, *value); },
    [](const Clap::Plugin* plugin, Clap::Id id, double value, char* text, uint32_t capacity)
    { return instance(plugin).valueToText(id, value, text, capacity); },
    [](const Clap::Plugin* plugin, Clap::Id id, const char* text, double* value)
    { return value != nullptr && instance(plugin).textToValue(id, text, *value); },
    [](const Clap::Plugin* plugin, const Clap::InputEvents* in, const Clap::OutputEvents* out)
    { instance(plugin).flush(in, out); }};

const Clap::PluginState state{[](const Clap::Plugin* plugin, const Clap::OutputStream* stream)
                              { return stream != nullptr && instance(plugin).save(*stream); },
                              [](const Clap::Plugin* plugin, const Clap::InputStream* stream)
                              { return stream != nullptr && instance(plugin).load(*stream); }};

const Clap::PluginLatency latency{[](const Clap::Plugin* plugin)
                                  { return instance(plugin).latency(); }};

const Clap::PluginTail tail{[](const Clap::Plugin*) -> uint32_t { return 0; }};

QuorvelClap::Editor* editorOf(const Clap::Plugin* plugin)
{
    return instance(plugin).editor.get();
}

const Clap::PluginGui gui{
    [](const Clap::Plugin*, const char* api, bool floating) {
        return !floating && api != nullptr &&
               std::strcmp(api, QuorvelClap::Editor::windowApi()) == 0;
    },
    [](const Clap::Plugin*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = QuorvelClap::Editor::windowApi();
        *floating = false;
        return true;
    },
    [](const Clap::Plugin* plugin, const char* api, bool floating)
    {
        if (floating || api == nullptr || std::strcmp(api, QuorvelClap::Editor::windowApi()) != 0)
            return false;
        auto& owner = instance(plugin);
        if (owner.editor == nullptr)
            owner.editor = std::make_unique<QuorvelClap::Editor>(owner);
        return true;
    },
    [](const Clap::Plugin* plugin) { instance(plugin).editor.reset(); },
    [](const Clap::Plugin* plugin, double scale)
    {
        if (editorOf(plugin) == nullptr || !(scale > 0.0))
            return false;
        editorOf(plugin)->setScale(scale);
        return true;
    },
    [](const Clap::Plugin* plugin, uint32_t* width, uint32_t* height)
    {
        if (editorOf(plugin) == nullptr || width == nullptr || height == nullptr)
            return false;
        editorOf(plugin)->size(*width, *height);
        return true;
    },
    [](const Clap::Plugin*) { return false; },
    [](const Clap::Plugin*, Clap::GuiResizeHints*) { return false; },
    // The size is the zoom's: whatever the host offers, that is the answer.
    [](const Clap::Plugin* plugin, uint32_t* width, uint32_t* height)
    {
        if (editorOf(plugin) == nullptr || width == nullptr || height == nullptr)
            return false;
        editorOf(plugin)->size(*width, *height);
        return true;
    },
    [](const Clap::Plugin* plugin, uint32_t width, uint32_t height)
    {
        uint32_t w = 0, h = 0;
        if (editorOf(plugin) != nullptr)
            editorOf(plugin)->size(w, h);
        return editorOf(plugin) != nullptr && w == width && h == height;
    },
    [](const Clap::Plugin* plugin, const Clap::Window* window) {
        return editorOf(plugin) != nullptr && window != nullptr &&
               editorOf(plugin)->attach(*window);
    },
    [](const Clap::Plugin*, const Clap::Window*) { return false; },
    [](const Clap::Plugin*, const char*) {},
    [](const Clap::Plugin* plugin)
    {
        if (editorOf(plugin) == nullptr)
            return false;
        editorOf(plugin)->setVisible(true);
        return true;
    },
    [](const Clap::Plugin* plugin)
    {
        if (editorOf(plugin) == nullptr)
            return false;
        editorOf(plugin)->setVisible(false);
        return true;
    }};

const Clap::PluginPosixFdSupport fdSupport{[](const Clap::Plugin* plugin, int fd, uint32_t)
                                           {
                                               if (auto& loop = instance(plugin).eventLoop)
                                                   loop->onFd(fd);
                                           }};

// The timer also runs what waits for the main thread, for hosts that never
// answer a request for a callback.
const Clap::PluginTimerSupport timerSupport{[](const Clap::Plugin* plugin, Clap::Id)
                                            {
                                                auto& owner = instance(plugin);
                                                if (owner.eventLoop != nullptr)
                                                    owner.eventLoop->onTimer();
                                                owner.onMainThread();
                                            }};

const void* extension(const Clap::Plugin*, const char* id)
{
    if (id == nullptr)
        return nullptr;
    const std::pair<const char*, const void*> extensions[] = {
        {Clap::extAudioPorts, &audioPorts},
        {Clap::extAudioPortsConfig, &audioPortsConfig},
        {Clap::extParams, &params},
        {Clap::extState, &state},
        {Clap::extLatency, &latency},
        {Clap::extTail, &tail},
        {Clap::extGui, &gui},
#if JUCE_LINUX
        {Clap::extPosixFdSupport, &fdSupport},
        {Clap::extTimerSupport, &timerSupport},
#endif
    };
    for (const auto& [name, table] : extensions)
        if (std::strcmp(id, name) == 0)
            return table;
    return nullptr;
}

const Clap::Plugin* createPlugin(const Clap::PluginFactory*, const Clap::Host* host,
                                 const char* pluginId)
{
    if (host == nullptr || pluginId == nullptr || host->clapVersion.major < 1 ||
        std::strcmp(pluginId, QUORVEL_CLAP_ID) != 0)
        return nullptr;
    auto* created = new Instance(host, descriptor());
    auto* plugin = created->plugin();
    plugin->init = [](const Clap::Plugin* p)
    {
        auto& owner = instance(p);
        owner.eventLoop = std::make_unique<QuorvelClap::EventLoop>(owner.host());
        return true;
    };
    plugin->destroy = [](const Clap::Plugin* p) { delete &instance(p); };
    plugin->activate = [](const Clap::Plugin* p, double rate, uint32_t, uint32_t maximum)
    { return instance(p).activate(rate, maximum); };
    plugin->deactivate = [](const Clap::Plugin* p) { instance(p).deactivate(); };
    plugin->startProcessing = [](const Clap::Plugin*) { return true; };
    plugin->stopProcessing = [](const Clap::Plugin*) {};
    plugin->reset = [](const Clap::Plugin* p) { instance(p).reset(); };
    plugin->process = [](const Clap::Plugin* p, const Clap::Process* process)
    { return process != nullptr ? instance(p).process(*process) : Clap::processError; };
    plugin->getExtension = extension;
    plugin->onMainThread = [](const Clap::Plugin* p) { instance(p).onMainThread(); };
    return plugin;
}

const Clap::PluginFactory factory{[](const Clap::PluginFactory*) -> uint32_t { return 1; },
                                  [](const Clap::PluginFactory*, uint32_t index)
                                  { return index == 0 ? descriptor() : nullptr; },
                                  createPlugin};
} // namespace

QUORVEL_CLAP_EXPORT const Clap::PluginEntry clap_entry{
    Clap::version, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void*
    { return id != nullptr && std::strcmp(id, Clap::pluginFactoryId) == 0 ? &factory : nullptr; }};
