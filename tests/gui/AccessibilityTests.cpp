// The editor by keyboard and screen reader, in a real window (CTest runs
// these on a virtual display): names, roles and spoken values through JUCE's
// accessibility handlers, and key presses through the window's own key
// handling, as a user's keyboard delivers them.

#include "GuiTestSupport.h"
#include "HostXErrors.h"
#include "TestHelpers.h"
#include "gui/InfoDialog.h"
#include "gui/Layout.h"

using namespace testing_support;

namespace
{
// Opens the editor in a desktop window, drives it by keys, mouse and accessibility actions, and
// reads back focus, parameter values, host gestures and pixels. Each test gets a fresh processor
// and editor, and SetUp lets it start only once the window holds the keyboard focus. Controls are
// looked up by title, so the titles are part of what is tested. The key and click helpers dispatch
// pending messages themselves; a test that sets parameters or invokes actions directly has to
// dispatch them before it reads what the editor shows.
class OnScreenKeyboardAndScreenReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs these on a virtual display of their own and says so:
        // there a missing display is a failure, not a reason to skip.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // FAIL and GTEST_SKIP both return from SetUp here, and GoogleTest then leaves out the
            // test body but still runs TearDown, with editor still null.
            if (juce::SystemStats::getEnvironmentVariable("QUORVEL_REQUIRE_DISPLAY", {}) == "1")
                FAIL() << "no display, though QUORVEL_REQUIRE_DISPLAY=1";
            GTEST_SKIP() << "needs a display; CTest runs these on a virtual one";
        }
        installHostXErrorHandler();
        editor.reset(processor.createEditor());
        // Creates the native window, and with it the peer that the key and mouse helpers send
        // their events to.
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Until the window is mapped it cannot take the focus.
        for (int i = 0; i < 200 && !focusIsIn(*editor); ++i)
        {
            // The request is repeated on each pass, and the messages dispatched after it let the
            // window system's answer arrive. 200 passes of 5 ms wait at least a second before the
            // assertion below gives up.
            editor->grabKeyboardFocus();
            dispatchPendingMessages();
            juce::Thread::sleep(5);
        }
        ASSERT_TRUE(focusIsIn(*editor)) << "the window never took the focus";
    }

    void TearDown() override
    {
        // The editor goes while its processor still exists. Dispatching afterwards clears messages
        // the closing window left behind, so they do not run into the next test.
        editor.reset();
        dispatchPendingMessages();
    }

    // The argument true counts focus on a child as well, which is needed because the controls
    // inside the editor hold it, not only the editor itself.
    static bool focusIsIn(juce::Component& component) { return component.hasKeyboardFocus(true); }

    void press(const juce::KeyPress& key)
    {
        // Goes to the window rather than to a control, so focus decides who receives the key and
        // Tab takes its normal route.
        editor->getPeer()->handleKeyPress(key);
        dispatchPendingMessages();
    }

    // Throws instead of asserting, because GoogleTest's fatal assertions work only in functions
    // returning void; the exception still fails the test. The title must match exactly, so "Clip"
    // does not find "Clip Curve".
    juce::Component& titled(const juce::String& title)
    {
        auto* found = findChild<juce::Component>(*editor, [&](juce::Component& c)
                                                 { return c.getTitle() == title; });
        if (found == nullptr)
            throw std::runtime_error(("no control titled " + title).toStdString());
        return *found;
    }

    // Returns a placeholder when nothing has focus, so a comparison fails with readable text
    // instead of dereferencing null.
    juce::String focusedTitle() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "(nothing)" : focused->getTitle();
    }

    // A component can be without a handler when it is kept out of the accessibility tree. That
    // throws here, so callers may use the reference without a check.
    static juce::AccessibilityHandler& handlerOf(juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error("no accessibility handler");
        return *handler;
    }

    // A control without a value interface, such as the About button, gives "(none)", which lets
    // one table cover buttons and knobs alike.
    juce::String spokenValue(const juce::String& title)
    {
        auto* value = handlerOf(titled(title)).getValueInterface();
        return value == nullptr ? "(none)" : value->getCurrentValueAsString();
    }

    // A control that cannot be checked is recorded as a failure but does not stop the test, and
    // the state is returned regardless.
    bool checked(const juce::String& title)
    {
        const auto state = handlerOf(titled(title)).getCurrentState();
        EXPECT_TRUE(state.isCheckable()) << title;
        return state.isChecked();
    }

    // Declared before the editor so that it is destroyed after it, as the editor refers to its
    // processor.
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The same window, pressed with the mouse.
class OnScreenMouse : public OnScreenKeyboardAndScreenReader
{
protected:
    // JUCE works out presses and releases from changes in the button flags. The first event
    // therefore moves the pointer with no button down, the second presses and the third releases,
    // with time stamps 10 ms apart so that they stay in order.
    void click(juce::Point<float> at, juce::ModifierKeys button)
    {
        auto* peer = editor->getPeer();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto now = juce::Time::getMillisecondCounter();
        peer->handleMouseEvent(source, at, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent(source, at, button, 0.0f, 0.0f, now + 10);
        peer->handleMouseEvent(source, at, {}, 0.0f, 0.0f, now + 20);
        dispatchPendingMessages();
    }

    const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
    const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
};

const juce::KeyPress tab(juce::KeyPress::tabKey);
const juce::KeyPress space(juce::KeyPress::spaceKey);
const juce::KeyPress enter(juce::KeyPress::returnKey);
const juce::KeyPress escape(juce::KeyPress::escapeKey);
} // namespace

TEST_F(OnScreenKeyboardAndScreenReader, EveryControlHasATitleARoleAndAValueWithItsUnit)
{
    // Values are given in the parameter's own units, and differ from the defaults so that the
    // spoken text must follow the parameter. Clip Curve and Output Gain stay untouched and are
    // expected at their defaults.
    setParameter(processor, "clip", 4.2f);
    setParameter(processor, "input", -3.5f);
    setParameter(processor, "quality", 1.0f);
    dispatchPendingMessages();

    const struct
    {
        const char* title;
        juce::AccessibilityRole role;
        const char* value;
    } controls[] = {
        {"About", juce::AccessibilityRole::button, "(none)"},
        {"Clip Bypass", juce::AccessibilityRole::toggleButton, "Off"},
        {"Clip Curve", juce::AccessibilityRole::slider, "80 %"},
        {"Clip", juce::AccessibilityRole::slider, "4.2 dB"},
        {"HQ", juce::AccessibilityRole::toggleButton, "On"},
        {"Input Gain", juce::AccessibilityRole::slider, "-3.5 dB"},
        {"Output Gain", juce::AccessibilityRole::slider, "0.0 dB"},
    };
    for (const auto& c : controls)
    {
        SCOPED_TRACE(c.title);
        auto& handler = handlerOf(titled(c.title));
        EXPECT_EQ(handler.getTitle(), c.title);
        EXPECT_EQ(handler.getRole(), c.role);
        // An ignored handler still has a title and a role, but a screen reader passes over it, so
        // this is checked separately.
        EXPECT_FALSE(handler.isIgnored());
        EXPECT_EQ(spokenValue(c.title), c.value);
    }

    EXPECT_TRUE(checked("HQ"));
    EXPECT_FALSE(checked("Clip Bypass"));
    // Both toggles change at once and in opposite directions, so a state that is stuck or swapped
    // between them shows up.
    setParameter(processor, "clipBypass", 1.0f);
    setParameter(processor, "quality", 0.0f);
    dispatchPendingMessages();
    EXPECT_FALSE(checked("HQ"));
    EXPECT_TRUE(checked("Clip Bypass"));
    EXPECT_EQ(spokenValue("HQ"), "Off");
    EXPECT_EQ(spokenValue("Clip Bypass"), "On");

    // The toggle that holds the bypass parameter is neither announced nor
    // reached by Tab; nothing is announced as "toggleButton".
    auto* holder = findChild<juce::ToggleButton>(*editor, [](juce::ToggleButton& b)
                                                 { return b.getWidth() == 0; });
    // The holder is recognised by its zero width alone; if it were given a size, this search would
    // stop finding it.
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getAccessibilityHandler(), nullptr);
    EXPECT_FALSE(holder->getWantsKeyboardFocus());
    EXPECT_EQ(findChild<juce::Component>(*editor,
                                         [](juce::Component& c)
                                         {
                                             auto* h = c.getAccessibilityHandler();
                                             return h != nullptr && h->getTitle() == "toggleButton";
                                         }),
              nullptr);
}

TEST_F(OnScreenKeyboardAndScreenReader, TabGoesDownTheWindowAndRoundAgain)
{
    // The list starts with the control focused when the window opened. Seven presses over seven
    // controls give eight entries, the last of which must be About again.
    std::vector<juce::String> order{focusedTitle()};
    for (int i = 0; i < 7; ++i)
    {
        press(tab);
        order.push_back(focusedTitle());
    }
    EXPECT_EQ(order, (std::vector<juce::String>{"About", "Clip Bypass", "Clip Curve", "Clip", "HQ",
                                                "Input Gain", "Output Gain", "About"}));
    // Shift-Tab from the first control has to wrap backwards to the last one.
    press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(focusedTitle(), "Output Gain");
}

TEST_F(OnScreenKeyboardAndScreenReader, KeysMoveTheKnobsInOneHostGesturePerPress)
{
    // Arrow keys move the decibel knobs by 0.1 and the curve by 1, page keys by 1 dB and 10 %, and
    // Home and End go to the limits. The row from 15.0 to 15.0 presses Up at the top of the range:
    // the value stays, yet one complete gesture is still expected.
    const struct
    {
        const char* title;
        const char* id;
        int key;
        float from;
        float to;
    } cases[] = {
        {"Clip", "clip", juce::KeyPress::upKey, 4.0f, 4.1f},
        {"Clip", "clip", juce::KeyPress::downKey, 4.0f, 3.9f},
        {"Clip", "clip", juce::KeyPress::pageUpKey, 4.0f, 5.0f},
        {"Clip", "clip", juce::KeyPress::pageDownKey, 4.0f, 3.0f},
        {"Clip", "clip", juce::KeyPress::homeKey, 4.0f, 0.0f},
        {"Clip", "clip", juce::KeyPress::endKey, 4.0f, 15.0f},
        {"Clip", "clip", juce::KeyPress::upKey, 15.0f, 15.0f},
        {"Clip Curve", "clipCurve", juce::KeyPress::rightKey, 80.0f, 81.0f},
        {"Clip Curve", "clipCurve", juce::KeyPress::pageDownKey, 80.0f, 70.0f},
        {"Input Gain", "input", juce::KeyPress::leftKey, 0.0f, -0.1f},
        {"Input Gain", "input", juce::KeyPress::pageUpKey, 0.0f, 1.0f},
        {"Output Gain", "output", juce::KeyPress::homeKey, 0.0f, -20.0f},
        {"Output Gain", "output", juce::KeyPress::downKey, 0.0f, -0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.title) + " key " + juce::String(c.key));
        // Each row sets its own start value, so rows do not depend on the result of the one
        // before.
        setParameter(processor, c.id, c.from);
        dispatchPendingMessages();
        titled(c.title).grabKeyboardFocus();
        ASSERT_EQ(focusedTitle(), c.title);

        // The listener is attached after the start value is set and removed right after the key
        // press, so it counts only the gestures that belong to the key.
        HostParameterChanges host(processor, c.id);
        processor.addListener(&host);
        press(juce::KeyPress(c.key));
        processor.removeListener(&host);

        // The value goes through a conversion to the normalised range and back, so it is compared
        // with a tolerance.
        EXPECT_NEAR(getParameter(processor, c.id), c.to, 1e-4);
        EXPECT_EQ(host.gestures, 1);
        EXPECT_EQ(host.gestureEnds, 1);
    }
}

TEST_F(OnScreenKeyboardAndScreenReader, SpaceAndReturnSwitchTheTogglesAndOpenAbout)
{
    // Both keys must toggle: Space switches on from the default, and Return switches the same
    // control off again.
    titled("HQ").grabKeyboardFocus();
    press(space);
    EXPECT_EQ(getParameter(processor, "quality"), 1.0f);
    press(enter);
    EXPECT_EQ(getParameter(processor, "quality"), 0.0f);

    titled("Clip Bypass").grabKeyboardFocus();
    press(space);
    EXPECT_EQ(getParameter(processor, "clipBypass"), 1.0f);
    EXPECT_TRUE(checked("Clip Bypass"));
    press(enter);
    EXPECT_EQ(getParameter(processor, "clipBypass"), 0.0f);

    // About opens the overlay with CLOSE focused; Tab stays inside it.
    auto* dialog = findChild<Gui::InfoDialog>(*editor);
    titled("About").grabKeyboardFocus();
    press(enter);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent()->getName(), "CLOSE");
    // The first Tab must land somewhere inside the dialog and the second must come back to CLOSE;
    // if focus could leave the overlay, it would reach the controls behind it.
    press(tab);
    EXPECT_TRUE(focusIsIn(*dialog));
    press(tab);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent()->getName(), "CLOSE");
    press(space);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(focusedTitle(), "About") << "the focus returns to where it came from";

    // The second round opens with Space and closes with Escape, so either way of closing must give
    // the focus back to About.
    press(space);
    ASSERT_TRUE(dialog->isVisible());
    press(escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(focusedTitle(), "About");
}

TEST_F(OnScreenKeyboardAndScreenReader, TheOverlayReadsItsTextsLinkAndClose)
{
    auto* dialog = findChild<Gui::InfoDialog>(*editor);
    // Uses the press action a screen reader would invoke, so the dialog opens without a key event.
    handlerOf(titled("About")).getActions().invoke(juce::AccessibilityActionType::press);
    dispatchPendingMessages();
    ASSERT_TRUE(dialog->isVisible());

    std::vector<juce::String> read;
    // Children without a handler are not read out and are skipped. The titles are sorted because
    // their order is not under test, so the expected list has to be written in sorted order too.
    for (auto* child : dialog->getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr)
            read.push_back(handler->getTitle());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<juce::String>{
                        juce::String(JucePlugin_Name) + " (" + JucePlugin_VersionString + ")",
                        "CLOSE", QUORVEL_COMPANY_URL,
                        juce::String::fromUTF8("\xc2\xa9 2026 Velmora. Quorvel\xe2\x84\xa2")}));
    auto& link = *findChild<juce::HyperlinkButton>(*dialog);
    EXPECT_EQ(handlerOf(link).getRole(), juce::AccessibilityRole::hyperlink);
    // The link must also be reachable by keyboard, as it shares the overlay's Tab cycle with
    // CLOSE.
    EXPECT_TRUE(link.getWantsKeyboardFocus());

    handlerOf(*findChild<Gui::DialogButton>(*dialog))
        .getActions()
        .invoke(juce::AccessibilityActionType::press);
    dispatchPendingMessages();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OnScreenKeyboardAndScreenReader, ScreenReaderChangesAreTheUsersOwn)
{
    // A value set through the screen reader comes in one host gesture and,
    // like any touch of the clip controls, ends a clip bypass.
    for (const char* title : {"Clip", "Clip Curve"})
    {
        SCOPED_TRACE(title);
        // The bypass is switched on again for each control, because the round before is expected
        // to have switched it off.
        setParameter(processor, "clipBypass", 1.0f);
        dispatchPendingMessages();
        const char* id = juce::String(title) == "Clip" ? "clip" : "clipCurve";
        HostParameterChanges host(processor, id);
        processor.addListener(&host);
        // The value is in the control's own units, and 6.0 lies within both ranges: 6 dB for Clip
        // and 6 % for Clip Curve.
        handlerOf(titled(title)).getValueInterface()->setValue(6.0);
        // Removed before messages are dispatched, so the gesture must have begun and ended within
        // setValue itself.
        processor.removeListener(&host);
        dispatchPendingMessages();
        EXPECT_NEAR(getParameter(processor, id), 6.0f, 1e-4);
        EXPECT_EQ(host.gestures, 1);
        EXPECT_EQ(host.gestureEnds, 1);
        EXPECT_EQ(getParameter(processor, "clipBypass"), 0.0f);
    }

    // The loop has left the bypass off, so one toggle must switch it on. HQ gets the press action
    // instead, and both kinds have to work on a toggle button.
    handlerOf(titled("Clip Bypass")).getActions().invoke(juce::AccessibilityActionType::toggle);
    dispatchPendingMessages();
    EXPECT_EQ(getParameter(processor, "clipBypass"), 1.0f);
    handlerOf(titled("HQ")).getActions().invoke(juce::AccessibilityActionType::press);
    dispatchPendingMessages();
    EXPECT_EQ(getParameter(processor, "quality"), 1.0f);
}

TEST_F(OnScreenMouse, TheZoomMenuOpensFromThePanelOnlyAndTheMouseHidesTheFocusRing)
{
    // The points are in window coordinates at the editor's opening size, so a change to the layout
    // can move a control away from its point.
    const struct
    {
        const char* where;
        juce::Point<float> at;
        bool menu;
    } places[] = {
        {"empty panel", {20.0f, 300.0f}, true},   {"meter", {60.0f, 499.0f}, true},
        {"clip caption", {108.0f, 457.0f}, true}, {"clip animation", {108.0f, 160.0f}, false},
        {"clip knob", {108.0f, 395.0f}, false},   {"HQ lamp", {173.0f, 389.0f}, false},
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.where);
        click(p.at, rightButton);
        // The call returns whether a menu was open and closes it as well, so the next place starts
        // without one. The dispatch after it lets the closing finish.
        EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), p.menu);
        dispatchPendingMessages();
    }

    // The ring shows where Tab brought the focus, and goes with a click.
    const auto about = Gui::Layout::title.expanded(2);
    // Counts pink pixels along the top row of the title area widened by 2, where the ring's upper
    // edge is drawn. One row is enough to tell whether the ring is there.
    const auto ringPixels = [&]
    {
        const auto shown = render(*editor);
        int count = 0;
        for (int x = about.getX(); x < about.getRight(); ++x)
            count += isPink(shown.getPixelAt(x, about.getY())) ? 1 : 0;
        return count;
    };
    titled("About").grabKeyboardFocus();
    // Focus given by code must not show the ring; only moving by keyboard does.
    EXPECT_EQ(ringPixels(), 0) << "no key pressed yet";
    press(tab);
    // Tab moves on to Clip Bypass and Shift-Tab comes back, so About is now focused by keyboard.
    press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_EQ(focusedTitle(), "About");
    // A threshold of 100 pixels asks for a drawn edge, so a few pink pixels from something else do
    // not pass.
    EXPECT_GT(ringPixels(), 100);
    // Clicks the empty panel, away from any control, so the ring must go because of the mouse and
    // not because another control was used.
    click({20.0f, 300.0f}, leftButton);
    EXPECT_EQ(ringPixels(), 0);
}
