/*
 * Gives the sliders' value popup its bubble colours and a 13-high font whose letter spacing is
 * widened by 0.15 of that height.
 */
#include "Knob.h"

namespace Gui
{
KnobLookAndFeel::KnobLookAndFeel()
{
    setColour(juce::BubbleComponent::backgroundColourId, juce::Colour::fromString("FF303034"));
    setColour(juce::BubbleComponent::outlineColourId, juce::Colours::transparentBlack);
}

juce::Font KnobLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return juce::Font(13.0f, juce::Font::plain).withExtraKerningFactor(0.15f);
}
} // namespace Gui
