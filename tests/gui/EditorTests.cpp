// The editor window and the parts that only exist inside it: the clip
// animation with its section, the info dialog, and the editor binding
// everything to the parameters. Screenshots of the whole window are saved.

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "editor/PluginEditor.h"
#include "gui/ClipAnimation.h"
#include "gui/Layout.h"

#include <future>
#include <thread>

using namespace testing_support;

namespace
{
// Runs the message queue by hand for a stretch of real time, so that timers and posted messages
// take effect as they would in a running host. Tests use it where time itself matters, and
// dispatchPendingMessages where one pass is enough.
void dispatchFor(int milliseconds)
{
    const auto until =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < until)
    {
        dispatchPendingMessages();
        // The short sleep gives timers and other threads time to post something new without
        // spinning the processor.
        juce::Thread::sleep(5);
    }
}

// Drives a loud signal through the processor so that its levels and clip
// activity are up, as while music plays.
void play(QuorvelAudioProcessor& processor, float amplitude)
{
    // The processor is prepared before any audio goes in. 4800 samples at 48 kHz are a tenth of a
    // second, fed in blocks of 512.
    prepare(processor, 2, 48000.0, 512);
    processInBlocks(processor, makeSignal(2, 4800, sine(440.0, 48000.0, amplitude)), 512);
}

// The ways a user changes a knob, each through the knob's own handlers.
struct Touch
{
    // Goes into the trace text, so a failure names the touch that caused it.
    const char* name;
    std::function<void(Gui::GestureSlider&)> perform;
};

// Performs a complete gesture of press, optional drag and release. Screen y grows downwards, so
// moving up subtracts the distance. With distance 0 the drag event is left out altogether, which
// gives a press and release that changes no value.
void dragUpwards(Gui::GestureSlider& knob, float distance)
{
    const juce::Point<float> centre(knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
    knob.mouseDown(mouseEventAt(knob, centre, centre));
    if (distance != 0.0f)
        knob.mouseDrag(mouseEventAt(knob, centre.translated(0.0f, -distance), centre));
    knob.mouseUp(mouseEventAt(knob, centre.translated(0.0f, -distance), centre));
}

void wheelStep(Gui::GestureSlider& knob)
{
    // The braces zero the remaining fields, so the step has no sideways movement and is neither
    // smooth nor inertial.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    const juce::Point<float> centre(5.0f, 5.0f);
    // The empty modifier keys make this a wheel turn with no mouse button held.
    knob.mouseWheelMove(mouseEventAt(knob, centre, centre, 0, juce::ModifierKeys()), wheel);
}

// The bypass test runs each of these on both clip controls. A new way of changing a knob belongs
// in this list, or its effect on the bypass goes unchecked.
const Touch userTouches[] = {
    {"drag", [](Gui::GestureSlider& knob) { dragUpwards(knob, 30.0f); }},
    {"press and release without a change",
     [](Gui::GestureSlider& knob) { dragUpwards(knob, 0.0f); }},
    {"wheel step", wheelStep},
    {"double-click reset",
     [](Gui::GestureSlider& knob)
     {
         const juce::Point<float> centre(5.0f, 5.0f);
         knob.mouseDoubleClick(mouseEventAt(knob, centre, centre, 2));
     }},
    {"arrow key",
     [](Gui::GestureSlider& knob) { knob.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); }},
};

// Accepts nearly white pixels. Brightness is the largest of the three channels, so the separate
// limit on red keeps out a strong blue or green.
bool isBright(juce::Colour pixel)
{
    return pixel.getAlpha() > 0 && pixel.getBrightness() > 0.93f && pixel.getRed() > 200;
}
} // namespace

TEST(ClipAnimation, WaveHasSixSegmentsWithKneesFromTheCurve)
{
    // The expected points are computed from these sizes by the same proportions as the wave, so
    // the numbers in the cases below hold for a width of 153.
    const float w = 153.0f, h = 153.0f;
    using It = juce::Path::Iterator;
    const std::vector<It::PathElementType> expectedTypes{
        It::startNewSubPath, It::quadraticTo, It::lineTo,     It::quadraticTo,
        It::quadraticTo,     It::lineTo,      It::quadraticTo};
    // k is how far each knee reaches along the flat: 0.15 * w * (1 - curve). For 0.8 that is 22.95
    // * 0.2 = 4.59. At curve 0 the two knees meet, since 15.3 + 22.95 and 61.2 - 22.95 are both
    // 38.25, and the flat shrinks to nothing; at curve 1 the corners are sharp.
    const struct
    {
        float curve;
        float k;
    } cases[] = {{0.0f, 22.95f}, {0.8f, 4.59f}, {1.0f, 0.0f}};

    // Shrinks a point towards the centre to 70 % of the area, the size of a calm wave: x = 0 lands
    // at 76.5 - 53.55 = 22.95 and x = w at 130.05.
    const auto scaled = [&](float x, float y) {
        return juce::Point<float>(0.5f * w + 0.7f * (x - 0.5f * w),
                                  0.5f * h + 0.7f * (y - 0.5f * h));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.curve);
        const auto path = Gui::ClipAnimation::wavePath(w, h, c.curve, 0.0f);
        std::vector<It::PathElementType> types;
        std::vector<juce::Point<float>> ends;
        It it(path);
        while (it.next())
        {
            types.push_back(it.elementType);
            // A quadratic element keeps its control point in x1, y1 and its end in x2, y2, while
            // moves and lines end at x1, y1.
            ends.push_back(it.elementType == It::quadraticTo ? juce::Point<float>(it.x2, it.y2)
                                                             : juce::Point<float>(it.x1, it.y1));
        }
        // Asserted because the loop below indexes seven expected points by the number of elements
        // found.
        ASSERT_EQ(types, expectedTypes);
        // The wave starts at the left on the middle line, runs along its upper flat, crosses the
        // centre and returns along its lower flat to the middle line at the right.
        const juce::Point<float> expectedEnds[] = {scaled(0.0f, 0.5f * h),
                                                   scaled(0.1f * w + c.k, 0.25f * h),
                                                   scaled(0.4f * w - c.k, 0.25f * h),
                                                   scaled(0.5f * w, 0.5f * h),
                                                   scaled(0.6f * w + c.k, 0.75f * h),
                                                   scaled(0.9f * w - c.k, 0.75f * h),
                                                   scaled(w, 0.5f * h)};
        for (size_t i = 0; i < ends.size(); ++i)
        {
            EXPECT_NEAR(ends[i].x, expectedEnds[i].x, 1e-3f) << i;
            EXPECT_NEAR(ends[i].y, expectedEnds[i].y, 1e-3f) << i;
        }
    }

    // Activity swells the wave: 72 % of the area at full activity.
    const auto calm = Gui::ClipAnimation::wavePath(w, h, 1.0f, 0.0f).getBounds();
    const auto swollen = Gui::ClipAnimation::wavePath(w, h, 1.0f, 1.0f).getBounds();
    // The widths are 107.1 pixels when calm and 110.16 at full activity, so the tolerance easily
    // tells the two apart.
    EXPECT_NEAR(calm.getWidth(), 0.70f * w, 1e-3f);
    EXPECT_NEAR(swollen.getWidth(), 0.72f * w, 1e-3f);
}

TEST(ClipAnimation, LineThickensAndGlowsWithActivityAndTheBackdropFollowsClip)
{
    Gui::ClipAnimation animation;
    animation.setSize(153, 153);
    // With sharp corners the upper flat is at its longest, from about x = 33.7 to 65.8 when calm,
    // so column 60 crosses a level stretch of line and no knee.
    animation.curve = 1.0f;

    // The top flat of the wave crosses column 60 at y = 0.325 h (49.7) when
    // calm and 0.32 h (49.0) at full activity; the glow reaches 4 pixels out.
    const auto lineCoverage = [&](float activity)
    {
        // Draws the animation at one activity and returns two measures of column 60: how many
        // pixels are nearly white, which is the line's thickness, and how bright row 46 is, a few
        // pixels above the line where the glow falls.
        animation.clipActivity = activity;
        const auto image = render(animation);
        int bright = 0;
        for (int y = 35; y < 65; ++y)
            bright += isBright(image.getPixelAt(60, y)) ? 1 : 0;
        return std::make_pair(bright, image.getPixelAt(60, 46).getBrightness());
    };

    const auto calm = lineCoverage(0.0f);
    const auto half = lineCoverage(0.5f);
    const auto full = lineCoverage(1.0f);
    // Ranges are used because the line's edge falls between pixel rows, so the count of nearly
    // white pixels depends on anti-aliasing.
    EXPECT_GE(calm.first, 2);
    EXPECT_LE(calm.first, 3);
    EXPECT_GE(full.first, 3);
    EXPECT_LE(full.first, 5);
    // The middle step may tie with a neighbour, since whole pixels are too coarse to show each
    // small gain in thickness.
    EXPECT_LE(calm.first, half.first);
    EXPECT_LE(half.first, full.first);
    EXPECT_GT(full.second, calm.second + 0.05f) << "glow beside the line";

    // Turns the glow off again so that the backdrop is measured by itself.
    animation.clipActivity = 0.0f;
    const struct
    {
        // Given in decibels, and divided by 15 below because the animation takes a fraction. The
        // opacity rises in a straight line, 0.4 + 0.6 * clip / 15, so 7.5 dB gives 0.7.
        float clip;
        float opacity;
    } backdrop[] = {{0.0f, 0.4f}, {7.5f, 0.7f}, {15.0f, 1.0f}};
    for (const auto& b : backdrop)
    {
        animation.clipAmount = b.clip / 15.0f;
        // Row 15 is well above the wave, so the alpha read here belongs to the backdrop.
        EXPECT_NEAR(render(animation).getPixelAt(76, 15).getFloatAlpha(), b.opacity, 0.02f)
            << b.clip;
    }
}

TEST(AnimationSection, FollowsClipActivityAndFreezesWhileBypassed)
{
    QuorvelAudioProcessor processor;
    Gui::AnimationSection section(processor);
    // The animation gets its place when the section is given its bounds, so this has to come
    // before the position check.
    section.setBounds(Gui::Layout::panel);
    const auto& animation = section.getClipAnimation();
    EXPECT_EQ(animation.getBounds(), Gui::Layout::clipAnimation);
    // The animation holds the curve as a fraction, so a new processor's setting arrives here as
    // 0.8 and not as 80.
    EXPECT_FLOAT_EQ(animation.curve.load(), 0.8f);

    // A first channel driven to +4 gives an activity of 3, drawn like 1.
    prepare(processor, 2, 48000.0, 512);
    processInBlocks(processor, makeSignal(2, 2048, constant(4.0f)), 512);
    ASSERT_NEAR(processor.getClipActivity(), 3.0f, 1e-4f);
    // The tick is called directly, so the test does not depend on when the real timer would fire.
    section.timerCallback();
    EXPECT_EQ(animation.clipActivity.load(), 1.0f);

    setParameter(processor, "clipBypass", 1.0f);
    // No messages are dispatched in between: a bypass set on the message thread shows at once.
    EXPECT_TRUE(section.isBypassed());
    EXPECT_NEAR(animation.getAlpha(), 0.5f, 0.01f);

    // A second of silence lets the processor's own activity fall, so the 1 still seen after the
    // next tick can come from the freeze alone.
    processInBlocks(processor, makeSignal(2, 48000, constant(0.0f)), 512);
    setParameter(processor, "clip", 7.5f);
    section.timerCallback();
    EXPECT_EQ(animation.clipActivity.load(), 1.0f) << "frozen with its last activity";
    EXPECT_FLOAT_EQ(animation.clipAmount.load(), 0.5f) << "clip changes are kept meanwhile";

    setParameter(processor, "clipBypass", 0.0f);
    EXPECT_NEAR(animation.getAlpha(), 1.0f, 0.01f);
    section.timerCallback();
    // The first tick after the bypass ends takes up the processor's activity again, which has
    // meanwhile dropped to zero.
    EXPECT_EQ(animation.clipActivity.load(), 0.0f);
}

TEST(AnimationSection, BypassFromAnotherThreadNeverWaitsForTheMessageThread)
{
    QuorvelAudioProcessor processor;
    Gui::AnimationSection section(processor);

    // The message thread (this one) is busy waiting: a sender that needed it
    // would never finish.
    auto automation =
        std::async(std::launch::async, [&] { setParameter(processor, "clipBypass", 1.0f); });
    // The wait has a limit, so a sender that hangs is reported as a failed check at this point.
    ASSERT_EQ(automation.wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // No messages are dispatched here: the section's own tick has to pick up a change made on
    // another thread.
    section.timerCallback();
    EXPECT_TRUE(section.isBypassed());
    EXPECT_NEAR(section.getClipAnimation().getAlpha(), 0.5f, 0.01f);
}

TEST(Editor, FormatSignificantKeepsThreeSignificantDigits)
{
    // Besides ordinary values the table pins two edges: zero is written 0.0, and 99.96 rounds up
    // to 100 with no decimals.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{100.0, "100"},  {50.0, "50"},     {33.3333, "33"},   {10.0, "10.0"},
                 {6.6667, "6.7"}, {0.5, "0.50"},    {0.0667, "0.067"}, {0.0, "0.0"},
                 {99.96, "100"},  {0.66667, "0.67"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatSignificant(c.value), c.text) << c.value;
}

TEST(Editor, OpensAtItsFixedSizeWithoutChangingAnyParameter)
{
    QuorvelAudioProcessor processor;
    // Two settings away from their defaults, so an editor that wrote its own starting values back
    // would alter the saved state.
    setParameter(processor, "clip", 4.2f);
    setParameter(processor, "clipBypass", 1.0f);
    juce::MemoryBlock before;
    processor.getStateInformation(before);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    // Anything the editor put off while being built gets its turn before the state is read again.
    dispatchFor(50);
    EXPECT_EQ(editor->getWidth(), 218);
    EXPECT_EQ(editor->getHeight(), 523);
    EXPECT_FALSE(editor->isResizable());

    juce::MemoryBlock after;
    processor.getStateInformation(after);
    // Compares the complete saved bytes, so a write to a parameter that is not named here is
    // caught as well.
    EXPECT_EQ(after, before);
    EXPECT_NEAR(clipKnob(*editor).getValue(), 4.2, 1e-6);
    EXPECT_FALSE(findChild<Gui::InfoDialog>(*editor)->isVisible());
}

TEST(Editor, ClipCaptionShowsThePositionAndReturnsToItsName)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& label = caption(*editor);
    auto& knob = clipKnob(*editor);
    EXPECT_EQ(label.getText(), "CLIP");

    // Automation while the pointer is elsewhere: the number, and one pending
    // return to the name, restarted by every further change.
    setParameter(processor, "clip", 7.5f);
    // The caption shows the position as a percentage of the 15 dB range: 7.5 / 15 = 50.
    EXPECT_EQ(label.getText(), "50");
    EXPECT_TRUE(label.isTimerRunning());
    EXPECT_EQ(label.getTimerInterval(), 500);
    setParameter(processor, "clip", 15.0f);
    EXPECT_EQ(label.getText(), "100");
    setParameter(processor, "clip", 0.0f);
    EXPECT_EQ(label.getText(), "0.0");
    // Ends the hold by hand, which spares the test the half second of waiting.
    label.timerCallback();
    EXPECT_EQ(label.getText(), "CLIP");
    EXPECT_FALSE(label.isTimerRunning());

    // A drag that starts while the return is pending keeps the number; its
    // release shows the name at once.
    setParameter(processor, "clip", 3.0f);
    const juce::Point<float> centre(50.0f, 55.0f);
    knob.mouseDown(mouseEventAt(knob, centre, centre));
    // Pressing the knob cancels the pending return; otherwise the name would come back in the
    // middle of a drag.
    EXPECT_FALSE(label.isTimerRunning());
    // 3 / 15 gives 20: pressing alone leaves the number as it was.
    EXPECT_EQ(label.getText(), "20");
    knob.mouseDrag(mouseEventAt(knob, centre.translated(0.0f, -20.0f), centre));
    // How far the value moves depends on the knob's sensitivity, so the check asks just for
    // something other than the name.
    EXPECT_NE(label.getText(), "CLIP");
    EXPECT_FALSE(label.isTimerRunning());
    knob.mouseUp(mouseEventAt(knob, centre.translated(0.0f, -20.0f), centre));
    EXPECT_EQ(label.getText(), "CLIP");
    EXPECT_FALSE(label.isTimerRunning());

    // A wheel step or a key press shows the number for the hold time.
    for (const auto& touch : {wheelStep, +[](Gui::GestureSlider& k)
                                         { k.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); }})
    {
        // Both entries of the list are plain function pointers. The unary plus converts the lambda
        // to one; without it the list would have no common type and would not compile.
        touch(knob);
        EXPECT_NE(label.getText(), "CLIP");
        EXPECT_TRUE(label.isTimerRunning());
        label.timerCallback();
        EXPECT_EQ(label.getText(), "CLIP");
    }

    // The curve control's popup text.
    EXPECT_EQ(curveControl(*editor).getTextFromValue(80.0), "SOFT / HARD: 80.0 %");
}

TEST(Editor, ClipCaptionHoldsStillUnderSteadyAutomation)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& label = caption(*editor);

    // 25 changes a second for a second: the number follows, never the name.
    int namesShown = 0;
    // Changes arrive 40 ms apart, far inside the 500 ms hold, so each one restarts the return
    // before it can fire. The last value is 0.3 * 25 = 7.5 dB, which reads as 50.
    for (int i = 1; i <= 25; ++i)
    {
        setParameter(processor, "clip", 0.3f * static_cast<float>(i));
        dispatchFor(40);
        namesShown += label.getText() == "CLIP" ? 1 : 0;
    }
    EXPECT_EQ(namesShown, 0);
    EXPECT_EQ(label.getText(), "50");
    // Longer than the hold, so the return to the name has time to happen once the changes stop.
    dispatchFor(700);
    EXPECT_EQ(label.getText(), "CLIP");
}

// Runs the five kinds of touch on both controls, ten cases in one editor. Each case switches the
// bypass on again, so it does not depend on the one before.
TEST(Editor, EveryTouchOfTheClipControlsEndsABypass)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& knob = clipKnob(*editor);
    auto& curve = curveControl(*editor);

    for (auto* control : {&knob, &curve})
        for (const auto& touch : userTouches)
        {
            SCOPED_TRACE(std::string(control == &knob ? "clip: " : "curve: ") + touch.name);
            // Values away from the ends of both ranges are set afresh, so that a touch has room to
            // move and earlier rounds do not add up.
            setParameter(processor, "clip", 5.0f);
            setParameter(processor, "clipCurve", 50.0f);
            setParameter(processor, "clipBypass", 1.0f);
            // Lets the editor take in the bypass, so the dimming checks see its finished state.
            dispatchPendingMessages();
            EXPECT_NEAR(knob.getAlpha(), 0.5f, 0.01f);
            EXPECT_NEAR(curve.getAlpha(), 0.5f, 0.01f);
            EXPECT_NEAR(caption(*editor).getAlpha(), 0.5f, 0.01f);

            touch.perform(*control);
            // The release of the bypass is posted as a message and not done inside the handler, so
            // reading the parameter before this would still find it on.
            dispatchPendingMessages();
            EXPECT_EQ(getParameter(processor, "clipBypass"), 0.0f);
            EXPECT_NEAR(knob.getAlpha(), 1.0f, 0.01f);
            EXPECT_NEAR(caption(*editor).getAlpha(), 1.0f, 0.01f);
        }

    // Without a bypass, touching the controls switches nothing on.
    dragUpwards(knob, 10.0f);
    dispatchPendingMessages();
    EXPECT_EQ(getParameter(processor, "clipBypass"), 0.0f);
}

TEST(Editor, ValuesFromTheHostNeverChangeTheBypass)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    setParameter(processor, "clipBypass", 1.0f);
    dispatchPendingMessages();

    // Attached after the bypass was set and its messages were handled, so the count starts clean
    // and covers the changes that follow.
    HostParameterChanges bypassChanges(processor, "clipBypass");
    processor.addListener(&bypassChanges);
    for (int i = 0; i < 3; ++i)
    {
        setParameter(processor, "clip", 3.0f + static_cast<float>(i));
        setParameter(processor, "clipCurve", 40.0f + static_cast<float>(i));
    }
    // Sends one change from a second thread too, since that path reaches the editor differently
    // from a change on the message thread.
    auto automation =
        std::async(std::launch::async, [&] { setParameter(processor, "clip", 12.0f); });
    automation.wait();
    // Gives the change from the other thread time to reach the knob, and a wrongly posted bypass
    // release time to be counted.
    dispatchFor(50);
    // The listener is destroyed before the processor, so it is taken off first and the processor
    // keeps no pointer to it.
    processor.removeListener(&bypassChanges);

    EXPECT_EQ(getParameter(processor, "clipBypass"), 1.0f);
    EXPECT_EQ(bypassChanges.changes.load(), 0) << "nothing written back to the host";
    EXPECT_NEAR(clipKnob(*editor).getValue(), 12.0, 1e-6) << "the knob still follows";
    EXPECT_NEAR(clipKnob(*editor).getAlpha(), 0.5f, 0.01f);
}

TEST(Editor, StateRestoredWithTheEditorOpenKeepsItsBypass)
{
    // Saves the given values through a processor of its own, so no editor is involved in making
    // the state that is compared later.
    const auto stateWith = [](std::initializer_list<std::pair<const char*, float>> values)
    {
        QuorvelAudioProcessor source;
        for (const auto& [id, value] : values)
            setParameter(source, id, value);
        juce::MemoryBlock blob;
        source.getStateInformation(blob);
        return blob;
    };
    const auto bypassed = stateWith({{"quality", 1.0f},
                                     {"input", 3.0f},
                                     {"output", -2.0f},
                                     {"clip", 9.0f},
                                     {"clipCurve", 30.0f},
                                     {"clipBypass", 1.0f}});
    const auto active = stateWith({{"quality", 0.0f},
                                   {"input", -4.0f},
                                   {"output", 1.0f},
                                   {"clip", 2.0f},
                                   {"clipCurve", 95.0f},
                                   {"clipBypass", 0.0f}});

    // Four cases: either state, restored from either thread.
    for (const bool fromAnotherThread : {false, true})
        for (const auto* saved : {&bypassed, &active})
        {
            SCOPED_TRACE(fromAnotherThread ? "restored from another thread"
                                           : "restored on the message thread");
            QuorvelAudioProcessor processor;
            // The processor begins in the opposite state, so each of the six parameters has to
            // change and the bypass is crossed in both directions.
            const auto& other = saved == &bypassed ? active : bypassed;
            processor.setStateInformation(other.getData(), static_cast<int>(other.getSize()));
            std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
            dispatchPendingMessages();

            const auto restore = [&] {
                processor.setStateInformation(saved->getData(), static_cast<int>(saved->getSize()));
            };
            if (fromAnotherThread)
                std::async(std::launch::async, restore).wait();
            else
                restore();
            // The wait is long enough for posted messages and a few timer ticks, so a late write
            // by the editor would still show in the comparison.
            dispatchFor(120);

            juce::MemoryBlock after;
            processor.getStateInformation(after);
            // A knob that answered a restored value as though a user had moved it would clear the
            // bypass, and a value rounded on its way back would differ too.
            EXPECT_EQ(after, *saved);
            EXPECT_NEAR(clipKnob(*editor).getAlpha(), saved == &bypassed ? 0.5f : 1.0f, 0.01f);
        }
}

TEST(Editor, OpenedWhileBypassedShowsTheBypassFromTheFirstPaint)
{
    QuorvelAudioProcessor opened;
    // Set before the editor exists, so no later change can tell it about the bypass. The checks
    // below run without dispatching a message, which means the dimming has to come from the
    // construction itself.
    setParameter(opened, "clipBypass", 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> fresh(opened.createEditor());
    auto* section = findChild<Gui::AnimationSection>(*fresh);
    EXPECT_TRUE(section->isBypassed());
    EXPECT_NEAR(section->getClipAnimation().getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR(clipKnob(*fresh).getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR(curveControl(*fresh).getAlpha(), 0.5f, 0.01f);
    EXPECT_NEAR(caption(*fresh).getAlpha(), 0.5f, 0.01f);

    // Exactly what an editor shows when the bypass is switched on while it is open.
    QuorvelAudioProcessor switched;
    std::unique_ptr<juce::AudioProcessorEditor> open(switched.createEditor());
    setParameter(switched, "clipBypass", 1.0f);
    dispatchPendingMessages();
    // Pixel for pixel the same: both ways into the bypass have to end in one look.
    EXPECT_EQ(differingPixels(render(*fresh), render(*open)), 0);

    QuorvelAudioProcessor active;
    std::unique_ptr<juce::AudioProcessorEditor> activeEditor(active.createEditor());
    // Shows that the zero above means something, since an editor without the bypass differs in
    // many pixels.
    EXPECT_GT(differingPixels(render(*fresh), render(*activeEditor)), 1000);

    // And the drawing stands still while audio plays.
    play(opened, 1.0f);
    // The section was bypassed from the start, so the tick leaves the activity at its first value,
    // zero, though the processor has just played a loud signal.
    section->timerCallback();
    EXPECT_EQ(section->getClipAnimation().clipActivity.load(), 0.0f);
}

TEST(Editor, ClickingTheAnimationSwitchesTheBypass)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    editor->setVisible(true); // as in a host window, so that clicks find their way
    auto* area = findChild<Gui::BypassButton>(*editor);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getBounds(), Gui::Layout::clipAnimation);
    // A point in the middle of the drawing has to reach the button, so nothing may lie on top of
    // it.
    EXPECT_EQ(editor->getComponentAt(100, 150), area);

    // The click acts on release, so sending that one event is enough. The second click further
    // down shows that it toggles.
    area->mouseUp(mouseEventFor(*area, 1));
    dispatchPendingMessages();
    EXPECT_EQ(getParameter(processor, "clipBypass"), 1.0f);
    area->mouseUp(mouseEventFor(*area, 1));
    dispatchPendingMessages();
    EXPECT_EQ(getParameter(processor, "clipBypass"), 0.0f);
}

TEST(Editor, InfoOverlayOpensFromTheTitleAndClosesOnAnyFreeClick)
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* dialog = findChild<Gui::InfoDialog>(*editor);
    ASSERT_NE(dialog, nullptr);
    editor->setVisible(true); // as in a host window, so that clicks find their way

    // Looked up by position and not by type: this also shows that the hidden dialog does not catch
    // the click.
    auto* title = dynamic_cast<juce::TextButton*>(editor->getComponentAt(100, 40));
    ASSERT_NE(title, nullptr) << "the title area takes the click";
    EXPECT_EQ(title->getBounds(), Gui::Layout::title);
    title->triggerClick();
    // triggerClick posts its click as a message, so nothing has happened until the queue has run.
    dispatchPendingMessages();
    ASSERT_TRUE(dialog->isVisible());

    // Which child a click at each place lands on.
    const auto takerAt = [&](int x, int y) { return dialog->getComponentAt(x, y); };
    // Coordinates are now relative to the dialog. One toggle button takes the clicks on the empty
    // places, and the checks below compare with this same pointer to show that the strips inside
    // the panel belong to it too.
    auto* backdrop = takerAt(100, 100);
    EXPECT_NE(dynamic_cast<juce::ToggleButton*>(backdrop), nullptr)
        << "dimmed area above the panel";
    EXPECT_EQ(takerAt(100, 420), backdrop) << "below the panel";
    EXPECT_EQ(takerAt(100, 185), backdrop) << "empty strip above the text";
    EXPECT_EQ(takerAt(100, 290), backdrop) << "between the text and the button";
    EXPECT_NE(dynamic_cast<juce::Label*>(takerAt(100, 210)), nullptr) << "version row";
    EXPECT_NE(dynamic_cast<juce::Label*>(takerAt(100, 262)), nullptr) << "notice row";
    // Taken near the left end of the row, so a link that was just as wide as its text might miss
    // it.
    auto* link = dynamic_cast<juce::HyperlinkButton*>(takerAt(30, 238));
    ASSERT_NE(link, nullptr) << "the whole link row";
    EXPECT_EQ(link->getURL().toString(false), QUORVEL_COMPANY_URL);
    auto* close = dynamic_cast<Gui::DialogButton*>(takerAt(100, 330));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(11, 306, 198, 44));

    EXPECT_EQ(dynamic_cast<juce::Label*>(takerAt(100, 210))->getText(),
              juce::String(QUORVEL_PRODUCT_NAME) + " (" + QUORVEL_VERSION + ")");
    const auto notice = dynamic_cast<juce::Label*>(takerAt(100, 262));
    EXPECT_TRUE(notice->getText().containsChar(0xa9) && notice->getText().containsChar(0x2122));
    // 198 is also the width of the close button below, and the notice has to fit into it on one
    // line at its own font size.
    EXPECT_LE(notice->getFont().getStringWidthFloat(notice->getText()), 198.0f);

    close->triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE(dialog->isVisible());

    // Opened a second time to try the other way out, through the backdrop.
    title->triggerClick();
    dispatchPendingMessages();
    dynamic_cast<juce::Button*>(backdrop)->triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE(dialog->isVisible());
}

TEST(Editor, TwoEditorsAtOnceAndOneDeletedWithTimersPending)
{
    // The processors are declared before the editors, so that they outlive them: an editor works
    // on its processor until it is destroyed.
    QuorvelAudioProcessor first;
    QuorvelAudioProcessor second;
    auto a = std::unique_ptr<juce::AudioProcessorEditor>(first.createEditor());
    auto b = std::unique_ptr<juce::AudioProcessorEditor>(second.createEditor());
    setParameter(first, "clip", 6.0f);
    setParameter(second, "clipBypass", 1.0f);
    dispatchPendingMessages();
    // Taken after the queue has run, so later differences in the first editor can come from the
    // second one alone.
    const auto firstBefore = render(*a);
    wheelStep(clipKnob(*b)); // posts a bypass release and starts the caption's hold
    EXPECT_EQ(differingPixels(render(*a), firstBefore), 0) << "the second editor's touch showed";

    // No messages may be dispatched between the wheel step and this line. The release is still
    // queued and the caption's timer still running when the editor goes, which is the case under
    // test.
    b.reset();
    // Longer than the 500 ms hold, so whatever outlived the second editor would fire now. The
    // first editor's own caption, set off by its clip change, also returns to its name in this
    // time.
    dispatchFor(700);
    EXPECT_EQ(caption(*a).getText(), "CLIP");
    EXPECT_EQ(getParameter(second, "clipBypass"), 1.0f) << "the request died with its editor";
    a.reset();
}

TEST(Editor, ScreenshotsShowTheWindowAtRestAndWhileClipping)
{
    const auto folder = juce::File(QUORVEL_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto save = [&](const juce::Image& image, const char* name)
    {
        // An output stream opened on an existing file writes at its end, so an old screenshot has
        // to go first.
        folder.getChildFile(name).deleteFile();
        juce::FileOutputStream out(folder.getChildFile(name));
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    const auto pinkIn = [](const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isPink(image.getPixelAt(x, y)) ? 1 : 0;
        return count;
    };
    const auto& knobArea = Gui::Layout::clipKnob;

    QuorvelAudioProcessor resting;
    std::unique_ptr<juce::AudioProcessorEditor> restingEditor(resting.createEditor());
    // Drawn before any audio, so the meters are empty and the knob stands at its first frame. The
    // later checks use this image as the reference.
    const auto atRest = render(*restingEditor);
    save(atRest, "editor-default.png");

    QuorvelAudioProcessor clipping;
    // The order counts: parameters first, so the signal is processed with them, then the audio,
    // then the editor, whose tick below fetches the activity that the audio left behind.
    setParameter(clipping, "clip", 9.0f);
    setParameter(clipping, "quality", 1.0f);
    play(clipping, 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> clippingEditor(clipping.createEditor());
    findChild<Gui::AnimationSection>(*clippingEditor)->timerCallback();
    const auto whileClipping = render(*clippingEditor);
    save(whileClipping, "editor-clipping.png");
    save(renderAtScale(*clippingEditor, 2.0f), "editor-clipping-2x.png");

    EXPECT_EQ(atRest.getPixelAt(30, 200).getAlpha(), 255) << "the background covers the window";
    EXPECT_EQ(pinkIn(atRest, knobArea), 0) << "clip at 0 dB: frame 0, no pink";
    EXPECT_GT(pinkIn(whileClipping, knobArea), 300) << "clip at 9 dB: the ring well filled";

    // The lamp sits at (156, 372) and is 34 pixels square, so adding 17 gives its centre.
    const auto lampCentre = [](const juce::Image& image)
    { return image.getPixelAt(156 + 17, 372 + 17); };
    EXPECT_LT(lampCentre(atRest).getSaturation(), 0.2f) << "HQ off: grey";
    EXPECT_GT(lampCentre(whileClipping).getBlue(), lampCentre(whileClipping).getGreen() + 80)
        << "HQ on: violet";

    // Two rows in each of the two meters, left and right in the window. Both rows have to be lit
    // while playing and neither at rest.
    for (const auto& meter : {juce::Point<int>(60, 499), juce::Point<int>(60, 505),
                              juce::Point<int>(168, 499), juce::Point<int>(168, 505)})
    {
        EXPECT_EQ(whileClipping.getPixelAt(meter.x, meter.y).getARGB(), 0xFFFFFFFFu)
            << meter.toString();
        EXPECT_NE(atRest.getPixelAt(meter.x, meter.y).getARGB(), 0xFFFFFFFFu) << meter.toString();
    }

    // The drawing starts at (32, 85), so this is its pixel (76, 15), the same one the opacity test
    // reads, clear of the wave.
    const auto backdrop = [](const juce::Image& image)
    { return image.getPixelAt(32 + 76, 85 + 15).getRed(); };
    // At 9 dB the backdrop's opacity is 0.4 + 0.6 * 9 / 15 = 0.76 against 0.4 at rest, which lets
    // more of its red through.
    EXPECT_GT(backdrop(whileClipping), backdrop(atRest) + 20)
        << "stronger backdrop with more drive";
}
