/*
 * Turns the parameter records into JUCE parameters and defines how their values are written and
 * read as text. The layout builder visits each record, a makeParameter overload builds the
 * matching parameter, and the text functions go along as its callbacks.
 */
#include "ParameterInfo.h"

juce::String floatValueToText(float value, int)
{
    // Two decimals whatever the interval: a clip curve of 80 reads 80.00.
    return juce::String(value, 2);
}

float textToFloatValue(const juce::String& text)
{
    // Reads the leading number and ignores what follows: "3.5 dB" gives 3.5, and text without a
    // number gives 0.
    return text.getFloatValue();
}

juce::String boolValueToText(bool value, int)
{
    return value ? "On" : "Off";
}

bool textToBoolValue(const juce::String& text)
{
    return switchFromText(text).value_or(false);
}

std::optional<bool> switchFromText(const juce::String& text)
{
    // Compares with the words boolValueToText writes, so writing and reading cannot drift apart.
    for (const bool on : {true, false})
        if (text.equalsIgnoreCase(boolValueToText(on, 0)))
            return on;
    return std::nullopt;
}

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter(const FloatParameterInfo& info)
{
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withLabel(info.label)
                                .withCategory(juce::AudioProcessorParameter::genericParameter)
                                .withStringFromValueFunction(floatValueToText)
                                .withValueFromStringFunction(textToFloatValue);

    // The range snaps to its interval: with 0.01, a gain of 1.234 becomes 1.23.
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{info.id}, info.name,
        juce::NormalisableRange<float>(info.start, info.end, info.interval, info.skew, false),
        info.defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeParameter(const BoolParameterInfo& info)
{
    const auto attributes = juce::AudioParameterBoolAttributes()
                                .withLabel("")
                                .withStringFromValueFunction(boolValueToText)
                                .withValueFromStringFunction(textToBoolValue);

    return std::make_unique<juce::AudioParameterBool>(juce::ParameterID{info.id}, info.name,
                                                      info.defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // A new record type needs its own makeParameter overload, or this visit does not compile.
    for (const auto& record : parameterRecords)
        std::visit([&layout](const auto& info) { layout.add(makeParameter(info)); }, record);
    return layout;
}

juce::String parameterIds()
{
    juce::StringArray ids;
    for (const auto& record : parameterRecords)
        ids.add(idOf(record));
    return ids.joinIntoString(", ");
}
