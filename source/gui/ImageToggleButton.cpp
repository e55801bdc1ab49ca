/*
 * Builds the lamp's six pictures, three looks for off and three for on, and hands them to the
 * button base in the constructor. A click flips the base's toggle state, which picks the set to
 * draw, and the accessibility handler reads that same state.
 */
#include "ImageToggleButton.h"

#include "Pictures.h"
#include "ToggleAccessibility.h"

namespace Gui
{
namespace
{
const juce::Colour hoverTint{0x1EFFFFFF};

std::unique_ptr<juce::DrawableImage> picture(Picture image)
{
    return std::make_unique<SharpImage>(image);
}

std::unique_ptr<juce::DrawableImage> hovered(Picture image)
{
    auto drawable = picture(image);
    drawable->setOverlayColour(hoverTint);
    return drawable;
}

std::unique_ptr<juce::DrawableImage> pressed(Picture image)
{
    // 0.8 pixel of free border on every side, scaled about the centre.
    auto drawable = picture(image);
    // For a 34 by 34 picture, 34 - 2 * 0.8 = 32.4.
    drawable->setTransformToFit({0.8f, 0.8f, 32.4f, 32.4f}, juce::RectanglePlacement::centred);
    return drawable;
}
} // namespace

ImageToggleButton::ImageToggleButton()
    : KeyboardButton<juce::DrawableButton>("toggleButton", juce::DrawableButton::ImageRaw)
{
    setClickingTogglesState(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setColour(juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    const auto off = Picture::lampOff;
    const auto on = Picture::lampOn;
    // The button keeps copies made through createCopy, so these temporaries may die when the call
    // returns.
    setImages(picture(off).get(), hovered(off).get(), pressed(off).get(), nullptr,
              picture(on).get(), hovered(on).get(), pressed(on).get(), nullptr);
}

std::unique_ptr<juce::AccessibilityHandler> ImageToggleButton::createAccessibilityHandler()
{
    return std::make_unique<ToggleAccessibility>(*this, *this);
}
} // namespace Gui
