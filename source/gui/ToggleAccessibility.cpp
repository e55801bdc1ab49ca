/*
 * Describes a switch to screen readers by reading the button's toggle state at each query, with no
 * copy of its own to fall out of step. The press and toggle actions click the button, and the
 * state follows from that click. The button is held by reference and must outlive the handler.
 */
#include "ToggleAccessibility.h"

namespace Gui
{
namespace
{
class OnOff : public juce::AccessibilityTextValueInterface
{
public:
    explicit OnOff(juce::Button& toggle) : button(toggle) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override
    {
        return button.getToggleState() ? "On" : "Off";
    }
    void setValueAsString(const juce::String&) override {}

private:
    juce::Button& button;
};

juce::AccessibilityActions clicks(juce::Button& button)
{
    return juce::AccessibilityActions()
        .addAction(juce::AccessibilityActionType::press, [&button] { button.triggerClick(); })
        .addAction(juce::AccessibilityActionType::toggle, [&button] { button.triggerClick(); });
}
} // namespace

ToggleAccessibility::ToggleAccessibility(juce::Component& shown, juce::Button& toggle)
    : juce::AccessibilityHandler(shown, juce::AccessibilityRole::toggleButton, clicks(toggle),
                                 Interfaces{std::make_unique<OnOff>(toggle)}),
      button(toggle)
{
}

juce::AccessibleState ToggleAccessibility::getCurrentState() const
{
    // Checkable in both states, so that off reads as unchecked rather than as not checkable.
    auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
    return button.getToggleState() ? state.withChecked() : state;
}
} // namespace Gui
