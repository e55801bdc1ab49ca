#include "ParameterInfo.h"

juce::String floatValueToText(float value, int)
{
    // Two decimals whatever the interval: a clip curve of 80 reads 80.00.
    return juce::String(value, 2);
}

juce::String boolValueToText(bool value, int)
{
    return value ? "On" : "Off";
}

std::optional<bool> switchFromText(const juce::String& text)
{
    const auto word = text.trim();
    for (const bool on : {true, false})
    {
        const juce::String spellings[] = {boolValueToText(on, 0), on ? "true" : "false",
                                          on ? "1" : "0"};
        for (const auto& spelling : spellings)
            if (word.equalsIgnoreCase(spelling))
                return on;
    }
    return std::nullopt;
}

const ParameterRecord* recordOf(const juce::String& id)
{
    for (const auto& record : parameterRecords)
        if (id == idOf(record))
            return &record;
    return nullptr;
}

namespace
{
// A number as a person types it, with or without the unit and the spaces
// around it; nothing for any other text.
std::optional<double> numberIn(juce::String text, const juce::String& unit)
{
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase(unit))
        text = text.dropLastCharacters(unit.length()).trimEnd();
    if (!text.containsAnyOf("0123456789"))
        return std::nullopt;
    const auto start = text.getCharPointer();
    auto end = start;
    const double value = juce::CharacterFunctions::readDoubleValue(end);
    if (end == start || !end.isEmpty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<float> valueFromText(const ParameterRecord& record, const juce::String& text,
                                   OutOfRange outOfRange)
{
    if (const auto* info = std::get_if<FloatParameterInfo>(&record))
    {
        const auto number = numberIn(text, info->label);
        if (!number.has_value())
            return std::nullopt;
        if (*number >= info->start && *number <= info->end)
            return static_cast<float>(*number);
        if (outOfRange == OutOfRange::refused)
            return std::nullopt;
        return static_cast<float>(juce::jlimit<double>(info->start, info->end, *number));
    }
    if (const auto on = switchFromText(text))
        return *on ? 1.0f : 0.0f;
    return std::nullopt;
}

float asHeld(const ParameterRecord& record, float plainValue)
{
    if (const auto* info = std::get_if<FloatParameterInfo>(&record))
    {
        const auto range = rangeOf(*info);
        return range.convertFrom0to1(range.convertTo0to1(plainValue));
    }
    return plainValue >= 0.5f ? 1.0f : 0.0f;
}

FiniteFloatParameter::FiniteFloatParameter(const FloatParameterInfo& info)
    : RangedAudioParameter(juce::ParameterID{info.id}, info.name,
                           juce::AudioProcessorParameterWithIDAttributes()
                               .withLabel(info.label)
                               .withCategory(juce::AudioProcessorParameter::genericParameter)),
      record(info), range(rangeOf(info)), value(info.defaultValue), valueDefault(info.defaultValue)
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
    // A text that is no value leaves the parameter as it is.
    return convertTo0to1(valueFromText(record, text, OutOfRange::nearest).value_or(value.load()));
}

FiniteBoolParameter::FiniteBoolParameter(const BoolParameterInfo& info)
    : AudioParameterBool(
          juce::ParameterID{info.id}, info.name, info.defaultValue,
          juce::AudioParameterBoolAttributes()
              .withLabel("")
              .withStringFromValueFunction(boolValueToText)
              // A text that is no value leaves the switch as it is.
              .withValueFromStringFunction([this](const juce::String& text)
                                           { return switchFromText(text).value_or(get()); })),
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
