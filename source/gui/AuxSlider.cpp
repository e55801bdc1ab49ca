#include "AuxSlider.h"

#include "Pictures.h"

namespace Gui
{
void SmallKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider& slider)
{
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float pivot = static_cast<float>(slider.getWidth()) * 0.5f;

    // Made afresh for every draw (the decoded pictures are cached): this keeps
    // the look-and-feel free of state.
    SharpImage face(Picture::smallKnob);
    if (face.getImage().isNull())
        return;

    if (width > 0 && height > 0)
        face.setTransformToFit(juce::Rectangle<int>(x, y, width, height).toFloat(),
                               juce::RectanglePlacement(juce::RectanglePlacement::xLeft));

    face.draw(g, 1.0f, juce::AffineTransform::rotation(angle, pivot, pivot));
}
} // namespace Gui
