/*
 * Builds the about overlay once in the constructor, then shows and hides it: the backdrop, the
 * CLOSE button and Escape all end in close(). Focus goes to CLOSE on opening, and the owner's
 * onClose runs on closing if the focus was inside. Positions come from the fixed Layout
 * rectangles, shared by paint and resized.
 */
#include "InfoDialog.h"

#include "Layout.h"

namespace Gui
{
InfoDialog::InfoDialog()
{
    backdropButton.onClick = [this] { close(); };
    // Fully transparent yet still visible to JUCE, so it goes on receiving clicks; hidden, it
    // would get none.
    backdropButton.setAlpha(0.0f);
    // Only for the mouse: keyboard and screen reader users have CLOSE.
    backdropButton.setWantsKeyboardFocus(false);
    backdropButton.setAccessible(false);
    closeButton.onClick = [this] { close(); };

    setTitle("About");
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    websiteLink.setExplicitFocusOrder(1);
    closeButton.setExplicitFocusOrder(2);

    const juce::Font lineFont(15.0f, juce::Font::plain);

    versionLabel.setText(juce::String(JucePlugin_Name) + " (" + JucePlugin_VersionString + ")",
                         juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::centred);
    versionLabel.setFont(lineFont);

    noticeLabel.setText(juce::String::fromUTF8("\xc2\xa9 2026 ") + QUORVEL_COMPANY_NAME + ". " +
                            QUORVEL_DESCRIPTION + juce::String::fromUTF8("\xe2\x84\xa2"),
                        juce::dontSendNotification);
    noticeLabel.setJustificationType(juce::Justification::centred);
    noticeLabel.setFont(lineFont);

    websiteLink.setButtonText(QUORVEL_COMPANY_URL);
    websiteLink.setURL(juce::URL(QUORVEL_COMPANY_URL));
    websiteLink.setJustificationType(juce::Justification::centred);
    websiteLink.setFont(lineFont, false, juce::Justification::horizontallyCentred);

    // The order sets the stacking: the backdrop goes in first and lies at the back, or it would
    // cover the link and CLOSE and take their clicks.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &backdropButton, &closeButton, &versionLabel, &noticeLabel, &websiteLink})
        addAndMakeVisible(child);
}

void InfoDialog::open()
{
    setVisible(true);
    toFront(false);
    // Only a window on screen can hold the focus.
    if (closeButton.isShowing())
        closeButton.grabKeyboardFocus();
}

void InfoDialog::close()
{
    // Read before hiding, because a hidden component gives up the focus and the answer would then
    // be false.
    const bool hadFocus = hasKeyboardFocus(true);
    setVisible(false);
    if (hadFocus && onClose)
        onClose();
}

bool InfoDialog::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    close();
    return true;
}

void InfoDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.2f));
    juce::DropShadow(juce::Colours::black.withAlpha(0.7f), 30, {})
        .drawForRectangle(g, Layout::aboutBox);
    g.setColour(juce::Colour::fromString("FF151519"));
    g.fillRect(Layout::aboutBox);
}

void InfoDialog::resized()
{
    backdropButton.setBounds(getLocalBounds());
    versionLabel.setBounds(Layout::aboutLines[0]);
    websiteLink.setBounds(Layout::aboutLines[1]);
    noticeLabel.setBounds(Layout::aboutLines[2]);
    // A copy, since removeFromBottom shrinks what it cuts from. A quarter of 177 is 44.25, so
    // CLOSE takes the bottom 44 pixels.
    auto panel = Layout::aboutBox;
    closeButton.setBounds(
        panel.removeFromBottom(static_cast<int>(Layout::aboutBox.getHeight() * 0.25f)));
}
} // namespace Gui
