#include "BypassButton.h"

namespace Gui
{
BypassButton::BypassButton(juce::Button& target) : targetButton(target)
{
    // Fully transparent, yet still hit by the mouse.
    setAlpha(0.0f);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus(true);
}

BypassButton::~BypassButton() = default;

void BypassButton::mouseUp(const juce::MouseEvent&)
{
    targetButton.triggerClick();
}

bool BypassButton::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress(juce::KeyPress::spaceKey) &&
        key != juce::KeyPress(juce::KeyPress::returnKey))
        return false;
    targetButton.triggerClick();
    return true;
}

void BypassButton::paint(juce::Graphics&) {}

namespace
{
class BypassAccessibility : public juce::AccessibilityHandler
{
public:
    BypassAccessibility(BypassButton& area, juce::Button& target)
        : juce::AccessibilityHandler(area, juce::AccessibilityRole::toggleButton,
                                     juce::AccessibilityActions()
                                         .addAction(juce::AccessibilityActionType::press,
                                                    [&target] { target.triggerClick(); })
                                         .addAction(juce::AccessibilityActionType::toggle,
                                                    [&target] { target.triggerClick(); })),
          button(target)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

private:
    juce::Button& button;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> BypassButton::createAccessibilityHandler()
{
    return std::make_unique<BypassAccessibility>(*this, targetButton);
}
} // namespace Gui
