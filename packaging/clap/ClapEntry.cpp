// The CLAP entry point, the factory with its one plug-in, and the C calls of
// the plug-in and its extensions, each handing over to the instance.

#include "ClapEditor.h"
#include "ClapEventLoop.h"
#include "ClapInstance.h"
#include "ClapThreadCheck.h"

#include "gui/Layout.h"
#include "processor/FactoryBank.h"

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
    // Both objects are static because the list points into the text of the words, and the words
    // have to be built first and live as long as it does.
    static const auto words = juce::StringArray::fromTokens(QUORVEL_CLAP_FEATURES, false);
    static const auto list = []
    {
        std::vector<const char*> pointers;
        for (const auto& word : words)
            pointers.push_back(word.toRawUTF8());
        // The four words of the example give five pointers; without the last one a host would read
        // past the end.
        pointers.push_back(nullptr);
        return pointers;
    }();
    return list.data();
}

const Clap::PluginDescriptor* descriptor()
{
    // Built at the first request and kept until the module goes, because hosts and plug-ins hold
    // on to its address. Every call returns the same object.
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

// The instance behind a call, once the call is known to be on its thread.
Instance& on(QuorvelClap::Thread thread, const Clap::Plugin* plugin, const char* call)
{
    // The name passed along is the call as CLAP spells it, for the thread check to report. The
    // instance is returned without a failure value, so callers need no test of the result.
    auto& owner = Instance::of(plugin);
    owner.threads.expect(thread, call);
    return owner;
}

Instance& onMain(const Clap::Plugin* plugin, const char* call)
{
    return on(QuorvelClap::Thread::main, plugin, call);
}

Instance& onAudio(const Clap::Plugin* plugin, const char* call)
{
    return on(QuorvelClap::Thread::audio, plugin, call);
}

// The plug-in's own calls.
namespace plugin_calls
{
bool init(const Clap::Plugin* plugin)
{
    // Takes the instance directly instead of through onMain, because the thread check is started
    // only by the next line.
    auto& owner = Instance::of(plugin);
    // CLAP lets a plug-in ask its host for extensions from init on, not while the factory creates
    // it, so the thread check and the event loop get the host here.
    owner.threads.start(owner.host());
    owner.eventLoop = std::make_unique<QuorvelClap::EventLoop>(owner.host());
    return true;
}

void destroy(const Clap::Plugin* plugin)
{
    // The thread is checked before the delete, while the instance still exists. The host may not
    // use the plug-in pointer after this.
    delete &onMain(plugin, "destroy");
}

bool activate(const Clap::Plugin* plugin, double rate, uint32_t, uint32_t maximumFrames)
{
    // The smallest block size is left unused; the largest is passed on, as it bounds the frames of
    // a later process call.
    return onMain(plugin, "activate").activate(rate, maximumFrames);
}

void deactivate(const Clap::Plugin* plugin)
{
    onMain(plugin, "deactivate").deactivate();
}

bool startProcessing(const Clap::Plugin* plugin)
{
    // There is nothing to start, so this and stopProcessing look up the instance purely for the
    // thread check.
    onAudio(plugin, "start_processing");
    return true;
}

void stopProcessing(const Clap::Plugin* plugin)
{
    onAudio(plugin, "stop_processing");
}

void reset(const Clap::Plugin* plugin)
{
    onAudio(plugin, "reset").reset();
}

Clap::ProcessStatus process(const Clap::Plugin* plugin, const Clap::Process* block)
{
    auto& owner = onAudio(plugin, "process");
    // The thread is checked even for a null block, which is then answered with an error and never
    // reaches the instance.
    return block != nullptr ? owner.process(*block) : Clap::processError;
}

void onMainThread(const Clap::Plugin* plugin)
{
    onMain(plugin, "on_main_thread").onMainThread();
}
} // namespace plugin_calls

// Audio ports: one main input and one main output, both mono or both
// stereo as the chosen configuration says.
namespace audio_ports
{
// Ids, not indexes: the list below has mono at index 0 with id 1 and stereo at index 1 with id 2.
// Hosts may store the id, so the numbers must not change.
constexpr Clap::Id monoConfig = 1, stereoConfig = 2;

uint32_t count(const Clap::Plugin* plugin, bool)
{
    onMain(plugin, "audio_ports.count");
    // One port in either direction, which is why the flag goes unread.
    return 1;
}

bool get(const Clap::Plugin* plugin, uint32_t index, bool isInput, Clap::AudioPortInfo* info)
{
    // The channels are those of the configuration chosen now, so the answer changes after a
    // successful select.
    const auto channels = onMain(plugin, "audio_ports.get").channels();
    if (index != 0 || info == nullptr)
        return false;
    *info = {};
    // The input has id 0 and the output id 1, and each names the other as its in-place pair below.
    // A host may therefore pass the same memory for both, and processing has to cope with an
    // output that overwrites its input.
    info->id = isInput ? 0 : 1;
    juce::String(isInput ? "Input" : "Output").copyToUTF8(info->name, sizeof(info->name));
    // Doubles are taken too, and processed in float as every other block.
    info->flags = Clap::audioPortIsMain | Clap::audioPortSupports64Bits;
    info->channelCount = channels;
    info->portType = channels == 1 ? Clap::portMono : Clap::portStereo;
    info->inPlacePair = isInput ? 1 : 0;
    return true;
}

uint32_t configCount(const Clap::Plugin* plugin)
{
    onMain(plugin, "audio_ports_config.count");
    return 2;
}

bool getConfig(const Clap::Plugin* plugin, uint32_t index, Clap::AudioPortsConfig* config)
{
    onMain(plugin, "audio_ports_config.get");
    // The index is unsigned, so this one comparison covers all values outside 0 and 1.
    if (index > 1 || config == nullptr)
        return false;
    const bool mono = index == 0;
    *config = {};
    config->id = mono ? monoConfig : stereoConfig;
    juce::String(mono ? "Mono" : "Stereo").copyToUTF8(config->name, sizeof(config->name));
    // Input and output are set in one assignment, here and below, so the two sides cannot come to
    // differ.
    config->inputPortCount = config->outputPortCount = 1;
    config->hasMainInput = config->hasMainOutput = true;
    config->mainInputChannelCount = config->mainOutputChannelCount = mono ? 1 : 2;
    config->mainInputPortType = config->mainOutputPortType =
        mono ? Clap::portMono : Clap::portStereo;
    return true;
}

bool selectConfig(const Clap::Plugin* plugin, Clap::Id id)
{
    auto& owner = onMain(plugin, "audio_ports_config.select");
    // An unknown id fails before the instance is asked. Id 1 selects one channel and id 2 selects
    // two; the instance may still refuse.
    return (id == monoConfig || id == stereoConfig) &&
           owner.selectChannels(id == monoConfig ? 1 : 2);
}
} // namespace audio_ports

// This table and those below are constants that last until the module is unloaded, so a host may
// keep the pointers that extension gives out.
const Clap::PluginAudioPorts audioPorts{audio_ports::count, audio_ports::get};
const Clap::PluginAudioPortsConfig audioPortsConfig{
    audio_ports::configCount, audio_ports::getConfig, audio_ports::selectConfig};

namespace params
{
uint32_t count(const Clap::Plugin* plugin)
{
    return onMain(plugin, "params.count").parameterCount();
}

bool getInfo(const Clap::Plugin* plugin, uint32_t index, Clap::ParamInfo* info)
{
    auto& owner = onMain(plugin, "params.get_info");
    // The null test comes first, so the reference is formed from a real pointer; getValue and
    // textToValue do the same.
    return info != nullptr && owner.parameterInfo(index, *info);
}

bool getValue(const Clap::Plugin* plugin, Clap::Id id, double* value)
{
    auto& owner = onMain(plugin, "params.get_value");
    return value != nullptr && owner.parameterValue(id, *value);
}

bool valueToText(const Clap::Plugin* plugin, Clap::Id id, double value, char* text,
                 uint32_t capacity)
{
    return onMain(plugin, "params.value_to_text").valueToText(id, value, text, capacity);
}

bool textToValue(const Clap::Plugin* plugin, Clap::Id id, const char* text, double* value)
{
    auto& owner = onMain(plugin, "params.text_to_value");
    return value != nullptr && owner.textToValue(id, text, *value);
}

// On the audio thread while the plug-in is active, on the main thread while not.
void flush(const Clap::Plugin* plugin, const Clap::InputEvents* in, const Clap::OutputEvents* out)
{
    // Whether the plug-in is active has to be known before the right thread can be named, so the
    // instance is looked up here ahead of the check.
    const auto thread =
        Instance::of(plugin).isActive() ? QuorvelClap::Thread::audio : QuorvelClap::Thread::main;
    on(thread, plugin, "params.flush").flush(in, out);
}
} // namespace params

const Clap::PluginParams parameters{params::count,       params::getInfo,     params::getValue,
                                    params::valueToText, params::textToValue, params::flush};

namespace state_calls
{
bool save(const Clap::Plugin* plugin, const Clap::OutputStream* stream)
{
    auto& owner = onMain(plugin, "state.save");
    // A missing stream counts as a failed save, as it does for load below, and leaves the instance
    // untouched.
    return stream != nullptr && owner.save(*stream);
}

bool load(const Clap::Plugin* plugin, const Clap::InputStream* stream)
{
    auto& owner = onMain(plugin, "state.load");
    return stream != nullptr && owner.load(*stream);
}
} // namespace state_calls

const Clap::PluginState state{state_calls::save, state_calls::load};

uint32_t latencyGet(const Clap::Plugin* plugin)
{
    return onMain(plugin, "latency.get").latency();
}

const Clap::PluginLatency latency{latencyGet};

// Either thread may ask.
uint32_t tailGet(const Clap::Plugin* plugin)
{
    return Instance::of(plugin).tail();
}

const Clap::PluginTail tail{tailGet};

namespace gui
{
using QuorvelClap::Editor;

// The open editor, or nothing.
Editor* editorOf(const Clap::Plugin* plugin, const char* call)
{
    // Null before gui.create and again after gui.destroy, so callers have to test it before use.
    return onMain(plugin, call).editor.get();
}

bool isApiSupported(const Clap::Plugin* plugin, const char* api, bool floating)
{
    onMain(plugin, "gui.is_api_supported");
    // Floating windows are refused whatever the API. The name is compared by its text, as the
    // host's string has its own address.
    return !floating && api != nullptr && std::strcmp(api, Editor::windowApi()) == 0;
}

bool getPreferredApi(const Clap::Plugin* plugin, const char** api, bool* floating)
{
    onMain(plugin, "gui.get_preferred_api");
    if (api == nullptr || floating == nullptr)
        return false;
    *api = Editor::windowApi();
    *floating = false;
    return true;
}

bool create(const Clap::Plugin* plugin, const char* api, bool floating)
{
    auto& owner = onMain(plugin, "gui.create");
    if (floating || api == nullptr || std::strcmp(api, Editor::windowApi()) != 0)
        return false;
    // A second create without a destroy keeps the open editor and still succeeds; replacing it
    // would pull the window from under the host.
    if (owner.editor == nullptr)
        owner.editor = std::make_unique<Editor>(owner);
    return true;
}

void destroy(const Clap::Plugin* plugin)
{
    // With no editor open this does nothing.
    onMain(plugin, "gui.destroy").editor.reset();
}

bool setScale(const Clap::Plugin* plugin, double scale)
{
    auto* editor = editorOf(plugin, "gui.set_scale");
    // Written as "not above zero" so that NaN is refused with 0 and -1: NaN <= 0.0 would be false
    // and let it through. A scale of 1.5 passes.
    if (editor == nullptr || !(scale > 0.0))
        return false;
    editor->setScale(scale);
    return true;
}

// Shared by getSize, adjustSize and setSize. On failure the host's numbers are left as they were.
bool size(Editor* editor, uint32_t* width, uint32_t* height)
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    editor->size(*width, *height);
    return true;
}

bool getSize(const Clap::Plugin* plugin, uint32_t* width, uint32_t* height)
{
    return size(editorOf(plugin, "gui.get_size"), width, height);
}

bool canResize(const Clap::Plugin* plugin)
{
    onMain(plugin, "gui.can_resize");
    return false;
}

// The host may not drag the size: it is the zoom's, chosen in the editor,
// and always the fixed size's proportion.
bool getResizeHints(const Clap::Plugin* plugin, Clap::GuiResizeHints* hints)
{
    auto* editor = editorOf(plugin, "gui.get_resize_hints");
    if (hints == nullptr)
        return false;
    // A host may ask before the editor is open; it then gets the panel's own size, which serves
    // for the proportion. With an editor, the size at its present zoom and scale takes its place.
    auto width = static_cast<uint32_t>(Gui::Layout::panel.getWidth());
    auto height = static_cast<uint32_t>(Gui::Layout::panel.getHeight());
    if (editor != nullptr)
        editor->size(width, height);
    *hints = {false, false, true, width, height};
    return true;
}

// The size is the zoom's: whatever the host offers, that is the answer.
bool adjustSize(const Clap::Plugin* plugin, uint32_t* width, uint32_t* height)
{
    // The offered numbers are overwritten unread, so the host learns the size that setSize will
    // accept.
    return size(editorOf(plugin, "gui.adjust_size"), width, height);
}

bool setSize(const Clap::Plugin* plugin, uint32_t width, uint32_t height)
{
    uint32_t w = 0, h = 0;
    // Nothing is resized; the call succeeds if the host offers the size the window already has. At
    // 800 by 600, an offer of 900 by 600 gives false.
    return size(editorOf(plugin, "gui.set_size"), &w, &h) && w == width && h == height;
}

bool setParent(const Clap::Plugin* plugin, const Clap::Window* window)
{
    auto* editor = editorOf(plugin, "gui.set_parent");
    return editor != nullptr && window != nullptr && editor->attach(*window);
}

bool setTransient(const Clap::Plugin* plugin, const Clap::Window*)
{
    onMain(plugin, "gui.set_transient");
    // Transient parents are for floating windows, which create refuses.
    return false;
}

void suggestTitle(const Clap::Plugin* plugin, const char*)
{
    onMain(plugin, "gui.suggest_title");
}

// Does the work for show and hide below, which differ in the flag and in the name given to the
// thread check.
bool show(const Clap::Plugin* plugin, bool visible, const char* call)
{
    auto* editor = editorOf(plugin, call);
    if (editor == nullptr)
        return false;
    editor->setVisible(visible);
    return true;
}

bool show(const Clap::Plugin* plugin)
{
    return show(plugin, true, "gui.show");
}

bool hide(const Clap::Plugin* plugin)
{
    return show(plugin, false, "gui.hide");
}
} // namespace gui

// The entries are matched by position. getSize and adjustSize have the same signature, as do show
// and hide, so swapping two of them would still compile. Of the two functions named show, the
// field's type picks the one that takes just the plug-in.
const Clap::PluginGui guiCalls{
    gui::isApiSupported, gui::getPreferredApi, gui::create,         gui::destroy,    gui::setScale,
    gui::getSize,        gui::canResize,       gui::getResizeHints, gui::adjustSize, gui::setSize,
    gui::setParent,      gui::setTransient,    gui::suggestTitle,   gui::show,       gui::hide};

void onFd(const Clap::Plugin* plugin, int fd, uint32_t)
{
    // The loop exists from init on, so an earlier call finds a null pointer and is dropped.
    if (auto& loop = onMain(plugin, "posix_fd_support.on_fd").eventLoop)
        loop->onFd(fd);
}

const Clap::PluginPosixFdSupport fdSupport{onFd};

// The timer also runs what waits for the main thread, for hosts that never
// answer a request for a callback.
void onTimer(const Clap::Plugin* plugin, Clap::Id)
{
    auto& owner = onMain(plugin, "timer_support.on_timer");
    // The loop runs first, so work it leaves for the main thread can be done in the same tick.
    if (owner.eventLoop != nullptr)
        owner.eventLoop->onTimer();
    owner.onMainThread();
}

const Clap::PluginTimerSupport timerSupport{onTimer};

// A factory preset, found by the preset provider below: its name is the key.
bool loadPreset(const Clap::Plugin* plugin, uint32_t kind, const char* location, const char* key)
{
    auto& owner = onMain(plugin, "preset_load.from_location");
    // The key is looked up only when the kind and the null location match what the provider
    // declared; anything else is a failed load.
    const bool loaded =
        kind == Clap::presetLocationPlugin && location == nullptr && owner.loadFactoryPreset(key);
    // The host may know the extension under several ids. The first one it answers gets the result
    // and the loop ends, so it is told once. A host with none of them still has the return value.
    for (const auto* id : Clap::extPresetLoadIds)
        if (const auto* host = owner.hostExtension<Clap::HostPresetLoad>(id))
        {
            if (loaded)
                host->loaded(owner.host(), kind, location, key);
            else
                host->onError(owner.host(), kind, location, key, 0,
                              "no such factory preset in this plug-in");
            break;
        }
    return loaded;
}

const Clap::PluginPresetLoad presetLoad{loadPreset};

namespace remote_controls
{
uint32_t count(const Clap::Plugin* plugin)
{
    return onMain(plugin, "remote_controls.count").remoteControlsPageCount();
}

bool get(const Clap::Plugin* plugin, uint32_t index, Clap::RemoteControlsPage* page)
{
    auto& owner = onMain(plugin, "remote_controls.get");
    return page != nullptr && owner.remoteControlsPage(index, *page);
}
} // namespace remote_controls

const Clap::PluginRemoteControls remoteControls{remote_controls::count, remote_controls::get};

const void* extension(const Clap::Plugin*, const char* id)
{
    if (id == nullptr)
        return nullptr;
    for (const auto* presetLoadId : Clap::extPresetLoadIds)
        if (std::strcmp(id, presetLoadId) == 0)
            return &presetLoad;
    for (const auto* remoteControlsId : Clap::extRemoteControlsIds)
        if (std::strcmp(id, remoteControlsId) == 0)
            return &remoteControls;
    const std::pair<const char*, const void*> extensions[] = {
        {Clap::extAudioPorts, &audioPorts},
        {Clap::extAudioPortsConfig, &audioPortsConfig},
        {Clap::extParams, &parameters},
        {Clap::extState, &state},
        {Clap::extLatency, &latency},
        {Clap::extTail, &tail},
        {Clap::extGui, &guiCalls},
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

namespace factory_calls
{
uint32_t count(const Clap::PluginFactory*)
{
    return 1;
}

const Clap::PluginDescriptor* describe(const Clap::PluginFactory*, uint32_t index)
{
    return index == 0 ? descriptor() : nullptr;
}

const Clap::Plugin* create(const Clap::PluginFactory*, const Clap::Host* host, const char* pluginId)
{
    // The null tests have to come first, since the version is read through the host pointer and
    // strcmp needs real strings. A host of major version 0 is turned away.
    if (host == nullptr || pluginId == nullptr || host->clapVersion.major < 1 ||
        std::strcmp(pluginId, QUORVEL_CLAP_ID) != 0)
        return nullptr;
    // Ownership passes to the host with the returned pointer: the instance lives until the host
    // calls destroy, which deletes it.
    auto* plugin = (new Instance(host, descriptor()))->plugin();
    // The calls are filled in here because they are private to this file. A new field in
    // Clap::Plugin needs its line here too, or the host would call whatever the structure was
    // created with.
    plugin->init = plugin_calls::init;
    plugin->destroy = plugin_calls::destroy;
    plugin->activate = plugin_calls::activate;
    plugin->deactivate = plugin_calls::deactivate;
    plugin->startProcessing = plugin_calls::startProcessing;
    plugin->stopProcessing = plugin_calls::stopProcessing;
    plugin->reset = plugin_calls::reset;
    plugin->process = plugin_calls::process;
    plugin->getExtension = extension;
    plugin->onMainThread = plugin_calls::onMainThread;
    return plugin;
}
} // namespace factory_calls

const Clap::PluginFactory factory{factory_calls::count, factory_calls::describe,
                                  factory_calls::create};

// Preset discovery: one provider, whose presets live in the plug-in itself
// (the factory bank), each loaded by its name through preset_load.
namespace preset_discovery
{
const Clap::PresetProviderDescriptor providerDescriptor{
    Clap::version, QUORVEL_CLAP_ID ".factory-presets", QUORVEL_PRODUCT_NAME " factory presets",
    QUORVEL_COMPANY_NAME};

// Keeps the table of calls and the indexer in one allocation, so each provider talks to the
// indexer it was created for.
struct Provider
{
    Clap::PresetProvider calls;
    const Clap::PresetIndexer* indexer;
};

bool init(const Clap::PresetProvider* provider)
{
    const auto* indexer = static_cast<const Provider*>(provider->providerData)->indexer;
    // The null location belongs to the plug-in kind. getMetadata and loadPreset accept just this
    // pair, so the three have to be changed together.
    const Clap::PresetLocation bank{Clap::presetIsFactoryContent, "Factory presets",
                                    Clap::presetLocationPlugin, nullptr};
    // If the indexer refuses the location, init fails with it, as there would be nothing to offer.
    return indexer->declareLocation(indexer, &bank);
}

void destroy(const Clap::PresetProvider* provider)
{
    // Deletes the whole Provider through its data pointer, not the table of calls inside it, which
    // was never allocated by itself.
    delete static_cast<const Provider*>(provider->providerData);
}

bool getMetadata(const Clap::PresetProvider*, uint32_t kind, const char* location,
                 const Clap::PresetMetadataReceiver* receiver)
{
    if (kind != Clap::presetLocationPlugin || location != nullptr || receiver == nullptr)
        return false;
    const Clap::UniversalPluginId plugin{"clap", QUORVEL_CLAP_ID};
    for (const auto& preset : factoryBank)
    {
        // The name is passed twice, for display and as the load key that loadPreset later
        // receives, so renaming a preset also changes its key. When the receiver has had enough
        // the loop stops, and the call still counts as a success.
        if (!receiver->beginPreset(receiver, preset.name, preset.name))
            break;
        receiver->addPluginId(receiver, &plugin);
        receiver->setFlags(receiver, Clap::presetIsFactoryContent);
        receiver->addCreator(receiver, QUORVEL_COMPANY_NAME);
        receiver->setDescription(receiver, preset.description);
    }
    return true;
}

const void* getExtension(const Clap::PresetProvider*, const char*)
{
    return nullptr;
}

uint32_t count(const Clap::PresetDiscoveryFactory*)
{
    return 1;
}

const Clap::PresetProviderDescriptor* describe(const Clap::PresetDiscoveryFactory*, uint32_t index)
{
    return index == 0 ? &providerDescriptor : nullptr;
}

const Clap::PresetProvider* create(const Clap::PresetDiscoveryFactory*,
                                   const Clap::PresetIndexer* indexer, const char* id)
{
    if (indexer == nullptr || id == nullptr || std::strcmp(id, providerDescriptor.id) != 0)
        return nullptr;
    // The data pointer starts as null because the object's address is not known until it exists;
    // the next line sets it, and both init and destroy depend on it.
    auto* provider = new Provider{
        {&providerDescriptor, nullptr, init, destroy, getMetadata, getExtension}, indexer};
    provider->calls.providerData = provider;
    return &provider->calls;
}
} // namespace preset_discovery

const Clap::PresetDiscoveryFactory presetDiscovery{
    preset_discovery::count, preset_discovery::describe, preset_discovery::create};

namespace entry_calls
{
bool init(const char*)
{
    // Nothing is shared by the whole module that would need setting up; what a plug-in needs is
    // made with its instance, so deinit has nothing to undo.
    return true;
}

void deinit() {}

const void* getFactory(const char* id)
{
    if (id == nullptr)
        return nullptr;
    // Ids are compared by text, and an unknown one gets null, which a host reads as "not offered".
    // The discovery factory answers to both of its ids.
    if (std::strcmp(id, Clap::pluginFactoryId) == 0)
        return &factory;
    for (const auto* presetDiscoveryId : Clap::presetDiscoveryFactoryIds)
        if (std::strcmp(id, presetDiscoveryId) == 0)
            return &presetDiscovery;
    return nullptr;
}
} // namespace entry_calls
} // namespace

// A constant at namespace scope is normally private to its file; the extern "C" in the macro makes
// it visible under the plain name clap_entry, which is what hosts look up.
QUORVEL_CLAP_EXPORT const Clap::PluginEntry clap_entry{
    Clap::version, entry_calls::init, entry_calls::deinit, entry_calls::getFactory};
