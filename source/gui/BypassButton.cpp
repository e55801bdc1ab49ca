#include "BypassButton.h"

namespace Gui
{
BypassButton::BypassButton(juce::Button& target) : targetButton(target)
{
    // Fully transparent, yet still hit by the mouse.
    setAlpha(0.0f);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

BypassButton::~BypassButton() = default;

void BypassButton::mouseUp(const juce::MouseEvent&)
{
    targetButton.triggerClick();
}

void BypassButton::paint(juce::Graphics&) {}
} // namespace Gui
