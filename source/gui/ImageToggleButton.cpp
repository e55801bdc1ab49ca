#include "ImageToggleButton.h"

#include <BinaryData.h>

namespace Gui
{
namespace
{
const juce::Colour hoverTint{0x1EFFFFFF};

std::unique_ptr<juce::DrawableImage> picture(const juce::Image& image)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage(image);
    return drawable;
}

std::unique_ptr<juce::DrawableImage> hovered(const juce::Image& image)
{
    auto drawable = picture(image);
    drawable->setOverlayColour(hoverTint);
    return drawable;
}

std::unique_ptr<juce::DrawableImage> pressed(const juce::Image& image)
{
    // 0.8 pixel of free border on every side, scaled about the centre.
    auto drawable = picture(image);
    drawable->setTransformToFit({0.8f, 0.8f, 32.4f, 32.4f}, juce::RectanglePlacement::centred);
    return drawable;
}
} // namespace

ImageToggleButton::ImageToggleButton()
    : juce::DrawableButton("toggleButton", juce::DrawableButton::ImageRaw)
{
    setClickingTogglesState(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setColour(juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    const auto off =
        juce::ImageCache::getFromMemory(BinaryData::hq_off_png, BinaryData::hq_off_pngSize);
    const auto on =
        juce::ImageCache::getFromMemory(BinaryData::hq_on_png, BinaryData::hq_on_pngSize);

    setImages(picture(off).get(), hovered(off).get(), pressed(off).get(), nullptr,
              picture(on).get(), hovered(on).get(), pressed(on).get(), nullptr);
}
} // namespace Gui
