#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// How a screen reader sees an on/off switch: a toggle button, checked while
// on, with the value "On" or "Off"; pressing or toggling it clicks the
// button that holds the state (so an attached parameter changes as a user's
// gesture). The shown component may be the button or an area standing in
// for it.
class ToggleAccessibility : public juce::AccessibilityHandler
{
public:
    ToggleAccessibility(juce::Component& shown, juce::Button& toggle);

    juce::AccessibleState getCurrentState() const override;

private:
    juce::Button& button;
};
} // namespace Gui
