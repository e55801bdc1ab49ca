#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The few colours the editor's code sets itself; everything else is drawn
// from pictures or takes LookAndFeel_V4's dark scheme.
extern const juce::Colour accentColour;  // the clip animation's line and glow
extern const juce::Colour captionColour; // the clip caption's text

// The editor's look-and-feel: LookAndFeel_V4 as it is, plus the embedded
// typeface installed as the process-wide default face, so that every font
// that names no typeface draws in it.
struct BaseLookAndFeel : public juce::LookAndFeel_V4
{
    BaseLookAndFeel();
};
} // namespace Gui
