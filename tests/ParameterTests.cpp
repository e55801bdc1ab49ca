/*
 * Fixes what a host sees of the parameters: their order, ranges, defaults and texts, and how typed
 * text turns back into values. Each test builds its own processor and asks its parameters
 * directly, with no audio running. The expected values are spelled out as literals and not taken
 * from the plug-in's own records, so a change to those records shows up here as a failure.
 */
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

TEST(Parameters, TypedFloatTextIsReadAsANumberAndKeptInRange)
{
    QuorvelAudioProcessor processor;
    // Text after the number is dropped, text without a number reads as 0, and values are clamped
    // and then moved to a step: 99 becomes 15 for the clip, and 12.6 becomes 13 on the curve's
    // whole steps.
    const struct
    {
        const char* id;
        const char* text;
        float plain;
    } cases[] = {
        {"clip", "7.5", 7.5f},
        {"input", "-6 dB", -6.0f},
        {"output", "abc", 0.0f},
        {"clip", "99", 15.0f},
        {"input", "-40", -20.0f},
        {"clipCurve", "33.3", 33.0f},
        {"clipCurve", "12.6 pct", 13.0f},
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor.valueTreeState.getParameter(c.id);
        const auto normalised = parameter->getValueForText(c.text);
        EXPECT_NEAR(parameter->convertFrom0to1(normalised), c.plain, 1e-4f)
            << c.id << " '" << c.text << "'";
    }
}

TEST(Parameters, SwitchesReadOnlyTheWordOnAsOn)
{
    QuorvelAudioProcessor processor;
    // Case does not matter but everything else does: "1", "true" and even " on" with its leading
    // space read as off.
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {{"on", true}, {"ON", true},   {"On", true},    {"oN", true},   {"Off", false},
                 {"1", false}, {"yes", false}, {"true", false}, {" on", false}, {"", false}};

    for (const char* id : {"quality", "clipBypass"})
    {
        auto* parameter = processor.valueTreeState.getParameter(id);
        // Cut to one character, both states would read "O".
        EXPECT_EQ(parameter->getText(1.0f, 1), "On");
        EXPECT_EQ(parameter->getText(0.0f, 1), "Off");
        for (const auto& c : cases)
            EXPECT_EQ(parameter->getValueForText(c.text), c.on ? 1.0f : 0.0f)
                << id << " '" << c.text << "'";
    }
}
