#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A thin white bar whose length follows a level in dB over -60 ... 0 dB,
// polled about 24 times a second. Ballistics are the level source's.
class Meter : public juce::Component, private juce::Timer
{
public:
    explicit Meter(std::function<float()> source);
    ~Meter() override;

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    std::function<float()> levelSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Meter)
};
} // namespace Gui
