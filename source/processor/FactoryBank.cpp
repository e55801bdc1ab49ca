#include "FactoryBank.h"

#include "PluginProcessor.h"

// The amounts were set by rendering real recordings through each
// (docs/presets.md has the figures and how to make them again).
const std::array<FactoryPreset, 10> factoryBank{{
    {"Init", "Every control at its default: the ceiling alone, nothing driven.", {}},
    {"Peak Shave",
     "Transparent peak shaving: the sharpest transients clipped, oversampled, the loudness "
     "kept within half a LU.",
     {{{"quality", 1}, {"output", -2}, {"clip", 2}, {"clipCurve", 100}}},
     {{}, false, -0.5f, 0.5f}},
    {"Gentle Glue",
     "A couple of dB of soft clipping across a mix bus: denser, with no audible edge.",
     {{{"clip", 2}, {"clipCurve", 50}}}},
    {"Drum Bus Clip",
     "Kick and snare hits pushed into the ceiling for punch and level on a drum bus.",
     {{{"clip", 4}, {"clipCurve", 85}}}},
    {"Snare Crack",
     "A hard clip for snares and claps: more crack, shorter tails.",
     {{{"clip", 6}, {"clipCurve", 100}}}},
    {"Bass Glue",
     "Bass and 808s held together by a soft knee, oversampled against aliasing.",
     {{{"quality", 1}, {"clip", 3}, {"clipCurve", 40}}}},
    {"Soft Saturation HQ",
     "A soft, saturating clip that rounds rather than cuts, oversampled; the output 3 dB down "
     "gives back part of the drive, so it still comes out 1 to 5 LU louder.",
     {{{"quality", 1}, {"output", -3}, {"clip", 7}, {"clipCurve", 15}}},
     {{}, false, 1.0f, 5.0f}},
    {"Loud Master",
     "A loud master: 5 dB into an oversampled clip, sample peaks at -1.6 dBFS. True peaks "
     "can go higher: for a true-peak limit, trim the output by what a true-peak meter shows.",
     {{{"quality", 1}, {"output", -1.6f}, {"clip", 5}, {"clipCurve", 80}}},
     {-1.6f, false, {}, {}}},
    {"Full Drive",
     "As loud as it gets: 10 dB into a hard knee, oversampled, sample peaks at -0.5 dBFS. True "
     "peaks go well over: not for delivery as it stands.",
     {{{"quality", 1}, {"output", -0.5f}, {"clip", 10}, {"clipCurve", 100}}},
     {-0.5f, false, {}, {}}},
    {"Safety Ceiling",
     "Clips stray sample peaks at -0.3 dBFS and passes everything below untouched. Sample peaks "
     "only: true peaks can still go over.",
     {{{"input", 0.3f}, {"output", -0.3f}, {"clipCurve", 100}}},
     {-0.3f, true, {}, {}}},
}};

float FactoryPreset::valueOf(const ParameterRecord& record) const
{
    const juce::String id(idOf(record));
    // Unused slots have a null id and are passed over before the comparison. "Gentle Glue" lists
    // no "output", so that parameter falls through to its default below.
    for (const auto& setting : settings)
        if (setting.id != nullptr && id == setting.id)
            return setting.value;
    return std::visit([](const auto& info) { return static_cast<float>(info.defaultValue); },
                      record);
}

const FactoryPreset* findFactoryPreset(const juce::String& name)
{
    for (const auto& preset : factoryBank)
        if (name.equalsIgnoreCase(preset.name))
            return &preset;
    // A match points into the constant table, so callers needn't free it; they do have to check
    // for null.
    return nullptr;
}

void applyFactoryPreset(juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    for (const auto& record : parameterRecords)
    {
        auto* parameter = parameters.getParameter(idOf(record));
        // The host side works in 0 to 1, hence the conversion from the parameter's own units. Each
        // record's id must be registered in the tree, as the pointer is used directly.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(preset.valueOf(record)));
    }
}

juce::MemoryBlock factoryPresetState(const FactoryPreset& preset)
{
    // A temporary instance, so that no running processor's settings change.
    QuorvelAudioProcessor processor;
    applyFactoryPreset(processor.valueTreeState, preset);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}
