#include "BaseLookAndFeel.h"

#include <BinaryData.h>

namespace Gui
{
const juce::Colour accentColour = juce::Colour::fromString("#FFF0235C");
const juce::Colour captionColour = juce::Colour::fromString("#FFB9B9BA");

BaseLookAndFeel::BaseLookAndFeel()
{
    // Installed on the framework's default look-and-feel, not on this one:
    // that is where fonts without a typeface of their own are resolved.
    auto typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(typeface);
}
} // namespace Gui
