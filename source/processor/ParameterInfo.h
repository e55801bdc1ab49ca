#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>
#include <optional>
#include <variant>

// Every parameter is described exactly once here; the layout builder, the
// processor and the editor all take identifiers and ranges from these records.
struct FloatParameterInfo
{
    const char* id;
    const char* name;
    float start;
    float end;
    float defaultValue;
    float interval;
    float skew;
    const char* label;
};

struct BoolParameterInfo
{
    const char* id;
    const char* name;
    bool defaultValue;
};

inline constexpr BoolParameterInfo qualityInfo{"quality", "Quality", false};
inline constexpr FloatParameterInfo inputInfo{"input", "Input Gain", -20.0f, 20.0f,
                                              0.0f,    0.01f,        1.0f,   "dB"};
inline constexpr FloatParameterInfo outputInfo{"output", "Output Gain", -20.0f, 20.0f,
                                               0.0f,     0.01f,         1.0f,   "dB"};
inline constexpr FloatParameterInfo clipInfo{"clip", "Clip", 0.0f, 15.0f, 0.0f, 0.01f, 1.0f, "dB"};
inline constexpr FloatParameterInfo clipCurveInfo{"clipCurve", "Clip Curve", 0.0f, 100.0f,
                                                  80.0f,       1.0f,         1.0f, ""};
inline constexpr BoolParameterInfo clipBypassInfo{"clipBypass", "Clip Bypass", false};

// Every parameter in the order in which hosts list them: whatever lists the
// parameters (the layout, the render tool, the tests) walks this array.
using ParameterRecord = std::variant<FloatParameterInfo, BoolParameterInfo>;
inline constexpr std::array<ParameterRecord, 6> parameterRecords{
    qualityInfo, inputInfo, outputInfo, clipInfo, clipCurveInfo, clipBypassInfo};

// The order a user reaches for the parameters in, the main control first:
// where a host pages or ranks controls (CLAP's remote controls, LV2's
// display priority) it follows this.
inline constexpr std::array<const char*, 6> reachOrder{
    clipInfo.id, clipCurveInfo.id, inputInfo.id, outputInfo.id, qualityInfo.id, clipBypassInfo.id};

// Whether a host may modulate the parameter (an offset on top of its value
// that only the sound hears). HQ may not: its change of latency waits for
// the host to restart the plug-in.
inline bool takesModulation(const juce::String& id)
{
    return id != qualityInfo.id;
}

// A record's identifier, whichever its kind.
constexpr const char* idOf(const ParameterRecord& record)
{
    return std::visit([](const auto& info) { return info.id; }, record);
}

// The identifiers in host order, joined with ", " (for messages and usage text).
juce::String parameterIds();

// The record of the parameter with this identifier, if there is one.
const ParameterRecord* recordOf(const juce::String& id);

// Host-facing text forms, shared by all parameters of a kind.
juce::String floatValueToText(float value, int maximumLength);
juce::String boolValueToText(bool value, int maximumLength);

// A switch as typed: the words it is written with ("On", "Off"), "true" and
// "false", or "1" and "0", in any case and with spaces around; any other
// text is neither.
std::optional<bool> switchFromText(const juce::String& text);

// What a number outside a parameter's range becomes.
enum class OutOfRange
{
    // The nearest value in the range, as hosts' own controls and JUCE's
    // parameters take one typed into a text field.
    nearest,
    // Nothing: the render tool's --set, where a slip of the keyboard must
    // not render a different setting unseen.
    refused,
};

// The one reading of a typed value, for every road it comes by (a host's
// text field through JUCE's parameters, CLAP's text_to_value, the render
// tool's --set): for a number, its digits with or without the record's unit
// and the spaces around ("7.5", "+7.5 dB", "7.5dB"), a point for the
// decimals whatever the locale; for a switch, switchFromText (1 or 0).
// Nothing for any other text, nor for a number that is not finite. The
// value is the plain one, not normalised.
std::optional<float> valueFromText(const ParameterRecord& record, const juce::String& text,
                                   OutOfRange outOfRange);

// The range a float parameter moves in, with its steps.
inline juce::NormalisableRange<float> rangeOf(const FloatParameterInfo& info)
{
    return {info.start, info.end, info.interval, info.skew, false};
}

// A plain value as the parameter holds it once given it: within the range
// and on its steps; a switch on from one half up.
float asHeld(const ParameterRecord& record, float plainValue);

// Normalises a plain value over a record's range (linear, since every skew is 1).
constexpr float normalise(const FloatParameterInfo& info, float value)
{
    return (value - info.start) / (info.end - info.start);
}

// The parameters themselves. A number that is not finite is no value: a
// host or a damaged project that hands one over leaves the parameter as it
// was (JUCE's own parameters store whatever they are given, to be played and
// saved). Otherwise they behave as JUCE's AudioParameterFloat and
// AudioParameterBool do.
class FiniteFloatParameter final : public juce::RangedAudioParameter
{
public:
    explicit FiniteFloatParameter(const FloatParameterInfo& info);

    // The plain value, read without a lock.
    float get() const noexcept { return value.load(); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText(float normalised, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;

    const FloatParameterInfo record;
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float valueDefault;
};

// JUCE's switch stores the normalised number it is given before it says so;
// one that is not finite is replaced at once by the last one that was.
class FiniteBoolParameter final : public juce::AudioParameterBool
{
public:
    explicit FiniteBoolParameter(const BoolParameterInfo& info);

private:
    void valueChanged(bool newValue) override;

    std::atomic<float> kept;
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
