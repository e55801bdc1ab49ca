#pragma once

#include "GestureSlider.h"

#include <utility>

namespace Gui
{
// What both knob kinds share in their look: the value popup's dark bubble
// with no visible outline, and the font of its text.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KnobLookAndFeel();

    juce::Font getSliderPopupFont(juce::Slider& slider) override;
};

// A rotary control with no text box, drawn entirely by its own look-and-feel
// (a KnobLookAndFeel), which it owns and removes again before that dies.
template <typename LookAndFeel> class Knob : public GestureSlider
{
public:
    template <typename... Arguments>
    explicit Knob(Arguments&&... arguments) : knobLookAndFeel(std::forward<Arguments>(arguments)...)
    {
        setLookAndFeel(&knobLookAndFeel);
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        setColour(juce::Slider::trackColourId, juce::Colours::transparentBlack);
        setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    }

    ~Knob() override { setLookAndFeel(nullptr); }

private:
    LookAndFeel knobLookAndFeel;
};
} // namespace Gui
