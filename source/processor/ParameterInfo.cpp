#include "ParameterInfo.h"

juce::String floatValueToText(float value, int)
{
    return juce::String(value, 2);
}

float textToFloatValue(const juce::String& text)
{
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
    for (const bool on : {true, false})
        if (text.equalsIgnoreCase(boolValueToText(on, 0)))
            return on;
    return std::nullopt;
}

FiniteFloatParameter::FiniteFloatParameter(const FloatParameterInfo& info)
    : RangedAudioParameter(juce::ParameterID{info.id}, info.name,
                           juce::AudioProcessorParameterWithIDAttributes()
                               .withLabel(info.label)
                               .withCategory(juce::AudioProcessorParameter::genericParameter)),
      range(info.start, info.end, info.interval, info.skew, false), value(info.defaultValue),
      valueDefault(info.defaultValue)
{
}

float FiniteFloatParameter::getValue() const
{
    return convertTo0to1(value.load());
}

void FiniteFloatParameter::setValue(float newValue)
{
    if (std::isfinite(newValue))
        value.store(convertFrom0to1(newValue));
}

float FiniteFloatParameter::getDefaultValue() const
{
    return convertTo0to1(valueDefault);
}

int FiniteFloatParameter::getNumSteps() const
{
    // As JUCE's float parameter: continuous for hosts, whatever the interval.
    return AudioProcessorParameter::getNumSteps();
}

juce::String FiniteFloatParameter::getText(float normalised, int maximumLength) const
{
    return floatValueToText(convertFrom0to1(normalised), maximumLength);
}

float FiniteFloatParameter::getValueForText(const juce::String& text) const
{
    return convertTo0to1(textToFloatValue(text));
}

FiniteBoolParameter::FiniteBoolParameter(const BoolParameterInfo& info)
    : AudioParameterBool(juce::ParameterID{info.id}, info.name, info.defaultValue,
                         juce::AudioParameterBoolAttributes()
                             .withLabel("")
                             .withStringFromValueFunction(boolValueToText)
                             .withValueFromStringFunction(textToBoolValue)),
      kept(info.defaultValue ? 1.0f : 0.0f)
{
}

void FiniteBoolParameter::valueChanged(bool)
{
    // JUCE's switch has stored the number it was given by now.
    auto& parameter = static_cast<juce::AudioProcessorParameter&>(*this);
    const float stored = parameter.getValue();
    if (std::isfinite(stored))
        kept.store(stored);
    else
        parameter.setValue(kept.load());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& record : parameterRecords)
        std::visit(
            [&layout](const auto& info)
            {
                if constexpr (std::is_same_v<std::decay_t<decltype(info)>, FloatParameterInfo>)
                    layout.add(std::make_unique<FiniteFloatParameter>(info));
                else
                    layout.add(std::make_unique<FiniteBoolParameter>(info));
            },
            record);
    return layout;
}

juce::String parameterIds()
{
    juce::StringArray ids;
    for (const auto& record : parameterRecords)
        ids.add(idOf(record));
    return ids.joinIntoString(", ");
}
