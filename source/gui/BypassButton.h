#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// An invisible area that clicks another button when released on: laid over
// the clip animation, it makes the animation the clip bypass switch. To the
// keyboard and to screen readers it is that switch: a toggle that Space and
// Return flip, checked while the target is on.
class BypassButton : public juce::Component
{
public:
    explicit BypassButton(juce::Button& target);
    ~BypassButton() override;

    void mouseUp(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::Button& targetButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BypassButton)
};
} // namespace Gui
