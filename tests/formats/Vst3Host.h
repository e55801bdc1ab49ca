#pragma once

// The few host-side helpers that every check of the built VST3 binary needs,
// whether a test or a fuzz target.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace vst3_host
{
using namespace Steinberg;

// The component and controller class IDs the plug-in's factory serves.
constexpr TUID componentId =
    INLINE_UID(0xABCDEF01, 0x9182FAEB, QUORVEL_MANUFACTURER_ID, QUORVEL_PLUGIN_ID);
constexpr TUID controllerId =
    INLINE_UID(0xABCDEF01, 0x1234ABCD, QUORVEL_MANUFACTURER_ID, QUORVEL_PLUGIN_ID);

template <typename Interface> IPtr<Interface> query(FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr ||
        object->queryInterface(Interface::iid, reinterpret_cast<void**>(&result)) != kResultOk)
        return nullptr;
    return owned(result);
}

// One call of process() with n samples of one input and one output bus.
inline tresult processOnce(Vst::IAudioProcessor& processor, float** in, float** out, int channels,
                           int n)
{
    Vst::AudioBusBuffers inputs{};
    inputs.numChannels = channels;
    inputs.channelBuffers32 = in;
    Vst::AudioBusBuffers outputs{};
    outputs.numChannels = channels;
    outputs.channelBuffers32 = out;
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    return processor.process(data);
}
} // namespace vst3_host
