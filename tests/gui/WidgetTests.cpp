// The editor's widgets rendered offscreen: what a user would see for the
// values and states that matter.

#include "GuiTestSupport.h"
#include "gui/AuxSlider.h"
#include "gui/BaseLookAndFeel.h"
#include "gui/BypassButton.h"
#include "gui/DialogButton.h"
#include "gui/ImageToggleButton.h"
#include "gui/Layout.h"
#include "gui/MainSlider.h"
#include "gui/Meter.h"
#include "gui/SliderLabel.h"

using namespace testing_support;

// Renders single widgets into transparent images, without a window, and checks the pixels against
// embedded pictures, computed positions or expected colours. States are set directly on the
// widget, and values without notification, so that only drawing is exercised. Clicks are posted to
// the message queue, so the tests that click call dispatchPendingMessages before they read the
// resulting toggle state. Look-and-feels are declared ahead of the components that point at them,
// and are detached before they go out of scope.
TEST(Palette, ColoursComeFromTheirTexts)
{
    EXPECT_EQ(Gui::accentColour.getARGB(), 0xFFF0235Cu);
    EXPECT_EQ(Gui::captionColour.getARGB(), 0xFFB9B9BAu);
    // The text is read as hexadecimal with alpha first: FF is opaque, then red 30, green 30, blue
    // 34. A leading # is not a hex digit and must not change the result.
    EXPECT_EQ(juce::Colour::fromString("FF303034").getARGB(), 0xFF303034u);
    EXPECT_EQ(juce::Colour::fromString("#FF303034"), juce::Colour::fromString("FF303034"));
}

TEST(BaseLookAndFeel, InstallsTheEmbeddedFaceForEveryDefaultFontAndKeepsIt)
{
    {
        Gui::BaseLookAndFeel lookAndFeel;
        EXPECT_EQ(juce::Font(12.0f).getTypefacePtr()->getName(), "Barlow");
    }
    // The look-and-feel is already destroyed here, so the face has to be kept alive by something
    // that outlives it.
    EXPECT_EQ(juce::Font(15.0f).getTypefacePtr()->getName(), "Barlow");
    // One face for the process, however many editors come and go.
    const juce::Typeface::Ptr first = juce::Font(12.0f).getTypefacePtr();
    {
        Gui::BaseLookAndFeel another;
        // This compares pointers, not names: a second look-and-feel that loaded its own copy of
        // the same face would fail.
        EXPECT_EQ(juce::Font(12.0f).getTypefacePtr(), first);
    }
    EXPECT_EQ(juce::Font(13.0f, juce::Font::plain)
                  .withExtraKerningFactor(0.15f)
                  .getTypefacePtr()
                  ->getName(),
              "Barlow");
}

namespace
{
// One expected cell of a filmstrip. Frames count from 0 along rows of nine, as frameOf cuts them:
// frame 45 is column 0 of row 5.
struct FrameCase
{
    Gui::Picture filmstrip;
    double value;
    int frame;
};

// Builds a slider with the range and size that belong to its picture. The size must equal one
// filmstrip cell, because the test cuts the expected cell with the slider's own width and height.
std::unique_ptr<Gui::MainSlider> mainSlider(Gui::Picture filmstrip, double value)
{
    auto slider = std::make_unique<Gui::MainSlider>(filmstrip);
    if (filmstrip == Gui::Picture::clipKnob)
    {
        slider->setRange(0.0, 15.0, 0.01);
        slider->setSize(Gui::Layout::clipKnob.getWidth(), Gui::Layout::clipKnob.getHeight());
    }
    else
    {
        slider->setRange(0.0, 100.0, 1.0);
        slider->setSize(Gui::Layout::curveControl.getWidth(),
                        Gui::Layout::curveControl.getHeight());
    }
    // The range has to be set first, since a slider clamps its value to the current range: 80
    // against JUCE's default range of 0 to 10 would end up as 10.
    slider->setValue(value, juce::dontSendNotification);
    return slider;
}

constexpr auto knob = Gui::Picture::clipKnob;
constexpr auto curve = Gui::Picture::curveControl;
} // namespace

TEST(MainSlider, ShowsTheFilmstripCellOfItsValue)
{
    // The frames fit the value's proportion times 89, rounded up. For the knob, 0.01 gives 0.06
    // and so frame 1, and 7.5 gives 44.5 and so 45. For the curve, 80 gives 71.2 and so 72, where
    // rounding to nearest would give 71. Only the minimum shows frame 0.
    const FrameCase cases[] = {
        {knob, 0.0, 0},     {knob, 0.01, 1}, {knob, 7.5, 45},   {knob, 15.0, 89},
        {curve, 0.0, 0},    {curve, 1.0, 1}, {curve, 50.0, 45}, {curve, 80.0, 72},
        {curve, 100.0, 89}, {curve, 8.0, 8}, {curve, 10.0, 9},
    };
    const auto strip = [](Gui::Picture filmstrip)
    {
        return filmstrip == knob
                   ? embeddedImage(BinaryData::clip_slider_png, BinaryData::clip_slider_pngSize)
                   : embeddedImage(BinaryData::clip_curve_slider_png,
                                   BinaryData::clip_curve_slider_pngSize);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.filmstrip == knob ? "knob" : "curve") << " value " << c.value);
        auto slider = mainSlider(c.filmstrip, c.value);
        const auto shown = render(*slider);
        const auto expected =
            frameOf(strip(c.filmstrip), c.frame, slider->getWidth(), slider->getHeight());
        // The match must be exact. A difference in size returns -1, which fails here as well.
        EXPECT_EQ(differingPixels(shown, expected), 0) << "expected frame " << c.frame;
    }
}

TEST(MainSlider, DisabledKnobIsDrawnAtHalfOpacity)
{
    auto enabled = mainSlider(knob, 7.5);
    auto disabled = mainSlider(knob, 7.5);
    disabled->setEnabled(false);
    const auto full = render(*enabled);
    const auto half = render(*disabled);
    // Sums are compared because halving 8-bit alpha rounds at each pixel; the result may lie
    // between 49 and 51 percent of the enabled sum. render ignores the component's own alpha, so
    // the fading has to happen in the painting itself.
    EXPECT_NEAR(alphaSum(half), 0.5 * alphaSum(full), 0.01 * alphaSum(full));
}

TEST(MainSlider, PopupFontAndPlacement)
{
    Gui::MainSlider slider(curve);
    // The cast to a reference throws if the slider has installed a look-and-feel of another type,
    // so it is a check too.
    auto& lookAndFeel = dynamic_cast<Gui::FilmstripLookAndFeel&>(slider.getLookAndFeel());
    EXPECT_EQ(lookAndFeel.getSliderPopupPlacement(slider), juce::BubbleComponent::above);
    const auto font = lookAndFeel.getSliderPopupFont(slider);
    EXPECT_EQ(font.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.15f);
    EXPECT_EQ(lookAndFeel.findColour(juce::BubbleComponent::backgroundColourId).getARGB(),
              0xFF303034u);
    EXPECT_TRUE(lookAndFeel.findColour(juce::BubbleComponent::outlineColourId).isTransparent());
}

TEST(AuxSlider, MarkerPointsWhereTheValueSays)
{
    // The 2 x 2 marker sits 4 pixels above the centre and turns with the
    // knob's angle: about seven o'clock at -20 dB, twelve at 0 dB, five at +20 dB.
    for (const double value : {-20.0, 0.0, 20.0})
    {
        SCOPED_TRACE(value);
        Gui::AuxSlider knob;
        knob.setRange(-20.0, 20.0, 0.01);
        knob.setValue(value, juce::dontSendNotification);
        knob.setSize(20, 20);
        const auto image = render(knob);

        const auto params = knob.getRotaryParameters();
        const double angle =
            params.startAngleRadians + knob.valueToProportionOfLength(value) *
                                           (params.endAngleRadians - params.startAngleRadians);
        // The angle runs clockwise from twelve o'clock and y grows downwards, hence sine for x and
        // minus cosine for y. Pointing straight up gives (10, 6).
        const juce::Point<double> expected(10.0 + 4.0 * std::sin(angle),
                                           10.0 - 4.0 * std::cos(angle));

        // The marker is the only ink within 6 pixels of the centre.
        double sumX = 0.0, sumY = 0.0, weight = 0.0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
            {
                const juce::Point<double> centre(x + 0.5, y + 0.5);
                // Distances are measured from pixel centres, so the 20 x 20 image has its middle
                // at (10, 10). Pixels farther out are skipped to keep other ink from pulling the
                // average away from the marker.
                if (centre.getDistanceFrom({10.0, 10.0}) > 6.0)
                    continue;
                const double alpha = image.getPixelAt(x, y).getFloatAlpha();
                sumX += alpha * centre.x;
                sumY += alpha * centre.y;
                weight += alpha;
            }
        // A fully opaque 2 x 2 marker would add up to 4. Requiring more than 2 catches a missing
        // marker and keeps the divisions below away from zero.
        ASSERT_GT(weight, 2.0);
        // The alpha-weighted mean position tolerates antialiasing: a turned marker spreads over
        // several pixels, but its centre stays within half a pixel.
        EXPECT_NEAR(sumX / weight, expected.x, 0.5);
        EXPECT_NEAR(sumY / weight, expected.y, 0.5);
    }
}

TEST(ImageToggleButton, ShowsTheLampForItsStateOnATransparentBackground)
{
    Gui::ImageToggleButton lamp;
    lamp.setSize(34, 34);
    EXPECT_EQ(lamp.getName(), "toggleButton");
    EXPECT_TRUE(lamp.getClickingTogglesState());

    const auto off = embeddedImage(BinaryData::hq_off_png, BinaryData::hq_off_pngSize);
    const auto on = embeddedImage(BinaryData::hq_on_png, BinaryData::hq_on_pngSize);

    // Drawn through a drawable: equal to the picture up to rounding.
    EXPECT_LE(largestDifference(render(lamp), off), 2);

    lamp.setState(juce::Button::buttonOver);
    const auto hovered = render(lamp);
    // Hovering must add at least 2 percent of brightness, while the corner pixel stays
    // transparent, so the highlight does not come from a filled background.
    EXPECT_GT(brightnessSum(hovered), brightnessSum(off) * 1.02);
    EXPECT_EQ(hovered.getPixelAt(0, 0).getAlpha(), 0);

    lamp.setState(juce::Button::buttonDown);
    const auto pressed = render(lamp);
    // The pressed picture shrinks from 34 to 32.4 in both directions, so its alpha falls with the
    // square of the scale, to about 0.908 of the normal sum.
    const double scale = 32.4 / 34.0;
    EXPECT_NEAR(alphaSum(pressed), alphaSum(off) * scale * scale, alphaSum(off) * 0.03);
    EXPECT_EQ(pressed.getPixelAt(0, 0).getAlpha(), 0);

    // Leaves the pressed look first, so that the toggle state alone decides which picture is
    // drawn.
    lamp.setState(juce::Button::buttonNormal);
    lamp.setToggleState(true, juce::dontSendNotification);
    EXPECT_LE(largestDifference(render(lamp), on), 2);

    // A click flips the state (the framework flashes the button down for a
    // moment, which is not what is being checked here).
    lamp.triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE(lamp.getToggleState());
    lamp.setState(juce::Button::buttonNormal);
    EXPECT_LE(largestDifference(render(lamp), off), 2);
}

TEST(BypassButton, DrawsNothingAndClicksItsTargetOnRelease)
{
    juce::ToggleButton target;
    target.setClickingTogglesState(true);
    Gui::BypassButton area(target);
    area.setSize(152, 152);
    EXPECT_EQ(alphaSum(render(area)), 0.0);
    // render ignores a component's own alpha, so the check above shows that nothing is painted,
    // and this one that the component is fully transparent as well.
    EXPECT_EQ(area.getAlpha(), 0.0f);

    area.mouseUp(mouseEventFor(area, 1));
    EXPECT_FALSE(target.getToggleState()) << "the click is posted, not immediate";
    dispatchPendingMessages();
    EXPECT_TRUE(target.getToggleState());

    // A double-click releases twice: on, then off again.
    area.mouseUp(mouseEventFor(area, 1));
    area.mouseUp(mouseEventFor(area, 2));
    // Both releases are queued before either is handled. The target is on at this point, so two
    // flips bring it back to on, while a single one would leave it off.
    dispatchPendingMessages();
    EXPECT_TRUE(target.getToggleState());
}

TEST(DialogButton, IsAFlatRectangleThatLightensUnderThePointerAndWhenPressed)
{
    Gui::DialogButton button("CLOSE", "FF252528");
    button.setSize(198, 44);
    EXPECT_EQ(button.getName(), "CLOSE");
    EXPECT_EQ(button.getButtonText(), "CLOSE");

    // Draws the button in one state and returns its fill, sampled near the left edge at mid
    // height, away from the centre. Opposite corners must equal that sample, which rounded corners
    // or an outline would break.
    const auto fillAt = [&](juce::Button::ButtonState state)
    {
        button.setState(state);
        const auto image = render(button);
        EXPECT_EQ(image.getPixelAt(0, 0), image.getPixelAt(4, 22)) << "square corners";
        EXPECT_EQ(image.getPixelAt(197, 43), image.getPixelAt(4, 22));
        return image.getPixelAt(4, 22);
    };

    const auto normal = fillAt(juce::Button::buttonNormal);
    const auto over = fillAt(juce::Button::buttonOver);
    const auto down = fillAt(juce::Button::buttonDown);
    EXPECT_EQ(normal.getARGB(), 0xFF252528u);
    // contrasting moves a colour away from its own brightness, so this dark fill gets lighter, and
    // 0.2 takes it further than 0.05.
    EXPECT_EQ(over, juce::Colour(0xFF252528).contrasting(0.05f));
    EXPECT_EQ(down, juce::Colour(0xFF252528).contrasting(0.2f));
    EXPECT_GT(over.getBrightness(), normal.getBrightness());
    EXPECT_GT(down.getBrightness(), over.getBrightness());
}

TEST(Meter, BarWidthFollowsTheLevelOverSixtyDecibels)
{
    const struct
    {
        // The width is 44 * (level + 60) / 60, limited to 0 and 44: -45 gives 11, and 3 is held at
        // 44. At -59 the result is 0.73, and the expected 0 means that the fraction is dropped,
        // not rounded.
        float level;
        int width;
    } cases[] = {{0.0f, 44},  {3.0f, 44},  {-30.0f, 22}, {-45.0f, 11},
                 {-59.0f, 0}, {-60.0f, 0}, {-100.0f, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        // The meter gets its level through this callback, which refers to the loop's case; the
        // case outlives the meter.
        Gui::Meter meter([&] { return c.level; });
        meter.setSize(44, 4);
        const auto image = render(meter);
        int width = 0;
        // Counts the columns that are at least half opaque along one row inside the 4-pixel
        // height.
        for (int x = 0; x < 44; ++x)
            width += image.getPixelAt(x, 2).getAlpha() >= 128 ? 1 : 0;
        EXPECT_EQ(width, c.width);
        if (c.width > 0)
        {
            EXPECT_EQ(image.getPixelAt(c.width / 2, 0).getAlpha() > 0, true) << "full height";
            EXPECT_EQ(image.getPixelAt(c.width / 2, 2).getARGB(), 0xFFFFFFFFu);
        }
    }
}

TEST(SliderLabel, ShowsItsCaptionAndNeverStartsEditing)
{
    Gui::BaseLookAndFeel lookAndFeel;
    Gui::SliderLabel label("CLIP");
    // The label holds a plain pointer and does not own the look-and-feel, so it is detached again
    // at the end of the test.
    label.setLookAndFeel(&lookAndFeel);
    label.setSize(60, 16);
    EXPECT_EQ(label.getText(), "CLIP");
    EXPECT_EQ(label.initialText, "CLIP");
    EXPECT_EQ(label.getName(), "CLIP");
    EXPECT_EQ(label.findColour(juce::Label::textColourId), Gui::captionColour);
    EXPECT_EQ(label.getFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(label.getFont().getExtraKerningFactor(), 0.3f);
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);

    // The text is drawn centred, in the caption colour.
    const auto image = render(label);
    // The bounds start crossed over, so a label that draws nothing leaves right below left and
    // stops at the assertion.
    int left = 60, right = -1;
    juce::Colour mostOpaque;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            if (pixel.getAlpha() > 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            // Glyph edges are antialiased, and colour read back from faint pixels is imprecise, so
            // the most opaque pixel stands for the text colour.
            if (pixel.getAlpha() > mostOpaque.getAlpha())
                mostOpaque = pixel;
        }
    ASSERT_GE(right, left);
    // Columns 0 to 59 have their middle at 29.5; the 2 pixels of tolerance leave room for uneven
    // space around the glyphs.
    EXPECT_NEAR((left + right) / 2.0, 29.5, 2.0);
    EXPECT_GT(mostOpaque.getAlpha(), 200);
    EXPECT_NEAR(mostOpaque.getRed(), Gui::captionColour.getRed(), 3);
    EXPECT_NEAR(mostOpaque.getBlue(), Gui::captionColour.getBlue(), 3);

    label.mouseDoubleClick(mouseEventFor(label, 2));
    label.mouseUp(mouseEventFor(label, 1));
    EXPECT_FALSE(label.isBeingEdited());
    label.setLookAndFeel(nullptr);
}

// Every widget that installs a look-and-feel removes it before the
// look-and-feel dies; with JUCE's checks compiled in, a component left
// pointing at a dead look-and-feel fails this test.
TEST(LookAndFeelLifetimes, WidgetsAndTheirParentsComeAndGoInAnyOrder)
{
    // Declared before the parent, so it is destroyed after it.
    Gui::BaseLookAndFeel base;
    juce::Component parent;
    parent.setLookAndFeel(&base);
    parent.setBounds(Gui::Layout::panel);
    {
        Gui::MainSlider clip(knob);
        Gui::MainSlider curveControl(curve);
        Gui::AuxSlider input;
        Gui::DialogButton close("CLOSE", "FF252528");
        Gui::SliderLabel caption("CLIP");
        for (juce::Component* child : std::initializer_list<juce::Component*>{
                 &clip, &curveControl, &input, &close, &caption})
        {
            // The size only has to be non-empty, so that each widget really paints when the parent
            // is rendered.
            child->setSize(40, 40);
            parent.addAndMakeVisible(child);
        }
        // The widgets draw with their own look-and-feel, not their parent's.
        for (juce::Component* widget :
             std::initializer_list<juce::Component*>{&clip, &curveControl, &input, &close})
            EXPECT_NE(&widget->getLookAndFeel(), &base);
        render(parent);
    }
    // The widgets were destroyed at the brace above while the parent still lived; a JUCE component
    // takes itself out of its parent in its destructor.
    EXPECT_EQ(parent.getNumChildComponents(), 0) << "every widget left its parent as it went";
    {
        // A widget with no parent draws all the same, with its own.
        auto orphan = std::make_unique<Gui::MainSlider>(knob);
        orphan->setSize(Gui::Layout::clipKnob.getWidth(), Gui::Layout::clipKnob.getHeight());
        EXPECT_NE(&orphan->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        const auto drawn = render(*orphan);
        const auto corner = drawn.getPixelAt(0, 0);
        bool painted = false;
        // Stops at the first pixel that differs from the corner, which is enough to show that the
        // image is not one flat colour.
        for (int y = 0; y < drawn.getHeight() && !painted; ++y)
            for (int x = 0; x < drawn.getWidth() && !painted; ++x)
                painted = drawn.getPixelAt(x, y) != corner;
        EXPECT_TRUE(painted) << "the knob is drawn";
    }
    parent.setLookAndFeel(nullptr);
}
