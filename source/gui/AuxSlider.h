#pragma once

#include "Knob.h"

namespace Gui
{
// Draws the small gain knob: its face turned to the knob's position.
class SmallKnobLookAndFeel : public KnobLookAndFeel
{
public:
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;
};

// The small gain knob.
class AuxSlider : public Knob<SmallKnobLookAndFeel>
{
public:
    AuxSlider() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AuxSlider)
};
} // namespace Gui
