#include "MainSlider.h"

#include "BaseLookAndFeel.h"

#include "Pictures.h"

namespace Gui
{
namespace
{
constexpr int framesPerRow = 9;
constexpr int lastFrame = 89;
} // namespace

MainSlider::MainSlider(int type) : knobLookAndFeel(type)
{
    setLookAndFeel(&knobLookAndFeel);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setColour(juce::Slider::trackColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    setNumDecimalPlacesToDisplay(0);
}

MainSlider::~MainSlider()
{
    setLookAndFeel(nullptr);
}

MainSlider::MainSliderLookAndFeel::MainSliderLookAndFeel(int type)
{
    if (type == 0 || type == 1)
        filmstrip = type == 0 ? Picture::clipKnob : Picture::curveControl;

    styleKnobPopup(*this);
}

int MainSlider::MainSliderLookAndFeel::frameFor(double value, double minimum, double maximum)
{
    // The value's linear place in the range, whatever skew the slider has.
    const double proportion = (value - minimum) / (maximum - minimum);
    return static_cast<int>(std::ceil(proportion * lastFrame));
}

void MainSlider::MainSliderLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width,
                                                         int height, float, float, float,
                                                         juce::Slider& slider)
{
    const int frame = frameFor(slider.getValue(), slider.getMinimum(), slider.getMaximum());

    if (!slider.isEnabled())
        g.setOpacity(0.5f);

    if (!filmstrip.has_value())
        return;

    // The 2x filmstrip holds the same grid, every frame twice the size.
    const auto image = pictureFor(g, *filmstrip);
    const int density = image.getWidth() / pictureAt(*filmstrip, false).getWidth();
    const int column = frame % framesPerRow;
    const int row = frame / framesPerRow;
    g.drawImage(image, x, y, width, height, width * column * density, height * row * density,
                width * density, height * density, false);
}

juce::Font MainSlider::MainSliderLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return knobPopupFont();
}

int MainSlider::MainSliderLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return juce::BubbleComponent::above;
}
} // namespace Gui
