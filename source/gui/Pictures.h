#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The editor's embedded pictures. Each comes at 1x and at 2x (twice the
// width and height, the same grid of frames); a context that shows more
// than one device pixel per logical pixel draws from the 2x one into the
// same logical rectangle, so that the artwork stays as sharp as the text.
enum class Picture
{
    background,
    clipKnob,
    curveControl,
    smallKnob,
    lampOn,
    lampOff,
    animationBackdrop
};

juce::Image pictureAt(Picture picture, bool doubled);

// True when the context maps one logical pixel to more than one device pixel
// (a scaled display, a host's content scale, the editor's zoom).
bool drawsAboveOneToOne(juce::Graphics& g);

// The picture for a context: the 2x one when it draws above one to one.
juce::Image pictureFor(juce::Graphics& g, Picture picture);

// A drawable picture that keeps the 1x picture's size and bounds and paints
// from the 2x picture wherever one of its pixels covers more than one device
// pixel.
class SharpImage : public juce::DrawableImage
{
public:
    explicit SharpImage(Picture picture);

    void paint(juce::Graphics& g) override;
    std::unique_ptr<juce::Drawable> createCopy() const override;

private:
    juce::Image doubled;
};
} // namespace Gui
