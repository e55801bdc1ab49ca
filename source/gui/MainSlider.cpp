#include "MainSlider.h"

namespace Gui
{
namespace
{
constexpr int framesPerRow = 9;
constexpr int lastFrame = 89;
} // namespace

FilmstripLookAndFeel::FilmstripLookAndFeel(Picture picture) : filmstrip(picture) {}

int FilmstripLookAndFeel::frameFor(double value, double minimum, double maximum)
{
    // The value's linear place in the range, whatever skew the slider has.
    const double proportion = (value - minimum) / (maximum - minimum);
    return static_cast<int>(std::ceil(proportion * lastFrame));
}

void FilmstripLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                            float, float, float, juce::Slider& slider)
{
    const int frame = frameFor(slider.getValue(), slider.getMinimum(), slider.getMaximum());

    if (!slider.isEnabled())
        g.setOpacity(0.5f);

    // The 2x filmstrip holds the same grid, every frame twice the size.
    const auto image = pictureFor(g, filmstrip);
    const int density = image.getWidth() / pictureAt(filmstrip, false).getWidth();
    const int column = frame % framesPerRow;
    const int row = frame / framesPerRow;
    g.drawImage(image, x, y, width, height, width * column * density, height * row * density,
                width * density, height * density, false);
}

int FilmstripLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return juce::BubbleComponent::above;
}

MainSlider::MainSlider(Picture filmstrip) : Knob(filmstrip)
{
    setNumDecimalPlacesToDisplay(0);
}
} // namespace Gui
