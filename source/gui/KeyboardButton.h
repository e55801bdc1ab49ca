#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A button that Space presses as well as Return, as keyboard and screen
// reader users expect of any button.
template <typename ButtonType> class KeyboardButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (this->isEnabled() && !key.getModifiers().isAnyModifierKeyDown() &&
            (key.getKeyCode() == juce::KeyPress::spaceKey ||
             key.getKeyCode() == juce::KeyPress::returnKey))
        {
            this->triggerClick();
            return true;
        }
        return ButtonType::keyPressed(key);
    }
};
} // namespace Gui
