// Loads the built VST3 bundle the way a host does (dlopen, the module entry,
// GetPluginFactory, the SDK's interfaces) and checks what hosts see.

#include "FloatWav.h"

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>
#include <unistd.h>

using namespace Steinberg;

namespace
{
const char* const bundleBinary = QUORVEL_VST3_BINARY;

// VST3 parameter IDs are derived from the string IDs: h = h * 31 + c, top bit cleared.
Vst::ParamID hashedId(const std::string& id)
{
    uint32_t h = 0;
    for (const char c : id)
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

std::u16string text(const Vst::String128 value)
{
    return std::u16string(reinterpret_cast<const char16_t*>(value));
}

std::vector<uint8_t> bytesOf(const TUID id)
{
    return {reinterpret_cast<const uint8_t*>(id), reinterpret_cast<const uint8_t*>(id) + 16};
}

template <typename Interface> IPtr<Interface> query(FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr ||
        object->queryInterface(Interface::iid, reinterpret_cast<void**>(&result)) != kResultOk)
        return nullptr;
    return owned(result);
}

std::vector<char> streamBytes(MemoryStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getSize()};
}

class Vst3Bundle : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        module = dlopen(bundleBinary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        using Entry = bool (*)(void*);
        const auto entry = reinterpret_cast<Entry>(dlsym(module, "ModuleEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry(module));
        getFactory = reinterpret_cast<GetFactoryProc>(dlsym(module, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
    }

    static void TearDownTestSuite()
    {
        using Exit = bool (*)();
        if (const auto exit = reinterpret_cast<Exit>(dlsym(module, "ModuleExit")))
            exit();
        // The module stays mapped: JUCE keeps threads and statics alive until
        // process exit, as in most hosts.
    }

    IPtr<IPluginFactory> factory() { return owned(getFactory()); }

    // One plug-in instance: a component and a controller connected to each
    // other as a host must connect them.
    struct Instance
    {
        IPtr<Vst::IComponent> component;
        IPtr<Vst::IEditController> controller;
        IPtr<Vst::IAudioProcessor> processor;
    };

    Instance createInstance()
    {
        Instance instance;
        auto f = factory();
        Vst::IComponent* component = nullptr;
        EXPECT_EQ(f->createInstance(componentId, Vst::IComponent::iid,
                                    reinterpret_cast<void**>(&component)),
                  kResultOk);
        instance.component = owned(component);
        EXPECT_EQ(instance.component->initialize(nullptr), kResultOk);

        Vst::IEditController* controller = nullptr;
        EXPECT_EQ(f->createInstance(controllerId, Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&controller)),
                  kResultOk);
        instance.controller = owned(controller);
        EXPECT_EQ(instance.controller->initialize(nullptr), kResultOk);

        auto componentPoint = query<Vst::IConnectionPoint>(instance.component);
        auto controllerPoint = query<Vst::IConnectionPoint>(instance.controller);
        EXPECT_NE(componentPoint, nullptr);
        EXPECT_NE(controllerPoint, nullptr);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);

        instance.processor = query<Vst::IAudioProcessor>(instance.component);
        return instance;
    }

    static void release(Instance& instance)
    {
        auto componentPoint = query<Vst::IConnectionPoint>(instance.component);
        auto controllerPoint = query<Vst::IConnectionPoint>(instance.controller);
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        instance.processor = nullptr;
        instance.controller->terminate();
        instance.component->terminate();
    }

    static inline void* module = nullptr;
    static inline GetFactoryProc getFactory = nullptr;
    static constexpr TUID componentId = INLINE_UID(0xABCDEF01, 0x9182FAEB, 0x4D616E75, 0x4C677563);
    static constexpr TUID controllerId = INLINE_UID(0xABCDEF01, 0x1234ABCD, 0x4D616E75, 0x4C677563);
};
} // namespace

TEST_F(Vst3Bundle, LivesInTheStandardLinuxBundleLayout)
{
    const std::filesystem::path binary(bundleBinary);
    EXPECT_EQ(binary.filename(), "BRASK Quorvel.so");
    EXPECT_EQ(binary.parent_path().filename(), "x86_64-linux");
    EXPECT_EQ(binary.parent_path().parent_path().filename(), "Contents");
    EXPECT_EQ(binary.parent_path().parent_path().parent_path().filename(), "BRASK Quorvel.vst3");
}

TEST_F(Vst3Bundle, FactoryIsOneSharedObjectWithTheMakersInformation)
{
    IPluginFactory* first = getFactory();
    IPluginFactory* second = getFactory();
    EXPECT_EQ(first, second);
    // Two calls hold two references: one more gives three, and releasing all
    // three leaves the factory to whoever held it before.
    EXPECT_GE(first->addRef(), 3u);
    first->release();
    first->release();
    second->release();

    PFactoryInfo info{};
    auto f = factory();
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Velmora");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
}

TEST_F(Vst3Bundle, ClassesDescribeTheComponentAndTheController)
{
    auto f = factory();
    auto f2 = query<IPluginFactory2>(f);
    ASSERT_NE(f2, nullptr);
    ASSERT_EQ(f->countClasses(), 2);

    // Class IDs are the words ABCDEF01 9182FAEB 'Manu' 'Lguc' (component) and
    // ABCDEF01 1234ABCD 'Manu' 'Lguc' (controller). Windows builds lay the
    // first two words out in COM byte order; elsewhere the SDK keeps them
    // in plain order.
    const struct
    {
        std::vector<uint8_t> cid;
        const char* category;
    } expected[] = {
#if COM_COMPATIBLE
        {{0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 0x4D, 0x61, 0x6E, 0x75, 0x4C, 0x67, 0x75,
          0x63},
         "Audio Module Class"},
        {{0x01, 0xEF, 0xCD, 0xAB, 0xCD, 0xAB, 0x34, 0x12, 0x4D, 0x61, 0x6E, 0x75, 0x4C, 0x67, 0x75,
          0x63},
         "Component Controller Class"},
#else
        {{0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x4C, 0x67, 0x75,
          0x63},
         "Audio Module Class"},
        {{0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x4C, 0x67, 0x75,
          0x63},
         "Component Controller Class"},
#endif
    };

    for (int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        PClassInfo2 info{};
        ASSERT_EQ(f2->getClassInfo2(index, &info), kResultOk);
        EXPECT_EQ(bytesOf(info.cid), expected[index].cid);
        EXPECT_STREQ(info.category, expected[index].category);
        EXPECT_STREQ(info.name, "BRASK Quorvel");
        EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_STREQ(info.subCategories, "Fx|Distortion|Dynamics");
        EXPECT_STREQ(info.vendor, "Velmora");
        EXPECT_STREQ(info.version, "1.0.3");
        EXPECT_STREQ(info.sdkVersion, "VST 3.7.2");
    }
}

TEST_F(Vst3Bundle, ComponentHasOneAudioBusEachWayAndNoEvents)
{
    auto instance = createInstance();
    EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(instance.component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(instance.component->getBusCount(Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ(instance.component->getBusCount(Vst::kEvent, Vst::kOutput), 0);

    ASSERT_NE(instance.processor, nullptr);
    EXPECT_EQ(instance.processor->getLatencySamples(), 0u);
    EXPECT_EQ(instance.processor->getTailSamples(), 0u);
    EXPECT_EQ(instance.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    EXPECT_NE(instance.processor->canProcessSampleSize(Vst::kSample64), kResultTrue);

    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    EXPECT_EQ(instance.processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
    EXPECT_EQ(instance.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_NE(instance.processor->setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
    release(instance);
}

TEST_F(Vst3Bundle, ControllerPublishesSixParametersThenTheHostBypass)
{
    auto instance = createInstance();
    ASSERT_EQ(instance.controller->getParameterCount(), 7);

    const struct
    {
        std::string id;
        std::u16string title;
        std::u16string units;
    } expected[] = {
        {"quality", u"Quality", u""},      {"input", u"Input Gain", u"dB"},
        {"output", u"Output Gain", u"dB"}, {"clip", u"Clip", u"dB"},
        {"clipCurve", u"Clip Curve", u""}, {"clipBypass", u"Clip Bypass", u""},
    };
    EXPECT_EQ(hashedId("clip"), 3056464u);

    for (int32 index = 0; index < 6; ++index)
    {
        SCOPED_TRACE(expected[index].id);
        Vst::ParameterInfo info{};
        ASSERT_EQ(instance.controller->getParameterInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, hashedId(expected[index].id));
        EXPECT_EQ(text(info.title), expected[index].title);
        EXPECT_EQ(text(info.units), expected[index].units);
        EXPECT_TRUE(info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE(info.flags & Vst::ParameterInfo::kIsBypass);
        EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    }

    Vst::ParameterInfo bypass{};
    ASSERT_EQ(instance.controller->getParameterInfo(6, bypass), kResultOk);
    EXPECT_EQ(bypass.id, 0x62797073u);
    EXPECT_EQ(text(bypass.title), u"Bypass");
    EXPECT_TRUE(bypass.flags & Vst::ParameterInfo::kIsBypass);

    // Text forms reach the host through the controller.
    Vst::String128 shown{};
    const auto clip = hashedId("clip");
    ASSERT_EQ(instance.controller->getParamStringByValue(clip, 0.5, shown), kResultOk);
    EXPECT_EQ(text(shown), u"7.50");
    release(instance);
}

namespace
{
float_wav::Audio testSignal()
{
    float_wav::Audio audio{2, 48000, {}};
    audio.samples.assign(2, std::vector<float>(12000));
    for (size_t i = 0; i < 12000; ++i)
    {
        audio.samples[0][i] = 1.4f * std::sin(0.031f * static_cast<float>(i));
        audio.samples[1][i] = 0.6f * std::sin(0.007f * static_cast<float>(i)) +
                              0.5f * std::sin(0.3f * static_cast<float>(i));
    }
    return audio;
}

int runRenderTool(const std::string& arguments)
{
    return std::system(
        (std::string("'") + QUORVEL_RENDER_TOOL + "' -q " + arguments + " > /dev/null").c_str());
}
} // namespace

TEST_F(Vst3Bundle, StateRoundTripsAndAudioMatchesTheRenderTool)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("quorvel-vst3-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto input = (folder / "in.wav").string();
    const auto rendered = (folder / "rendered.wav").string();
    const auto state = (folder / "settings.state").string();
    ASSERT_TRUE(float_wav::write(input, testSignal()));
    ASSERT_EQ(runRenderTool("'" + input + "' -o '" + rendered +
                            "' --set clip=9 --set clipCurve=30 --set quality=on "
                            "--set output=-1.5 --block 512 --save-state '" +
                            state + "'"),
              0);
    const auto expected = float_wav::read(rendered);
    ASSERT_EQ(expected.frames(), 12000);

    std::ifstream stateFile(state, std::ios::binary);
    std::vector<char> blob((std::istreambuf_iterator<char>(stateFile)),
                           std::istreambuf_iterator<char>());
    ASSERT_GT(blob.size(), 9u);

    // The saved settings go into one instance through its component...
    auto instance = createInstance();
    MemoryStream incoming(blob.data(), static_cast<TSize>(blob.size()));
    ASSERT_EQ(instance.component->setState(&incoming), kResultOk);
    MemoryStream saved;
    ASSERT_EQ(instance.component->getState(&saved), kResultOk);
    const auto savedBytes = streamBytes(saved);
    ASSERT_GE(savedBytes.size(), blob.size());
    EXPECT_EQ(std::string(savedBytes.data(), 4), "VC2!");

    // ...and come back out of a fresh one restored from what the first saved.
    auto fresh = createInstance();
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(fresh.component->setState(&saved), kResultOk);
    // The controller takes the values over from the component it is
    // connected to (it answers "not implemented", as the SDK's base does).
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    fresh.controller->setComponentState(&saved);
    MemoryStream again;
    ASSERT_EQ(fresh.component->getState(&again), kResultOk);
    EXPECT_EQ(streamBytes(again), savedBytes);
    EXPECT_NEAR(fresh.controller->getParamNormalized(hashedId("clip")), 9.0 / 15.0, 1e-6);
    EXPECT_NEAR(fresh.controller->getParamNormalized(hashedId("clipCurve")), 0.30, 1e-6);
    EXPECT_EQ(fresh.controller->getParamNormalized(hashedId("quality")), 1.0);
    release(fresh);

    // Audio through the binary, in the same 512-sample blocks.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    ASSERT_EQ(instance.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    ASSERT_EQ(instance.component->activateBus(Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    ASSERT_EQ(instance.component->activateBus(Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    ASSERT_EQ(instance.component->setActive(true), kResultOk);
    instance.processor->setProcessing(true);

    auto signal = testSignal();
    std::vector<std::vector<float>> output(2, std::vector<float>(12000));
    for (int start = 0; start < 12000; start += 512)
    {
        const int n = std::min(512, 12000 - start);
        float* in[2] = {signal.samples[0].data() + start, signal.samples[1].data() + start};
        float* out[2] = {output[0].data() + start, output[1].data() + start};
        Vst::AudioBusBuffers inputs{};
        inputs.numChannels = 2;
        inputs.channelBuffers32 = in;
        Vst::AudioBusBuffers outputs{};
        outputs.numChannels = 2;
        outputs.channelBuffers32 = out;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputs;
        data.outputs = &outputs;
        ASSERT_EQ(instance.processor->process(data), kResultOk);
    }
    instance.processor->setProcessing(false);
    instance.component->setActive(false);
    release(instance);

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < 12000; ++i)
            ASSERT_EQ(output[channel][i], expected.samples[channel][i])
                << "channel " << channel << " frame " << i;

    std::filesystem::remove_all(folder);
}
