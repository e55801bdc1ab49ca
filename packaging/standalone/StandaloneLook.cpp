#include "StandaloneLook.h"

namespace
{
constexpr int gap = 4;

float textWidth(const juce::String& text, float fontHeight)
{
    return juce::Font(fontHeight).getStringWidthFloat(text);
}
} // namespace

StandaloneLook::TitlePlace StandaloneLook::placeTitle(const juce::DocumentWindow& window, int width,
                                                      int height, int titleSpaceX,
                                                      int titleSpaceWidth)
{
    // Buttons of the app's own in the left half of the title bar (Options).
    int left = titleSpaceX;
    for (const auto* child : window.getChildren())
        if (dynamic_cast<const juce::Button*>(child) != nullptr && child->isVisible() &&
            child->getY() < height && child->getX() < width / 2)
            left = std::max(left, child->getRight() + gap);
    const int right = titleSpaceX + titleSpaceWidth;
    const auto area = juce::Rectangle<int>(left, 0, std::max(0, right - left), height);

    // The look's own size where it fits, smaller where it does not.
    float fontHeight = static_cast<float>(height) * 0.65f;
    const float wanted = textWidth(window.getName(), fontHeight);
    if (wanted > static_cast<float>(area.getWidth()) && wanted > 0.0f)
        fontHeight *= static_cast<float>(area.getWidth()) / wanted;
    return {area, fontHeight};
}

void StandaloneLook::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g,
                                                int width, int height, int titleSpaceX,
                                                int titleSpaceWidth, const juce::Image*, bool)
{
    if (width * height == 0)
        return;
    g.setColour(getCurrentColourScheme().getUIColour(ColourScheme::widgetBackground));
    g.fillAll();
    const auto place = placeTitle(window, width, height, titleSpaceX, titleSpaceWidth);
    g.setFont(juce::Font(place.fontHeight));
    g.setColour(window.isColourSpecified(juce::DocumentWindow::textColourId)
                    ? window.findColour(juce::DocumentWindow::textColourId)
                    : getCurrentColourScheme().getUIColour(ColourScheme::defaultText));
    g.drawText(window.getName(), place.area, juce::Justification::centred, false);
}

namespace
{
// A label's room for text: its width inside its border, its whole height.
juce::Rectangle<int> textRoom(juce::LookAndFeel& look, juce::Label& label)
{
    const auto border = look.getLabelBorderSize(label);
    return label.getLocalBounds()
        .withTrimmedLeft(border.getLeft())
        .withTrimmedRight(border.getRight());
}

bool fitsOneLine(const juce::Font& font, const juce::String& text, juce::Rectangle<int> room)
{
    return font.getStringWidthFloat(text) <= static_cast<float>(room.getWidth());
}
} // namespace

juce::Font StandaloneLook::getLabelFont(juce::Label& label)
{
    const auto font = LookAndFeel_V4::getLabelFont(label);
    const auto room = textRoom(*this, label);
    if (fitsOneLine(font, label.getText(), room))
        return font;
    return font.withHeight(std::min(font.getHeight(), static_cast<float>(room.getHeight()) / 2.0f));
}

void StandaloneLook::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const auto room = textRoom(*this, label);
    const auto ownFont = LookAndFeel_V4::getLabelFont(label);
    if (label.isBeingEdited() || fitsOneLine(ownFont, label.getText(), room))
    {
        LookAndFeel_V4::drawLabel(g, label);
        return;
    }
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    g.setColour(label.findColour(juce::Label::textColourId)
                    .withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    g.setFont(getLabelFont(label));
    // Whole words on two lines, never squeezed.
    g.drawFittedText(label.getText(), room, label.getJustificationType(), 2, 1.0f);
}
