// What a host pays per stereo frame for the plug-in through each format's
// binary, loaded as a host loads it: the same chain at its defaults behind
// JUCE's VST3 wrapper and behind our LV2 layer, in the host blocks of a
// small (64) and a common (512) buffer. The difference is each layer's
// fixed cost per call, spread over the block.

#include "../tests/formats/Lv2Host.h"
#include "../tests/formats/ModuleLoader.h"
#include "../tests/formats/Vst3Host.h"

#include <benchmark/benchmark.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <vector>

namespace
{
using namespace Steinberg;

// Left starts at 0.3 and right at -0.3, so the channels differ. The pointer array is initialised
// from the two vectors, so they must stay declared before it; a copy of this struct would still
// point into the original's buffers.
struct Stereo
{
    explicit Stereo(int frames)
        : left(static_cast<size_t>(frames), 0.3f), right(static_cast<size_t>(frames), -0.3f)
    {
    }
    std::vector<float> left, right;
    float* pointers[2] = {left.data(), right.data()};
};

// The rate flag divides the frame count by the elapsed time and the invert flag turns that over
// into time per frame: 1000 iterations of 64 frames in 1 ms give about 15.6 ns.
void reportPerFrame(benchmark::State& state, int block)
{
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations() * block),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The static runs the loading once, so both block sizes share one factory, and a failed load is
// remembered as null.
IPluginFactory* vst3Factory()
{
    static IPluginFactory* factory = []() -> IPluginFactory*
    {
        auto* module = module_loader::open(QUORVEL_VST3_BINARY);
        const auto entry = reinterpret_cast<bool (*)(void*)>(
            module != nullptr ? module_loader::symbol(module, "ModuleEntry") : nullptr);
        // The entry point has to succeed before the factory is asked for.
        if (entry == nullptr || !entry(module))
            return nullptr;
        return reinterpret_cast<GetFactoryProc>(
            module_loader::symbol(module, "GetPluginFactory"))();
    }();
    return factory;
}

void Vst3(benchmark::State& state)
{
    const auto block = static_cast<int>(state.range(0));
    Vst::IComponent* made = nullptr;
    if (vst3Factory() == nullptr ||
        vst3Factory()->createInstance(vst3_host::componentId, Vst::IComponent::iid,
                                      reinterpret_cast<void**>(&made)) != kResultOk)
    {
        state.SkipWithError("the VST3 binary did not load");
        return;
    }
    // createInstance hands over a reference already counted; owned() adopts it without adding
    // another.
    auto component = owned(made);
    component->initialize(nullptr);
    auto processor = vst3_host::query<Vst::IAudioProcessor>(component);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // The bus arrangement and setup come before activation, because VST3 allows them only while
    // the component is inactive.
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);
    Stereo audio(block);
    // Input and output are the same buffers, so each pass processes the previous pass's result.
    for (auto _ : state)
        vst3_host::processOnce(*processor, audio.pointers, audio.pointers, 2, block);
    processor->setProcessing(false);
    component->setActive(false);
    component->terminate();
    reportPerFrame(state, block);
}

void Lv2(benchmark::State& state)
{
    const auto block = static_cast<int>(state.range(0));
    // Static, so the world is built once and outlives each run's plugin.
    static lv2_host::World world(QUORVEL_LV2_BUNDLE);
    lv2_host::Plugin plugin(world, QUORVEL_LV2_URI, 48000.0, block);
    plugin.activate();
    Stereo audio(block);
    // Each channel is listed twice, so the four entries share two buffers, matching the in-place
    // VST3 run.
    const std::vector<float*> buffers{audio.left.data(), audio.right.data(), audio.left.data(),
                                      audio.right.data()};
    for (auto _ : state)
        plugin.run(buffers, static_cast<uint32_t>(block));
    plugin.deactivate();
    reportPerFrame(state, block);
}
} // namespace

BENCHMARK(Vst3)->Arg(64)->Arg(512);
BENCHMARK(Lv2)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
