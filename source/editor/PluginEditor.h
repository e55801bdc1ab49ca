#pragma once

#include "gui/AnimationSection.h"
#include "gui/AuxSlider.h"
#include "gui/BaseLookAndFeel.h"
#include "gui/BypassButton.h"
#include "gui/ImageToggleButton.h"
#include "gui/InfoDialog.h"
#include "gui/MainSlider.h"
#include "gui/SliderLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvelAudioProcessor;

// A number with three significant digits, as the clip caption shows it
// ("0.0", "6.7", "50", "100").
juce::String formatSignificant(double x);

// The plug-in's window: a fixed 218 x 523 panel painted from the background
// picture, with the controls bound to their parameters over it.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Button::Listener
{
public:
    explicit QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner);
    ~QuorvelAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    void showBypassState();
    void releaseBypassIfTouched(const Gui::GestureSlider& control);
    void releaseBypass();
    void showClipPosition();

    [[maybe_unused]] QuorvelAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    Gui::InfoDialog infoDialog;
    Gui::AnimationSection animationSection;
    Gui::MainSlider clipSlider{0};
    Gui::MainSlider clipCurveSlider{1};
    Gui::AuxSlider inputSlider;
    Gui::AuxSlider outputSlider;
    Gui::ImageToggleButton qualityButton;
    juce::ToggleButton bypassToggle;
    Gui::BypassButton bypassButton{bypassToggle};
    juce::TextButton infoButton;
    Gui::BaseLookAndFeel baseLookAndFeel;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    Gui::SliderLabel clipLabel{"CLIP"};

    const juce::Rectangle<int> editorBounds{0, 0, 218, 523};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessorEditor)
};
