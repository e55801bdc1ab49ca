#include "RenderSettings.h"

#include "RenderError.h"

#include "processor/FactoryBank.h"
#include "processor/ParameterInfo.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlob.h"

#include <map>

namespace
{
// A --set value in the parameter's own units, or the reason it is refused.
float plainValue(const juce::String& id, const juce::String& text)
{
    const auto* record = recordOf(id);
    if (record == nullptr)
        fail("unknown parameter '" + id + "' (known: " + parameterIds() + ")", renderUsageError);
    if (const auto value = valueFromText(*record, text, OutOfRange::refused))
        return *value;
    const auto* info = std::get_if<FloatParameterInfo>(record);
    if (info == nullptr)
        fail("value for " + id + " must be on or off, got '" + text + "'", renderUsageError);
    if (!valueFromText(*record, text, OutOfRange::nearest).has_value())
        fail("value for " + id + " must be a number, got '" + text + "'", renderUsageError);
    fail("value for " + id + " must be from " + juce::String(info->start) + " to " +
             juce::String(info->end) + " " + info->label + ", got " + text,
         renderUsageError);
}

// A saved state's values by identifier, in their own units (a parameter
// the state leaves out takes its default, as the processor does).
std::map<juce::String, float> readState(const juce::File& file, juce::MemoryBlock& blob)
{
    if (!file.existsAsFile() || !file.loadFileAsData(blob))
        fail("cannot read state file '" + file.getFullPathName() + "'");
    const auto xml = readStateBlob(blob.getData(), static_cast<int>(blob.getSize()));
    if (xml == nullptr)
        fail("'" + file.getFullPathName() + "' is not a saved plug-in state");
    std::map<juce::String, float> values;
    for (const auto* parameter : xml->getChildWithTagNameIterator("PARAM"))
        if (parameter->hasAttribute("value"))
            values[parameter->getStringAttribute("id")] =
                static_cast<float>(parameter->getDoubleAttribute("value"));
    return values;
}
} // namespace

void setPlain(QuorvelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// The settings from the records: each parameter's default, then the
// state's value, the preset's and each --set, as the parameter holds it.
Settings readSettings(const RenderOptions& options)
{
    Settings settings;
    std::map<juce::String, float> held;
    for (const auto& record : parameterRecords)
        held[idOf(record)] = std::visit(
            [](const auto& info) { return static_cast<float>(info.defaultValue); }, record);
    if (options.loadState != juce::File())
        for (const auto& [id, value] : readState(options.loadState, settings.state.emplace()))
            if (const auto* record = recordOf(id))
                held[id] = asHeld(*record, value);
    if (const auto* preset = findFactoryPreset(options.preset))
        for (const auto& record : parameterRecords)
            settings.values.emplace_back(idOf(record), preset->valueOf(record));
    for (const auto& id : options.parameters.getAllKeys())
    {
        const auto value = plainValue(id, options.parameters[id]);
        settings.values.emplace_back(idOf(*recordOf(id)), value);
    }
    for (const auto& [id, value] : settings.values)
        held[id] = asHeld(*recordOf(id), value);
    settings.outputDb = held[outputInfo.id];
    settings.hq = held[qualityInfo.id] != 0.0f;
    settings.hqIsTheUsers = options.parameters.containsKey(qualityInfo.id) ||
                            options.loadState != juce::File() || options.preset.isNotEmpty();
    return settings;
}

// How far the output gain as set can move down and up within its range.
std::pair<double, double> trimRange(const Settings& settings)
{
    return {outputInfo.start - settings.outputDb, outputInfo.end - settings.outputDb};
}

void Settings::applyTo(QuorvelAudioProcessor& processor) const
{
    if (state.has_value())
        processor.setStateInformation(state->getData(), static_cast<int>(state->getSize()));
    for (const auto& [id, plain] : values)
        setPlain(processor, id, plain);
}
