// The Standalone app's window look, at the width of the editor it holds.

#include "StandaloneLook.h"

#include <gtest/gtest.h>

namespace
{
// JUCE's Standalone window as it is laid out: its name as the title, minimise
// and close at the right, the Options button at the left of the title bar.
struct StandaloneLikeWindow : juce::DocumentWindow
{
    StandaloneLikeWindow()
        : DocumentWindow("BRASK Quorvel", juce::Colours::black,
                         DocumentWindow::minimiseButton | DocumentWindow::closeButton,
                         /* addToDesktop */ false)
    {
        setTitleBarButtonsRequired(DocumentWindow::minimiseButton | DocumentWindow::closeButton,
                                   false);
        Component::addAndMakeVisible(options);
        setSize(220, 550);
    }
    void resized() override
    {
        DocumentWindow::resized();
        options.setBounds(8, 6, 60, getTitleBarHeight() - 8);
    }
    juce::TextButton options{"Options"};
};

// Keeps the room the window offers its title when it paints.
struct RecordingLook : StandaloneLook
{
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int width,
                                    int height, int titleSpaceX, int titleSpaceWidth,
                                    const juce::Image* icon, bool onLeft) override
    {
        place = placeTitle(window, width, height, titleSpaceX, titleSpaceWidth);
        spaceRight = titleSpaceX + titleSpaceWidth;
        StandaloneLook::drawDocumentWindowTitleBar(window, g, width, height, titleSpaceX,
                                                   titleSpaceWidth, icon, onLeft);
    }
    TitlePlace place;
    int spaceRight = 0;
};
} // namespace

TEST(StandaloneLook, TheTitleShowsWholeBetweenOptionsAndTheWindowButtons)
{
    RecordingLook look;
    StandaloneLikeWindow window;
    window.setLookAndFeel(&look);
    juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    juce::Graphics g(image);
    window.paintEntireComponent(g, false);

    EXPECT_GE(look.place.area.getX(), window.options.getRight());
    EXPECT_LE(look.place.area.getRight(), look.spaceRight);
    EXPECT_LE(juce::Font(look.place.fontHeight).getStringWidthFloat(window.getName()),
              static_cast<float>(look.place.area.getWidth()));
    EXPECT_GE(look.place.fontHeight, 10.0f) << "readable";
    window.setLookAndFeel(nullptr);
}

TEST(StandaloneLook, ANoticeWiderThanItsLabelTakesTwoWholeLines)
{
    StandaloneLook look;
    // The input-mute banner's label, as wide as the Standalone window leaves it.
    juce::Label notice("notification", "Audio input is muted to avoid feedback loop");
    notice.setLookAndFeel(&look);
    notice.setBounds(0, 0, 138, 20);
    const auto font = look.getLabelFont(notice);
    const auto room = notice.getLocalBounds().reduced(notice.getBorderSize().getLeft(), 0);

    juce::GlyphArrangement lines;
    lines.addFittedText(font, notice.getText(), 0.0f, 0.0f, static_cast<float>(room.getWidth()),
                        static_cast<float>(room.getHeight()), juce::Justification::centredLeft, 2,
                        1.0f);
    juce::String shown;
    for (int i = 0; i < lines.getNumGlyphs(); ++i)
        shown << juce::String::charToString(lines.getGlyph(i).getCharacter());
    EXPECT_EQ(shown.removeCharacters(" "), notice.getText().removeCharacters(" "));
    EXPECT_LE(lines.getBoundingBox(0, -1, true).getHeight(), static_cast<float>(room.getHeight()));

    // A text that fits keeps the label's own font.
    juce::Label fits("short", "Input");
    fits.setBounds(0, 0, 138, 20);
    EXPECT_EQ(look.getLabelFont(fits).getHeight(), fits.getFont().getHeight());
    notice.setLookAndFeel(nullptr);
}
