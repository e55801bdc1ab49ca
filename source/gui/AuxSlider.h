#pragma once

#include "GestureSlider.h"

namespace Gui
{
// The small gain knob: its 20 x 20 face turned to the knob's position.
class AuxSlider : public GestureSlider
{
public:
    AuxSlider();
    ~AuxSlider() override;

    class AuxSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        AuxSliderLookAndFeel();

        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                              float sliderPosProportional, float rotaryStartAngle,
                              float rotaryEndAngle, juce::Slider& slider) override;
        juce::Font getSliderPopupFont(juce::Slider& slider) override;
    };

private:
    AuxSliderLookAndFeel knobLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuxSlider)
};
} // namespace Gui
