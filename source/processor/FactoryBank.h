#pragma once

#include "ParameterInfo.h"

#include <array>
#include <optional>

// The factory presets, in the order every format lists them. This table is
// the one source: the VST3 preset files, the LV2 bundle's presets, the CLAP
// preset provider and the render tool's --preset all come from it.
struct FactoryPreset
{
    struct Setting
    {
        const char* id = nullptr; // none: an unused slot
        float value = 0.0f;       // in the parameter's own units (switches 0 or 1)
    };

    // What the description promises of any program material, which the
    // bank's test holds it to on real recordings. A figure is promised only
    // where the preset keeps it: true peaks depend on the material, and no
    // preset here promises one.
    struct Promise
    {
        std::optional<float> samplePeakMaxDbfs; // no sample above it
        bool untouchedBelowPeak = false;        // every sample under it comes out as it went in
        std::optional<float> leastLoudnessChangeLu, mostLoudnessChangeLu;
    };

    const char* name;
    const char* description;
    // The parameters that differ from their defaults.
    std::array<Setting, parameterRecords.size()> settings;
    Promise promise{};

    // A parameter's value in this preset, in its own units.
    float valueOf(const ParameterRecord& record) const;
};

extern const std::array<FactoryPreset, 10> factoryBank;

// The preset of that name, in any case; none if there is no such preset.
const FactoryPreset* findFactoryPreset(const juce::String& name);

// Sets every parameter to the preset's value, as a host's change would.
void applyFactoryPreset(juce::AudioProcessorValueTreeState& parameters,
                        const FactoryPreset& preset);

// The processor's state with the preset's settings, as a host would save it.
juce::MemoryBlock factoryPresetState(const FactoryPreset& preset);
