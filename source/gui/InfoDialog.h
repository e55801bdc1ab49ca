#pragma once

#include "DialogButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The about overlay: dims the editor and shows the name and version, the
// maker's web address and notice, and a CLOSE button. Any click that no
// child takes hides it, and so does Escape. While open it holds the keyboard
// focus: Tab moves between the link and CLOSE only.
class InfoDialog : public juce::Component
{
public:
    InfoDialog();

    // Shows the overlay and gives CLOSE the keyboard focus.
    void open();
    // Hides the overlay; if it held the focus, onClose may hand it on.
    void close();
    std::function<void()> onClose;

    bool keyPressed(const juce::KeyPress& key) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::ToggleButton backdropButton;
    DialogButton closeButton{"CLOSE", "FF252528"};
    juce::Label versionLabel;
    juce::Label noticeLabel;
    KeyboardButton<juce::HyperlinkButton> websiteLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoDialog)
};
} // namespace Gui
