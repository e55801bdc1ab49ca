#include "AnimationSection.h"

#include "Layout.h"

#include "processor/PluginProcessor.h"

namespace Gui
{
namespace
{
constexpr const char* listened[] = {clipInfo.id, clipCurveInfo.id, clipBypassInfo.id};
} // namespace

AnimationSection::AnimationSection(QuorvelAudioProcessor& owner)
    : processor(owner), valueTreeState(owner.valueTreeState),
      inputMeterLeft([&owner] { return owner.getInputLevelLeft(); }),
      inputMeterRight([&owner] { return owner.getInputLevelRight(); }),
      outputMeterLeft([&owner] { return owner.getOutputLevelLeft(); }),
      outputMeterRight([&owner] { return owner.getOutputLevelRight(); })
{
    for (const auto* id : listened)
        valueTreeState.addParameterListener(id, this);

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&clipAnimation, &inputMeterLeft, &inputMeterRight,
                                                 &outputMeterLeft, &outputMeterRight})
        addAndMakeVisible(child);

    clipAnimation.clipAmount =
        normalise(clipInfo, valueTreeState.getRawParameterValue(clipInfo.id)->load());
    clipAnimation.curve =
        normalise(clipCurveInfo, valueTreeState.getRawParameterValue(clipCurveInfo.id)->load());
    // Opened while the clip stage is bypassed: dimmed and still from the first paint.
    applyBypass(valueTreeState.getRawParameterValue(clipBypassInfo.id)->load() != 0.0f);

    startTimer(41);
}

AnimationSection::~AnimationSection()
{
    for (const auto* id : listened)
        valueTreeState.removeParameterListener(id, this);
}

void AnimationSection::resized()
{
    clipAnimation.setBounds(Layout::clipAnimation);
    inputMeterLeft.setBounds(Layout::meters[0]);
    inputMeterRight.setBounds(Layout::meters[1]);
    outputMeterLeft.setBounds(Layout::meters[2]);
    outputMeterRight.setBounds(Layout::meters[3]);
}

void AnimationSection::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (parameterID == clipInfo.id)
        clipAnimation.clipAmount = normalise(clipInfo, newValue);
    else if (parameterID == clipCurveInfo.id)
        clipAnimation.curve = normalise(clipCurveInfo, newValue);
    else if (parameterID == clipBypassInfo.id)
    {
        // Automation may arrive on the audio thread, which must not wait for
        // the message thread: the change is handed over and applied at the
        // next tick, before that tick would refresh the animation.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            pendingBypass = -1;
            applyBypass(newValue != 0.0f);
        }
        else
            pendingBypass = newValue != 0.0f ? 1 : 0;
    }
}

void AnimationSection::applyBypass(bool shouldBeBypassed)
{
    bypassed = shouldBeBypassed;
    clipAnimation.setAlpha(bypassed ? 0.5f : 1.0f);
}

void AnimationSection::timerCallback()
{
    if (const int pending = pendingBypass.exchange(-1); pending >= 0)
        applyBypass(pending == 1);

    if (bypassed)
        return;

    clipAnimation.clipActivity = juce::jlimit(0.0f, 1.0f, processor.getClipActivity());
    clipAnimation.repaint();
}
} // namespace Gui
