/*
 * Holds the presets as short lists of parameter ids and values, and turns one into parameter
 * changes or a saved state. applyFactoryPreset() walks the parameter records rather than the
 * preset's own list, and valueOf() supplies the preset's value or the default for each. That way
 * nothing from an earlier preset lingers. factoryPresetState() takes the same path on a processor
 * of its own.
 */
#include "FactoryBank.h"

#include "PluginProcessor.h"

// The amounts were set by rendering a mix and a drum loop through each
// (docs/presets.md has the figures and how to make them again).
const std::array<FactoryPreset, 10> factoryBank{{
    {"Init", "Every control at its default: the ceiling alone, nothing driven.", {}},
    {"Peak Shave",
     "Transparent peak shaving: the sharpest transients clipped, oversampled, the level kept.",
     {{{"quality", 1}, {"output", -2}, {"clip", 2}, {"clipCurve", 100}}}},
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
     "A soft, saturating clip that rounds rather than cuts, oversampled, 3 dB down after it.",
     {{{"quality", 1}, {"output", -3}, {"clip", 7}, {"clipCurve", 15}}}},
    {"Loud Master -1 dBTP",
     "A loud master whose true peak stays under -1 dBTP: oversampled clip, output trimmed.",
     {{{"quality", 1}, {"output", -1.6f}, {"clip", 5}, {"clipCurve", 80}}}},
    {"Brickwall",
     "As loud as it gets: 10 dB into a hard knee, oversampled, just under full scale.",
     {{{"quality", 1}, {"output", -0.5f}, {"clip", 10}, {"clipCurve", 100}}}},
    {"Safety Ceiling",
     "Catches stray overs on a master at -0.3 dBFS and leaves everything below alone.",
     {{{"quality", 1}, {"output", -0.3f}, {"clipCurve", 100}}}},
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
