#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the Standalone app's own window around the editor, which is
// as narrow as the editor: the title goes into the room the Options button
// leaves in the title bar, in a smaller font where it must, and a notice
// wider than its label (the input-mute banner's) takes two lines.
class StandaloneLook : public juce::LookAndFeel_V4
{
public:
    // Where the title bar's text goes beside the buttons in it, and how big.
    struct TitlePlace
    {
        juce::Rectangle<int> area;
        float fontHeight = 0.0f;
    };
    static TitlePlace placeTitle(const juce::DocumentWindow& window, int width, int height,
                                 int titleSpaceX, int titleSpaceWidth);

    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width,
                                    int height, int titleSpaceX, int titleSpaceWidth,
                                    const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // The font of a label's text: its own where the text fits on one line,
    // else one that fits two lines into the label's height.
    juce::Font getLabelFont(juce::Label& label) override;
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
};
