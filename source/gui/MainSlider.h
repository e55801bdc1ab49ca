#pragma once

#include "GestureSlider.h"
#include "Pictures.h"

#include <optional>

namespace Gui
{
// A rotary control drawn as one frame of a 90-frame filmstrip (9 columns,
// 10 rows). Type 0 is the clip knob (99 x 111 frames), type 1 the curve
// control (90 x 27); the control must be given exactly one frame's size.
class MainSlider : public GestureSlider
{
public:
    explicit MainSlider(int type);
    ~MainSlider() override;

    class MainSliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit MainSliderLookAndFeel(int type);

        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                              float sliderPosProportional, float rotaryStartAngle,
                              float rotaryEndAngle, juce::Slider& slider) override;
        juce::Font getSliderPopupFont(juce::Slider& slider) override;
        int getSliderPopupPlacement(juce::Slider& slider) override;

        // Which frame a value shows: frame 0 only at the minimum.
        static int frameFor(double value, double minimum, double maximum);

    private:
        std::optional<Picture> filmstrip;
    };

private:
    MainSliderLookAndFeel knobLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainSlider)
};
} // namespace Gui
