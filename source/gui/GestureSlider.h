#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A knob whose every change by the user (a mouse drag, a wheel step, a
// double-click reset, a key press) comes framed by a drag start and a drag
// end. Hosts record each such change as one gesture, and the owner can tell
// the user's changes from values that arrive from the host, which come
// without a frame.
class GestureSlider : public juce::Slider
{
public:
    GestureSlider();
    ~GestureSlider() override;

    // Arrow keys move by `fine`, Page Up and Page Down by `coarse`, Home and
    // End go to the ends of the range.
    void setKeyboardSteps(double fine, double coarse);

    // What a screen reader reads as the knob's value: the number with its
    // unit ("4.2 dB", "80 %").
    void setSpokenValue(std::function<juce::String(double)> valueToText);
    juce::String getSpokenValue() const;

    // True from a drag start to its drag end, whatever started it.
    bool isBeingTouched() const noexcept { return touches > 0; }

    // True while a mouse button holds the knob, so that a drag end can tell
    // a released button from a wheel step or a key press.
    bool isPressedByMouse() const noexcept { return pressed; }

    void startedDragging() override;
    void stoppedDragging() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Sets a value as a user's change: framed by a drag start and end.
    void setValueByUser(double newValue);

private:
    std::function<juce::String(double)> spokenValue;
    double fineStep = 0.0;
    double coarseStep = 0.0;
    // Frames can nest (a double-click inside the press that started it).
    int touches = 0;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GestureSlider)
};
} // namespace Gui
