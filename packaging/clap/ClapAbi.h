#pragma once

// The part of the CLAP 1.x plug-in ABI that Quorvel and its test host use,
// declared here from the published interface: C structures of function
// pointers, identified by strings. Every call names the thread it is made
// on: "main" is the host's main thread, "audio" its audio thread.

#include <cstddef>
#include <cstdint>

namespace Clap
{
using Id = uint32_t;
// The largest 32-bit value stands for "no id", so real ids run from 0 to 4294967294.
constexpr Id invalidId = UINT32_MAX;
// Array sizes in bytes with the terminating zero counted, so a name holds at most 255 bytes of
// UTF-8, which may be fewer characters.
constexpr int nameSize = 256;
constexpr int pathSize = 1024;

struct Version
{
    uint32_t major, minor, revision;
};
constexpr Version version{1, 1, 10};

// Named ahead of their definitions because the factory below passes pointers to both.
struct Host;
struct Plugin;

// The strings are borrowed, not copied into the structure, so whoever fills it must keep them
// alive for as long as the host may read it.
struct PluginDescriptor
{
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features; // ends with a null pointer
};

// An index runs from 0 to the count less one. The id in a descriptor is what createPlugin expects
// back, so the two must match byte for byte.
struct PluginFactory
{
    uint32_t (*getPluginCount)(const PluginFactory*);
    const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory*, uint32_t index);
    const Plugin* (*createPlugin)(const PluginFactory*, const Host*, const char* pluginId);
};
constexpr const char* pluginFactoryId = "clap.plugin-factory";

// The one symbol a plug-in file exports, as `clap_entry`.
struct PluginEntry
{
    // A host calls init first, then getFactory as often as it likes, and deinit last.
    Version clapVersion;
    bool (*init)(const char* pluginPath);
    void (*deinit)();
    // The pointer comes back untyped, and the id alone tells the caller which structure to cast it
    // to. A table returned under the wrong id would compile and then be called through the wrong
    // fields.
    const void* (*getFactory)(const char* factoryId);
};

struct Host
{
    Version clapVersion;
    // This belongs to the host; a plug-in leaves it alone and hands the Host pointer back with
    // each call.
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*getExtension)(const Host*, const char* extensionId); // any thread
    void (*requestRestart)(const Host*);                               // any thread
    void (*requestProcess)(const Host*);                               // any thread
    void (*requestCallback)(const Host*); // any thread; answered by on_main_thread
};

// Events: a header, then the type's own fields.
struct EventHeader
{
    // Counts the whole event, header included, so that a reader can copy or step over a type it
    // does not know. On a 64-bit build EventParamValue takes 56 bytes with its padding, and
    // EventParamGesture 20.
    uint32_t size;
    uint32_t time; // frame within the block
    // Type numbers have a meaning only within their space, so both fields must be checked before a
    // header is cast to a fuller event.
    uint16_t spaceId;
    uint16_t type;
    uint32_t flags;
};
constexpr uint16_t coreEventSpace = 0;
enum EventType : uint16_t
{
    eventParamValue = 5,
    eventParamMod = 6,
    eventParamGestureBegin = 7,
    eventParamGestureEnd = 8,
};

struct EventParamValue
{
    // The header has to stay the first member, since lists pass events as header pointers that are
    // cast to the full type and back.
    EventHeader header;
    Id paramId;
    // The value from ParamInfo's cookie, handed back by the host so that a plug-in can reach the
    // parameter without a search; it may be null, and then paramId has to do.
    void* cookie;
    int32_t noteId;
    int16_t portIndex, channel, key;
    // A plain value on the scale of ParamInfo's minValue and maxValue, not a proportion from 0 to
    // 1.
    double value;
};

// A modulation: an offset on top of the parameter's value, in its units.
struct EventParamMod
{
    EventHeader header;
    Id paramId;
    void* cookie;
    int32_t noteId; // -1, and no port, channel or key: for every voice
    int16_t portIndex, channel, key;
    double amount;
};

// Begin and end share this layout; the type in the header tells which one it is.
struct EventParamGesture
{
    EventHeader header;
    Id paramId;
};

// The events come sorted by time, so one pass can walk them along with the frames of the block.
struct InputEvents
{
    void* ctx;
    uint32_t (*size)(const InputEvents*);
    const EventHeader* (*get)(const InputEvents*, uint32_t index);
};

struct OutputEvents
{
    void* ctx;
    // False means that the list did not take the event. An accepted event is copied, so the caller
    // may build it on the stack.
    bool (*tryPush)(const OutputEvents*, const EventHeader*);
};

struct AudioBuffer
{
    // Samples are found by channel, then frame. The host fills in either data32 or data64, so the
    // one in use has to be found before reading.
    float** data32;
    double** data64;
    uint32_t channelCount;
    uint32_t latency;
    // One bit per channel, lowest first: 3 says that both channels of a stereo buffer hold a
    // single value for the whole block. It is a hint, and the samples must still be written.
    uint64_t constantMask;
};

struct Process
{
    int64_t steadyTime;
    // Lies between the minimum and maximum given to activate, so buffers sized there for the
    // maximum are large enough here.
    uint32_t framesCount;
    const void* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    uint32_t audioInputsCount;
    uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

enum ProcessStatus : int32_t
{
    processError = 0,
    processContinue = 1,
    processContinueIfNotQuiet = 2,
    processTail = 3,
    processSleep = 4,
};

// The order of a plug-in's life is init, activate, startProcessing, process, stopProcessing,
// deactivate, destroy. The middle part may repeat, and buffers belong in activate because the
// audio thread should not allocate.
struct Plugin
{
    const PluginDescriptor* desc;
    void* pluginData;
    bool (*init)(const Plugin*);                                                          // main
    void (*destroy)(const Plugin*);                                                       // main
    bool (*activate)(const Plugin*, double rate, uint32_t minFrames, uint32_t maxFrames); // main
    void (*deactivate)(const Plugin*);                                                    // main
    bool (*startProcessing)(const Plugin*);                                               // audio
    void (*stopProcessing)(const Plugin*);                                                // audio
    void (*reset)(const Plugin*);                                                         // audio
    ProcessStatus (*process)(const Plugin*, const Process*);                              // audio
    const void* (*getExtension)(const Plugin*, const char* id);                           // any
    void (*onMainThread)(const Plugin*);                                                  // main
};

// Extensions, each a structure found by its id.
constexpr const char* extAudioPorts = "clap.audio-ports";
constexpr const char* extAudioPortsConfig = "clap.audio-ports-config";
constexpr const char* extParams = "clap.params";
constexpr const char* extState = "clap.state";
constexpr const char* extLatency = "clap.latency";
constexpr const char* extTail = "clap.tail";
constexpr const char* extGui = "clap.gui";
constexpr const char* extPosixFdSupport = "clap.posix-fd-support";
constexpr const char* extTimerSupport = "clap.timer-support";
constexpr const char* extThreadCheck = "clap.thread-check";
constexpr const char* extLog = "clap.log";

// Flags are single bits joined with "or": a main port that also takes doubles has 1 | 2 = 3.
constexpr uint32_t audioPortIsMain = 1u << 0;
constexpr uint32_t audioPortSupports64Bits = 1u << 1;
constexpr const char* portMono = "mono";
constexpr const char* portStereo = "stereo";

struct AudioPortInfo
{
    Id id;
    char name[nameSize];
    uint32_t flags;
    uint32_t channelCount;
    const char* portType;
    // The id of the port in the other direction that may share its memory with this one, or
    // invalidId when there is none.
    Id inPlacePair;
};

struct PluginAudioPorts
{
    uint32_t (*count)(const Plugin*, bool isInput);                           // main
    bool (*get)(const Plugin*, uint32_t index, bool isInput, AudioPortInfo*); // main
};

struct AudioPortsConfig
{
    Id id;
    char name[nameSize];
    uint32_t inputPortCount;
    uint32_t outputPortCount;
    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig
{
    uint32_t (*count)(const Plugin*);                              // main
    bool (*get)(const Plugin*, uint32_t index, AudioPortsConfig*); // main
    // Ports may not change while the plug-in is active, hence the condition; the host reads them
    // anew after a successful select.
    bool (*select)(const Plugin*, Id configId);                    // main, deactivated
};

enum ParamFlags : uint32_t
{
    paramIsStepped = 1u << 0,
    paramIsBypass = 1u << 4,
    paramIsAutomatable = 1u << 5,
    paramIsModulatable = 1u << 10,
};

// What a host should read again after host_params.rescan.
constexpr uint32_t paramRescanValues = 1u << 0;

struct ParamInfo
{
    // Hosts store this id in projects and automation, so it has to stay the same from one release
    // to the next; the index is merely a place in the list.
    Id id;
    uint32_t flags;
    void* cookie;
    char name[nameSize];
    char module[pathSize];
    double minValue, maxValue, defaultValue;
};

struct PluginParams
{
    uint32_t (*count)(const Plugin*);                                                    // main
    bool (*getInfo)(const Plugin*, uint32_t index, ParamInfo*);                          // main
    bool (*getValue)(const Plugin*, Id, double* value);                                  // main
    // The capacity includes the terminating zero.
    bool (*valueToText)(const Plugin*, Id, double value, char* text, uint32_t capacity); // main
    bool (*textToValue)(const Plugin*, Id, const char* text, double* value);             // main
    // Audio while active, otherwise main; never beside process.
    void (*flush)(const Plugin*, const InputEvents*, const OutputEvents*);
};

struct HostParams
{
    void (*rescan)(const Host*, uint32_t flags);    // main
    void (*clear)(const Host*, Id, uint32_t flags); // main
    void (*requestFlush)(const Host*);              // any
};

struct OutputStream
{
    void* ctx;
    // Returns the bytes taken, which may be fewer than asked, or -1 on error, so a writer has to
    // loop until all are gone.
    int64_t (*write)(const OutputStream*, const void* buffer, uint64_t size);
};

struct InputStream
{
    void* ctx;
    // A read may come back short too: a state of 1000 bytes can arrive as 400, 400, 200 and then
    // 0.
    int64_t (*read)(const InputStream*, void* buffer, uint64_t size); // 0 at the end, -1 on error
};

struct PluginState
{
    bool (*save)(const Plugin*, const OutputStream*); // main
    bool (*load)(const Plugin*, const InputStream*);  // main
};

struct HostState
{
    void (*markDirty)(const Host*); // main
};

struct PluginLatency
{
    uint32_t (*get)(const Plugin*); // main
};

struct HostLatency
{
    void (*changed)(const Host*); // main, while being activated
};

struct PluginTail
{
    uint32_t (*get)(const Plugin*); // main and audio
};

constexpr const char* windowApiX11 = "x11";
constexpr const char* windowApiWin32 = "win32";

// The api string says which member of the union is set, so it must be compared, by its text,
// before a handle is read.
struct Window
{
    const char* api;
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct GuiResizeHints
{
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    uint32_t aspectRatioWidth;
    uint32_t aspectRatioHeight;
};

// Every call on the main thread.
struct PluginGui
{
    bool (*isApiSupported)(const Plugin*, const char* api, bool isFloating);
    bool (*getPreferredApi)(const Plugin*, const char** api, bool* isFloating);
    bool (*create)(const Plugin*, const char* api, bool isFloating);
    void (*destroy)(const Plugin*);
    bool (*setScale)(const Plugin*, double scale);
    bool (*getSize)(const Plugin*, uint32_t* width, uint32_t* height);
    bool (*canResize)(const Plugin*);
    bool (*getResizeHints)(const Plugin*, GuiResizeHints*);
    bool (*adjustSize)(const Plugin*, uint32_t* width, uint32_t* height);
    bool (*setSize)(const Plugin*, uint32_t width, uint32_t height);
    bool (*setParent)(const Plugin*, const Window*);
    bool (*setTransient)(const Plugin*, const Window*);
    void (*suggestTitle)(const Plugin*, const char* title);
    bool (*show)(const Plugin*);
    bool (*hide)(const Plugin*);
};

struct HostGui
{
    void (*resizeHintsChanged)(const Host*);
    // The answer says whether the host agrees to the size; the editor goes back to its last
    // accepted zoom when it is false.
    bool (*requestResize)(const Host*, uint32_t width, uint32_t height);
    bool (*requestShow)(const Host*);
    bool (*requestHide)(const Host*);
    void (*closed)(const Host*, bool wasDestroyed);
};

enum FdFlags : uint32_t
{
    fdRead = 1u << 0,
    fdWrite = 1u << 1,
    fdError = 1u << 2,
};

struct PluginPosixFdSupport
{
    void (*onFd)(const Plugin*, int fd, uint32_t flags); // main
};

// A descriptor has to be unregistered before it is closed, since the system may give the same
// number to another file.
struct HostPosixFdSupport
{
    bool (*registerFd)(const Host*, int fd, uint32_t flags); // main
    bool (*modifyFd)(const Host*, int fd, uint32_t flags);   // main
    bool (*unregisterFd)(const Host*, int fd);               // main
};

struct PluginTimerSupport
{
    void (*onTimer)(const Plugin*, Id timerId); // main
};

struct HostTimerSupport
{
    // The host writes the new timer's id through the pointer; that id comes back in onTimer and is
    // needed to unregister.
    bool (*registerTimer)(const Host*, uint32_t periodMs, Id* timerId); // main
    bool (*unregisterTimer)(const Host*, Id timerId);                   // main
};

// What the host knows of the thread it calls from.
struct HostThreadCheck
{
    bool (*isMainThread)(const Host*);  // any
    bool (*isAudioThread)(const Host*); // any
};

// Messages for the host's log; a plug-in reports a host that breaks the ABI.
constexpr int32_t logHostMisbehaving = 5;

struct HostLog
{
    void (*log)(const Host*, int32_t severity, const char* message); // any
};

// Loading a preset that preset discovery found (main thread). The current id
// first, then the earlier ones hosts still ask for.
constexpr const char* extPresetLoadIds[] = {"clap.preset-load/2", "clap.preset-load",
                                            "clap.preset-load.draft/2"};

// The kind says how to read the location, and the key picks one preset where a location holds
// several.
struct PluginPresetLoad
{
    bool (*fromLocation)(const Plugin*, uint32_t locationKind, const char* location,
                         const char* loadKey);
};

// Pages of controls a host maps its controllers to (main thread). The
// current id first, then the draft hosts still ask for.
constexpr const char* extRemoteControlsIds[] = {"clap.remote-controls",
                                                "clap.remote-controls.draft/2"};
constexpr int remoteControlsCount = 8;

struct RemoteControlsPage
{
    char sectionName[nameSize];
    Id pageId;
    char pageName[nameSize];
    Id paramIds[remoteControlsCount]; // invalidId for an empty slot
    bool isForPreset;
};

struct PluginRemoteControls
{
    uint32_t (*count)(const Plugin*);
    bool (*get)(const Plugin*, uint32_t pageIndex, RemoteControlsPage*);
};

struct HostPresetLoad
{
    void (*onError)(const Host*, uint32_t locationKind, const char* location, const char* loadKey,
                    int32_t osError, const char* message);
    void (*loaded)(const Host*, uint32_t locationKind, const char* location, const char* loadKey);
};

// Preset discovery: a factory of providers, each of which tells an indexer
// where its presets are and what each one is.
constexpr const char* presetDiscoveryFactoryIds[] = {"clap.preset-discovery-factory/2",
                                                     "clap.preset-discovery-factory/draft-2"};

constexpr uint32_t presetLocationFile = 0;
constexpr uint32_t presetLocationPlugin = 1; // inside the plug-in; the location is null
constexpr uint32_t presetIsFactoryContent = 1u << 0;

struct UniversalPluginId
{
    const char* abi; // "clap"
    const char* id;
};

// What follows a beginPreset belongs to that preset until the next beginPreset. When it returns
// false the provider has to stop.
struct PresetMetadataReceiver
{
    void* receiverData;
    void (*onError)(const PresetMetadataReceiver*, int32_t osError, const char* message);
    bool (*beginPreset)(const PresetMetadataReceiver*, const char* name, const char* loadKey);
    void (*addPluginId)(const PresetMetadataReceiver*, const UniversalPluginId*);
    void (*setSoundpackId)(const PresetMetadataReceiver*, const char* soundpackId);
    void (*setFlags)(const PresetMetadataReceiver*, uint32_t flags);
    void (*addCreator)(const PresetMetadataReceiver*, const char* creator);
    void (*setDescription)(const PresetMetadataReceiver*, const char* description);
    void (*setTimestamps)(const PresetMetadataReceiver*, uint64_t created, uint64_t modified);
    void (*addFeature)(const PresetMetadataReceiver*, const char* feature);
    void (*addExtraInfo)(const PresetMetadataReceiver*, const char* key, const char* value);
};

struct PresetFiletype
{
    const char* name;
    const char* description;
    const char* fileExtension;
};

struct PresetLocation
{
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;
};

struct PresetProviderDescriptor
{
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
};

// The indexer's host calls init once after creation, then getMetadata for the declared locations,
// and destroy at the end.
struct PresetProvider
{
    const PresetProviderDescriptor* desc;
    void* providerData;
    bool (*init)(const PresetProvider*);
    void (*destroy)(const PresetProvider*);
    bool (*getMetadata)(const PresetProvider*, uint32_t locationKind, const char* location,
                        const PresetMetadataReceiver*);
    const void* (*getExtension)(const PresetProvider*, const char* id);
};

struct PresetIndexer
{
    Version clapVersion;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexerData;
    bool (*declareFiletype)(const PresetIndexer*, const PresetFiletype*);
    bool (*declareLocation)(const PresetIndexer*, const PresetLocation*);
    bool (*declareSoundpack)(const PresetIndexer*, const void* soundpack);
    const void* (*getExtension)(const PresetIndexer*, const char* id);
};

// Every call thread-safe.
struct PresetDiscoveryFactory
{
    uint32_t (*count)(const PresetDiscoveryFactory*);
    const PresetProviderDescriptor* (*getDescriptor)(const PresetDiscoveryFactory*, uint32_t index);
    const PresetProvider* (*create)(const PresetDiscoveryFactory*, const PresetIndexer*,
                                    const char* providerId);
};

// The layout of the published CLAP 1.2 headers on 64-bit targets (the same
// on LP64 Linux and LLP64 Windows: nothing here is a long but the X11
// window, which shares its union with pointers), so that an edit that
// moves a field fails the build rather than a host.
static_assert(sizeof(Version) == 12);
static_assert(sizeof(PluginDescriptor) == 88);
static_assert(offsetof(PluginDescriptor, id) == 16);
static_assert(offsetof(PluginDescriptor, features) == 80);
static_assert(sizeof(PluginFactory) == 24);
static_assert(sizeof(PluginEntry) == 40);
static_assert(offsetof(PluginEntry, init) == 16);
static_assert(offsetof(PluginEntry, getFactory) == 32);
static_assert(sizeof(Host) == 88);
static_assert(offsetof(Host, hostData) == 16);
static_assert(offsetof(Host, getExtension) == 56);
static_assert(offsetof(Host, requestCallback) == 80);
static_assert(sizeof(EventHeader) == 16);
static_assert(offsetof(EventHeader, time) == 4);
static_assert(offsetof(EventHeader, spaceId) == 8);
static_assert(offsetof(EventHeader, type) == 10);
static_assert(offsetof(EventHeader, flags) == 12);
static_assert(sizeof(EventParamValue) == 56);
static_assert(offsetof(EventParamValue, paramId) == 16);
static_assert(offsetof(EventParamValue, cookie) == 24);
static_assert(offsetof(EventParamValue, noteId) == 32);
static_assert(offsetof(EventParamValue, portIndex) == 36);
static_assert(offsetof(EventParamValue, key) == 40);
static_assert(offsetof(EventParamValue, value) == 48);
static_assert(sizeof(EventParamMod) == 56);
static_assert(offsetof(EventParamMod, noteId) == 32);
static_assert(offsetof(EventParamMod, amount) == 48);
static_assert(sizeof(EventParamGesture) == 20);
static_assert(offsetof(EventParamGesture, paramId) == 16);
static_assert(sizeof(InputEvents) == 24);
static_assert(sizeof(OutputEvents) == 16);
static_assert(sizeof(AudioBuffer) == 32);
static_assert(offsetof(AudioBuffer, channelCount) == 16);
static_assert(offsetof(AudioBuffer, latency) == 20);
static_assert(offsetof(AudioBuffer, constantMask) == 24);
static_assert(sizeof(Process) == 64);
static_assert(offsetof(Process, framesCount) == 8);
static_assert(offsetof(Process, transport) == 16);
static_assert(offsetof(Process, audioInputs) == 24);
static_assert(offsetof(Process, audioInputsCount) == 40);
static_assert(offsetof(Process, audioOutputsCount) == 44);
static_assert(offsetof(Process, inEvents) == 48);
static_assert(offsetof(Process, outEvents) == 56);
static_assert(sizeof(Plugin) == 96);
static_assert(offsetof(Plugin, pluginData) == 8);
static_assert(offsetof(Plugin, process) == 72);
static_assert(offsetof(Plugin, onMainThread) == 88);
static_assert(sizeof(AudioPortInfo) == 288);
static_assert(offsetof(AudioPortInfo, name) == 4);
static_assert(offsetof(AudioPortInfo, flags) == 260);
static_assert(offsetof(AudioPortInfo, channelCount) == 264);
static_assert(offsetof(AudioPortInfo, portType) == 272);
static_assert(offsetof(AudioPortInfo, inPlacePair) == 280);
static_assert(sizeof(PluginAudioPorts) == 16);
static_assert(sizeof(AudioPortsConfig) == 304);
static_assert(offsetof(AudioPortsConfig, name) == 4);
static_assert(offsetof(AudioPortsConfig, inputPortCount) == 260);
static_assert(offsetof(AudioPortsConfig, hasMainInput) == 268);
static_assert(offsetof(AudioPortsConfig, mainInputChannelCount) == 272);
static_assert(offsetof(AudioPortsConfig, mainInputPortType) == 280);
static_assert(offsetof(AudioPortsConfig, hasMainOutput) == 288);
static_assert(offsetof(AudioPortsConfig, mainOutputChannelCount) == 292);
static_assert(offsetof(AudioPortsConfig, mainOutputPortType) == 296);
static_assert(sizeof(PluginAudioPortsConfig) == 24);
static_assert(sizeof(ParamInfo) == 1320);
static_assert(offsetof(ParamInfo, flags) == 4);
static_assert(offsetof(ParamInfo, cookie) == 8);
static_assert(offsetof(ParamInfo, name) == 16);
static_assert(offsetof(ParamInfo, module) == 272);
static_assert(offsetof(ParamInfo, minValue) == 1296);
static_assert(offsetof(ParamInfo, defaultValue) == 1312);
static_assert(sizeof(PluginParams) == 48);
static_assert(offsetof(PluginParams, flush) == 40);
static_assert(sizeof(HostParams) == 24);
static_assert(sizeof(OutputStream) == 16);
static_assert(sizeof(InputStream) == 16);
static_assert(sizeof(PluginState) == 16);
static_assert(sizeof(HostState) == 8);
static_assert(sizeof(PluginLatency) == 8);
static_assert(sizeof(HostLatency) == 8);
static_assert(sizeof(PluginTail) == 8);
static_assert(sizeof(Window) == 16);
static_assert(offsetof(Window, x11) == 8);
static_assert(sizeof(GuiResizeHints) == 12);
static_assert(offsetof(GuiResizeHints, preserveAspectRatio) == 2);
static_assert(offsetof(GuiResizeHints, aspectRatioWidth) == 4);
static_assert(offsetof(GuiResizeHints, aspectRatioHeight) == 8);
static_assert(sizeof(PluginGui) == 120);
static_assert(offsetof(PluginGui, hide) == 112);
static_assert(sizeof(HostGui) == 40);
static_assert(offsetof(HostGui, closed) == 32);
static_assert(sizeof(PluginPosixFdSupport) == 8);
static_assert(sizeof(HostPosixFdSupport) == 24);
static_assert(sizeof(PluginTimerSupport) == 8);
static_assert(sizeof(HostTimerSupport) == 16);
static_assert(sizeof(HostThreadCheck) == 16);
static_assert(sizeof(HostLog) == 8);
static_assert(sizeof(PluginPresetLoad) == 8);
static_assert(sizeof(HostPresetLoad) == 16);
static_assert(offsetof(HostPresetLoad, loaded) == 8);
static_assert(sizeof(RemoteControlsPage) == 552);
static_assert(offsetof(RemoteControlsPage, pageId) == 256);
static_assert(offsetof(RemoteControlsPage, pageName) == 260);
static_assert(offsetof(RemoteControlsPage, paramIds) == 516);
static_assert(offsetof(RemoteControlsPage, isForPreset) == 548);
static_assert(sizeof(PluginRemoteControls) == 16);
static_assert(sizeof(UniversalPluginId) == 16);
static_assert(sizeof(PresetMetadataReceiver) == 88);
static_assert(offsetof(PresetMetadataReceiver, setTimestamps) == 64);
static_assert(offsetof(PresetMetadataReceiver, addExtraInfo) == 80);
static_assert(sizeof(PresetFiletype) == 24);
static_assert(sizeof(PresetLocation) == 32);
static_assert(offsetof(PresetLocation, name) == 8);
static_assert(offsetof(PresetLocation, kind) == 16);
static_assert(offsetof(PresetLocation, location) == 24);
static_assert(sizeof(PresetProviderDescriptor) == 40);
static_assert(offsetof(PresetProviderDescriptor, id) == 16);
static_assert(sizeof(PresetProvider) == 48);
static_assert(offsetof(PresetProvider, getExtension) == 40);
static_assert(sizeof(PresetIndexer) == 88);
static_assert(offsetof(PresetIndexer, indexerData) == 48);
static_assert(offsetof(PresetIndexer, getExtension) == 80);
static_assert(sizeof(PresetDiscoveryFactory) == 24);

} // namespace Clap
