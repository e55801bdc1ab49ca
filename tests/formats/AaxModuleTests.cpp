// Loads the built AAX module, calls its entry points as an AAX host does and
// records what the description tells the host.

#include "AaxInterfaces.h"
#include "HostFaults.h"
#include "ModuleLoader.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QuorvelAax;

namespace
{
// "1.0.3" as the number hosts compare: one byte each for minor and patch.
uint32_t versionCode(const std::string& version)
{
    uint32_t code = 0;
    size_t start = 0;
    for (int part = 0; part < 3; ++part)
    {
        const auto end = version.find('.', start);
        code = (code << 8) | static_cast<uint32_t>(std::stoul(version.substr(start, end - start)));
        start = end + 1;
    }
    return code;
}

struct RecordedComponent : IComponentDescriptor, IPropertyMap
{
    std::vector<Field> fields;
    std::map<Property, int64_t> properties;
    bool processProcAdded = false;

    Result addField(Field field) override
    {
        fields.push_back(field);
        return resultSuccess;
    }
    IPropertyMap* newPropertyMap() override { return this; }
    Result addProcessProc(IPropertyMap* map) override
    {
        processProcAdded = map == this;
        return resultSuccess;
    }
    Result addProperty(Property property, int64_t value) override
    {
        properties[property] = value;
        return resultSuccess;
    }
};

struct RecordedEffect : IEffectDescriptor
{
    std::vector<std::unique_ptr<RecordedComponent>> created;
    std::vector<RecordedComponent*> components;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::map<ProcKind, void*> procs;

    IComponentDescriptor* newComponentDescriptor() override
    {
        created.push_back(std::make_unique<RecordedComponent>());
        return created.back().get();
    }
    Result addComponent(IComponentDescriptor* component) override
    {
        components.push_back(static_cast<RecordedComponent*>(component));
        return resultSuccess;
    }
    Result addName(const char* name) override
    {
        names.emplace_back(name);
        return resultSuccess;
    }
    Result addCategory(uint32_t mask) override
    {
        categories.push_back(mask);
        return resultSuccess;
    }
    Result addProcPtr(ProcKind kind, void* function) override
    {
        procs[kind] = function;
        return resultSuccess;
    }
};

struct RecordingCollection : ICollection
{
    bool canCreateDescriptors = true;
    std::vector<StemFormat> unsupported;

    std::unique_ptr<RecordedEffect> effect;
    std::string effectId;
    RecordedEffect* added = nullptr;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;

    IEffectDescriptor* newDescriptor() override
    {
        if (!canCreateDescriptors)
            return nullptr;
        effect = std::make_unique<RecordedEffect>();
        return effect.get();
    }
    Result addEffect(const char* id, IEffectDescriptor* descriptor) override
    {
        effectId = id;
        added = static_cast<RecordedEffect*>(descriptor);
        return resultSuccess;
    }
    Result setManufacturerName(const char* name) override
    {
        manufacturer = name;
        return resultSuccess;
    }
    Result addPackageName(const char* name) override
    {
        packageNames.emplace_back(name);
        return resultSuccess;
    }
    Result setPackageVersion(uint32_t version) override
    {
        packageVersion = version;
        return resultSuccess;
    }
    bool supportsStemFormat(StemFormat format) override
    {
        return std::find(unsupported.begin(), unsupported.end(), format) == unsupported.end();
    }
};

template <typename Proc> Proc entry(module_loader::Handle module, const char* name)
{
    return reinterpret_cast<Proc>(module_loader::symbol(module, name));
}

class AaxModule : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        module = module_loader::open(QUORVEL_AAX_MODULE);
        ASSERT_NE(module, nullptr) << module_loader::lastError();
        ASSERT_EQ(entry<ACFStartupProc>(module, "ACFStartup")(nullptr), resultSuccess);
    }

    static void TearDownTestSuite()
    {
        if (module != nullptr)
            entry<ACFShutdownProc>(module, "ACFShutdown")(nullptr);
    }

    static Result registerWith(RecordingCollection& collection)
    {
        return entry<ACFRegisterPluginProc>(module, "ACFRegisterPlugin")(nullptr, &collection);
    }

    static IParameters* newInstance()
    {
        void* function = nullptr;
        EXPECT_EQ(entry<ACFGetClassFactoryProc>(module, "ACFGetClassFactory")(
                      nullptr, parametersClassId, &function),
                  resultSuccess);
        return reinterpret_cast<CreateParametersProc>(function)();
    }

    static inline module_loader::Handle module = nullptr;
};

const Field expectedFields[] = {Field::audioInput,           Field::audioOutput,
                                Field::bufferLength,         Field::bypassInput,
                                Field::privateInstance,      Field::preparedFlag,
                                Field::meterTapsPlaceholder, Field::sideChainPlaceholder};
} // namespace

TEST_F(AaxModule, ExportsTheSevenEntryPointsAndItsSdkVersion)
{
    for (const char* name :
         {"ACFCanUnloadNow", "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
          "ACFRegisterPlugin", "ACFShutdown", "ACFStartup"})
        EXPECT_NE(module_loader::symbol(module, name), nullptr) << name;

    uint64_t version = 0;
    ASSERT_EQ(entry<ACFGetSDKVersionProc>(module, "ACFGetSDKVersion")(&version), resultSuccess);
    EXPECT_EQ(version >> 32, 0x0203u);
    EXPECT_EQ(version & 0xffffffffu, 14017972u);
    EXPECT_EQ(version & 0xffffffffu, 0x00D5E5B4u);

    const char* classId = nullptr;
    const auto registerComponent = entry<ACFRegisterComponentProc>(module, "ACFRegisterComponent");
    ASSERT_EQ(registerComponent(nullptr, 0, &classId), resultSuccess);
    EXPECT_STREQ(classId, parametersClassId);
    ASSERT_EQ(registerComponent(nullptr, 1, &classId), resultSuccess);
    EXPECT_STREQ(classId, guiClassId);
    EXPECT_NE(registerComponent(nullptr, 2, &classId), resultSuccess);
}

TEST_F(AaxModule, DescribesOneEffectWithItsNamesPackageAndVersion)
{
    RecordingCollection collection;
    ASSERT_EQ(registerWith(collection), resultSuccess);
    ASSERT_NE(collection.added, nullptr);
    EXPECT_EQ(collection.added, collection.effect.get());

    EXPECT_EQ(collection.effectId, "com." QUORVEL_COMPANY_NAME "." QUORVEL_DESCRIPTION);
    EXPECT_EQ(collection.manufacturer, QUORVEL_COMPANY_NAME);
    EXPECT_EQ(collection.packageNames,
              (std::vector<std::string>{QUORVEL_DESCRIPTION, QUORVEL_PRODUCT_NAME}));
    EXPECT_EQ(collection.packageVersion, versionCode(QUORVEL_VERSION));

    const auto& effect = *collection.added;
    EXPECT_EQ(effect.names, std::vector<std::string>{QUORVEL_PRODUCT_NAME});
    EXPECT_EQ(effect.categories, std::vector<uint32_t>{0});
    EXPECT_NE(effect.procs.at(ProcKind::createGui), nullptr);
    EXPECT_NE(effect.procs.at(ProcKind::createParameters), nullptr);
}

TEST_F(AaxModule, OffersExactlyMonoToMonoAndStereoToStereo)
{
    RecordingCollection collection;
    ASSERT_EQ(registerWith(collection), resultSuccess);
    const auto& components = collection.added->components;
    ASSERT_EQ(components.size(), 2u);

    const struct
    {
        StemFormat format;
        uint32_t native;
        uint32_t audioSuite;
    } expected[] = {{StemFormat::mono, fourCharCode("jcbb"), fourCharCode("jybb")},
                    {StemFormat::stereo, fourCharCode("jccc"), fourCharCode("jycc")}};

    for (size_t index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        const auto& component = *components[index];
        EXPECT_EQ(component.fields,
                  std::vector<Field>(std::begin(expectedFields), std::end(expectedFields)));
        EXPECT_TRUE(component.processProcAdded);
        const std::map<Property, int64_t> properties{
            {Property::manufacturerId, QUORVEL_MANUFACTURER_ID},
            {Property::productId, QUORVEL_PLUGIN_ID},
            {Property::canBypass, 1},
            {Property::inputStemFormat, static_cast<int64_t>(expected[index].format)},
            {Property::outputStemFormat, static_cast<int64_t>(expected[index].format)},
            {Property::nativePluginId, expected[index].native},
            {Property::audioSuitePluginId, expected[index].audioSuite},
            {Property::supportsMultiMono, 1},
        };
        EXPECT_EQ(component.properties, properties);
    }
    EXPECT_EQ(fourCharCode("jcbb"), 0x6A636262u);
    EXPECT_EQ(fourCharCode("jycc"), 0x6A796363u);
}

TEST_F(AaxModule, SkipsLayoutsTheHostDoesNotSupport)
{
    RecordingCollection collection;
    collection.unsupported = {StemFormat::stereo};
    ASSERT_EQ(registerWith(collection), resultSuccess);
    ASSERT_EQ(collection.added->components.size(), 1u);
    EXPECT_EQ(collection.added->components[0]->properties.at(Property::nativePluginId),
              fourCharCode("jcbb"));
}

TEST_F(AaxModule, RegistersNothingWhenNoDescriptorCanBeCreated)
{
    RecordingCollection collection;
    collection.canCreateDescriptors = false;
    EXPECT_EQ(registerWith(collection), resultNullObject);
    EXPECT_EQ(registerWith(collection), -20004);
    EXPECT_EQ(collection.added, nullptr);
    EXPECT_TRUE(collection.effectId.empty());
    EXPECT_TRUE(collection.manufacturer.empty());
    EXPECT_TRUE(collection.packageNames.empty());
    EXPECT_EQ(collection.packageVersion, 0u);
}

TEST_F(AaxModule, PublishesSixParametersByStringIdThenTheMasterBypass)
{
    auto* instance = newInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getNumParameters(), 7);

    const struct
    {
        const char* id;
        const char* name;
        double defaultValue;
    } expected[] = {{"quality", "Quality", 0.0},
                    {"input", "Input Gain", 0.5},
                    {"output", "Output Gain", 0.5},
                    {"clip", "Clip", 0.0},
                    {"clipCurve", "Clip Curve", 0.8},
                    {"clipBypass", "Clip Bypass", 0.0},
                    {"MasterBypassID", "Master Bypass", 0.0}};
    for (int32_t index = 0; index < 7; ++index)
    {
        ParameterInfo info{};
        ASSERT_EQ(instance->getParameterInfo(index, &info), resultSuccess);
        EXPECT_STREQ(info.id, expected[index].id);
        EXPECT_STREQ(info.name, expected[index].name);
        EXPECT_NEAR(info.defaultValue, expected[index].defaultValue, 1e-6);
    }
    ParameterInfo beyond{};
    EXPECT_NE(instance->getParameterInfo(7, &beyond), resultSuccess);
    EXPECT_NE(instance->setNormalized("drive", 0.5), resultSuccess);
    instance->release();
}

TEST_F(AaxModule, StateTravelsInTheJuceChunk)
{
    auto* first = newInstance();
    ASSERT_EQ(first->setNormalized("clip", 0.5), resultSuccess);
    ASSERT_EQ(first->setNormalized("quality", 1.0), resultSuccess);

    uint32_t size = 0;
    ASSERT_EQ(first->getChunkSize(stateChunkType, &size), resultSuccess);
    std::vector<char> chunk(size);
    ASSERT_EQ(first->getChunk(stateChunkType, chunk.data(), size), resultSuccess);
    EXPECT_EQ(std::string(chunk.data(), 4), "VC2!");
    EXPECT_NE(first->getChunkSize(fourCharCode("abcd"), &size), resultSuccess);

    auto* second = newInstance();
    ASSERT_EQ(second->setChunk(stateChunkType, chunk.data(), static_cast<uint32_t>(chunk.size())),
              resultSuccess);
    double value = 0.0;
    ASSERT_EQ(second->getNormalized("clip", &value), resultSuccess);
    EXPECT_DOUBLE_EQ(value, 0.5);
    ASSERT_EQ(second->getNormalized("quality", &value), resultSuccess);
    EXPECT_DOUBLE_EQ(value, 1.0);
    first->release();
    second->release();
}

TEST_F(AaxModule, MasterBypassPassesAudioThroughUntouched)
{
    auto* instance = newInstance();
    ASSERT_EQ(instance->prepare(48000.0, 256, 2), resultSuccess);
    ASSERT_EQ(instance->setNormalized("input", 1.0), resultSuccess); // +20 dB

    const auto run = [&](double bypass)
    {
        instance->setNormalized("MasterBypassID", bypass);
        std::vector<float> left(256), right(256);
        for (size_t i = 0; i < 256; ++i)
            left[i] = right[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        float* channels[] = {left.data(), right.data()};
        EXPECT_EQ(instance->process(channels, 2, 256), resultSuccess);
        float peak = 0.0f;
        for (const float sample : left)
            peak = std::max(peak, std::abs(sample));
        return peak;
    };

    EXPECT_LE(run(0.0), 1.0f);
    EXPECT_NEAR(run(1.0), 0.5f, 1e-3f);
    double value = 0.0;
    ASSERT_EQ(instance->getNormalized("MasterBypassID", &value), resultSuccess);
    EXPECT_EQ(value, 1.0);
    instance->release();
}

TEST_F(AaxModule, ReportsTheHqLatencyAndItsBypassKeepsTheTiming)
{
    auto* instance = newInstance();
    ASSERT_EQ(instance->prepare(48000.0, 256, 2), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 0);
    ASSERT_EQ(instance->setNormalized("quality", 1.0), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 49);

    // Bypassed with HQ on: the input, 49 samples late.
    instance->setNormalized("MasterBypassID", 1.0);
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    left[10] = right[10] = 0.5f;
    float* channels[] = {left.data(), right.data()};
    ASSERT_EQ(instance->process(channels, 2, 256), resultSuccess);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(left[i], i == 59 ? 0.5f : 0.0f) << i;

    ASSERT_EQ(instance->setNormalized("quality", 0.0), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 0);
    instance->release();
}

// What hosts really do (the shared table of host faults), through our AAX
// layer, each case on a fresh instance: no crash, every output sample
// finite, none above the ceiling while prepared, and the state intact. The
// layer has no deactivation of its own (an AAX host simply stops calling),
// so a release does nothing here; it is given blocks of any length.
TEST_F(AaxModule, SurvivesWhatHostsReallyDo)
{
    struct AaxLayer : host_faults::Layer
    {
        explicit AaxLayer(IParameters& driven) : instance(driven) {}

        void prepare(double sampleRate, int maximumBlock, int channels) override
        {
            EXPECT_EQ(instance.prepare(sampleRate, maximumBlock, channels), resultSuccess);
        }
        void release() override {}
        void setParameter(const char* id, double normalised) override
        {
            instance.setNormalized(id, normalised);
        }
        void process(float* const* in, float* const* out, int channels, int frames) override
        {
            for (int channel = 0; channel < channels; ++channel)
                std::copy(in[channel], in[channel] + frames, out[channel]);
            instance.process(out, channels, frames);
        }

        IParameters& instance;
    };

    const auto chunkOf = [](IParameters& instance)
    {
        uint32_t size = 0;
        EXPECT_EQ(instance.getChunkSize(stateChunkType, &size), resultSuccess);
        std::vector<char> chunk(size);
        EXPECT_EQ(instance.getChunk(stateChunkType, chunk.data(), size), resultSuccess);
        return chunk;
    };

    for (const auto& c : host_faults::cases(true))
    {
        SCOPED_TRACE(c.what);
        auto* instance = newInstance();
        instance->setNormalized("clip", 0.8);
        instance->setNormalized("clipCurve", 0.4);
        const auto before = chunkOf(*instance);

        AaxLayer layer(*instance);
        host_faults::Driver host(layer);
        c.run(host);
        EXPECT_EQ(host.nonFinite, 0);
        EXPECT_EQ(host.overCeiling, 0);

        const auto after = chunkOf(*instance);
        instance->release();
        if (!c.changesSettings)
        {
            EXPECT_EQ(after, before);
            continue;
        }
        auto* fresh = newInstance();
        EXPECT_EQ(
            fresh->setChunk(stateChunkType, after.data(), static_cast<uint32_t>(after.size())),
            resultSuccess);
        EXPECT_EQ(chunkOf(*fresh), after);
        fresh->release();
    }
}

TEST_F(AaxModule, EditorOpensAtItsFixedSizeAndTheModuleUnloadsOnlyWhenIdle)
{
    const auto canUnload = entry<ACFCanUnloadNowProc>(module, "ACFCanUnloadNow");
    EXPECT_EQ(canUnload(nullptr), resultSuccess);

    auto* instance = newInstance();
    void* function = nullptr;
    ASSERT_EQ(
        entry<ACFGetClassFactoryProc>(module, "ACFGetClassFactory")(nullptr, guiClassId, &function),
        resultSuccess);
    auto* gui = reinterpret_cast<CreateGuiProc>(function)(instance);
    ASSERT_NE(gui, nullptr);
    int32_t width = 0, height = 0;
    ASSERT_EQ(gui->getViewSize(&width, &height), resultSuccess);
    EXPECT_EQ(width, 218);
    EXPECT_EQ(height, 523);
    EXPECT_NE(canUnload(nullptr), resultSuccess);

    gui->release();
    instance->release();
    EXPECT_EQ(canUnload(nullptr), resultSuccess);
}
