/*
 * Finds the embedded 1x or 2x data of a picture, decodes it through JUCE's image cache and picks
 * the density by the context's physical scale. SharpImage holds both: the 1x image sits in the
 * DrawableImage base and fixes the size, while paint draws the 2x one at half scale when the
 * context is dense enough.
 */
#include "Pictures.h"

#include <BinaryData.h>

namespace Gui
{
namespace
{
struct Embedded
{
    const char* data;
    int size;
};

std::pair<Embedded, Embedded> embedded(Picture picture)
{
    using namespace BinaryData;
    switch (picture)
    {
    case Picture::background:
        return {{background_jpg, background_jpgSize}, {background_2x_jpg, background_2x_jpgSize}};
    case Picture::clipKnob:
        return {{clip_slider_png, clip_slider_pngSize},
                {clip_slider_2x_png, clip_slider_2x_pngSize}};
    case Picture::curveControl:
        return {{clip_curve_slider_png, clip_curve_slider_pngSize},
                {clip_curve_slider_2x_png, clip_curve_slider_2x_pngSize}};
    case Picture::smallKnob:
        return {{small_knob_png, small_knob_pngSize}, {small_knob_2x_png, small_knob_2x_pngSize}};
    case Picture::lampOn:
        return {{hq_on_png, hq_on_pngSize}, {hq_on_2x_png, hq_on_2x_pngSize}};
    case Picture::lampOff:
        return {{hq_off_png, hq_off_pngSize}, {hq_off_2x_png, hq_off_2x_pngSize}};
    case Picture::animationBackdrop:
        break;
    }
    // The animation backdrop leaves the switch by break, so this return serves it and no path ends
    // without a value.
    return {{clip_animation_background_png, clip_animation_background_pngSize},
            {clip_animation_background_2x_png, clip_animation_background_2x_pngSize}};
}
} // namespace

juce::Image pictureAt(Picture picture, bool doubled)
{
    const auto both = embedded(picture);
    const auto& chosen = doubled ? both.second : both.first;
    return juce::ImageCache::getFromMemory(chosen.data, chosen.size);
}

bool drawsAboveOneToOne(juce::Graphics& g)
{
    // A little above 1, so that a rotation's rounding never counts as a zoom.
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.001f;
}

juce::Image pictureFor(juce::Graphics& g, Picture picture)
{
    return pictureAt(picture, drawsAboveOneToOne(g));
}

SharpImage::SharpImage(Picture picture) : doubled(pictureAt(picture, true))
{
    setImage(pictureAt(picture, false));
}

void SharpImage::paint(juce::Graphics& g)
{
    if (!doubled.isValid() || !drawsAboveOneToOne(g))
    {
        juce::DrawableImage::paint(g);
        return;
    }

    // The same steps as the 1x picture's, each pixel of it now two by two.
    const auto halved = juce::AffineTransform::scale(0.5f);
    const float alpha = getOpacity();
    const auto overlay = getOverlayColour();
    // An opaque overlay would hide the picture entirely, so drawing it is skipped.
    if (alpha > 0.0f && !overlay.isOpaque())
    {
        g.setOpacity(alpha);
        g.drawImageTransformed(doubled, halved, false);
    }
    if (!overlay.isTransparent())
    {
        g.setColour(overlay.withMultipliedAlpha(alpha));
        // The true fills the picture's alpha shape with the current colour instead of drawing its
        // pixels, so the tint stays off the transparent parts.
        g.drawImageTransformed(doubled, halved, true);
    }
}

std::unique_ptr<juce::Drawable> SharpImage::createCopy() const
{
    // Without this override a copy, such as those DrawableButton takes, would be a plain
    // DrawableImage and lose the 2x picture. The pixels are shared, as juce::Image is
    // reference-counted.
    return std::make_unique<SharpImage>(*this);
}
} // namespace Gui
