#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <BinaryData.h>

juce::String formatSignificant(double x)
{
    if (x == 0.0)
        return "0.0";
    const int places = 2 - static_cast<int>(std::ceil(std::log10(std::abs(x))));
    const double scale = std::pow(10.0, places);
    const double rounded = std::round(x * scale) / scale;
    return juce::String(rounded, std::max(places, 0));
}

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), audioProcessor(owner),
      valueTreeState(owner.valueTreeState), animationSection(owner)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    sliderAttachments.add(new SliderAttachment(valueTreeState, clipInfo.id, clipSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, clipCurveInfo.id, clipCurveSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, inputInfo.id, inputSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, outputInfo.id, outputSlider));
    buttonAttachments.add(new ButtonAttachment(valueTreeState, clipBypassInfo.id, bypassToggle));
    buttonAttachments.add(new ButtonAttachment(valueTreeState, qualityInfo.id, qualityButton));

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &animationSection, &clipSlider, &clipCurveSlider, &inputSlider, &outputSlider,
             &clipLabel, &bypassToggle, &bypassButton, &qualityButton, &infoButton})
        addAndMakeVisible(child);
    addChildComponent(infoDialog);

    infoButton.setAlpha(0.0f);
    infoButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    // Only the user's own touch of the clip or curve control ends a clip
    // bypass; values that arrive from the host (automation, a restored
    // state) only move the controls.
    clipSlider.onDragStart = [this] { clipLabel.stopTimer(); };
    clipSlider.onValueChange = [this]
    {
        releaseBypassIfTouched(clipSlider);
        showClipPosition();
    };
    clipSlider.onDragEnd = [this]
    {
        releaseBypass();
        if (clipSlider.isPressedByMouse())
            clipLabel.restoreText();
        else
            clipLabel.restoreTextSoon();
    };
    clipCurveSlider.onValueChange = [this] { releaseBypassIfTouched(clipCurveSlider); };
    clipCurveSlider.onDragEnd = [this] { releaseBypass(); };

    for (auto* slider :
         std::initializer_list<juce::Slider*>{&inputSlider, &outputSlider, &clipCurveSlider})
        slider->setPopupDisplayEnabled(true, false, this, 2000);

    clipCurveSlider.textFromValueFunction = [](double value)
    { return "SOFT / HARD: " + juce::String(value, 1) + " %"; };

    bypassToggle.addListener(this);
    infoButton.addListener(this);

    setLookAndFeel(&baseLookAndFeel);
    showBypassState();
    setResizable(false, false);
    setSize(editorBounds.getWidth(), editorBounds.getHeight());
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    bypassToggle.removeListener(this);
    infoButton.removeListener(this);
    setLookAndFeel(nullptr);
}

void QuorvelAudioProcessorEditor::paint(juce::Graphics& g)
{
    const auto background =
        juce::ImageCache::getFromMemory(BinaryData::background_jpg, BinaryData::background_jpgSize);
    if (background.isValid())
        g.drawImage(background, editorBounds.toFloat(), juce::RectanglePlacement::stretchToFit,
                    false);
}

void QuorvelAudioProcessorEditor::resized()
{
    infoDialog.setBounds(getLocalBounds());
    infoButton.setBounds(44, 13, 129, 59);
    animationSection.setBounds(getLocalBounds());
    clipSlider.setBounds(59, 339, 99, 111);
    clipCurveSlider.setBounds(62, 317, 90, 27);
    inputSlider.setBounds(28, 491, 20, 20);
    outputSlider.setBounds(135, 491, 20, 20);
    clipLabel.setBounds(59, 452, 99, 12);
    qualityButton.setBounds(156, 372, 34, 34);
    bypassButton.setBounds(32, 85, 153, 153);
}

void QuorvelAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &bypassToggle)
        showBypassState();
    else if (button == &infoButton)
    {
        infoDialog.setVisible(true);
    }
}

void QuorvelAudioProcessorEditor::showBypassState()
{
    const float opacity = bypassToggle.getToggleState() ? 0.5f : 1.0f;
    for (juce::Component* dimmed :
         std::initializer_list<juce::Component*>{&clipSlider, &clipCurveSlider, &clipLabel})
        dimmed->setAlpha(opacity);
}

void QuorvelAudioProcessorEditor::releaseBypassIfTouched(const Gui::GestureSlider& control)
{
    if (control.isBeingTouched())
        releaseBypass();
}

void QuorvelAudioProcessorEditor::releaseBypass()
{
    if (!bypassToggle.getToggleState())
        return;

    // Switched off (not toggled) when the posted request is performed, so
    // that several requests before the first runs still end with the bypass
    // off.
    juce::MessageManager::callAsync(
        [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor>(this)]
        {
            if (editor != nullptr && editor->bypassToggle.getToggleState())
                editor->bypassToggle.setToggleState(false, juce::sendNotificationSync);
        });
}

void QuorvelAudioProcessorEditor::showClipPosition()
{
    const double minimum = clipSlider.getMinimum();
    const double position =
        (clipSlider.getValue() - minimum) * 100.0 / (clipSlider.getMaximum() - minimum);
    clipLabel.showValue(formatSignificant(position));

    // While the pointer rests on the knob, or the user is changing it, the
    // number stays until the gesture ends.
    if (!clipSlider.isMouseOverOrDragging() && !clipSlider.isBeingTouched())
        clipLabel.restoreTextSoon();
}
