/*
 * Redraws a level bar on a timer; the level is fetched in paint, so a repaint from elsewhere shows
 * a fresh one too.
 */
#include "Meter.h"

namespace Gui
{
Meter::Meter(std::function<float()> source) : levelSource(std::move(source))
{
    startTimer(41);
}

Meter::~Meter() = default;

void Meter::timerCallback()
{
    repaint();
}

void Meter::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const float level = levelSource();

    g.setColour(juce::Colours::white);
    // On a 44-pixel bar, -30 dB gives 44 * 30 / 60 = 22; above 0 dB the min below stops at the
    // full width.
    const auto barWidth = static_cast<int>(static_cast<float>(width) * (level + 60.0f) / 60.0f);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(std::min(width, barWidth)),
                           static_cast<float>(height), 2.0f);
}
} // namespace Gui
