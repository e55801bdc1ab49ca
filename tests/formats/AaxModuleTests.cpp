// Loads the built AAX module, calls its entry points as an AAX host does and
// records what the description tells the host.

#include "AaxInterfaces.h"
#include "FormatContract.h"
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
    // Expects three numeric parts, each below 256, or one would spill into its neighbour. "1.0.3"
    // grows from 1 to 0x100 to 0x10003.
    uint32_t code = 0;
    size_t start = 0;
    for (int part = 0; part < 3; ++part)
    {
        // For the last part find returns npos, and substr then stops at the end of the string. The
        // start computed from it is not used again, as the loop is over.
        const auto end = version.find('.', start);
        code = (code << 8) | static_cast<uint32_t>(std::stoul(version.substr(start, end - start)));
        start = end + 1;
    }
    return code;
}

// Stands in for the host's component descriptor and its property map in one object, so a test
// finds fields and properties side by side. Fields keep their order and any duplicates; a property
// set twice keeps its last value.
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
        // True only if the module passes back the map it got from this component's newPropertyMap;
        // a map from another component leaves it false.
        processProcAdded = map == this;
        return resultSuccess;
    }
    Result addProperty(Property property, int64_t value) override
    {
        properties[property] = value;
        return resultSuccess;
    }
};

// Records one effect's description. A component is first created, then added, and the two are kept
// apart: created owns the objects, components lists those the module really added, in order. The
// objects live on the heap, so these pointers stay valid while created grows.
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
        // The cast holds because the descriptors this effect hands out are all RecordedComponents;
        // the module must not pass in one of its own making.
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

// Plays the host's side of registration. The first two members are set by a test before
// registering and steer what the module meets; the others record what it reported. The collection
// owns the effect, so it has to outlive any use of added.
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
        // Holds one effect at a time: a second call destroys the first effect, along with the
        // components recorded in it.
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
        // With the list left empty, each format counts as supported.
        return std::find(unsupported.begin(), unsupported.end(), format) == unsupported.end();
    }
};

// Nothing checks that Proc fits the exported function; the caller has to pair the type with the
// right name.
template <typename Proc> Proc entry(module_loader::Handle module, const char* name)
{
    return reinterpret_cast<Proc>(module_loader::symbol(module, name));
}

// Loads the module once per suite and shares the handle among its tests. ACFStartup has to succeed
// before other entry points are used. AaxContract inherits this set-up, so its suite opens and
// starts the module again for itself.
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
        // Also runs when the set-up failed, so a module that never opened must not be asked for
        // its shutdown function.
        if (module != nullptr)
            entry<ACFShutdownProc>(module, "ACFShutdown")(nullptr);
    }

    static Result registerWith(RecordingCollection& collection)
    {
        return entry<ACFRegisterPluginProc>(module, "ACFRegisterPlugin")(nullptr, &collection);
    }

    // Takes the two steps a host takes: ask the class factory for the creating function by class
    // id, then call it. The caller owns the result and must release it, or the module will not
    // count as idle in the unload test. EXPECT is used since a fatal assertion cannot sit in a
    // function that returns a value.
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

// The order matters: the recorded fields are compared as a vector, so a swapped pair fails just
// like a missing field.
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

    // Two numbers share the 64 bits, one in each half. The lower one is checked in decimal and in
    // hexadecimal, which are the same value: 14017972 is 0x00D5E5B4.
    uint64_t version = 0;
    ASSERT_EQ(entry<ACFGetSDKVersionProc>(module, "ACFGetSDKVersion")(&version), resultSuccess);
    EXPECT_EQ(version >> 32, 0x0203u);
    EXPECT_EQ(version & 0xffffffffu, 14017972u);
    EXPECT_EQ(version & 0xffffffffu, 0x00D5E5B4u);

    const char* classId = nullptr;
    const auto registerComponent = entry<ACFRegisterComponentProc>(module, "ACFRegisterComponent");
    // The host lists the classes by counting up until it is refused: index 0 is the parameters, 1
    // the GUI, and 2 must fail or the listing would run on.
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
    // The effect added must be the very object newDescriptor handed out.
    EXPECT_EQ(collection.added, collection.effect.get());

    EXPECT_EQ(collection.effectId, "com." QUORVEL_COMPANY_NAME "." QUORVEL_DESCRIPTION);
    EXPECT_EQ(collection.manufacturer, QUORVEL_COMPANY_NAME);
    // The order of the package names is part of the check: description first, product name second.
    EXPECT_EQ(collection.packageNames,
              (std::vector<std::string>{QUORVEL_DESCRIPTION, QUORVEL_PRODUCT_NAME}));
    EXPECT_EQ(collection.packageVersion, versionCode(QUORVEL_VERSION));

    const auto& effect = *collection.added;
    EXPECT_EQ(effect.names, std::vector<std::string>{QUORVEL_PRODUCT_NAME});
    EXPECT_EQ(effect.categories, std::vector<uint32_t>{0});
    // at throws if the module never registered that kind, which fails the test; a null function
    // fails the comparison.
    EXPECT_NE(effect.procs.at(ProcKind::createGui), nullptr);
    EXPECT_NE(effect.procs.at(ProcKind::createParameters), nullptr);
}

TEST_F(AaxModule, OffersExactlyMonoToMonoAndStereoToStereo)
{
    RecordingCollection collection;
    ASSERT_EQ(registerWith(collection), resultSuccess);
    const auto& components = collection.added->components;
    ASSERT_EQ(components.size(), 2u);

    // The ids differ between the layouts and also between the native and AudioSuite variants, so
    // four distinct ones are expected. Mono has to come first, as components are matched by index.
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
        // The whole map is compared, so an extra property fails as surely as a missing or changed
        // one.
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
    // Pins the byte order of fourCharCode, on which the ids above rest: the first character lands
    // in the top byte, so 'j' (0x6A), 'c' (0x63), 'b', 'b' (0x62) give 0x6A636262.
    EXPECT_EQ(fourCharCode("jcbb"), 0x6A636262u);
    EXPECT_EQ(fourCharCode("jycc"), 0x6A796363u);
}

TEST_F(AaxModule, SkipsLayoutsTheHostDoesNotSupport)
{
    RecordingCollection collection;
    collection.unsupported = {StemFormat::stereo};
    ASSERT_EQ(registerWith(collection), resultSuccess);
    // Refusing stereo must drop that component alone: the effect is still added, with mono as its
    // one layout.
    ASSERT_EQ(collection.added->components.size(), 1u);
    EXPECT_EQ(collection.added->components[0]->properties.at(Property::nativePluginId),
              fourCharCode("jcbb"));
}

TEST_F(AaxModule, RegistersNothingWhenNoDescriptorCanBeCreated)
{
    RecordingCollection collection;
    collection.canCreateDescriptors = false;
    EXPECT_EQ(registerWith(collection), resultNullObject);
    // Pins the number behind resultNullObject, since a host sees the value and not our name for
    // it. The second call also shows that the refusal repeats.
    EXPECT_EQ(registerWith(collection), -20004);
    // Nothing may reach the collection on this path, not even the manufacturer or the version, so
    // the module cannot report those before it has its descriptor.
    EXPECT_EQ(collection.added, nullptr);
    EXPECT_TRUE(collection.effectId.empty());
    EXPECT_TRUE(collection.manufacturer.empty());
    EXPECT_TRUE(collection.packageNames.empty());
    EXPECT_EQ(collection.packageVersion, 0u);
}

// Names and defaults are the contract's (AaxContract); here the string ids.
TEST_F(AaxModule, PublishesSixParametersByStringIdThenTheMasterBypass)
{
    auto* instance = newInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getNumParameters(), 7);
    // The index order is checked too, with the master bypass last.
    const char* expected[] = {"quality",   "input",      "output",        "clip",
                              "clipCurve", "clipBypass", "MasterBypassID"};
    for (int32_t index = 0; index < 7; ++index)
    {
        ParameterInfo info{};
        ASSERT_EQ(instance->getParameterInfo(index, &info), resultSuccess);
        EXPECT_STREQ(info.id, expected[index]);
    }
    ParameterInfo beyond{};
    // Indices run from 0 to 6, so 7 is the first that must be refused. An unknown id must be
    // refused as well, not quietly ignored.
    EXPECT_NE(instance->getParameterInfo(7, &beyond), resultSuccess);
    EXPECT_NE(instance->setNormalized("drive", 0.5), resultSuccess);
    instance->release();
}

// The round trip is the contract's; here the chunk's type.
TEST_F(AaxModule, StateTravelsInTheJuceChunk)
{
    auto* instance = newInstance();
    uint32_t size = 0;
    // The size is asked first because the caller provides the memory for getChunk.
    ASSERT_EQ(instance->getChunkSize(stateChunkType, &size), resultSuccess);
    std::vector<char> chunk(size);
    ASSERT_EQ(instance->getChunk(stateChunkType, chunk.data(), size), resultSuccess);
    EXPECT_EQ(std::string(chunk.data(), 4), "VC2!");
    // A foreign chunk type must be refused in all three calls. The refused query has to leave size
    // alone, as the next two checks still use it as the real length.
    EXPECT_NE(instance->getChunkSize(fourCharCode("abcd"), &size), resultSuccess);
    // One byte too few must give an error rather than a chunk cut short.
    EXPECT_NE(instance->getChunk(stateChunkType, chunk.data(), size - 1), resultSuccess);
    EXPECT_NE(instance->setChunk(fourCharCode("abcd"), chunk.data(), size), resultSuccess);
    instance->release();
}

// An AAX host asks for the latency again after a parameter change: it
// follows HQ at once.
TEST_F(AaxModule, TheLatencyFollowsHqAtOnce)
{
    // No block is processed and prepare is not called again between a change and the question, so
    // the latency has to come from the parameter itself: 0 samples, 49 with HQ, then 0 again.
    auto* instance = newInstance();
    ASSERT_EQ(instance->prepare(48000.0, 256, 2), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 0);
    ASSERT_EQ(instance->setNormalized("quality", 1.0), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 49);
    ASSERT_EQ(instance->setNormalized("quality", 0.0), resultSuccess);
    EXPECT_EQ(instance->getLatencySamples(), 0);
    instance->release();
}

TEST_F(AaxModule, EditorOpensAtItsFixedSizeAndTheModuleUnloadsOnlyWhenIdle)
{
    const auto canUnload = entry<ACFCanUnloadNowProc>(module, "ACFCanUnloadNow");
    // The module is shared by the suite, so this first check also fails if an earlier test left an
    // instance unreleased.
    EXPECT_EQ(canUnload(nullptr), resultSuccess);

    auto* instance = newInstance();
    void* function = nullptr;
    ASSERT_EQ(
        entry<ACFGetClassFactoryProc>(module, "ACFGetClassFactory")(nullptr, guiClassId, &function),
        resultSuccess);
    // The GUI is made for an existing instance, so that instance has to stay alive until the GUI
    // is released; the releases below keep this order.
    auto* gui = reinterpret_cast<CreateGuiProc>(function)(instance);
    ASSERT_NE(gui, nullptr);
    int32_t width = 0, height = 0;
    ASSERT_EQ(gui->getViewSize(&width, &height), resultSuccess);
    EXPECT_EQ(width, 218);
    EXPECT_EQ(height, 523);
    // With the GUI and the instance both alive the module must refuse to unload; after both
    // releases it must agree again.
    EXPECT_NE(canUnload(nullptr), resultSuccess);

    gui->release();
    instance->release();
    EXPECT_EQ(canUnload(nullptr), resultSuccess);
}

// The contract every format meets, through our AAX layer. It has no
// deactivation of its own (an AAX host simply stops calling), so a release
// does nothing; it is given blocks of any length.
class AaxContract : public AaxModule, public testing::WithParamInterface<format_contract::Check>
{
protected:
    class Layer final : public format_contract::Layer
    {
    public:
        Layer() : instance(newInstance()) {}
        ~Layer() override { instance->release(); }

        void prepare(double sampleRate, int maximumBlock, int channels) override
        {
            EXPECT_EQ(instance->prepare(sampleRate, maximumBlock, channels), resultSuccess);
        }

        void release() override {}

        // A number that is not finite is refused; any other is taken.
        void setParameter(const char* id, double normalised) override
        {
            EXPECT_EQ(instance->setNormalized(idOf(id), normalised),
                      std::isfinite(normalised) ? resultSuccess : resultInvalidArgument);
        }

        double parameter(const char* id) override
        {
            // Lies outside the normalised range of 0 to 1, so a read that writes nothing cannot
            // pass for a real value.
            double value = -1.0;
            EXPECT_EQ(instance->getNormalized(idOf(id), &value), resultSuccess);
            return value;
        }

        void process(float* const* in, float* const* out, int channels, int frames) override
        {
            // The instance processes in place, so the input is first copied to the output buffers,
            // which are then handed over. The contract's input stays unchanged.
            for (int channel = 0; channel < channels; ++channel)
                std::copy(in[channel], in[channel] + frames, out[channel]);
            instance->process(out, channels, frames);
        }

        // Listed in index order, so the master bypass comes last, as in the test of the string
        // ids.
        std::vector<format_contract::Published> parameters() override
        {
            std::vector<format_contract::Published> published;
            for (int32_t index = 0; index < instance->getNumParameters(); ++index)
            {
                ParameterInfo info{};
                EXPECT_EQ(instance->getParameterInfo(index, &info), resultSuccess);
                published.push_back({info.name, info.defaultValue});
            }
            return published;
        }

        int latency() override { return instance->getLatencySamples(); }

        std::vector<char> save() override
        {
            uint32_t size = 0;
            EXPECT_EQ(instance->getChunkSize(stateChunkType, &size), resultSuccess);
            std::vector<char> chunk(size);
            EXPECT_EQ(instance->getChunk(stateChunkType, chunk.data(), size), resultSuccess);
            return chunk;
        }

        // Returns the outcome instead of expecting success, because a refusal is a valid answer:
        // this format is declared below to refuse damaged state.
        bool load(const std::vector<char>& state) override
        {
            return instance->setChunk(stateChunkType, state.data(),
                                      static_cast<uint32_t>(state.size())) == resultSuccess;
        }

        // Opens a GUI on the running instance just long enough to read its size. If none could be
        // made, the result is 0 by 0.
        std::pair<int, int> editorSize() override
        {
            void* function = nullptr;
            entry<ACFGetClassFactoryProc>(module, "ACFGetClassFactory")(nullptr, guiClassId,
                                                                        &function);
            auto* gui = reinterpret_cast<CreateGuiProc>(function)(instance);
            int32_t width = 0, height = 0;
            if (gui != nullptr)
            {
                gui->getViewSize(&width, &height);
                gui->release();
            }
            return {width, height};
        }

    private:
        // The contract names the host's bypass with a null id, as formats need not share an id for
        // it; here it becomes the AAX one.
        static const char* idOf(const char* id) { return id != nullptr ? id : "MasterBypassID"; }

        // Came from the module, so it is given back with release and not deleted.
        IParameters* instance;
    };
};

TEST_P(AaxContract, Holds)
{
    // Passes a factory rather than a finished Layer, so a check can make as many as it needs, for
    // example one to save a state and a fresh one to load it. The values after it tell the
    // contract where this format differs: the name of its bypass, then what it supports.
    GetParam().run({[] { return std::make_unique<Layer>(); }, "Master Bypass",
                    /* hostBypassInState */ false,
                    /* refusesDamagedState */ true,
                    /* blocksBeyondTheMaximum */ true,
                    /* listsFactoryPresets: AAX presets are a host's files, not built here */
                    false});
}

// Makes one test of each entry in checks(), so a check added to that list runs here without a
// change to this code.
INSTANTIATE_TEST_SUITE_P(AaxModule, AaxContract, testing::ValuesIn(format_contract::checks()),
                         format_contract::nameOf);
