#pragma once

#include "ZoomSettings.h"
#include "gui/AnimationSection.h"
#include "gui/AuxSlider.h"
#include "gui/BaseLookAndFeel.h"
#include "gui/BypassButton.h"
#include "gui/ImageToggleButton.h"
#include "gui/InfoDialog.h"
#include "gui/MainSlider.h"
#include "gui/Pictures.h"
#include "gui/SliderLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvelAudioProcessor;

// A number with three significant digits, as the clip caption shows it
// ("0.0", "6.7", "50", "100").
juce::String formatSignificant(double x);

// The plug-in's window: a 218 x 523 panel painted from the background
// picture, with the controls bound to their parameters over it. The panel is
// shown at the zoom the user picks from its context menu (remembered for new
// windows); every control is reachable by Tab and named for screen readers.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Button::Listener,
                                    private juce::FocusChangeListener
{
public:
    explicit QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner,
                                         ZoomSettings settings = ZoomSettings());
    ~QuorvelAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void buttonClicked(juce::Button* button) override;

    // The zoom menu: 100 %, 125 %, 150 % and 200 %, the current one ticked;
    // a choice resizes the window and is remembered.
    juce::PopupMenu createZoomMenu();
    int getZoom() const noexcept { return zoomPercent; }
    // Shows the panel at the given zoom, without remembering it (a host that
    // refuses the new size puts the old zoom back this way).
    void applyZoom(int percent);

private:
    void globalFocusChanged(juce::Component* focused) override;
    void panelPressed(const juce::MouseEvent& event);
    void nameControls();
    void showBypassState();
    void releaseBypassIfTouched(const Gui::GestureSlider& control);
    void releaseBypass();
    void showClipPosition();

    juce::AudioProcessorValueTreeState& valueTreeState;
    ZoomSettings zoomSettings;
    int zoomPercent = 100;
    // True while the user moves by keyboard: then the focused control is
    // ringed; a press of the mouse hides the ring again.
    bool keyboardInUse = false;

    // Everything in the window, laid out at 100 % and scaled to the zoom.
    juce::Component panel;
    struct PanelPresses : juce::MouseListener
    {
        explicit PanelPresses(QuorvelAudioProcessorEditor& e) : editor(e) {}
        void mouseDown(const juce::MouseEvent& event) override { editor.panelPressed(event); }
        QuorvelAudioProcessorEditor& editor;
    } panelPresses{*this};

    Gui::InfoDialog infoDialog;
    Gui::AnimationSection animationSection;
    Gui::MainSlider clipSlider{Gui::Picture::clipKnob};
    Gui::MainSlider clipCurveSlider{Gui::Picture::curveControl};
    Gui::AuxSlider inputSlider;
    Gui::AuxSlider outputSlider;
    Gui::ImageToggleButton qualityButton;
    juce::ToggleButton bypassToggle;
    Gui::BypassButton bypassButton{bypassToggle};
    Gui::KeyboardButton<juce::TextButton> infoButton;
    Gui::BaseLookAndFeel baseLookAndFeel;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    Gui::SliderLabel clipLabel{"CLIP"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelAudioProcessorEditor)
};
