#include "PluginEditor.h"

#include "gui/Layout.h"
#include "processor/PluginProcessor.h"

juce::String formatSignificant(double x)
{
    if (x == 0.0)
        return "0.0";
    const int places = 2 - static_cast<int>(std::ceil(std::log10(std::abs(x))));
    const double scale = std::pow(10.0, places);
    const double rounded = std::round(x * scale) / scale;
    return juce::String(rounded, std::max(places, 0));
}

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor(QuorvelAudioProcessor& owner,
                                                         ZoomSettings settings)
    : juce::AudioProcessorEditor(owner), valueTreeState(owner.valueTreeState),
      zoomSettings(std::move(settings)), animationSection(owner)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    sliderAttachments.add(new SliderAttachment(valueTreeState, clipInfo.id, clipSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, clipCurveInfo.id, clipCurveSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, inputInfo.id, inputSlider));
    sliderAttachments.add(new SliderAttachment(valueTreeState, outputInfo.id, outputSlider));
    buttonAttachments.add(new ButtonAttachment(valueTreeState, clipBypassInfo.id, bypassToggle));
    buttonAttachments.add(new ButtonAttachment(valueTreeState, qualityInfo.id, qualityButton));

    addAndMakeVisible(panel);
    panel.addMouseListener(&panelPresses, true);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &animationSection, &clipSlider, &clipCurveSlider, &inputSlider, &outputSlider,
             &clipLabel, &bypassToggle, &bypassButton, &qualityButton, &infoButton})
        panel.addAndMakeVisible(child);
    panel.addChildComponent(infoDialog);
    // The animation and meters only show: presses on them are the panel's.
    animationSection.setInterceptsMouseClicks(false, false);
    nameControls();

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
    juce::Desktop::getInstance().addFocusChangeListener(this);
    applyZoom(zoomSettings.load());
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    panel.removeMouseListener(&panelPresses);
    bypassToggle.removeListener(this);
    infoButton.removeListener(this);
    setLookAndFeel(nullptr);
}

void QuorvelAudioProcessorEditor::nameControls()
{
    const auto decibels = [](double value) { return juce::String(value, 1) + " dB"; };
    const struct
    {
        Gui::GestureSlider& knob;
        const char* title;
        std::function<juce::String(double)> spoken;
        double fine;
        double coarse;
    } knobs[] = {
        {clipSlider, clipInfo.name, decibels, 0.1, 1.0},
        {clipCurveSlider, clipCurveInfo.name,
         [](double value) { return juce::String(juce::roundToInt(value)) + " %"; }, 1.0, 10.0},
        {inputSlider, inputInfo.name, decibels, 0.1, 1.0},
        {outputSlider, outputInfo.name, decibels, 0.1, 1.0},
    };
    for (const auto& k : knobs)
    {
        k.knob.setTitle(k.title);
        k.knob.setSpokenValue(k.spoken);
        k.knob.setKeyboardSteps(k.fine, k.coarse);
    }
    qualityButton.setTitle("HQ");
    bypassButton.setTitle(clipBypassInfo.name);
    infoButton.setTitle("About");

    // The toggle that holds the parameter is reached through the bypass area.
    bypassToggle.setWantsKeyboardFocus(false);
    bypassToggle.setAccessible(false);
    clipLabel.setWantsKeyboardFocus(false);

    // Tab goes from the title down the window.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &infoButton, &bypassButton, &clipCurveSlider, &clipSlider, &qualityButton,
             &inputSlider, &outputSlider})
        control->setExplicitFocusOrder(++order);
    infoDialog.onClose = [this] { infoButton.grabKeyboardFocus(); };
}

void QuorvelAudioProcessorEditor::paint(juce::Graphics& g)
{
    if (zoomPercent != 100)
        g.addTransform(panel.getTransform());
    const auto background = Gui::pictureFor(g, Gui::Picture::background);
    if (background.isValid())
        g.drawImage(background, Gui::Layout::panel.toFloat(),
                    juce::RectanglePlacement::stretchToFit, false);
}

void QuorvelAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (!keyboardInUse || focused == nullptr || !panel.isParentOf(focused))
        return;

    // A one-pixel line on whole pixels, a pixel clear of the control.
    const auto area = getLocalArea(focused, focused->getLocalBounds()).toFloat().expanded(1.5f);
    g.setColour(Gui::accentColour);
    g.drawRoundedRectangle(area, 3.0f, 1.0f);
}

bool QuorvelAudioProcessorEditor::keyPressed(const juce::KeyPress&)
{
    // Whatever the key, the user is on the keyboard; the key itself is left
    // to the framework (Tab moves the focus).
    if (!keyboardInUse)
    {
        keyboardInUse = true;
        repaint();
    }
    return false;
}

void QuorvelAudioProcessorEditor::globalFocusChanged(juce::Component*)
{
    repaint();
}

void QuorvelAudioProcessorEditor::panelPressed(const juce::MouseEvent& event)
{
    if (keyboardInUse)
    {
        keyboardInUse = false;
        repaint();
    }

    // The zoom menu belongs to the panel itself, the captions and meters;
    // the controls, the clip animation (the bypass switch) and the overlay
    // keep their presses.
    auto* pressed = event.eventComponent;
    if (!event.mods.isPopupMenu() || infoDialog.isVisible() || pressed == &bypassButton ||
        dynamic_cast<juce::Button*>(pressed) != nullptr ||
        dynamic_cast<juce::Slider*>(pressed) != nullptr)
        return;
    // Aimed at the editor, so that the menu is drawn at the window's scale.
    createZoomMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withMousePosition());
}

juce::PopupMenu QuorvelAudioProcessorEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Zoom");
    for (const int percent : ZoomSettings::choices)
    {
        juce::PopupMenu::Item item(juce::String(percent) + " %");
        item.setID(percent);
        item.setTicked(percent == zoomPercent);
        item.setAction(
            [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor>(this), percent]
            {
                if (editor == nullptr)
                    return;
                editor->applyZoom(percent);
                // A host may refuse the new size and put the old zoom back;
                // a failed write only means the next window opens at its
                // old size.
                if (editor->getZoom() == percent)
                    editor->zoomSettings.save(percent);
            });
        menu.addItem(std::move(item));
    }
    return menu;
}

void QuorvelAudioProcessorEditor::applyZoom(int percent)
{
    zoomPercent = percent;
    const float scale = static_cast<float>(percent) / 100.0f;
    panel.setTransform(percent == 100 ? juce::AffineTransform()
                                      : juce::AffineTransform::scale(scale));
    // Halves round up: 125 % of 523 is 654.
    setSize(static_cast<int>(std::lround(Gui::Layout::panel.getWidth() * percent / 100.0)),
            static_cast<int>(std::lround(Gui::Layout::panel.getHeight() * percent / 100.0)));
}

void QuorvelAudioProcessorEditor::resized()
{
    for (juce::Component* layer :
         std::initializer_list<juce::Component*>{&panel, &infoDialog, &animationSection})
        layer->setBounds(Gui::Layout::panel);
    infoButton.setBounds(Gui::Layout::title);
    clipSlider.setBounds(Gui::Layout::clipKnob);
    clipCurveSlider.setBounds(Gui::Layout::curveControl);
    inputSlider.setBounds(Gui::Layout::inputKnob);
    outputSlider.setBounds(Gui::Layout::outputKnob);
    clipLabel.setBounds(Gui::Layout::clipCaption);
    qualityButton.setBounds(Gui::Layout::hqLamp);
    bypassButton.setBounds(Gui::Layout::clipAnimation);
}

void QuorvelAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &bypassToggle)
        showBypassState();
    else if (button == &infoButton)
        infoDialog.open();
}

void QuorvelAudioProcessorEditor::showBypassState()
{
    const float opacity = bypassToggle.getToggleState() ? 0.5f : 1.0f;
    for (juce::Component* dimmed :
         std::initializer_list<juce::Component*>{&clipSlider, &clipCurveSlider, &clipLabel})
        dimmed->setAlpha(opacity);
    if (auto* handler = bypassButton.getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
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
