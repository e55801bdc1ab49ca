#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The editor's zoom, remembered for the user in a small settings file in
// their application-data folder, so that every new editor opens at the size
// chosen last. It is never part of the plug-in's saved state.
class ZoomSettings
{
public:
    // The sizes offered, in percent of the 218 x 523 window.
    static constexpr int choices[] = {100, 125, 150, 200};

    // <application data>/Velmora/BRASK Quorvel.settings
    static juce::File defaultFile();

    explicit ZoomSettings(juce::File settingsFile = defaultFile());

    // The remembered zoom; 100 when the file is missing, unreadable, damaged
    // or holds anything but one of the choices.
    int load() const;

    // Remembers a zoom (one of the choices); a damaged file is replaced.
    // False when the file cannot be written.
    bool save(int percent) const;

    static bool isChoice(int percent);

private:
    // The file, unless it is damaged: JUCE's XML parser is only given text
    // that has been checked, as it never returns from some malformed text.
    std::unique_ptr<juce::PropertiesFile> openChecked() const;

    juce::File file;
};
