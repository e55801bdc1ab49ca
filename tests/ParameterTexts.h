#pragma once

#include <optional>

// Typed texts and what the one reading of a parameter's text
// (valueFromText) makes of each, for the tests of every road a typed value
// comes by: the parameters' own text conversion (JUCE's hosts, VST3),
// CLAP's text_to_value and the render tool's --set.
namespace parameter_texts
{
struct Case
{
    const char* id;
    const char* text;
    std::optional<float> nearest; // what a host's text field takes
    std::optional<float> refused; // what the command line takes
};

inline const Case cases[] = {
    {"clip", "7.5", 7.5f, 7.5f},
    {"clip", "7.5 dB", 7.5f, 7.5f},
    {"clip", "+7.5dB", 7.5f, 7.5f},
    {"output", " -6 DB ", -6.0f, -6.0f},
    {"input", "1e1", 10.0f, 10.0f},
    {"clip", "99", 15.0f, std::nullopt},
    {"input", "-40 dB", -20.0f, std::nullopt},
    {"clipCurve", "33", 33.0f, 33.0f},
    {"clip", "7,5", std::nullopt, std::nullopt},
    {"clip", "loud", std::nullopt, std::nullopt},
    {"clip", "", std::nullopt, std::nullopt},
    {"clip", "dB", std::nullopt, std::nullopt},
    {"clip", "7.5 dBx", std::nullopt, std::nullopt},
    {"clipCurve", "40 dB", std::nullopt, std::nullopt},
    {"clip", "nan", std::nullopt, std::nullopt},
    {"output", "inf", std::nullopt, std::nullopt},
    {"quality", "on", 1.0f, 1.0f},
    {"quality", " ON ", 1.0f, 1.0f},
    {"quality", "true", 1.0f, 1.0f},
    {"quality", "1", 1.0f, 1.0f},
    {"clipBypass", "Off", 0.0f, 0.0f},
    {"clipBypass", "false", 0.0f, 0.0f},
    {"clipBypass", "0", 0.0f, 0.0f},
    {"quality", "yes", std::nullopt, std::nullopt},
    {"quality", "2", std::nullopt, std::nullopt},
    {"clipBypass", "", std::nullopt, std::nullopt},
};
} // namespace parameter_texts
