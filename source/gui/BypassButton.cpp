#include "BypassButton.h"

#include "ToggleAccessibility.h"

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

std::unique_ptr<juce::AccessibilityHandler> BypassButton::createAccessibilityHandler()
{
    return std::make_unique<ToggleAccessibility>(*this, targetButton);
}
} // namespace Gui
