#pragma once

#include "KeyboardButton.h"

namespace Gui
{
// The HQ lamp: a toggle drawn from the lit and unlit pictures, a touch
// brighter under the pointer and a touch smaller while pressed; Space and
// Return switch it.
class ImageToggleButton : public KeyboardButton<juce::DrawableButton>
{
public:
    ImageToggleButton();

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageToggleButton)
};
} // namespace Gui
