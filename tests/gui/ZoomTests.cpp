// The editor on scaled displays and at the user's zoom: sharp pictures from
// their 2x versions, the zoom menu, and the settings file that remembers it.

#include "GuiTestSupport.h"
#include "TestHelpers.h"
#include "gui/Layout.h"

using namespace testing_support;

namespace
{
// What a picture blitted one to one over the background looks like.
juce::Image overBackground(juce::Rectangle<int> area, const juce::Image& picture, int scale)
{
    // Areas are in panel units and pictures in device pixels, so position and size are both
    // multiplied: at scale 2 the 2x background is cropped from twice the offset.
    const auto device = area * scale;
    auto expected = Gui::pictureAt(Gui::Picture::background, scale == 2)
                        .getClippedImage(device)
                        .convertedToFormat(juce::Image::ARGB);
    // The clipped image is a view of the background's own pixels, and the conversion hands it back
    // as it is when it is already ARGB. The copy keeps the drawing below out of the picture that
    // later comparisons use.
    expected.duplicateIfShared();
    juce::Graphics g(expected);
    g.drawImageAt(picture, 0, 0);
    return expected;
}

juce::File settingsFile()
{
    return ZoomSettings::defaultFile();
}

// Forgets the remembered zoom. Only ever inside the run's own home (the test
// program makes one): a user's real settings are never touched.
void forgetZoom()
{
    const auto folder = settingsFile().getParentDirectory();
    // A failed ASSERT returns from this function at once, so nothing is deleted when the settings
    // resolve to some other folder. Keep it ahead of the recursive delete.
    ASSERT_TRUE(folder.getFullPathName().startsWith("/tmp/quorvel-tests-home-"))
        << folder.getFullPathName();
    folder.deleteRecursively();
}

// Each test starts with nothing remembered.
class Zoom : public ::testing::Test
{
protected:
    void SetUp() override { forgetZoom(); }
    void TearDown() override { forgetZoom(); }

    // Picks a zoom without showing the menu: the item IDs are the percentages themselves, and the
    // matching item's action is run directly. A percentage the menu lacks fails the test instead
    // of passing silently.
    static void choose(QuorvelAudioProcessorEditor& editor, int percent)
    {
        const auto menu = editor.createZoomMenu();
        for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
            if (items.getItem().itemID == percent)
            {
                items.getItem().action();
                return;
            }
        ADD_FAILURE() << "no menu item for " << percent << " %";
    }

    // The caller owns the editor. Declare it after its processor, as the tests here do, so that it
    // is destroyed first.
    static std::unique_ptr<QuorvelAudioProcessorEditor> open(QuorvelAudioProcessor& processor)
    {
        return std::unique_ptr<QuorvelAudioProcessorEditor>(
            dynamic_cast<QuorvelAudioProcessorEditor*>(processor.createEditor()));
    }
};
} // namespace

TEST(EditorAtScale, DrawsEveryPictureFromItsDoubleSizeVersion)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "clip", 7.5f); // frame 45: the ring half lit
    setParameter(processor, "quality", 1.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());

    const auto& wordmark = Gui::Layout::title;
    const auto& knob = Gui::Layout::clipKnob;
    const auto& lamp = Gui::Layout::hqLamp;
    const int frame = Gui::FilmstripLookAndFeel::frameFor(7.5, 0.0, 15.0);
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        const bool doubled = scale == 2;
        const auto shown = renderAtScale(*editor, static_cast<float>(scale));
        // Checked before any cropping, since the areas below are multiplied by the same scale and
        // would miss their pictures in a render of another size.
        ASSERT_EQ(shown.getWidth(), Gui::Layout::panel.getWidth() * scale);

        const auto crop = [&](juce::Rectangle<int> area)
        { return shown.getClippedImage(area * scale); };
        // The wordmark has no picture of its own: it is part of the background, so the plain
        // background crop is what must appear.
        EXPECT_EQ(differingPixels(crop(wordmark), Gui::pictureAt(Gui::Picture::background, doubled)
                                                      .getClippedImage(wordmark * scale)
                                                      .convertedToFormat(juce::Image::ARGB)),
                  0);
        // One frame of the knob's strip is 99 by 111 pixels at 1x and 198 by 222 at 2x, while the
        // frame number is the same for both.
        EXPECT_EQ(
            differingPixels(crop(knob),
                            overBackground(knob,
                                           frameOf(Gui::pictureAt(Gui::Picture::clipKnob, doubled),
                                                   frame, 99 * scale, 111 * scale),
                                           scale)),
            0);
        // The lamp is lit because quality was set to 1 above.
        EXPECT_EQ(differingPixels(
                      crop(lamp),
                      overBackground(lamp, Gui::pictureAt(Gui::Picture::lampOn, doubled), scale)),
                  0);
    }
}

TEST(EditorAtScale, DrawablePicturesFollowTheDeviceScale)
{
    // Below and at one to one the 1x picture, above it the 2x one.
    for (const float scale : {0.8f, 1.0f, 1.25f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Gui::SharpImage picture(Gui::Picture::lampOn);
        // The bounds stay at the 1x size whichever picture gets drawn, so a layout using them does
        // not depend on the display.
        EXPECT_EQ(picture.getDrawableBounds(), juce::Rectangle<float>(0.0f, 0.0f, 34.0f, 34.0f));
        juce::Image shown(juce::Image::ARGB, juce::roundToInt(34 * scale),
                          juce::roundToInt(34 * scale), true);
        {
            // The inner scope ends the Graphics before the pixels are compared, so that its
            // drawing is finished by then.
            juce::Graphics g(shown);
            picture.draw(g, 1.0f, juce::AffineTransform::scale(scale));
        }
        // At 2.0 and at 1.0 one picture pixel falls on one device pixel, so the result must equal
        // the source exactly, with no resampling.
        if (scale == 2.0f)
            EXPECT_EQ(differingPixels(shown, Gui::pictureAt(Gui::Picture::lampOn, true)), 0);
        if (scale == 1.0f)
            EXPECT_EQ(differingPixels(shown, Gui::pictureAt(Gui::Picture::lampOn, false)), 0);

        juce::Image expected(juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g(expected);
            const auto source = Gui::pictureAt(Gui::Picture::lampOn, scale > 1.0f);
            // The factor brings either source to the same drawn size: at 1.25 the 68 pixel wide 2x
            // picture is scaled by 42.5 / 68 = 0.625, at 0.8 the 34 pixel one by 0.8.
            g.drawImageTransformed(source,
                                   juce::AffineTransform::scale(34.0f * scale / source.getWidth()));
        }
        EXPECT_EQ(differingPixels(shown, expected), 0);
    }
}

TEST_F(Zoom, MenuChoiceResizesTheWindowAndNewWindowsOpenAtIt)
{
    QuorvelAudioProcessor processor;
    auto editor = open(processor);
    EXPECT_EQ(editor->getZoom(), 100);
    EXPECT_EQ(editor->getBounds(), Gui::Layout::panel);

    std::vector<juce::String> texts;
    const auto menu = editor->createZoomMenu();
    // Entries with ID 0, such as separators, cannot be chosen and are left out. The star stands
    // for the tick, which must be on the current zoom alone.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (items.getItem().itemID != 0)
            texts.push_back(items.getItem().text + (items.getItem().isTicked ? " *" : ""));
    EXPECT_EQ(texts, (std::vector<juce::String>{"100 % *", "125 %", "150 %", "200 %"}));

    // Sizes are the 218 by 523 panel times the zoom, rounded to whole pixels: 125 % gives 272.5 by
    // 653.75, so 273 by 654. Ending on 100 shows that each choice counts from the panel and not
    // from the size before it.
    const struct
    {
        int percent;
        int width;
        int height;
    } sizes[] = {{125, 273, 654}, {150, 327, 785}, {200, 436, 1046}, {100, 218, 523}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.percent);
        choose(*editor, size.percent);
        EXPECT_EQ(editor->getWidth(), size.width);
        EXPECT_EQ(editor->getHeight(), size.height);
        EXPECT_EQ(editor->getZoom(), size.percent);

        // Another instance's new window opens at the size chosen last.
        QuorvelAudioProcessor other;
        // This processor has never had an editor, so the zoom can only have reached it through
        // what the first window's choice left behind.
        auto next = open(other);
        EXPECT_EQ(next->getWidth(), size.width);
        EXPECT_EQ(next->getZoom(), size.percent);
    }
    EXPECT_TRUE(settingsFile().existsAsFile());
}

TEST_F(Zoom, AtTwiceTheSizeTheWindowIsTheSameAsOnADoubleScaleDisplay)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "clip", 9.0f);
    auto zoomed = open(processor);
    choose(*zoomed, 200);
    // Without this the second editor would open at 200 % too. The window already open keeps its
    // zoom, and both editors share one processor, so their knobs and lamps show the same values.
    forgetZoom();
    auto plain = open(processor);
    ASSERT_EQ(plain->getZoom(), 100);

    EXPECT_EQ(differingPixels(render(*zoomed), renderAtScale(*plain, 2.0f)), 0);

    // The controls keep their places on the panel: a knob's hit area grows
    // with the window.
    const auto knobArea =
        zoomed->getLocalArea(&clipKnob(*zoomed), clipKnob(*zoomed).getLocalBounds());
    // Halved, this is 59, 339, 99, 111: the knob's area on the unzoomed panel.
    EXPECT_EQ(knobArea, juce::Rectangle<int>(118, 678, 198, 222));
    // getComponentAt finds nothing in a component that is not visible. The point tested lies below
    // the 523 pixel high unzoomed panel, so only a window that has really grown can contain it.
    zoomed->setVisible(true);
    EXPECT_EQ(zoomed->getComponentAt(120, 700), &clipKnob(*zoomed));
}

TEST_F(Zoom, NeverTouchesThePluginState)
{
    QuorvelAudioProcessor processor;
    setParameter(processor, "clip", 3.0f);
    juce::MemoryBlock before;
    processor.getStateInformation(before);
    auto editor = open(processor);
    choose(*editor, 150);
    juce::MemoryBlock after;
    processor.getStateInformation(after);
    // Compared byte for byte: neither opening an editor nor zooming it may alter what a host saves
    // with its project.
    EXPECT_EQ(after, before);
}

TEST_F(Zoom, DamagedSettingsGiveOneHundredPercentAndAreRewrittenOnTheNextChoice)
{
    const struct
    {
        const char* name;
        const char* text;
    } damaged[] = {
        {"empty", ""},
        {"not XML", "zoom=150"},
        {"cut short", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"zoom\" val=\"150\""},
        {"a zoom not offered", "<PROPERTIES><VALUE name=\"zoom\" val=\"175\"/></PROPERTIES>"},
        {"a zoom with trailing text",
         "<PROPERTIES><VALUE name=\"zoom\" val=\"150abc\"/></PROPERTIES>"},
        {"another root", "<SETTINGS><VALUE name=\"zoom\" val=\"150\"/></SETTINGS>"},
        // JUCE's own parser never returns from this one.
        {"processing instruction before text", "<PROPERTIES><?x?>a</PROPERTIES>"},
        {"not UTF-8", "<PROPERTIES><VALUE name=\"zoom\xff\" val=\"150\"/></PROPERTIES>"},
    };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.name);
        // SetUp deleted this folder, so it has to exist again before a file can be put in it.
        settingsFile().getParentDirectory().createDirectory();
        // Written as raw bytes, so that the invalid 0xff of the last case reaches the file without
        // any text conversion.
        ASSERT_TRUE(settingsFile().replaceWithData(d.text, std::strlen(d.text)));

        QuorvelAudioProcessor processor;
        auto editor = open(processor);
        EXPECT_EQ(editor->getZoom(), 100);
        EXPECT_EQ(editor->getWidth(), 218);

        choose(*editor, 125);
        // A fresh ZoomSettings has to find the choice in the file, which the editor's own zoom
        // would not prove.
        EXPECT_EQ(ZoomSettings().load(), 125) << "the file was rewritten";
    }

    // A folder where the file belongs: unreadable and unwritable.
    settingsFile().deleteFile();
    // Creating a file inside makes the settings path itself a folder, and since it is not empty an
    // ordinary delete cannot clear it away. The file left by the loop had to go first.
    ASSERT_TRUE(settingsFile().getChildFile("inside").create());
    QuorvelAudioProcessor processor;
    auto editor = open(processor);
    EXPECT_EQ(editor->getZoom(), 100);
    choose(*editor, 150);
    EXPECT_EQ(editor->getWidth(), 327) << "a failed write still zooms this window";
    // Nothing could be stored, so loading still gives the default although the window is at 150 %.
    EXPECT_EQ(ZoomSettings().load(), 100);
}

TEST_F(Zoom, AFailedWriteChangesNothingElse)
{
    // The settings' folder cannot be made: a file stands in its place.
    const auto blocked = settingsFile().getParentDirectory();
    // SetUp may have left nothing of this path, and the blocking file needs a folder to stand in.
    ASSERT_TRUE(blocked.getParentDirectory().createDirectory());
    ASSERT_TRUE(blocked.replaceWithText("not a folder"));
    QuorvelAudioProcessor processor;
    auto editor = open(processor);
    choose(*editor, 200);
    EXPECT_EQ(editor->getWidth(), 436);
    // The failed save must not delete or replace what stands in its way.
    EXPECT_EQ(blocked.loadFileAsString(), "not a folder");
    EXPECT_FALSE(ZoomSettings().save(150));
    EXPECT_FALSE(ZoomSettings().save(175)) << "only the offered sizes are remembered";
    blocked.deleteFile();
}
