#include "GestureSlider.h"

namespace Gui
{
GestureSlider::GestureSlider()
    : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setWantsKeyboardFocus(true);
}

GestureSlider::~GestureSlider() = default;

void GestureSlider::setKeyboardSteps(double fine, double coarse)
{
    fineStep = fine;
    coarseStep = coarse;
}

void GestureSlider::startedDragging()
{
    ++touches;
}

void GestureSlider::stoppedDragging()
{
    touches = juce::jmax(0, touches - 1);
}

void GestureSlider::mouseDown(const juce::MouseEvent& event)
{
    pressed = true;
    juce::Slider::mouseDown(event);
}

void GestureSlider::mouseUp(const juce::MouseEvent& event)
{
    // Still pressed while the framework ends the drag, cleared afterwards.
    juce::Slider::mouseUp(event);
    pressed = false;
}

bool GestureSlider::keyPressed(const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown() || !isEnabled())
        return false;

    // Without steps of its own the knob moves by a hundredth and a tenth of its range.
    const double range = getMaximum() - getMinimum();
    const double fine = fineStep > 0.0 ? fineStep : range / 100.0;
    const double coarse = coarseStep > 0.0 ? coarseStep : range / 10.0;
    const int code = key.getKeyCode();

    double target = getValue();
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        target += fine;
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        target -= fine;
    else if (code == juce::KeyPress::pageUpKey)
        target += coarse;
    else if (code == juce::KeyPress::pageDownKey)
        target -= coarse;
    else if (code == juce::KeyPress::homeKey)
        target = getMinimum();
    else if (code == juce::KeyPress::endKey)
        target = getMaximum();
    else
        return false;

    setValueByUser(target);
    return true;
}

void GestureSlider::setValueByUser(double newValue)
{
    ScopedDragNotification gesture(*this);
    setValue(juce::jlimit(getMinimum(), getMaximum(), newValue), juce::sendNotificationSync);
}

void GestureSlider::setSpokenValue(std::function<juce::String(double)> valueToText)
{
    spokenValue = std::move(valueToText);
}

juce::String GestureSlider::getSpokenValue() const
{
    return spokenValue ? spokenValue(getValue()) : juce::String(getValue());
}

namespace
{
// A knob as a screen reader sees it: its value spoken with the unit, its
// range and steps, and changes made through it are the user's.
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    explicit KnobValue(GestureSlider& knob) : slider(knob) {}

    bool isReadOnly() const override { return !slider.isEnabled(); }
    double getCurrentValue() const override { return slider.getValue(); }
    void setValue(double newValue) override { slider.setValueByUser(newValue); }
    juce::String getCurrentValueAsString() const override { return slider.getSpokenValue(); }
    void setValueAsString(const juce::String& text) override
    {
        setValue(slider.getValueFromText(text));
    }
    AccessibleValueRange getRange() const override
    {
        return {{slider.getMinimum(), slider.getMaximum()}, slider.getInterval()};
    }

private:
    GestureSlider& slider;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> GestureSlider::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::slider, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{std::make_unique<KnobValue>(*this)});
}
} // namespace Gui
