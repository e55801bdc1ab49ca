#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <utility>
#include <vector>

class QuorvelAudioProcessor;

// The plug-in's settings for a render, read and checked once: every
// processor of the render (a target search makes several) is set up from it.
struct Settings
{
    std::optional<juce::MemoryBlock> state; // restored first
    // Then a preset's and each --set, in the parameters' own units.
    std::vector<std::pair<const char*, float>> values;
    float outputDb = 0.0f;     // the output gain they give
    bool hq = false;           // and HQ
    bool hqIsTheUsers = false; // HQ came from --set or a state

    void applyTo(QuorvelAudioProcessor& processor) const;
};

void setPlain(QuorvelAudioProcessor& processor, const char* id, float value);

// The settings from the records: each parameter's default, then the
// state's value, the preset's and each --set, as the parameter holds it.
Settings readSettings(const RenderOptions& options);

// How far the output gain as set can move down and up within its range.
std::pair<double, double> trimRange(const Settings& settings);
