#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>
#include <functional>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// JUCE's own message pump step (no modal loops in a plug-in build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{
// Paints a component and its children into a transparent image of its size,
// as the screen would show it.
inline juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Paints a component as a display with `scale` device pixels per logical
// pixel shows it.
inline juce::Image renderAtScale(juce::Component& component, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(component.getWidth() * scale),
                      juce::roundToInt(component.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
    return image;
}

// Performs everything that was posted to the message queue so far.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

inline juce::Image embeddedImage(const void* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

inline juce::Image frameOf(const juce::Image& filmstrip, int frame, int width, int height)
{
    return filmstrip.getClippedImage({frame % 9 * width, frame / 9 * height, width, height});
}

// Number of pixels that differ between two images of the same size.
inline int differingPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return count;
}

// The largest difference of any channel of any pixel (unpremultiplied).
inline int largestDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y);
            const auto q = b.getPixelAt(x, y);
            const auto weight = std::max(p.getAlpha(), q.getAlpha());
            // Colour channels only count as far as the pixel is visible.
            largest = std::max({largest, std::abs(p.getAlpha() - q.getAlpha()),
                                std::abs(p.getRed() - q.getRed()) * weight / 255,
                                std::abs(p.getGreen() - q.getGreen()) * weight / 255,
                                std::abs(p.getBlue() - q.getBlue()) * weight / 255});
        }
    return largest;
}

inline double alphaSum(const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt(x, y).getFloatAlpha();
    return sum;
}

inline double brightnessSum(const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            sum += pixel.getFloatAlpha() * pixel.getPerceivedBrightness();
        }
    return sum;
}

// Pink: the accent of the artwork.
inline bool isPink(juce::Colour pixel)
{
    return pixel.getAlpha() > 200 && pixel.getRed() > 180 && pixel.getGreen() < 90 &&
           pixel.getBlue() > 50 && pixel.getBlue() < 140;
}

// A left-button mouse event at a place in the component, as if pressed at
// pressedAt; each call is a distinct moment.
inline juce::MouseEvent mouseEventAt(
    juce::Component& component, juce::Point<float> position, juce::Point<float> pressedAt,
    int clicks = 1,
    juce::ModifierKeys buttons = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    static auto moment = juce::Time::getCurrentTime();
    moment = moment + juce::RelativeTime::milliseconds(20);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, moment, pressedAt,
                            moment, clicks, position != pressedAt);
}

inline juce::MouseEvent mouseEventFor(juce::Component& component, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {},
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {2.0f, 2.0f},
                            now, clicks, false);
}
// The first component under root (depth first) of a type, and matching.
template <typename Type>
Type* findChild(juce::Component& root, const std::function<bool(Type&)>& matches = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*>(child);
            typed != nullptr && (!matches || matches(*typed)))
            return typed;
        if (auto* found = findChild<Type>(*child, matches))
            return found;
    }
    return nullptr;
}

inline Gui::MainSlider& clipKnob(juce::Component& editor)
{
    return *findChild<Gui::MainSlider>(editor,
                                       [](Gui::MainSlider& s) { return s.getWidth() == 99; });
}

inline Gui::MainSlider& curveControl(juce::Component& editor)
{
    return *findChild<Gui::MainSlider>(editor,
                                       [](Gui::MainSlider& s) { return s.getWidth() == 90; });
}

inline Gui::SliderLabel& caption(juce::Component& editor)
{
    return *findChild<Gui::SliderLabel>(editor);
}

// Counts what the host is told about one parameter.
struct HostParameterChanges : juce::AudioProcessorListener
{
    HostParameterChanges(QuorvelAudioProcessor& processor, const char* id)
        : index(processor.valueTreeState.getParameter(id)->getParameterIndex())
    {
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float) override
    {
        changes += parameterIndex == index ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*,
                                                   int parameterIndex) override
    {
        gestures += parameterIndex == index ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override
    {
        gestureEnds += parameterIndex == index ? 1 : 0;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    const int index;
    std::atomic<int> changes{0};
    std::atomic<int> gestures{0};
    std::atomic<int> gestureEnds{0};
};

} // namespace testing_support
