#pragma once

#include "processor/ParameterInfo.h"

#include <cstdint>

namespace QuorvelLv2
{
// The plug-in's ports in index order, as the bundle's description lists
// them: stereo audio in and out (the symbols JUCE's wrapper gave them, so
// that sessions keep their connections), the parameters as control ports in
// the order hosts list them, the host bypass and the latency.
constexpr uint32_t parameterCount = static_cast<uint32_t>(parameterRecords.size());

enum Port : uint32_t
{
    audioIn1,
    audioIn2,
    audioOut1,
    audioOut2,
    firstParameter,
    enabledPort = firstParameter + parameterCount,
    latencyPort,
    portCount
};

constexpr uint32_t parameterPort(size_t index)
{
    return firstParameter + static_cast<uint32_t>(index);
}

inline constexpr const char* audioSymbols[] = {"audio_in_1", "audio_in_2", "audio_out_1",
                                               "audio_out_2"};
inline constexpr const char* enabledSymbol = "enabled";
inline constexpr const char* latencySymbol = "latency";

// The plug-in's URI with a fragment: the state's property, the UI.
inline juce::String uriWith(const char* fragment)
{
    return juce::String(QUORVEL_LV2_URI) + "#" + fragment;
}
} // namespace QuorvelLv2
