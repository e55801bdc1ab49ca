/*
 * Swaps a caption between its own text and a value. The owner calls showValue while the value
 * changes and restoreTextSoon afterwards; the timer then ends in restoreText.
 */
#include "SliderLabel.h"

#include "BaseLookAndFeel.h"

namespace Gui
{
SliderLabel::SliderLabel(const juce::String& text) : juce::Label(text, text), initialText(text)
{
    setJustificationType(juce::Justification::centred);
    setText(initialText, juce::dontSendNotification);
    setColour(juce::Label::textColourId, captionColour);
    setFont(juce::Font(12.0f, juce::Font::plain).withExtraKerningFactor(0.3f));
}

SliderLabel::~SliderLabel() = default;

void SliderLabel::showValue(const juce::String& value)
{
    stopTimer();
    setText(value, juce::dontSendNotification);
}

void SliderLabel::restoreTextSoon()
{
    startTimer(valueHoldMilliseconds);
}

void SliderLabel::restoreText()
{
    // A juce::Timer keeps firing until stopped, so the return that it brings about must also end
    // it.
    stopTimer();
    setText(initialText, juce::dontSendNotification);
}

void SliderLabel::timerCallback()
{
    restoreText();
}

void SliderLabel::mouseUp(const juce::MouseEvent&) {}

void SliderLabel::mouseDoubleClick(const juce::MouseEvent&) {}
} // namespace Gui
