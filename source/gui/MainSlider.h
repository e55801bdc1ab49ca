#pragma once

#include "Knob.h"
#include "Pictures.h"

namespace Gui
{
// Draws a knob as one frame of a 90-frame filmstrip (9 columns, 10 rows);
// the control must be given exactly one frame's size.
class FilmstripLookAndFeel : public KnobLookAndFeel
{
public:
    explicit FilmstripLookAndFeel(Picture filmstrip);

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;
    int getSliderPopupPlacement(juce::Slider& slider) override;

    // Which frame a value shows: frame 0 only at the minimum.
    static int frameFor(double value, double minimum, double maximum);

private:
    const Picture filmstrip;
};

// A large control shown from a filmstrip: the clip knob
// (Picture::clipKnob) or the curve control (Picture::curveControl).
class MainSlider : public Knob<FilmstripLookAndFeel>
{
public:
    explicit MainSlider(Picture filmstrip);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainSlider)
};
} // namespace Gui
