#pragma once

#include <array>
#include <juce_graphics/juce_graphics.h>

// Where everything sits on the fixed panel, in logical pixels (zoom and the
// display's scale apply on top). The editor places its parts here, the
// artwork generator draws their pictures to these sizes, and the tests find
// the parts by them.
namespace Gui::Layout
{
inline const juce::Rectangle<int> panel{0, 0, 218, 523};
// The wordmark, which opens the About overlay.
inline const juce::Rectangle<int> title{44, 13, 129, 59};
// The clipped waveform; a click on it switches the clip bypass.
inline const juce::Rectangle<int> clipAnimation{32, 85, 153, 153};
inline const juce::Rectangle<int> curveControl{62, 317, 90, 27};
inline const juce::Rectangle<int> clipKnob{59, 339, 99, 111};
inline const juce::Rectangle<int> clipCaption{59, 452, 99, 12};
inline const juce::Rectangle<int> hqLamp{156, 372, 34, 34};
inline const juce::Rectangle<int> inputKnob{28, 491, 20, 20};
inline const juce::Rectangle<int> outputKnob{135, 491, 20, 20};
// Input left, input right, output left, output right.
inline const std::array<juce::Rectangle<int>, 4> meters{
    {{56, 497, 44, 4}, {56, 503, 44, 4}, {164, 497, 44, 4}, {164, 503, 44, 4}}};
// The About overlay's box of text and its CLOSE button, and the lines in it:
// the version, the maker's address, the copyright notice.
inline const juce::Rectangle<int> aboutBox{11, 173, 198, 177};
inline const std::array<juce::Rectangle<int>, 3> aboutLines{
    {{11, 199, 198, 26}, {11, 225, 198, 26}, {11, 251, 198, 26}}};
} // namespace Gui::Layout
