#include "ParameterTexts.h"
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
// Start, end, interval and default are in plain units, not in the host's 0 to 1 scale.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    float start;
    float end;
    float interval;
    float defaultValue;
    const char* defaultText;
};

// The order is the order hosts list the parameters in.
const ExpectedParameter expectedParameters[] = {
    {"quality", "Quality", "", 0.0f, 1.0f, 1.0f, 0.0f, "Off"},
    {"input", "Input Gain", "dB", -20.0f, 20.0f, 0.01f, 0.0f, "0.00"},
    {"output", "Output Gain", "dB", -20.0f, 20.0f, 0.01f, 0.0f, "0.00"},
    {"clip", "Clip", "dB", 0.0f, 15.0f, 0.01f, 0.0f, "0.00"},
    {"clipCurve", "Clip Curve", "", 0.0f, 100.0f, 1.0f, 80.0f, "80.00"},
    {"clipBypass", "Clip Bypass", "", 0.0f, 1.0f, 1.0f, 0.0f, "Off"},
};
} // namespace

TEST(Parameters, HostSeesSixParametersInOrderWithTheirRecords)
{
    QuorvelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Ends the test on a wrong count, which keeps the index below inside the table.
    ASSERT_EQ(parameters.size(), 6);

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[index]);
        ASSERT_NE(parameter, nullptr);

        EXPECT_EQ(parameter->getParameterID(), expected.id);
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), expected.label);
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, expected.start);
        EXPECT_FLOAT_EQ(range.end, expected.end);
        EXPECT_FLOAT_EQ(range.interval, expected.interval);
        // A skew of 1 without symmetry makes the host's scale linear in plain units: half way on
        // the input gain is 0 dB.
        EXPECT_FLOAT_EQ(range.skew, 1.0f);
        EXPECT_FALSE(range.symmetricSkew);

        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()),
                        expected.defaultValue);
        // The value before any change must agree with the declared default, which is checked
        // separately above.
        EXPECT_FLOAT_EQ(getParameter(processor, expected.id), expected.defaultValue);
        EXPECT_EQ(parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

TEST(Parameters, FloatValuesShowTwoDecimalsWhateverLengthIsAsked)
{
    QuorvelAudioProcessor processor;
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        {"clip", 7.5f, "7.50"},     {"input", -20.0f, "-20.00"},   {"output", -3.5f, "-3.50"},
        {"clip", 0.0f, "0.00"},     {"clipCurve", 80.0f, "80.00"}, {"clipCurve", 100.0f, "100.00"},
        {"input", 12.34f, "12.34"},
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor.valueTreeState.getParameter(c.id);
        // A limit of 2 or 4 would cut "-20.00" short, so these lengths show that the limit is
        // ignored.
        for (const int maximumLength : {2, 4, 1024})
            EXPECT_EQ(parameter->getText(parameter->convertTo0to1(c.value), maximumLength), c.text)
                << c.id << " " << c.value << " length " << maximumLength;
    }
}

// Every road a typed value comes by reads it as the one reading says: here
// that reading itself and the parameters' own text conversion, through
// which JUCE's format wrappers (VST3) hand a host's text over. A text that
// is no value leaves the parameter as it is.
TEST(Parameters, TypedTextIsReadTheOneWayForEveryParameter)
{
    QuorvelAudioProcessor processor;
    for (const auto& c : parameter_texts::cases)
    {
        SCOPED_TRACE(std::string(c.id) + " '" + c.text + "'");
        const auto& record = *recordOf(c.id);
        EXPECT_EQ(valueFromText(record, c.text, OutOfRange::nearest), c.nearest);
        EXPECT_EQ(valueFromText(record, c.text, OutOfRange::refused), c.refused);

        auto* parameter = processor.valueTreeState.getParameter(c.id);
        parameter->setValueNotifyingHost(0.75f); // a switch on, so that "kept" shows
        const float read = parameter->convertFrom0to1(parameter->getValueForText(c.text));
        const float kept = parameter->convertFrom0to1(parameter->getValue());
        const float expected = c.nearest.has_value() ? *c.nearest : kept;
        EXPECT_NEAR(read, parameter->convertFrom0to1(parameter->convertTo0to1(expected)), 1e-4f);
    }
    for (const char* id : {"quality", "clipBypass"})
    {
        auto* parameter = processor.valueTreeState.getParameter(id);
        EXPECT_EQ(parameter->getText(1.0f, 1), "On");
        EXPECT_EQ(parameter->getText(0.0f, 1), "Off");
    }
}

// Our float parameters stand in for JUCE's only to refuse numbers that are
// not finite: for every other number they answer a host as JUCE's would.
TEST(Parameters, FloatParametersAnswerAsJucesOwnWouldForEveryFiniteValue)
{
    QuorvelAudioProcessor processor;
    for (const auto* info : {&inputInfo, &outputInfo, &clipInfo, &clipCurveInfo})
    {
        SCOPED_TRACE(info->id);
        auto& ours = *processor.valueTreeState.getParameter(info->id);
        juce::AudioParameterFloat juces(
            juce::ParameterID{info->id}, info->name,
            juce::NormalisableRange<float>(info->start, info->end, info->interval, info->skew),
            info->defaultValue,
            juce::AudioParameterFloatAttributes()
                .withLabel(info->label)
                .withStringFromValueFunction(floatValueToText)
                .withValueFromStringFunction(
                    [info](const juce::String& text)
                    { return valueFromText(*info, text, OutOfRange::nearest).value_or(0.0f); }));
        auto& theirs = static_cast<juce::RangedAudioParameter&>(juces);
        EXPECT_EQ(ours.getNumSteps(), theirs.getNumSteps());
        EXPECT_EQ(ours.isDiscrete(), theirs.isDiscrete());
        EXPECT_EQ(ours.isBoolean(), theirs.isBoolean());
        EXPECT_EQ(ours.getDefaultValue(), theirs.getDefaultValue());
        EXPECT_EQ(ours.getLabel(), theirs.getLabel());
        EXPECT_EQ(ours.getValue(), theirs.getValue());
        for (int step = -3; step <= 1003; ++step)
        {
            const float normalised = static_cast<float>(step) / 1000.0f;
            ours.setValue(normalised);
            static_cast<juce::AudioProcessorParameter&>(juces).setValue(normalised);
            ASSERT_EQ(ours.getValue(), theirs.getValue()) << normalised;
            ASSERT_EQ(ours.getText(normalised, 8), theirs.getText(normalised, 8));
            const auto text = theirs.getCurrentValueAsText();
            ASSERT_EQ(ours.getValueForText(text), theirs.getValueForText(text)) << text;
        }
    }
}

// A number that is not finite, however it arrives, leaves every parameter
// and the settings the processor plays as they were.
TEST(Parameters, NumbersThatAreNotFiniteLeaveEveryParameterAsItWas)
{
    QuorvelAudioProcessor processor;
    for (const auto& [id, plain] : {std::pair{"quality", 1.0f},
                                    {"input", -6.0f},
                                    {"output", 4.25f},
                                    {"clip", 7.5f},
                                    {"clipCurve", 33.0f},
                                    {"clipBypass", 1.0f}})
        setParameter(processor, id, plain);
    const auto settings = processor.currentSettings();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (auto* parameter : processor.getParameters())
        for (const float number : {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity})
        {
            const float before = parameter->getValue();
            parameter->setValue(number);
            EXPECT_EQ(parameter->getValue(), before) << parameter->getName(20) << " " << number;
            parameter->setValueNotifyingHost(number);
            EXPECT_EQ(parameter->getValue(), before) << parameter->getName(20) << " " << number;
        }
    const auto after = processor.currentSettings();
    EXPECT_EQ(after.inputGain, settings.inputGain);
    EXPECT_EQ(after.outputGain, settings.outputGain);
    EXPECT_EQ(after.drive, settings.drive);
    EXPECT_EQ(after.curve, settings.curve);
    EXPECT_EQ(after.clipBypassed, settings.clipBypassed);
    EXPECT_EQ(after.quality, settings.quality);
}
