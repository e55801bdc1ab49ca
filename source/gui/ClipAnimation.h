#pragma once

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// One cycle of a clipped waveform over a glowing backdrop. Its corners round
// off with a softer curve, the backdrop strengthens with more drive, and the
// line thickens, lightens and glows while the processor is clipping.
class ClipAnimation : public juce::Component
{
public:
    ClipAnimation();
    ~ClipAnimation() override;

    void paint(juce::Graphics& g) override;

    // The waveform for a w x h area: flats at a quarter and three quarters
    // of the height, with knees rounded by (1 - curve), scaled about the
    // centre by 0.7 + 0.02 * activity.
    static juce::Path wavePath(float w, float h, float curve, float activity);

    // Written from any thread, read when painting.
    std::atomic<float> clipAmount{0.0f};   // clip normalised, 0 ... 1
    std::atomic<float> clipActivity{0.0f}; // 0 ... 1
    std::atomic<float> curve{0.0f};        // clipCurve normalised, 0 soft ... 1 hard

private:
    std::unique_ptr<juce::Drawable> background;
    const juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClipAnimation)
};
} // namespace Gui
