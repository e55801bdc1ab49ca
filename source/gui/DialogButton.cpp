#include "DialogButton.h"

namespace Gui
{
DialogButton::DialogButton(const juce::String& buttonText, const juce::String& colourText)
    : KeyboardButton<juce::TextButton>(buttonText)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setButtonText(buttonText);
    setColour(juce::TextButton::buttonColourId, juce::Colour::fromString(colourText));
    setLookAndFeel(&buttonLookAndFeel);
}

DialogButton::~DialogButton()
{
    setLookAndFeel(nullptr);
}

void DialogButton::PresetButtonLookAndFeel::drawButtonBackground(
    juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour =
        backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown)
        colour = colour.contrasting(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting(0.05f);

    g.setColour(colour);
    g.fillRect(button.getLocalBounds());
}
} // namespace Gui
