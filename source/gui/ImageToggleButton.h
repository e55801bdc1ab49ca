#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The HQ lamp: a toggle drawn from the lit and unlit pictures, a touch
// brighter under the pointer and a touch smaller while pressed.
class ImageToggleButton : public juce::DrawableButton
{
public:
    ImageToggleButton();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageToggleButton)
};
} // namespace Gui
