#pragma once

#include "DialogButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// The about overlay: dims the editor and shows the name and version, the
// maker's web address and notice, and a CLOSE button. Any click that no
// child takes hides it.
class InfoDialog : public juce::Component
{
public:
    InfoDialog();

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* websiteAddress = "https://velmora.audio";

private:
    juce::ToggleButton backdropButton;
    DialogButton closeButton{"CLOSE", "FF252528"};
    juce::Label versionLabel;
    juce::Label noticeLabel;
    juce::HyperlinkButton websiteLink;

    const juce::Rectangle<int> panelBounds{11, 173, 198, 177};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoDialog)
};
} // namespace Gui
