#include "ZoomSettings.h"

#include "processor/StrictXml.h"

#include <algorithm>

namespace
{
constexpr const char* zoomKey = "zoom";
// Far more than the file ever holds; anything larger is not ours.
constexpr juce::int64 largestFile = 64 * 1024;

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}
} // namespace

juce::File ZoomSettings::defaultFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(JucePlugin_Manufacturer)
        .getChildFile(juce::String(JucePlugin_Name) + ".settings");
}

ZoomSettings::ZoomSettings(juce::File settingsFile) : file(std::move(settingsFile)) {}

bool ZoomSettings::isChoice(int percent)
{
    return std::find(std::begin(choices), std::end(choices), percent) != std::end(choices);
}

std::unique_ptr<juce::PropertiesFile> ZoomSettings::openChecked() const
{
    if (file.existsAsFile())
    {
        juce::MemoryBlock text;
        if (file.getSize() > largestFile || !file.loadFileAsData(text) ||
            !isSafeXmlText(static_cast<const char*>(text.getData()), text.getSize()))
            return nullptr;
    }
    auto properties = std::make_unique<juce::PropertiesFile>(file, fileOptions());
    return properties->isValidFile() ? std::move(properties) : nullptr;
}

int ZoomSettings::load() const
{
    if (const auto properties = openChecked())
    {
        const auto text = properties->getValue(zoomKey);
        const int percent = text.getIntValue();
        if (text == juce::String(percent) && isChoice(percent))
            return percent;
    }
    return 100;
}

bool ZoomSettings::save(int percent) const
{
    if (!isChoice(percent))
        return false;

    auto properties = openChecked();
    if (properties == nullptr)
    {
        // Damaged: start the file afresh rather than parse it again.
        if (file.exists() && !file.deleteFile())
            return false;
        properties = std::make_unique<juce::PropertiesFile>(file, fileOptions());
    }
    properties->setValue(zoomKey, percent);
    return properties->save();
}
