#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A caption that shows a fixed text in the caption colour and remembers it,
// so that its owner can show a value in its place for a while and put the
// text back. It never turns into a text editor.
class SliderLabel : public juce::Label, public juce::Timer
{
public:
    explicit SliderLabel(const juce::String& text);
    ~SliderLabel() override;

    // How long a value stays after the last change before the text returns.
    static constexpr int valueHoldMilliseconds = 500;

    // Shows a value in place of the text until restoreText or
    // restoreTextSoon; a pending return of the text is cancelled.
    void showValue(const juce::String& value);
    // Puts the text back valueHoldMilliseconds from now, unless another
    // value comes first; one timer, restarted, so steady changes never flicker.
    void restoreTextSoon();
    void restoreText();

    void timerCallback() override;

    // Swallowed: the label's own handlers could open its text editor.
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    const juce::String initialText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderLabel)
};
} // namespace Gui
