// Any bytes as a VST3 host's saved component state, through the built
// plug-in loaded as a host loads it: the wrapper's own framing of the blob
// included, into the component and then the controller.

#include "../formats/ModuleLoader.h"
#include "../formats/Vst3Host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>
#include <vector>

using namespace Steinberg;

namespace
{
// Hands the fuzzer's bytes to a VST3 component and then to its controller, as a host does when it
// restores a project. The initializer loads the module, creates and connects both halves and keeps
// them in the globals below, which the runs share. Each run saves the component's state, loads the
// input, checks the controller's parameters and saves again, then requires that saved state to
// reload to the same bytes. A block of noise through the audio interface ends the run.
[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what)
{
    if (!holds)
        broken(what);
}

using vst3_host::componentId;
using vst3_host::controllerId;
using vst3_host::query;

IPluginFactory* factory = nullptr;
// component and processor are two interfaces of the same object, so a state loaded through one
// shapes the audio of the other.
IPtr<Vst::IComponent> component;
IPtr<Vst::IEditController> controller;
IPtr<Vst::IAudioProcessor> processor;

// createInstance returns an object that already carries a reference; owned takes that one over
// without adding another. The class is initialised before anyone else sees it, with no host
// context.
template <typename Interface> IPtr<Interface> create(const TUID id)
{
    Interface* object = nullptr;
    check(factory->createInstance(id, Interface::iid, reinterpret_cast<void**>(&object)) ==
              kResultOk,
          "cannot create a class");
    auto created = owned(object);
    check(created->initialize(nullptr) == kResultOk, "cannot initialise a class");
    return created;
}

// The bytes are copied out because the stream and its buffer end with this call.
std::vector<char> stateOf(Vst::IComponent& from)
{
    MemoryStream stream;
    check(from.getState(&stream) == kResultOk, "getState failed");
    return {stream.getData(), stream.getData() + stream.getSize()};
}

void processABlock(uint32_t seed)
{
    // 1 to 200 samples, a size that both the setup and the process call use.
    const int block = 1 + static_cast<int>(seed % 200);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, 48000.0};
    // VST3 wants the setup and the bus arrangement while the component is inactive, then
    // activation, then processing. The end of the block undoes the last two in reverse, so the
    // next run can set up again.
    processor->setupProcessing(setup);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    component->setActive(true);
    processor->setProcessing(true);

    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    for (int i = 0; i < block; ++i)
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 give 0 up to just under 2, shifted to -1 up to just
        // under 1: 4194304 becomes -0.5.
        left[static_cast<size_t>(i)] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        // The right channel is the left one inverted, so the two inputs differ wherever the signal
        // is not zero.
        right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
    }
    float* in[2] = {left.data(), right.data()};
    std::vector<float> outLeft(left.size()), outRight(right.size());
    float* out[2] = {outLeft.data(), outRight.data()};
    check(vst3_host::processOnce(*processor, in, out, 2, block) == kResultOk, "process failed");
    processor->setProcessing(false);
    component->setActive(false);

    // The output gain goes up to +20 dB; past that only a fault gets.
    for (const auto* channel : {&outLeft, &outRight})
        for (const float sample : *channel)
            check(std::isfinite(sample) && std::abs(sample) <= 150.0f, "the output is not sane");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto module = module_loader::open(QUORVEL_VST3_BINARY);
    check(module != nullptr, "cannot load the plug-in");
    using Entry = bool (*)(void*);
    // The entry function receives the library handle and must return true before the factory is
    // asked for.
    const auto entry = reinterpret_cast<Entry>(module_loader::symbol(module, "ModuleEntry"));
    check(entry != nullptr && entry(module), "the module entry failed");
    const auto getFactory =
        reinterpret_cast<GetFactoryProc>(module_loader::symbol(module, "GetPluginFactory"));
    factory = getFactory();

    component = create<Vst::IComponent>(componentId);
    controller = create<Vst::IEditController>(controllerId);
    auto componentPoint = query<Vst::IConnectionPoint>(component);
    auto controllerPoint = query<Vst::IConnectionPoint>(controller);
    // Each side is given the other, so messages can pass in both directions.
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);
    processor = query<Vst::IAudioProcessor>(component);
    check(processor != nullptr, "no audio processor");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy, because the stream takes a pointer to writable memory; it must outlive the stream
    // that reads from it.
    std::vector<char> bytes(data, data + size);
    MemoryStream incoming(bytes.data(), static_cast<TSize>(bytes.size()));
    const auto before = stateOf(*component);
    const bool taken = component->setState(&incoming) == kResultOk;
    // The component has moved the read position, so without the rewind the controller would start
    // where the component stopped.
    incoming.seek(0, IBStream::kIBSeekSet, nullptr);
    // The controller gets the same bytes even when the component refused them, and its values must
    // stay in range either way.
    controller->setComponentState(&incoming);
    const auto after = stateOf(*component);

    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        controller->getParameterInfo(index, info);
        const auto value = controller->getParamNormalized(info.id);
        check(value >= 0.0 && value <= 1.0, "a parameter left its range");
    }

    // A state the component refused left the previous one as it was;
    // whatever it holds now saves and restores to the same bytes.
    if (!taken)
        check(after == before, "a refused state changed the settings");
    // The stream reads from a second copy, which leaves after untouched for the comparison.
    std::vector<char> saved = after;
    MemoryStream again(saved.data(), static_cast<TSize>(saved.size()));
    check(component->setState(&again) == kResultOk, "a saved state was refused");
    check(stateOf(*component) == after, "a state did not round-trip");

    // The audio seed depends on the input's length alone. Length 0 gives seed 0 and one sample;
    // length 1 gives 2654435761, whose remainder by 200 is 161, so 162 samples.
    processABlock(static_cast<uint32_t>(size * 2654435761u));
    return 0;
}
