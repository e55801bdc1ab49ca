#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A caption that shows a fixed text in the caption colour and remembers it,
// so that its owner can put it back after showing something else. It never
// turns into a text editor.
class SliderLabel : public juce::Label
{
public:
    explicit SliderLabel(const juce::String& text);
    ~SliderLabel() override;

    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    std::function<void(const juce::MouseEvent&)> onDoubleClick;
    std::function<void(const juce::MouseEvent&)> onMouseUp;
    const juce::String initialText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SliderLabel)
};
} // namespace Gui
