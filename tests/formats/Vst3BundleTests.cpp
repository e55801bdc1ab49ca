// Loads the built VST3 bundle the way a host does (dlopen, the module entry,
// GetPluginFactory, the SDK's interfaces) and checks what hosts see.

#include "../ParameterTexts.h"
#include "FloatWav.h"
#include "FormatContract.h"
#include "ModuleLoader.h"
#include "ParameterIds.h"
#include "SettingsFileGuard.h"
#include "Vst3Host.h"
#include "Vst3PresetFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>
#include <string>
#include <thread>

using namespace Steinberg;

namespace
{
// The built bundle, or another copy of it (an installed one) named by the
// environment.
const char* bundleBinaryPath()
{
    const char* installed = std::getenv("QUORVEL_VST3_BINARY");
    // A variable that is set but empty counts as unset. The path has to name the binary inside the
    // bundle, not the bundle folder, since the layout test climbs from it to its parent folders.
    return installed != nullptr && *installed != 0 ? installed : QUORVEL_VST3_BINARY;
}

using format_tests::hashedId;

// Reads up to the first zero, so the plug-in must have terminated the string within its 128 units.
std::u16string text(const Vst::String128 value)
{
    return std::u16string(reinterpret_cast<const char16_t*>(value));
}

// A TUID is 16 raw bytes with no terminator, so the length is fixed here. As a vector, two ids
// compare by content, not by address.
std::vector<uint8_t> bytesOf(const TUID id)
{
    return {reinterpret_cast<const uint8_t*>(id), reinterpret_cast<const uint8_t*>(id) + 16};
}

using vst3_host::query;

// Lets the plug-in's message thread run for a while: on Windows that is this
// thread, whose messages are dispatched here; on Linux the plug-in runs its own.
void letMessagesRun(int milliseconds)
{
#if defined(_WIN32)
    const auto until = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (GetTickCount() < until)
    {
        MSG message;
        // Empties the queue without blocking. The null window takes in messages for every window
        // of this thread, including those the plug-in made.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

// Polls up to 300 times with at least 10 ms between, so it gives up after about three seconds. The
// condition is asked once more at the end for the result, so it must bear being called again after
// it has held.
bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        letMessagesRun(10);
    return done();
}

// The host's side of the controller: counts the restarts it is asked for.
class ComponentHandler : public Vst::IComponentHandler
{
public:
    // Edits are accepted and dropped: the tests read values back from the controller and don't
    // follow gestures.
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        // The flags are a bit mask, so a latency change counts even when it comes together with
        // other restart reasons. Those others are accepted without being counted.
        if ((flags & Vst::kLatencyChanged) != 0)
            ++latencyChanges;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        // Answers for the handler interface and its base alone. For any other id the out pointer
        // is nulled, as callers of queryInterface expect on refusal.
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The count is fixed because the handler lives on a test's stack: the plug-in's releases must
    // not delete it. In return a reference held by the plug-in doesn't keep it alive, so the test
    // has to take the handler back before it goes out of scope.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::atomic<int> latencyChanges{0};
};

// Copies from the start of the stream whatever its read position, which stands at the end after a
// getState. The copy outlives the stream.
std::vector<char> streamBytes(MemoryStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getSize()};
}

// Loads the module once per suite and hands each test fresh instances. The contract suite below
// inherits this setup, so in a full run the module is opened and its entry called a second time,
// after the first suite's exit call. The module remains loaded in between.
class Vst3Bundle : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        module = module_loader::open(bundleBinaryPath());
        ASSERT_NE(module, nullptr) << module_loader::lastError();
#if defined(_WIN32)
        using Entry = bool (*)();
        // The Windows entry takes no argument, while the Linux one below needs the handle that
        // dlopen returned. Either has to succeed before the factory is asked for.
        const auto entry = reinterpret_cast<Entry>(module_loader::symbol(module, "InitDll"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry());
#else
        using Entry = bool (*)(void*);
        const auto entry = reinterpret_cast<Entry>(module_loader::symbol(module, "ModuleEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry(module));
#endif
        getFactory =
            reinterpret_cast<GetFactoryProc>(module_loader::symbol(module, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
    }

    static void TearDownTestSuite()
    {
        using Exit = bool (*)();
#if defined(_WIN32)
        const char* exitName = "ExitDll";
#else
        const char* exitName = "ModuleExit";
#endif
        // The exit function is looked up by name and skipped when the module exports none.
        if (const auto exit = reinterpret_cast<Exit>(module_loader::symbol(module, exitName)))
            exit();
        // The module stays loaded: JUCE keeps threads and statics alive until
        // process exit, as in most hosts.
    }

    // GetPluginFactory hands out a reference that is already counted. owned() adopts it without
    // adding another, so the count balances when the pointer goes.
    IPtr<IPluginFactory> factory()
    {
        return owned(getFactory());
    }

    // One plug-in instance: a component and a controller connected to each
    // other as a host must connect them.
    struct Instance
    {
        IPtr<Vst::IComponent> component;
        IPtr<Vst::IEditController> controller;
        IPtr<Vst::IAudioProcessor> processor;
    };

    // Makes one class of the factory and initialises it with no host context. The new object comes
    // with one reference, which owned() adopts. A failed creation records a test failure and
    // returns null. Whatever is initialised here must be terminated later, which release() does.
    template <typename Interface> IPtr<Interface> createInitialised(const TUID classId)
    {
        Interface* object = nullptr;
        EXPECT_EQ(
            factory()->createInstance(classId, Interface::iid, reinterpret_cast<void**>(&object)),
            kResultOk);
        auto created = owned(object);
        if (created != nullptr)
            EXPECT_EQ(created->initialize(nullptr), kResultOk);
        return created;
    }

    Instance createInstance()
    {
        Instance instance;
        instance.component = createInitialised<Vst::IComponent>(componentId);
        instance.controller = createInitialised<Vst::IEditController>(controllerId);

        // In VST3 the two halves exchange private messages through their connection points. Each
        // side is given the other, because a connection made one way lets just that side send.
        auto componentPoint = query<Vst::IConnectionPoint>(instance.component);
        auto controllerPoint = query<Vst::IConnectionPoint>(instance.controller);
        EXPECT_NE(componentPoint, nullptr);
        EXPECT_NE(controllerPoint, nullptr);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);

        // This is another interface of the component, not a third object, so it needs no
        // initialising or terminating of its own.
        instance.processor = query<Vst::IAudioProcessor>(instance.component);
        return instance;
    }

    // Undoes createInstance in reverse: both connections are cut while the two halves still work,
    // the extra interface on the component is let go, and then the controller and the component
    // are terminated. The last references go with the Instance itself, so it must not be used
    // after this.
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

    static inline module_loader::Handle module = nullptr;
    static inline GetFactoryProc getFactory = nullptr;
    // References, so the ids stay the 16-byte arrays defined with the host helpers and there is
    // one definition to keep right.
    static constexpr const auto& componentId = vst3_host::componentId;
    static constexpr const auto& controllerId = vst3_host::controllerId;
};
// The factory presets the build writes for hosts' preset folders.
std::vector<std::filesystem::path> presetFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_VST3_PRESETS))
        if (entry.path().extension() == ".vstpreset")
            files.push_back(entry.path());
    // Directory iteration has no defined order. Sorting gives the contract's preset list and the
    // failure traces the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST_F(Vst3Bundle, LivesInTheStandardBundleLayout)
{
    // Expected on 64-bit Intel Linux, from the outside in: the product name with .vst3, Contents,
    // x86_64-linux, then the product name with .so. On Windows the innermost file has the same
    // name as the outermost folder.
    const std::filesystem::path binary(bundleBinaryPath());
#if defined(_WIN32)
    EXPECT_EQ(binary.filename(), QUORVEL_PRODUCT_NAME ".vst3");
    EXPECT_EQ(binary.parent_path().filename(), "x86_64-win");
#else
    EXPECT_EQ(binary.filename(), QUORVEL_PRODUCT_NAME ".so");
#if defined(__aarch64__)
    EXPECT_EQ(binary.parent_path().filename(), "aarch64-linux");
#else
    EXPECT_EQ(binary.parent_path().filename(), "x86_64-linux");
#endif
#endif
    EXPECT_EQ(binary.parent_path().parent_path().filename(), "Contents");
    EXPECT_EQ(binary.parent_path().parent_path().parent_path().filename(),
              QUORVEL_PRODUCT_NAME ".vst3");
}

TEST_F(Vst3Bundle, FactoryIsOneSharedObjectWithTheMakersInformation)
{
    // Raw pointers, not factory(), because this test counts the references by hand.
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
    EXPECT_STREQ(info.vendor, QUORVEL_COMPANY_NAME);
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    // Compared as a whole, not as one bit, so any additional flag fails too.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
}

TEST_F(Vst3Bundle, ClassesDescribeTheComponentAndTheController)
{
    auto f = factory();
    auto f2 = query<IPluginFactory2>(f);
    ASSERT_NE(f2, nullptr);
    ASSERT_EQ(f->countClasses(), 2);

    // Class IDs are the words ABCDEF01 9182FAEB (component) or ABCDEF01
    // 1234ABCD (controller) followed by the maker's and the plug-in's codes.
    // Windows builds lay the first two words out in COM byte order; elsewhere
    // the SDK keeps them in plain order.
    const auto classId = [](std::vector<uint8_t> words)
    {
        // The eight bytes passed in and the characters of both codes must come to the 16 bytes of
        // an id, so the codes need eight characters between them.
        for (const char c : std::string(QUORVEL_MANUFACTURER_CODE QUORVEL_PLUGIN_CODE))
            words.push_back(static_cast<uint8_t>(c));
        return words;
    };
    // COM order reverses the first word as a whole and the second as two 16-bit halves: ABCDEF01
    // is stored as 01 EF CD AB, and 9182FAEB as 82 91 EB FA. The array order matters as well,
    // since the loop expects the component at index 0 and the controller at index 1.
    const struct
    {
        std::vector<uint8_t> cid;
        const char* category;
    } expected[] = {
#if COM_COMPATIBLE
        {classId({0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA}), "Audio Module Class"},
        {classId({0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB}), "Component Controller Class"},
#else
        {classId({0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB}), "Audio Module Class"},
        {classId({0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD}), "Component Controller Class"},
#endif
    };

    for (int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        PClassInfo2 info{};
        ASSERT_EQ(f2->getClassInfo2(index, &info), kResultOk);
        EXPECT_EQ(bytesOf(info.cid), expected[index].cid);
        EXPECT_STREQ(info.category, expected[index].category);
        EXPECT_STREQ(info.name, QUORVEL_PRODUCT_NAME);
        EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
        // Zero leaves out kDistributable, the flag by which a component says it can run apart from
        // its controller.
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_STREQ(info.subCategories, QUORVEL_VST3_CATEGORY);
        EXPECT_STREQ(info.vendor, QUORVEL_COMPANY_NAME);
        EXPECT_STREQ(info.version, QUORVEL_VERSION);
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
    // A fresh instance has HQ off, hence no delay.
    EXPECT_EQ(instance.processor->getLatencySamples(), 0u);
    EXPECT_EQ(instance.processor->getTailSamples(), 0u);
    EXPECT_EQ(instance.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
    // Refusals are tested as anything but kResultTrue, because a plug-in may say no with more than
    // one result code.
    EXPECT_NE(instance.processor->canProcessSampleSize(Vst::kSample64), kResultTrue);

    // The channel count must be the same on both sides: mono to mono and stereo to stereo pass,
    // mono to stereo is refused. The instance is still inactive here, the state in which VST3 lets
    // a host change arrangements.
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    EXPECT_EQ(instance.processor->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
    EXPECT_EQ(instance.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_NE(instance.processor->setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
    release(instance);
}

// Each file is for this plug-in's component and holds what the component
// itself saves once it has loaded the file: a host that saves the preset
// again writes the same bytes.
TEST_F(Vst3Bundle, EachPresetFileHoldsTheStateTheComponentSavesWithIt)
{
    // Room for the id as 32 hexadecimal digits and the closing zero, the form in which the preset
    // file names its class.
    char componentClass[33] = {};
    FUID::fromTUID(vst3_host::componentId).toString(componentClass);
    const auto files = presetFiles();
    // Also keeps the test from passing on an empty folder, where the loop below would check
    // nothing.
    ASSERT_GE(files.size(), 8u);
    for (const auto& path : files)
    {
        SCOPED_TRACE(path.filename().string());
        const auto preset = vst3_preset::read(path.string());
        ASSERT_TRUE(preset.has_value());
        EXPECT_EQ(preset->classId, componentClass);
        ASSERT_EQ(preset->chunks.count("Comp"), 1u);
        // A writable copy, because the stream works directly on this memory. It has to outlive the
        // stream, and it serves again as the expected bytes at the end.
        auto component = preset->chunks.at("Comp");

        // A new instance for each file, so that a setting missing from one preset can't be filled
        // in by the preset loaded before it.
        auto instance = createInstance();
        MemoryStream stream(component.data(), static_cast<TSize>(component.size()));
        ASSERT_EQ(instance.component->setState(&stream), kResultOk);
        MemoryStream saved;
        ASSERT_EQ(instance.component->getState(&saved), kResultOk);
        EXPECT_EQ(streamBytes(saved), component);
    }
}

TEST_F(Vst3Bundle, ControllerPublishesSixParametersThenTheHostBypass)
{
    auto instance = createInstance();
    ASSERT_EQ(instance.controller->getParameterCount(), 7);

    // Names and defaults are the contract's (Vst3Contract); here what only VST3 has.
    const struct
    {
        std::string id;
        std::u16string units;
    } expected[] = {
        {"quality", u""}, {"input", u"dB"},   {"output", u"dB"},
        {"clip", u"dB"},  {"clipCurve", u""}, {"clipBypass", u""},
    };
    EXPECT_EQ(hashedId("clip"), 3056464u);

    for (int32 index = 0; index < 6; ++index)
    {
        SCOPED_TRACE(expected[index].id);
        Vst::ParameterInfo info{};
        ASSERT_EQ(instance.controller->getParameterInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, hashedId(expected[index].id));
        EXPECT_EQ(text(info.units), expected[index].units);
        EXPECT_TRUE(info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE(info.flags & Vst::ParameterInfo::kIsBypass);
        EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    }

    Vst::ParameterInfo bypass{};
    ASSERT_EQ(instance.controller->getParameterInfo(6, bypass), kResultOk);
    EXPECT_EQ(bypass.id, format_tests::bypassId);
    EXPECT_TRUE(bypass.flags & Vst::ParameterInfo::kIsBypass);

    // Text forms reach the host through the controller.
    Vst::String128 shown{};
    const auto clip = hashedId("clip");
    ASSERT_EQ(instance.controller->getParamStringByValue(clip, 0.5, shown), kResultOk);
    EXPECT_EQ(text(shown), u"7.50");

    // Typed texts back, as the one reading of a parameter's text says: the
    // value it gives, shown as the plug-in shows it, or the value kept.
    for (const auto& c : parameter_texts::cases)
    {
        SCOPED_TRACE(std::string(c.id) + " '" + c.text + "'");
        const auto id = hashedId(c.id);
        const bool isSwitch = std::string(c.id) == "quality" || std::string(c.id) == "clipBypass";
        ASSERT_EQ(instance.controller->setParamNormalized(id, 1.0), kResultOk);
        const auto kept = instance.controller->getParamNormalized(id);
        Vst::String128 typed{};
        for (size_t i = 0; c.text[i] != 0 && i < 127; ++i)
            typed[i] = static_cast<Vst::TChar>(c.text[i]);
        Vst::ParamValue read = -1.0;
        ASSERT_EQ(instance.controller->getParamValueByString(id, typed, read), kResultOk);
        if (!c.nearest.has_value())
        {
            EXPECT_EQ(read, kept);
            continue;
        }
        ASSERT_EQ(instance.controller->getParamStringByValue(id, read, shown), kResultOk);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(*c.nearest));
        const std::string wanted = isSwitch ? (*c.nearest != 0.0f ? "On" : "Off") : expected;
        EXPECT_EQ(text(shown), std::u16string(wanted.begin(), wanted.end()));
    }
    release(instance);
}

// Hosts and validators list the program list and refuse a program without a name.
TEST_F(Vst3Bundle, ControllerListsOneNamedProgram)
{
    auto instance = createInstance();
    auto units = query<Vst::IUnitInfo>(instance.controller);
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->getProgramListCount(), 1);

    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(text(list.name), u"Factory Presets");
    // Despite its name the list holds just one program, "Default". The actual factory presets
    // reach hosts as the .vstpreset files that presetFiles() collects.
    EXPECT_EQ(list.programCount, 1);

    Vst::String128 name{};
    // Programs are looked up by the id the list reported, which need not equal its index 0.
    ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultOk);
    EXPECT_EQ(text(name), u"Default");
    release(instance);
}

// With HQ on the filters delay the signal by 49 samples; hosts hear of it
// and compensate, and the host's bypass keeps the same timing.
TEST_F(Vst3Bundle, ReportsTheHqLatencyAndTellsTheHostWhenItChanges)
{
    auto instance = createInstance();
    ComponentHandler handler;
    ASSERT_EQ(instance.controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(instance.processor->getLatencySamples(), 0u);

    const auto quality = hashedId("quality");
    ASSERT_EQ(instance.controller->setParamNormalized(quality, 1.0), kResultOk);
    // The notice may arrive on the plug-in's message thread after setParamNormalized has returned,
    // so the test waits for it before reading the new latency. The count must stand at exactly one
    // here, and at two after switching back.
    EXPECT_TRUE(waitUntil([&] { return handler.latencyChanges.load() == 1; }));
    EXPECT_EQ(instance.processor->getLatencySamples(), 49u);

    ASSERT_EQ(instance.controller->setParamNormalized(quality, 0.0), kResultOk);
    EXPECT_TRUE(waitUntil([&] { return handler.latencyChanges.load() == 2; }));
    EXPECT_EQ(instance.processor->getLatencySamples(), 0u);
    // The handler is a local whose reference count protects nothing, so the controller has to let
    // go of it before the test ends.
    instance.controller->setComponentHandler(nullptr);
    release(instance);
}

// A host that switches HQ from its own thread while audio runs on another
// reads the new latency at once, and hears of it without waiting for a
// timer: an offline bounce that starts right after is aligned.
TEST_F(Vst3Bundle, AnHqChangeOffTheAudioThreadIsReportedAtOnce)
{
    auto instance = createInstance();
    ComponentHandler handler;
    ASSERT_EQ(instance.controller->setComponentHandler(&handler), kResultOk);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    instance.processor->setBusArrangements(&stereo, 1, &stereo, 1);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    instance.processor->setupProcessing(setup);
    instance.component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    instance.component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    instance.component->setActive(true);
    instance.processor->setProcessing(true);
    std::vector<float> left(512), right(512);
    float* channels[] = {left.data(), right.data()};
    std::thread audio([&]
                      { vst3_host::processOnce(*instance.processor, channels, channels, 2, 512); });
    audio.join();

    ASSERT_EQ(instance.controller->setParamNormalized(hashedId("quality"), 1.0), kResultOk);
    EXPECT_EQ(instance.processor->getLatencySamples(), 49u);
    EXPECT_TRUE(waitUntil([&] { return handler.latencyChanges.load() == 1; }));

    instance.processor->setProcessing(false);
    instance.component->setActive(false);
    instance.controller->setComponentHandler(nullptr);
    release(instance);
}

// The contract every format meets, through the VST3 interfaces: the
// controller for the parameters and the editor, the component for the
// state and the audio.
class Vst3Contract : public Vst3Bundle, public testing::WithParamInterface<format_contract::Check>
{
protected:
    // Translates the contract's calls into VST3 ones for a single instance, which it owns from
    // construction on and tears down itself.
    class Layer final : public format_contract::Layer
    {
    public:
        explicit Layer(Instance made) : instance(std::move(made)) {}
        ~Layer() override
        {
            // This is the layer's own release(), which stops processing and deactivates. It hides
            // the fixture's function of the same name, hence the qualified call after it. The
            // component has to be inactive before it is terminated.
            release();
            Vst3Bundle::release(instance);
        }

        // Follows the order VST3 asks for: setup and arrangement while inactive, then the buses,
        // then active, then processing. Blocks sent to process() must not exceed the maximum given
        // here.
        void prepare(double sampleRate, int maximumBlock, int channels) override
        {
            Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maximumBlock, sampleRate};
            // Some host faults call these while active, which VST3 refuses.
            instance.processor->setupProcessing(setup);
            Vst::SpeakerArrangement layout =
                channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
            // One layout serves both directions, as the plug-in refuses differing ones.
            instance.processor->setBusArrangements(&layout, 1, &layout, 1);
            instance.component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
            instance.component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
            instance.component->setActive(true);
            instance.processor->setProcessing(true);
        }

        void release() override
        {
            // The reverse of prepare(): processing stops before the component goes inactive.
            instance.processor->setProcessing(false);
            instance.component->setActive(false);
        }

        void setParameter(const char* id, double normalised) override
        {
            // The value goes to the controller alone and is not queued as a parameter change for
            // the next block. It is up to the plug-in to bring it to its audio side.
            instance.controller->setParamNormalized(idOf(id), normalised);
        }

        double parameter(const char* id) override
        {
            // Read from the controller, so after a load() the answer is right only because load()
            // hands the state to the controller as well.
            return instance.controller->getParamNormalized(idOf(id));
        }

        void process(float* const* in, float* const* out, int channels, int frames) override
        {
            // The casts just drop const, which processOnce's signature doesn't carry.
            vst3_host::processOnce(*instance.processor, const_cast<float**>(in),
                                   const_cast<float**>(out), channels, frames);
        }

        std::vector<format_contract::Published> parameters() override
        {
            std::vector<format_contract::Published> published;
            for (int32 index = 0; index < instance.controller->getParameterCount(); ++index)
            {
                Vst::ParameterInfo info{};
                EXPECT_EQ(instance.controller->getParameterInfo(index, info), kResultOk);
                // Each UTF-16 unit is cut down to one char for the contract's narrow strings,
                // which is exact for ASCII titles but not beyond.
                const auto title = text(info.title);
                published.push_back(
                    {std::string(title.begin(), title.end()), info.defaultNormalizedValue});
            }
            return published;
        }

        int latency() override { return static_cast<int>(instance.processor->getLatencySamples()); }

        std::vector<char> save() override
        {
            MemoryStream saved;
            EXPECT_EQ(instance.component->getState(&saved), kResultOk);
            return streamBytes(saved);
        }

        // As hosts do: the component first, then the controller from the same bytes.
        bool load(const std::vector<char>& state) override
        {
            // The stream needs writable memory and the caller's state is const, hence the copy.
            auto bytes = state;
            MemoryStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
            const bool taken = instance.component->setState(&stream) == kResultOk;
            // setState has moved the position past what it read. Without the rewind the controller
            // would start reading there and not at the beginning.
            stream.seek(0, IBStream::kIBSeekSet, nullptr);
            instance.controller->setComponentState(&stream);
            // The component alone decides whether the load counts as taken. The controller gets
            // the bytes either way, and its result is ignored.
            return taken;
        }

        std::pair<int, int> editorSize() override
        {
            // The view is measured without being attached to a window, so this needs no display. A
            // missing view or a refused size comes back as zero by zero.
            auto view = owned(instance.controller->createView(Vst::ViewType::kEditor));
            ViewRect size{};
            if (view == nullptr || view->getSize(&size) != kResultOk)
                return {};
            return {size.getWidth(), size.getHeight()};
        }

        // A host lists a VST3 plug-in's presets by their files' names.
        std::vector<std::string> factoryPresets() override
        {
            std::vector<std::string> names;
            // The name without its extension. loadFactoryPreset() appends the extension again, so
            // each name listed here leads back to its file.
            for (const auto& file : presetFiles())
                names.push_back(file.stem().string());
            return names;
        }

        bool loadFactoryPreset(const std::string& name) override
        {
            const auto preset = vst3_preset::read(
                (std::filesystem::path(QUORVEL_VST3_PRESETS) / (name + ".vstpreset")).string());
            // The order of the tests matters: the chunks are looked at only if the file could be
            // read, and at() would throw if there were no "Comp" chunk.
            return preset.has_value() && preset->chunks.count("Comp") == 1 &&
                   load(preset->chunks.at("Comp"));
        }

    private:
        static Vst::ParamID idOf(const char* id)
        {
            // In the contract a null id stands for the host bypass. It has to be caught before
            // hashing, because a std::string can't be made from a null pointer.
            return id != nullptr ? hashedId(id) : format_tests::bypassId;
        }

        Instance instance;
    };
};

TEST_P(Vst3Contract, Holds)
{
    GetParam().run({[this] { return std::make_unique<Layer>(createInstance()); }, "Bypass",
                    /* hostBypassInState */ true,
                    /* refusesDamagedState */ false,
                    /* blocksBeyondTheMaximum */ false,
                    /* listsFactoryPresets */ true,
                    /* presetsAreFiles */ true,
                    /* hostNumbersReachUs */ false});
}

INSTANTIATE_TEST_SUITE_P(Vst3Bundle, Vst3Contract, testing::ValuesIn(format_contract::checks()),
                         format_contract::nameOf);

// The view opens at the zoom the user chose last, which the plug-in keeps in
// a settings file in the user's application-data folder (never in its
// state); hosts size their windows from the view.
TEST_F(Vst3Bundle, EditorOpensAtTheZoomTheUserChoseLast)
{
    // Made before any instance, so that the plug-in finds the guard's folder, and it puts the
    // user's settings back when the test ends.
    const format_tests::SettingsFileGuard guard;
    const auto settings = guard.file();

    // The sizes are the 218 by 523 base scaled and rounded: at 150 per cent 327 by 784.5, which
    // becomes 785, and at 200 per cent 436 by 1046. Damaged settings must fall back to the base
    // size.
    const struct
    {
        const char* text;
        int width;
        int height;
    } cases[] = {
        {"<PROPERTIES><VALUE name=\"zoom\" val=\"150\"/></PROPERTIES>", 327, 785},
        {"<PROPERTIES><VALUE name=\"zoom\" val=\"200\"/></PROPERTIES>", 436, 1046},
        {"<PROPERTIES><?x?>damaged", 218, 523},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before the instance below is made.
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << c.text;
        auto instance = createInstance();
        auto view = owned(instance.controller->createView(Vst::ViewType::kEditor));
        ASSERT_NE(view, nullptr);
        ViewRect size{};
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.getWidth(), c.width);
        EXPECT_EQ(size.getHeight(), c.height);
        // The view comes from the controller, so it is dropped before release() terminates the
        // controller.
        view = nullptr;
        release(instance);
    }
}

#if defined(_WIN32)
namespace
{
struct Screenshot
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first

    // Rows lie one after another without padding: at width 218 the pixel (30, 200) is element 200
    // * 218 + 30 = 43630. There is no range check, so callers must stay inside the picture.
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }

    // The plain mean of red, green and blue, from 0 to 255, rounded down: 0x204060 gives (32 + 64
    // + 96) / 3 = 64.
    static int brightness(uint32_t pixel)
    {
        return static_cast<int>(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) /
               3;
    }

    // The right and bottom edges are exclusive and the threshold itself doesn't count as brighter.
    // An empty rectangle gives false.
    bool anyBrighterThan(int threshold, int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (brightness(at(x, y)) > threshold)
                    return true;
        return false;
    }

    // A plain 32-bit BMP, bottom row first.
    bool save(const std::string& path) const
    {
        std::string out = "BM";
        const auto put32 = [&out](uint32_t v) { float_wav::put32(out, v); };
        const auto put16 = [&out](uint16_t v) { float_wav::put16(out, v); };
        // The headers take 14 + 40 = 54 bytes and the pixels follow at once, so 54 is also the
        // data offset written below. A 218 by 523 picture makes 54 + 114014 * 4 = 456110 bytes.
        // Four-byte pixels need no padding at the end of a row.
        put32(static_cast<uint32_t>(54 + pixels.size() * 4));
        put32(0);
        put32(54);
        put32(40);
        put32(static_cast<uint32_t>(width));
        put32(static_cast<uint32_t>(height));
        put16(1);
        put16(32);
        // The rest of the info header: no compression, an image size that may be zero when
        // uncompressed, two resolutions and two palette counts.
        for (int i = 0; i < 6; ++i)
            put32(0);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                put32(at(x, y));
        std::ofstream file(path, std::ios::binary);
        file << out;
        return static_cast<bool>(file);
    }
};

// What is on screen inside a window's client area, read from the desktop so
// that the plug-in's own child windows are included.
Screenshot capture(HWND window, int width, int height)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    auto* previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // GetDIBits requires that the bitmap isn't selected into a device context, so the former one
    // goes back first.
    SelectObject(memory, previous);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, the order at() relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Screenshot shot{width, height, std::vector<uint32_t>(static_cast<size_t>(width * height))};
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), shot.pixels.data(), &info,
              DIB_RGB_COLORS);
    // The fourth byte of a 32-bit BI_RGB pixel carries no defined value, so it is cleared to keep
    // the 0x00RRGGBB form.
    for (auto& pixel : shot.pixels)
        pixel &= 0xffffffu;

    DeleteObject(bitmap);
    DeleteDC(memory);
    // A context from GetDC is released, while the one created above is deleted.
    ReleaseDC(nullptr, screen);
    return shot;
}
} // namespace

TEST_F(Vst3Bundle, EditorOpensInAHostWindowAndDrawsItsPictureAndText)
{
    auto instance = createInstance();
    auto view = owned(instance.controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 218);
    EXPECT_EQ(size.getHeight(), 523);
    EXPECT_NE(view->canResize(), kResultTrue);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuorvelTestHost";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, 218, 523};
    // Grows the rectangle from the wanted client area to the full window with its frame and title.
    // Left and top turn negative on the way, which is why the window's size is taken from
    // differences.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window =
        CreateWindowA("QuorvelTestHost", "BRASK Quorvel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                      windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    ASSERT_EQ(view->attached(window, kPlatformTypeHWND), kResultOk);
    // The editor paints through messages on this thread, so they have to be dispatched for a while
    // before there is a picture to capture.
    letMessagesRun(1500);
    const auto shot = capture(window, 218, 523);
    // Saved ahead of the checks on its content, so that the picture is there to look at when one
    // of them fails.
    EXPECT_TRUE(shot.save(QUORVEL_SCREENSHOT_FILE));

    // The background picture: near-black above, the lighter panel below.
    EXPECT_LT(Screenshot::brightness(shot.at(30, 200)), 40);
    EXPECT_GT(Screenshot::brightness(shot.at(30, 285)), Screenshot::brightness(shot.at(30, 200)));
    // The wordmark (part of the picture) and the CLIP caption (text drawn by
    // the plug-in in its embedded face).
    EXPECT_TRUE(shot.anyBrighterThan(150, 54, 22, 167, 43));
    EXPECT_TRUE(shot.anyBrighterThan(110, 59, 452, 158, 464)) << "caption text";
    // The strip just under the caption must stay dark. This shows that the brightness found above
    // comes from the lettering and not from a panel that is bright all over.
    EXPECT_FALSE(shot.anyBrighterThan(110, 59, 470, 158, 480));

    // The plug-in has to take its child window down while the parent still exists, so the view is
    // removed before the host window is destroyed.
    view->removed();
    DestroyWindow(window);
    release(instance);
}
#endif
