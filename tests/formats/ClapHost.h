#pragma once

// A CLAP host of our own for tests: it loads a built plug-in file as hosts
// do (dlopen or LoadLibrary, clap_entry, the plug-in factory), offers the
// host extensions Quorvel asks for, and records what the plug-in tells it.
// It links no JUCE code.

#include "ClapAbi.h"
#include "InBlocks.h"
#include "ModuleLoader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <poll.h>
#endif

namespace clap_host
{
// What plug-ins told the hosts here of breaking the ABI (clap.log, host
// misbehaving): a test finds it empty, or takes what it provoked.
inline std::mutex misbehaviourLock;
// One list for all hosts in the program, so a report stays here until some test takes it, even
// after the host that received it is gone. Hold misbehaviourLock for each access.
inline std::vector<std::string> misbehaviour;

inline std::vector<std::string> takeMisbehaviour()
{
    const std::lock_guard<std::mutex> hold(misbehaviourLock);
    // Reading and emptying happen under one lock, so a report that arrives meanwhile is either in
    // this result or kept for the next call, and none is returned twice.
    return std::exchange(misbehaviour, {});
}

// The plug-in file, loaded and its entry initialised for as long as it lives.
class Module
{
public:
    // Failure is left in the members rather than thrown: library stays null if the file did not
    // open, entry if the symbol is absent, and factory if init or getFactory failed. Callers test
    // these before use.
    explicit Module(const std::string& path)
    {
        library = module_loader::open(path);
        if (library != nullptr)
            entry =
                static_cast<const Clap::PluginEntry*>(module_loader::symbol(library, "clap_entry"));
        // init has to succeed before the entry is asked for a factory, and it gets the path of the
        // plug-in file so that the plug-in can find what lies beside it.
        if (entry != nullptr && entry->init(path.c_str()))
            factory =
                static_cast<const Clap::PluginFactory*>(entry->getFactory(Clap::pluginFactoryId));
    }

    // A plug-in linked into the program itself.
    explicit Module(const Clap::PluginEntry* linked) : entry(linked)
    {
        // A linked entry has no file of its own, so init gets an empty path. The entry pointer
        // must not be null here, since it is used unchecked.
        if (entry->init(""))
            factory =
                static_cast<const Clap::PluginFactory*>(entry->getFactory(Clap::pluginFactoryId));
    }

    ~Module()
    {
        // factory is set only after init succeeded, so this test keeps deinit from following a
        // failed init.
        if (factory != nullptr)
            entry->deinit();
        // The module stays loaded: JUCE's statics live in it, and hosts keep
        // plug-in files loaded for the life of the process too.
    }

    module_loader::Handle library = nullptr;
    const Clap::PluginEntry* entry = nullptr;
    const Clap::PluginFactory* factory = nullptr;
};

// Events in a block, for the plug-in's input list.
class EventList
{
public:
    // Events are kept in the order they are added and are not sorted by time. time is a frame
    // offset within the block, so 0 means its first sample.
    void addValue(uint32_t time, Clap::Id id, double value)
    {
        Clap::EventParamValue event{};
        event.header = {sizeof(event), time, Clap::coreEventSpace, Clap::eventParamValue, 0};
        event.paramId = id;
        // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        event.noteId = event.portIndex = event.channel = event.key = -1;
        event.value = value;
        values.push_back(event);
    }

    // A global modulation, the same layout as a value with the amount for it.
    void addModulation(uint32_t time, Clap::Id id, double amount)
    {
        addValue(time, id, amount);
        values.back().header.type = Clap::eventParamMod;
    }

    const Clap::InputEvents* input()
    {
        // The callbacks are plain function pointers and capture nothing, so ctx carries the
        // object. It is set again on each call, which keeps it right even if the EventList was
        // copied since the last one.
        list.ctx = this;
        list.size = [](const Clap::InputEvents* l)
        { return static_cast<uint32_t>(static_cast<EventList*>(l->ctx)->values.size()); };
        list.get = [](const Clap::InputEvents* l, uint32_t index) -> const Clap::EventHeader*
        {
            auto& all = static_cast<EventList*>(l->ctx)->values;
            // The plug-in gets a pointer into the vector, so values must not change while a
            // process or flush call is using the list. An index past the end gives null.
            return index < all.size() ? &all[index].header : nullptr;
        };
        return &list;
    }

    // Reading does not consume events. A caller that uses the list for several blocks clears this
    // between them, or the same changes are sent again with each block.
    std::vector<Clap::EventParamValue> values;

private:
    Clap::InputEvents list{};
};

// What the plug-in sent back: every event's type, parameter and value.
struct SentEvent
{
    uint16_t type;
    Clap::Id paramId;
    // Stays 0.0 for gesture events, which carry no value.
    double value;
};

class OutputList
{
public:
    const Clap::OutputEvents* output()
    {
        list.ctx = this;
        // Copies what it needs out of the event during the call, so the plug-in may reuse its
        // memory afterwards. push_back can allocate while audio is processed, so a test that
        // counts allocations reserves room in events first.
        list.tryPush = [](const Clap::OutputEvents* l, const Clap::EventHeader* event)
        {
            auto& sent = static_cast<OutputList*>(l->ctx)->events;
            if (event->type == Clap::eventParamValue)
            {
                const auto* value = reinterpret_cast<const Clap::EventParamValue*>(event);
                sent.push_back({event->type, value->paramId, value->value});
            }
            else
            {
                // Anything that is not a parameter value is read as a gesture, so this list suits
                // only plug-ins that send those two kinds. Another kind needs its own branch, or
                // its bytes would be misread as a gesture's.
                const auto* gesture = reinterpret_cast<const Clap::EventParamGesture*>(event);
                sent.push_back({event->type, gesture->paramId, 0.0});
            }
            return true;
        };
        return &list;
    }

    std::vector<SentEvent> events;

private:
    Clap::OutputEvents list{};
};

// The host side of one plug-in instance.
class Host
{
public:
    // The counters only record requests. Nothing is carried out by itself: a test answers a
    // restart with deactivate and activate, and a callback with Plugin::onMainThread.
    int restartRequests = 0;
    int callbackRequests = 0;
    int latencyChanges = 0;
    int flushRequests = 0;
    std::vector<uint32_t> rescans; // their flags
    // The answer given to the next requestResize. A refused request is still added to
    // resizeRequests, so a test can check the size that was asked for.
    bool acceptResize = true;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::map<int, uint32_t> fds;
    std::map<Clap::Id, uint32_t> timers;                  // id -> period in ms
    std::vector<std::string> presetsLoaded, presetErrors; // their load keys

    Host()
    {
        clap.clapVersion = Clap::version;
        // Each callback finds its way back to this object through hostData, by way of self().
        clap.hostData = this;
        clap.name = "Quorvel test host";
        clap.vendor = clap.url = clap.version = "";
        clap.getExtension = [](const Clap::Host* h, const char* id) -> const void*
        { return self(h).extension(id); };
        clap.requestRestart = [](const Clap::Host* h) { ++self(h).restartRequests; };
        clap.requestProcess = [](const Clap::Host*) {};
        clap.requestCallback = [](const Clap::Host* h) { ++self(h).callbackRequests; };

        latency.changed = [](const Clap::Host* h) { ++self(h).latencyChanges; };
        params.rescan = [](const Clap::Host* h, uint32_t flags)
        { self(h).rescans.push_back(flags); };
        params.clear = [](const Clap::Host*, Clap::Id, uint32_t) {};
        params.requestFlush = [](const Clap::Host* h) { ++self(h).flushRequests; };
        state.markDirty = [](const Clap::Host*) {};
        gui.resizeHintsChanged = [](const Clap::Host*) {};
        gui.requestResize = [](const Clap::Host* h, uint32_t width, uint32_t height)
        {
            self(h).resizeRequests.emplace_back(width, height);
            return self(h).acceptResize;
        };
        gui.requestShow = gui.requestHide = [](const Clap::Host*) { return true; };
        gui.closed = [](const Clap::Host*, bool) {};
        // One function serves both calls, since registering and modifying alike store the latest
        // flags for the descriptor.
        fdSupport.registerFd = fdSupport.modifyFd = [](const Clap::Host* h, int fd, uint32_t flags)
        {
            self(h).fds[fd] = flags;
            return true;
        };
        // erase returns how many entries it removed, so taking away a descriptor that was never
        // registered, or was already removed, answers false.
        fdSupport.unregisterFd = [](const Clap::Host* h, int fd)
        { return self(h).fds.erase(fd) == 1; };
        timerSupport.registerTimer = [](const Clap::Host* h, uint32_t period, Clap::Id* id)
        {
            // The counter is shared by all hosts, so two plug-ins in one test never hold the same
            // timer id and a mixed-up id shows. Ids begin at 1.
            static Clap::Id next = 1;
            *id = next++;
            self(h).timers[*id] = period;
            return true;
        };
        timerSupport.unregisterTimer = [](const Clap::Host* h, Clap::Id id)
        { return self(h).timers.erase(id) == 1; };
        // While onAudioThread runs, the thread that made the host stops counting as the main
        // thread. Without the second condition one thread would be both, and a main-thread call
        // made from audio code would go unnoticed.
        threadCheck.isMainThread = [](const Clap::Host* h)
        { return std::this_thread::get_id() == self(h).mainThread && audioCalls == 0; };
        threadCheck.isAudioThread = [](const Clap::Host*) { return audioCalls > 0; };
        presetLoad.loaded = [](const Clap::Host* h, uint32_t, const char*, const char* key)
        { self(h).presetsLoaded.emplace_back(key != nullptr ? key : ""); };
        presetLoad.onError =
            [](const Clap::Host* h, uint32_t, const char*, const char* key, int32_t, const char*)
        { self(h).presetErrors.emplace_back(key != nullptr ? key : ""); };
        log.log = [](const Clap::Host*, int32_t severity, const char* message)
        {
            // Ordinary messages are dropped; only the severity that accuses the host of breaking
            // the ABI is kept, because the tests fail on anything in that list.
            if (severity != Clap::logHostMisbehaving)
                return;
            const std::lock_guard<std::mutex> hold(misbehaviourLock);
            misbehaviour.emplace_back(message);
        };
    }

    // A copy's hostData would still point at the original, so the plug-in's calls would be
    // recorded in the wrong object.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The address stays valid for as long as the Host lives. Set another name before handing this
    // to createPlugin, as a plug-in may read the name while it is being created.
    const Clap::Host* get() const { return &clap; }
    // Some plug-ins treat hosts they know by name differently.
    void named(const char* name) { clap.name = name; }

    // The thread that made the host is its main thread; a thread is the
    // audio thread while it makes the calls that the ABI keeps for audio.
    template <typename Call> auto onAudioThread(Call&& call)
    {
        // The destructor lowers the count after the call's result is ready, and also if the call
        // throws. It is a count and not a flag so that nested calls work: the inner one going from
        // 2 to 1 leaves the thread an audio thread.
        struct Scope
        {
            Scope() { ++audioCalls; }
            ~Scope() { --audioCalls; }
        } audio;
        return call();
    }

private:
    static Host& self(const Clap::Host* h) { return *static_cast<Host*>(h->hostData); }

    const void* extension(const char* id) const
    {
        // Each table is a member, so the pointers handed out last as long as the host. To offer
        // another extension, fill its table in the constructor and add it here; an id not listed
        // gets null, which tells the plug-in the host lacks it.
        const std::pair<const char*, const void*> offered[] = {
            {Clap::extLatency, &latency},
            {Clap::extParams, &params},
            {Clap::extState, &state},
            {Clap::extGui, &gui},
            {Clap::extPosixFdSupport, &fdSupport},
            {Clap::extTimerSupport, &timerSupport},
            {Clap::extThreadCheck, &threadCheck},
            {Clap::extLog, &log},
            {Clap::extPresetLoadIds[0], &presetLoad},
        };
        for (const auto& [name, table] : offered)
            if (id != nullptr && std::strcmp(id, name) == 0)
                return table;
        return nullptr;
    }

    Clap::Host clap{};
    Clap::HostLatency latency{};
    Clap::HostParams params{};
    Clap::HostState state{};
    Clap::HostGui gui{};
    Clap::HostPosixFdSupport fdSupport{};
    Clap::HostTimerSupport timerSupport{};
    Clap::HostThreadCheck threadCheck{};
    Clap::HostLog log{};
    Clap::HostPresetLoad presetLoad{};
    std::thread::id mainThread = std::this_thread::get_id();
    // Per thread and shared by all hosts: another thread sees its own zero, so it is not taken for
    // the audio thread while this one processes.
    static inline thread_local int audioCalls = 0;
};

// A preset as a preset provider describes it.
struct DiscoveredPreset
{
    std::string name, key, description;
    uint32_t location;            // kind
    std::vector<std::string> ids; // the plug-ins it applies to, "abi:id"
    uint32_t flags = 0;
};

// What an indexer learns from the plug-in file's preset discovery factory:
// every provider's locations, crawled for their presets, in their order.
inline std::vector<DiscoveredPreset> discoverPresets(const Module& module)
{
    // The ids are tried in order and the first one answered wins. A plug-in that answers none
    // simply has no presets, and the result is empty.
    const void* found = nullptr;
    for (const auto* id : Clap::presetDiscoveryFactoryIds)
        if ((found = module.entry->getFactory(id)) != nullptr)
            break;
    const auto* factory = static_cast<const Clap::PresetDiscoveryFactory*>(found);
    std::vector<DiscoveredPreset> presets;
    if (factory == nullptr)
        return presets;

    // The state shared by the indexer and the receiver: init fills locations, and getMetadata adds
    // to the presets that are returned.
    struct Crawl
    {
        std::vector<Clap::PresetLocation> locations;
        std::vector<DiscoveredPreset>* presets;
        uint32_t kind = 0; // of the location being crawled
    } crawl{{}, &presets};
    Clap::PresetIndexer indexer{};
    indexer.clapVersion = Clap::version;
    indexer.name = "Quorvel test indexer";
    indexer.vendor = indexer.url = indexer.version = "";
    indexer.indexerData = &crawl;
    indexer.declareFiletype = [](const Clap::PresetIndexer*, const Clap::PresetFiletype*)
    { return true; };
    indexer.declareLocation = [](const Clap::PresetIndexer* i, const Clap::PresetLocation* where)
    {
        // Copies the struct but not the strings it points to, so a location is used only while its
        // provider still exists.
        static_cast<Crawl*>(i->indexerData)->locations.push_back(*where);
        return true;
    };
    indexer.declareSoundpack = [](const Clap::PresetIndexer*, const void*) { return true; };
    indexer.getExtension = [](const Clap::PresetIndexer*, const char*) -> const void*
    { return nullptr; };

    Clap::PresetMetadataReceiver receiver{};
    receiver.receiverData = &crawl;
    receiver.onError = [](const Clap::PresetMetadataReceiver*, int32_t, const char*) {};
    receiver.beginPreset =
        [](const Clap::PresetMetadataReceiver* r, const char* name, const char* key)
    {
        auto& crawling = *static_cast<Crawl*>(r->receiverData);
        // Starts a new entry at the back of the list. The receiver calls that follow (ids, flags,
        // description) fill that last entry, so they count on beginPreset having come first.
        crawling.presets->push_back(
            {name != nullptr ? name : "", key != nullptr ? key : "", "", crawling.kind});
        return true;
    };
    receiver.addPluginId =
        [](const Clap::PresetMetadataReceiver* r, const Clap::UniversalPluginId* id)
    {
        // Joins the two parts with a colon: abi "clap" and id "a.b" become "clap:a.b".
        static_cast<Crawl*>(r->receiverData)
            ->presets->back()
            .ids.push_back(std::string(id->abi) + ":" + id->id);
    };
    receiver.setSoundpackId = [](const Clap::PresetMetadataReceiver*, const char*) {};
    receiver.setFlags = [](const Clap::PresetMetadataReceiver* r, uint32_t flags)
    { static_cast<Crawl*>(r->receiverData)->presets->back().flags = flags; };
    receiver.addCreator = [](const Clap::PresetMetadataReceiver*, const char*) {};
    receiver.setDescription = [](const Clap::PresetMetadataReceiver* r, const char* text)
    { static_cast<Crawl*>(r->receiverData)->presets->back().description = text; };
    receiver.setTimestamps = [](const Clap::PresetMetadataReceiver*, uint64_t, uint64_t) {};
    receiver.addFeature = [](const Clap::PresetMetadataReceiver*, const char*) {};
    receiver.addExtraInfo = [](const Clap::PresetMetadataReceiver*, const char*, const char*) {};

    for (uint32_t index = 0; index < factory->count(factory); ++index)
    {
        const auto* descriptor = factory->getDescriptor(factory, index);
        const auto* provider = factory->create(factory, &indexer, descriptor->id);
        if (provider == nullptr || !provider->init(provider))
            continue;
        for (const auto& location : crawl.locations)
        {
            // Set before getMetadata, because beginPreset copies the kind into each preset it
            // starts.
            crawl.kind = location.kind;
            provider->getMetadata(provider, location.kind, location.location, &receiver);
        }
        // Emptied so that the next provider does not crawl this one's locations again, and before
        // destroy, which may free the strings they point to.
        crawl.locations.clear();
        provider->destroy(provider);
    }
    return presets;
}

// One plug-in instance with its extensions, destroyed with the object.
class Plugin
{
public:
    Plugin(const Module& module, const char* id, const char* hostName = nullptr)
    {
        // The name must be in place before createPlugin, so that a plug-in which adapts to certain
        // hosts sees it from the start.
        if (hostName != nullptr)
            host.named(hostName);
        if (module.factory == nullptr)
            return;
        plugin = module.factory->createPlugin(module.factory, host.get(), id);
        // If init fails, plugin stays set so that the destructor still destroys it, but the
        // extension pointers stay null. If creation fails, plugin itself is null.
        if (plugin == nullptr || !plugin->init(plugin))
            return;
        // Extensions are asked for only after init, as CLAP requires. One the plug-in does not
        // offer is left null.
        ports = extension<Clap::PluginAudioPorts>(Clap::extAudioPorts);
        configs = extension<Clap::PluginAudioPortsConfig>(Clap::extAudioPortsConfig);
        params = extension<Clap::PluginParams>(Clap::extParams);
        state = extension<Clap::PluginState>(Clap::extState);
        latency = extension<Clap::PluginLatency>(Clap::extLatency);
        tail = extension<Clap::PluginTail>(Clap::extTail);
        gui = extension<Clap::PluginGui>(Clap::extGui);
        fdSupport = extension<Clap::PluginPosixFdSupport>(Clap::extPosixFdSupport);
        timerSupport = extension<Clap::PluginTimerSupport>(Clap::extTimerSupport);
    }

    ~Plugin()
    {
        if (plugin == nullptr)
            return;
        // The ABI's order is stop, deactivate, destroy, with the stop made as an audio-thread
        // call. Each step runs only if activate got that far.
        if (processing)
            host.onAudioThread([this] { plugin->stopProcessing(plugin); });
        if (active)
            plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    // A copy would destroy the same plug-in twice, and the plug-in holds the address of the host
    // inside this very object.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The cast trusts the caller to pair the type with the right id. extension<void> serves to
    // check that something is not offered. plugin must not be null.
    template <typename Extension> const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(plugin->getExtension(plugin, id));
    }

    bool activate(double rate, uint32_t maximumBlock)
    {
        // Blocks may be from 1 to maximumBlock frames long. If activation works but
        // startProcessing refuses, the result is false while active stays true, so deactivate and
        // the destructor still undo the activation.
        active = plugin->activate(plugin, rate, 1, maximumBlock);
        processing =
            active && host.onAudioThread([this] { return plugin->startProcessing(plugin); });
        return processing;
    }

    void deactivate()
    {
        if (processing)
            host.onAudioThread([this] { plugin->stopProcessing(plugin); });
        if (active)
            plugin->deactivate(plugin);
        // With the flags cleared, a second call does nothing, so callers may deactivate without
        // knowing whether the plug-in is active.
        active = processing = false;
    }

    // One block through the plug-in, in place or from `in` to `out`.
    Clap::ProcessStatus process(float* const* in, float* const* out, uint32_t channels,
                                uint32_t frames, EventList* events = nullptr,
                                OutputList* sent = nullptr)
    {
        // Stand in when the caller passes no lists, so the plug-in gets valid, empty lists and
        // never null ones.
        EventList none;
        OutputList ignored;
        Clap::AudioBuffer input{const_cast<float**>(in), nullptr, channels, 0, 0};
        Clap::AudioBuffer output{const_cast<float**>(out), nullptr, channels, 0, 0};
        Clap::Process block{};
        // In CLAP, -1 says that the host has no steady sample clock to offer.
        block.steadyTime = -1;
        block.framesCount = frames;
        block.audioInputs = &input;
        block.audioOutputs = &output;
        block.audioInputsCount = block.audioOutputsCount = 1;
        block.inEvents = (events != nullptr ? events : &none)->input();
        block.outEvents = (sent != nullptr ? sent : &ignored)->output();
        return host.onAudioThread([&] { return plugin->process(plugin, &block); });
    }

    // One block of 64-bit samples, in place, as a host that asks for them
    // hands it over.
    Clap::ProcessStatus processDoubles(double* const* audio, uint32_t channels, uint32_t frames)
    {
        EventList none;
        OutputList ignored;
        // The 32-bit pointer is null and the 64-bit one set, the reverse of process(): this is how
        // the plug-in tells which sample type it was given.
        Clap::AudioBuffer buffer{nullptr, const_cast<double**>(audio), channels, 0, 0};
        Clap::Process block{};
        block.steadyTime = -1;
        block.framesCount = frames;
        block.audioInputs = block.audioOutputs = &buffer;
        block.audioInputsCount = block.audioOutputsCount = 1;
        block.inEvents = none.input();
        block.outEvents = ignored.output();
        return host.onAudioThread([&] { return plugin->process(plugin, &block); });
    }

    // A preset the preset provider named, loaded through preset-load.
    bool loadPreset(uint32_t kind, const char* location, const char* key)
    {
        // A plug-in without the extension makes this return false, the same as a preset that is
        // refused; the host's presetErrors tells the two apart if the plug-in reported the
        // refusal.
        const auto* load = extension<Clap::PluginPresetLoad>(Clap::extPresetLoadIds[0]);
        return load != nullptr && load->fromLocation(plugin, kind, location, key);
    }

    // Whole signals ([channel][frame]) in blocks of `block` frames.
    std::vector<std::vector<float>> processAll(std::vector<std::vector<float>> audio,
                                               uint32_t block)
    {
        return inBlocks(std::move(audio), block,
                        [this](auto... arguments) { process(arguments...); });
    }

    // Sets parameters while no audio runs, through the params flush: on the
    // audio thread while the plug-in is active, as the ABI wants.
    void flush(EventList& events, OutputList* sent = nullptr)
    {
        OutputList ignored;
        // The events are not cleared afterwards; a caller that keeps the list clears it before
        // using it again.
        const auto call = [&]
        { params->flush(plugin, events.input(), (sent != nullptr ? sent : &ignored)->output()); };
        if (active)
            host.onAudioThread(call);
        else
            call();
    }

    // What the editor has sent the host since the last flush, taken by one.
    std::vector<SentEvent> takeEditorChanges()
    {
        // A flush with no input changes no parameter from the host's side; it only gives the
        // plug-in a chance to push what it has queued.
        EventList none;
        OutputList sent;
        flush(none, &sent);
        return sent.events;
    }

    // The host answers the plug-in's request for a callback.
    void onMainThread() { plugin->onMainThread(plugin); }

    double value(Clap::Id id) const
    {
        // If getValue writes nothing, -1.0 comes back.
        double v = -1.0;
        params->getValue(plugin, id, &v);
        return v;
    }

    std::vector<uint8_t> save() const
    {
        std::vector<uint8_t> bytes;
        Clap::OutputStream out{&bytes, [](const Clap::OutputStream* s, const void* data, uint64_t n)
                               {
                                   auto* into = static_cast<std::vector<uint8_t>*>(s->ctx);
                                   const auto* from = static_cast<const uint8_t*>(data);
                                   into->insert(into->end(), from, from + n);
                                   // Reports all n bytes as written, so the plug-in never meets a
                                   // short write here.
                                   return static_cast<int64_t>(n);
                               }};
        // A failed save gives an empty vector, even if some bytes were already written.
        return state->save(plugin, &out) ? bytes : std::vector<uint8_t>{};
    }

    // Hands the bytes over in small pieces, as a host reading a file may.
    bool load(const std::vector<uint8_t>& bytes) const
    {
        struct Reader
        {
            const std::vector<uint8_t>& bytes;
            size_t at = 0;
        } reader{bytes};
        Clap::InputStream in{&reader, [](const Clap::InputStream* s, void* data, uint64_t n)
                             {
                                 auto& r = *static_cast<Reader*>(s->ctx);
                                 // Gives at most 7 bytes at a time, so the plug-in has to keep
                                 // reading until it has everything. For a 20-byte state read 16 at
                                 // a time, the calls return 7, 7, 6 and then 0, which marks the
                                 // end.
                                 const auto count = std::min<uint64_t>(
                                     {n, uint64_t{7}, uint64_t{r.bytes.size() - r.at}});
                                 if (count > 0)
                                     std::memcpy(data, r.bytes.data() + r.at, count);
                                 r.at += count;
                                 return static_cast<int64_t>(count);
                             }};
        return state->load(plugin, &in);
    }

    // Serves the plug-in's descriptors and timers for a while, as a host's
    // main loop would.
    void runMainLoop(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
        {
#if !defined(_WIN32)
            // Built afresh on each pass, since the plug-in may add or remove descriptors in its
            // callbacks. The loop below walks this copy, so onFd can change host.fds without
            // upsetting it.
            std::vector<pollfd> watched;
            for (const auto& [fd, flags] : host.fds)
                watched.push_back({fd, POLLIN, 0});
            ::poll(watched.data(), watched.size(), 5);
            for (const auto& w : watched)
                if (w.revents != 0 && fdSupport != nullptr)
                    fdSupport->onFd(plugin, w.fd, Clap::fdRead);
            // Timers fire once on each pass, whatever their period; the poll above waits 5 ms at
            // most, so passes come at least about that often when callbacks are quick.
            for (const auto& [id, period] : host.timers)
                if (timerSupport != nullptr)
                    timerSupport->onTimer(plugin, id);
#else
            MSG message;
            // The null window takes messages for every window of this thread, the plug-in's
            // included, so this must run on the thread that created the editor.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // Keeps the loop from spinning when no messages come.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
        }
    }

    // The destructor's body destroys the plug-in before members go, so the host is still there for
    // calls the plug-in makes while it shuts down.
    Host host;
    const Clap::Plugin* plugin = nullptr;
    const Clap::PluginAudioPorts* ports = nullptr;
    const Clap::PluginAudioPortsConfig* configs = nullptr;
    const Clap::PluginParams* params = nullptr;
    const Clap::PluginState* state = nullptr;
    const Clap::PluginLatency* latency = nullptr;
    const Clap::PluginTail* tail = nullptr;
    const Clap::PluginGui* gui = nullptr;
    const Clap::PluginPosixFdSupport* fdSupport = nullptr;
    const Clap::PluginTimerSupport* timerSupport = nullptr;
    // Both flags follow only activate() and deactivate() above. A test that calls the plug-in's
    // own activate or startProcessing directly must undo that itself, as the destructor will not
    // know of it.
    bool active = false;
    bool processing = false;
};
} // namespace clap_host
