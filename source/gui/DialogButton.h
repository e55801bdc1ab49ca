#pragma once

#include "KeyboardButton.h"

namespace Gui
{
// A flat text button filled with a colour given as hexadecimal text.
class DialogButton : public KeyboardButton<juce::TextButton>
{
public:
    DialogButton(const juce::String& buttonText, const juce::String& colourText);
    ~DialogButton() override;

    class PresetButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                  const juce::Colour& backgroundColour,
                                  bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown) override;
    };

private:
    PresetButtonLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialogButton)
};
} // namespace Gui
