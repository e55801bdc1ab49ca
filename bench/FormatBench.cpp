// What a host pays per stereo frame for the plug-in through each format's
// binary, loaded as a host loads it: the chain behind JUCE's VST3 wrapper,
// behind our LV2 layer and behind our CLAP layer, at the same settings, HQ
// off and on, in host blocks of 64 and 512 frames: clip 6 dB, where the
// program-like signal goes into the knee, and clip 0 dB, where it stays
// below it and the split into a cost per call and a cost per frame shows
// each layer's fixed cost.

#include "../tests/formats/ClapHost.h"
#include "../tests/formats/Lv2Host.h"
#include "../tests/formats/ModuleLoader.h"
#include "../tests/formats/ParameterIds.h"
#include "../tests/formats/Vst3Host.h"
#include "BenchSupport.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <stdexcept>

namespace
{
using namespace Steinberg;
using bench::Case;
using bench::Runner;
using bench::SignalReader;

IPluginFactory* vst3Factory()
{
    static IPluginFactory* factory = []() -> IPluginFactory*
    {
        auto* module = module_loader::open(QUORVEL_VST3_BINARY);
        const auto entry = reinterpret_cast<bool (*)(void*)>(
            module != nullptr ? module_loader::symbol(module, "ModuleEntry") : nullptr);
        if (entry == nullptr || !entry(module))
            return nullptr;
        return reinterpret_cast<GetFactoryProc>(
            module_loader::symbol(module, "GetPluginFactory"))();
    }();
    if (factory == nullptr)
        throw std::runtime_error("the VST3 binary did not load");
    return factory;
}

template <typename Interface> IPtr<Interface> createVst3(const TUID classId)
{
    Interface* made = nullptr;
    if (vst3Factory()->createInstance(classId, Interface::iid, reinterpret_cast<void**>(&made)) !=
        kResultOk)
        throw std::runtime_error("the VST3 factory made no instance");
    auto object = owned(made);
    object->initialize(nullptr);
    return object;
}

// A component and its controller, connected as a host connects them; the
// settings go in through the controller, as a host's generic editor sets
// them.
class Vst3Runner : public Runner
{
public:
    Vst3Runner(bool hq, int block, double clipDb) : reader(block)
    {
        component = createVst3<Vst::IComponent>(vst3_host::componentId);
        controller = createVst3<Vst::IEditController>(vst3_host::controllerId);
        componentPoint = vst3_host::query<Vst::IConnectionPoint>(component);
        controllerPoint = vst3_host::query<Vst::IConnectionPoint>(controller);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);

        const auto digits = std::to_string(clipDb);
        std::u16string text(digits.begin(), digits.end());
        Vst::ParamValue clip = 0.0;
        controller->getParamValueByString(format_tests::hashedId("clip"),
                                          reinterpret_cast<Vst::TChar*>(text.data()), clip);
        controller->setParamNormalized(format_tests::hashedId("clip"), clip);
        controller->setParamNormalized(format_tests::hashedId("quality"), hq ? 1.0 : 0.0);

        processor = vst3_host::query<Vst::IAudioProcessor>(component);
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        processor->setBusArrangements(&stereo, 1, &stereo, 1);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, bench::sampleRate};
        processor->setupProcessing(setup);
        // A host activates the buses it connects; JUCE leaves inactive ones
        // unprocessed.
        component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive(true);
        processor->setProcessing(true);
    }

    ~Vst3Runner() override
    {
        processor->setProcessing(false);
        component->setActive(false);
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        processor = nullptr;
        controller->terminate();
        component->terminate();
    }

    void nextBlock() override
    {
        reader.advance();
        vst3_host::processOnce(*processor, reader.channels(), reader.channels(), 2,
                               reader.frames());
    }

private:
    SignalReader reader;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    IPtr<Vst::IAudioProcessor> processor;
};

class Lv2Runner : public Runner
{
public:
    Lv2Runner(bool hq, int block, double clipDb)
        : reader(block), plugin(world(), QUORVEL_LV2_URI, bench::sampleRate, block)
    {
        plugin.set("clip", static_cast<float>(clipDb));
        plugin.set("quality", hq ? 1.0f : 0.0f);
        plugin.activate();
        buffers = {reader.left(), reader.right(), reader.left(), reader.right()};
    }

    ~Lv2Runner() override { plugin.deactivate(); }

    void nextBlock() override
    {
        reader.advance();
        plugin.run(buffers, static_cast<uint32_t>(reader.frames()));
    }

private:
    static lv2_host::World& world()
    {
        static lv2_host::World loaded(QUORVEL_LV2_BUNDLE);
        return loaded;
    }

    SignalReader reader;
    lv2_host::Plugin plugin;
    std::vector<float*> buffers;
};

class ClapRunner : public Runner
{
public:
    ClapRunner(bool hq, int block, double clipDb) : reader(block), plugin(module(), QUORVEL_CLAP_ID)
    {
        clap_host::EventList settings;
        settings.addValue(0, format_tests::hashedId("clip"), clipDb);
        settings.addValue(0, format_tests::hashedId("quality"), hq ? 1.0 : 0.0);
        plugin.flush(settings);
        if (!plugin.activate(bench::sampleRate, static_cast<uint32_t>(block)))
            throw std::runtime_error("the CLAP plug-in did not activate");
    }

    void nextBlock() override
    {
        reader.advance();
        plugin.process(reader.channels(), reader.channels(), 2,
                       static_cast<uint32_t>(reader.frames()));
    }

private:
    static const clap_host::Module& module()
    {
        static const clap_host::Module loaded(QUORVEL_CLAP_BINARY);
        if (loaded.factory == nullptr)
            throw std::runtime_error("the CLAP binary did not load");
        return loaded;
    }

    SignalReader reader;
    clap_host::Plugin plugin;
};

template <typename Made> auto maker(bool hq, int block, double clipDb)
{
    return [=]() -> std::unique_ptr<Runner> { return std::make_unique<Made>(hq, block, clipDb); };
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const int clip : {0, 6})
        for (const bool hq : {false, true})
            for (const int block : {64, 512})
            {
                const auto shape = std::string("/hq:") + (hq ? "1" : "0") +
                                   "/block:" + std::to_string(block) +
                                   "/clip:" + std::to_string(clip);
                all.push_back({"vst3" + shape, block, maker<Vst3Runner>(hq, block, clip)});
                all.push_back({"lv2" + shape, block, maker<Lv2Runner>(hq, block, clip)});
                all.push_back({"clap" + shape, block, maker<ClapRunner>(hq, block, clip)});
            }
    return all;
}
} // namespace

int main(int argc, char** argv)
{
    static const auto all = cases();
    return bench::run(argc, argv, all);
}
