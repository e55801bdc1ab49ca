/*
 * Checks the table of factory presets against the parameters of a freshly built processor, then
 * checks that a preset turned into a state blob restores the same values as applying it directly.
 * Both tests walk the whole bank and compare in plain units, through one helper that undoes the 0
 * to 1 normalisation. No audio runs, so nothing is prepared.
 */
#include "TestHelpers.h"

#include "processor/FactoryBank.h"

#include <set>

namespace
{
float plainValue(QuorvelAudioProcessor& processor, const ParameterRecord& record)
{
    // The result is used unchecked, so each record passed in must name a registered parameter.
    const auto* parameter = processor.valueTreeState.getParameter(idOf(record));
    return parameter->convertFrom0to1(parameter->getValue());
}

// What every format's listing and the render tool's --list-presets rely on.
TEST(FactoryBank, IsInitFirstThenNamedPresetsWithinTheParametersRanges)
{
    QuorvelAudioProcessor defaults;
    ASSERT_STREQ(factoryBank.front().name, "Init");
    for (const auto& record : parameterRecords)
        EXPECT_EQ(factoryBank.front().valueOf(record), plainValue(defaults, record));

    std::set<juce::String> names;
    for (const auto& preset : factoryBank)
    {
        SCOPED_TRACE(preset.name);
        const juce::String name(preset.name);
        EXPECT_TRUE(names.insert(name.toLowerCase()).second) << "named twice, in any case";
        // --list-presets separates the columns by two spaces; the VST3
        // preset files are named for the presets, on every system.
        EXPECT_FALSE(name.contains("  ") || name != name.trim() || name.isEmpty());
        EXPECT_FALSE(name.containsAnyOf("/\\:*?\"<>|"));
        EXPECT_GT(juce::String(preset.description).length(), 20);

        std::set<juce::String> ids;
        for (const auto& setting : preset.settings)
        {
            // A null id marks a slot without a setting; it is skipped before the id is used as a
            // string.
            if (setting.id == nullptr)
                continue;
            EXPECT_TRUE(ids.insert(setting.id).second) << setting.id << " set twice";
            auto* parameter = defaults.valueTreeState.getParameter(setting.id);
            ASSERT_NE(parameter, nullptr) << setting.id;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE(setting.value, range.start) << setting.id;
            EXPECT_LE(setting.value, range.end) << setting.id;
            // With a step of 0.01, a value of 3.004 would snap to 3.00 and miss by 0.004, far more
            // than the 1e-4 left for float rounding.
            EXPECT_NEAR(range.snapToLegalValue(setting.value), setting.value, 1e-4f)
                << setting.id << " between the parameter's steps";
        }
    }
    // The lookup ignores case and returns the entry in the bank itself, while the beginning of a
    // name is not enough to match.
    EXPECT_EQ(findFactoryPreset("DRUM BUS CLIP"), &factoryBank[3]);
    EXPECT_EQ(findFactoryPreset("Drum Bus"), nullptr);
}

// A preset's state is what the processor holds with the preset applied,
// whatever it held before.
TEST(FactoryBank, APresetsStateRestoresItsValuesOverAnyOther)
{
    for (const auto& preset : factoryBank)
    {
        SCOPED_TRACE(preset.name);
        QuorvelAudioProcessor processor;
        // Starting from another preset and a moved input gain exposes any parameter the state
        // leaves out, since it would keep its old value.
        applyFactoryPreset(processor.valueTreeState, factoryBank.back());
        processor.valueTreeState.getParameter("input")->setValueNotifyingHost(0.9f);
        const auto state = factoryPresetState(preset);
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        QuorvelAudioProcessor applied;
        applyFactoryPreset(applied.valueTreeState, preset);
        for (const auto& record : parameterRecords)
        {
            EXPECT_EQ(plainValue(processor, record), plainValue(applied, record)) << idOf(record);
            EXPECT_NEAR(plainValue(processor, record), preset.valueOf(record), 1e-5f);
        }
    }
}
} // namespace
