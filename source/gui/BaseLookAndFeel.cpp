#include "BaseLookAndFeel.h"

#include <BinaryData.h>

namespace Gui
{
const juce::Colour accentColour = juce::Colour::fromString("#FFF0235C");
const juce::Colour captionColour = juce::Colour::fromString("#FFB9B9BA");

void styleKnobPopup(juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour(juce::BubbleComponent::backgroundColourId,
                          juce::Colour::fromString("FF303034"));
    lookAndFeel.setColour(juce::BubbleComponent::outlineColourId, juce::Colours::transparentBlack);
}

juce::Font knobPopupFont()
{
    return juce::Font(13.0f, juce::Font::plain).withExtraKerningFactor(0.15f);
}

BaseLookAndFeel::BaseLookAndFeel()
{
    // Installed on the framework's default look-and-feel, not on this one:
    // that is where fonts without a typeface of their own are resolved.
    auto typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(typeface);
}
} // namespace Gui
