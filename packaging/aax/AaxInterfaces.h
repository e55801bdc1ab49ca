#pragma once

// The interfaces through which an AAX host learns about the plug-in and
// talks to its instances: our own small layer, shaped by what the plug-in's
// AAX presence needs (an effect description with one component per channel
// layout, parameters published by string ID, state carried in a chunk).
// Plain virtual interfaces and C entry points, so a host needs nothing but
// this header.

#include <cstdint>

namespace QuorvelAax
{
using Result = int32_t;
constexpr Result resultSuccess = 0;
constexpr Result resultFailure = -1;
constexpr Result resultNotYet = 1;          // ACFCanUnloadNow: instances still alive
constexpr Result resultNullObject = -20004; // a host object could not be created
constexpr Result resultInvalidArgument = -20001;

// ACFGetSDKVersion: the SDK generation in the upper 32 bits, its revision below.
constexpr uint64_t sdkVersion = (uint64_t{0x0203} << 32) | uint64_t{14017972};

constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// Channel layouts of one side of a component. The numeric value is the
// layout's index in plug-in IDs: 0 for a missing bus, 1 mono, 2 stereo, ...
enum class StemFormat : int32_t
{
    none = 0,
    mono,
    stereo,
    lcr,
    lcrs,
    quad,
    fiveZero,
    fiveOne,
    sixZero,
    sixOne,
    sevenZeroSdds,
    sevenOneSdds,
    sevenZeroDts,
    sevenOneDts,
    sevenZeroTwo,
    sevenOneTwo,
    ambisonics1,
    ambisonics2,
    ambisonics3
};

enum class Property : int32_t
{
    manufacturerId,
    productId,
    canBypass,
    inputStemFormat,
    outputStemFormat,
    nativePluginId,
    audioSuitePluginId,
    supportsMultiMono
};

// The data a component's processing callback is given.
enum class Field : int32_t
{
    audioInput,
    audioOutput,
    bufferLength,
    bypassInput,
    privateInstance,
    preparedFlag,
    meterTapsPlaceholder,
    sideChainPlaceholder,
    midiNode
};

enum class ProcKind : int32_t
{
    createGui,
    createParameters
};

struct IPropertyMap
{
    virtual Result addProperty(Property property, int64_t value) = 0;

protected:
    ~IPropertyMap() = default;
};

struct IComponentDescriptor
{
    virtual Result addField(Field field) = 0;
    virtual IPropertyMap* newPropertyMap() = 0;
    virtual Result addProcessProc(IPropertyMap* properties) = 0;

protected:
    ~IComponentDescriptor() = default;
};

struct IEffectDescriptor
{
    virtual IComponentDescriptor* newComponentDescriptor() = 0;
    virtual Result addComponent(IComponentDescriptor* component) = 0;
    virtual Result addName(const char* name) = 0;
    virtual Result addCategory(uint32_t categoryMask) = 0;
    virtual Result addProcPtr(ProcKind kind, void* function) = 0;

protected:
    ~IEffectDescriptor() = default;
};

// The host's side of the description: it creates (and owns) descriptors.
struct ICollection
{
    virtual IEffectDescriptor* newDescriptor() = 0;
    virtual Result addEffect(const char* effectId, IEffectDescriptor* effect) = 0;
    virtual Result setManufacturerName(const char* name) = 0;
    virtual Result addPackageName(const char* name) = 0;
    virtual Result setPackageVersion(uint32_t version) = 0;
    virtual bool supportsStemFormat(StemFormat format) = 0;

protected:
    ~ICollection() = default;
};

struct ParameterInfo
{
    char id[32];
    char name[32];
    double defaultValue; // normalised
    int32_t steps;
};

// One plug-in instance as the host sees it: parameters by string ID,
// state as a chunk, and the audio it processes.
struct IParameters
{
    virtual int32_t getNumParameters() = 0;
    virtual Result getParameterInfo(int32_t index, ParameterInfo* info) = 0;
    virtual Result setNormalized(const char* id, double value) = 0;
    virtual Result getNormalized(const char* id, double* value) = 0;
    virtual Result getChunkSize(uint32_t chunkType, uint32_t* size) = 0;
    virtual Result getChunk(uint32_t chunkType, void* data, uint32_t size) = 0;
    virtual Result setChunk(uint32_t chunkType, const void* data, uint32_t size) = 0;
    virtual Result prepare(double sampleRate, int32_t maximumBlock, int32_t channels) = 0;
    virtual Result process(float* const* channels, int32_t numChannels, int32_t numSamples) = 0;
    virtual void release() = 0;
    // The delay the instance's processing adds, in samples; the host asks
    // again whenever a parameter changes.
    virtual int32_t getLatencySamples() = 0;

protected:
    ~IParameters() = default;
};

struct IGui
{
    virtual Result getViewSize(int32_t* width, int32_t* height) = 0;
    virtual void release() = 0;

protected:
    ~IGui() = default;
};

using CreateParametersProc = IParameters* (*)();
using CreateGuiProc = IGui* (*)(IParameters* instance);

// The state blob travels in a chunk of this type.
constexpr uint32_t stateChunkType = fourCharCode("juce");

// Class IDs that ACFRegisterComponent lists and ACFGetClassFactory serves.
constexpr const char* parametersClassId = "parameters";
constexpr const char* guiClassId = "gui";
} // namespace QuorvelAax

extern "C"
{
    using ACFGetSDKVersionProc = QuorvelAax::Result (*)(uint64_t* version);
    using ACFStartupProc = QuorvelAax::Result (*)(void* host);
    using ACFShutdownProc = QuorvelAax::Result (*)(void* host);
    using ACFCanUnloadNowProc = QuorvelAax::Result (*)(void* host);
    using ACFRegisterPluginProc = QuorvelAax::Result (*)(void* host,
                                                         QuorvelAax::ICollection* collection);
    using ACFRegisterComponentProc = QuorvelAax::Result (*)(void* host, uint32_t index,
                                                            const char** classId);
    using ACFGetClassFactoryProc = QuorvelAax::Result (*)(void* host, const char* classId,
                                                          void** creationFunction);
}
