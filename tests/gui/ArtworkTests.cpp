// The embedded pictures and typeface: formats, sizes, and what a user sees
// at the places the editor relies on.

#include "GuiTestSupport.h"
#include "gui/Layout.h"

#include <optional>

using namespace testing_support;

namespace
{
// Ties the bytes of one embedded PNG to the pixel size its decoded image must have. The size field
// counts bytes, while width and height are pixels; name is the trace text that says which picture
// failed.
struct PictureFacts
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
};

// The two slider pictures are sheets of 90 frames: 891 by 1110 has room for nine by ten cells of
// 99 by 111, and 810 by 270 for nine by ten cells of 90 by 27. Each 2x entry has exactly double
// the width and height of its plain one, so a size changed in one has to change in the other.
const PictureFacts pngs[] = {
    {"clip_slider", BinaryData::clip_slider_png, BinaryData::clip_slider_pngSize, 891, 1110},
    {"clip_curve_slider", BinaryData::clip_curve_slider_png, BinaryData::clip_curve_slider_pngSize,
     810, 270},
    {"hq_on", BinaryData::hq_on_png, BinaryData::hq_on_pngSize, 34, 34},
    {"hq_off", BinaryData::hq_off_png, BinaryData::hq_off_pngSize, 34, 34},
    {"clip_animation_background", BinaryData::clip_animation_background_png,
     BinaryData::clip_animation_background_pngSize, 152, 152},
    {"small_knob", BinaryData::small_knob_png, BinaryData::small_knob_pngSize, 20, 20},
    {"clip_slider_2x", BinaryData::clip_slider_2x_png, BinaryData::clip_slider_2x_pngSize, 1782,
     2220},
    {"clip_curve_slider_2x", BinaryData::clip_curve_slider_2x_png,
     BinaryData::clip_curve_slider_2x_pngSize, 1620, 540},
    {"hq_on_2x", BinaryData::hq_on_2x_png, BinaryData::hq_on_2x_pngSize, 68, 68},
    {"hq_off_2x", BinaryData::hq_off_2x_png, BinaryData::hq_off_2x_pngSize, 68, 68},
    {"clip_animation_background_2x", BinaryData::clip_animation_background_2x_png,
     BinaryData::clip_animation_background_2x_pngSize, 304, 304},
    {"small_knob_2x", BinaryData::small_knob_2x_png, BinaryData::small_knob_2x_pngSize, 40, 40},
};

// Decoded on the first call and kept for the rest of the run, so callers share one image by
// reference.
const juce::Image& background()
{
    static const auto image =
        embeddedImage(BinaryData::background_jpg, BinaryData::background_jpgSize);
    return image;
}

// Scans the area row by row, far edges excluded, and stops at the first pixel that passes. An
// empty area gives false.
bool anyPixel(const juce::Image& image, juce::Rectangle<int> area,
              const std::function<bool(juce::Colour)>& test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test(image.getPixelAt(x, y)))
                return true;
    return false;
}

// The first and last rows and columns where ink shows within an area.
juce::Rectangle<int> inkExtent(const juce::Image& image, juce::Rectangle<int> area,
                               const std::function<bool(juce::Colour)>& isInk)
{
    // The edges start inside out, so the first ink pixel sets all four. With no ink at all the
    // left edge stays at the area's right end and the right edge at its left end, which fails the
    // caller's position checks.
    int left = area.getRight(), right = area.getX() - 1;
    int top = area.getBottom(), bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk(image.getPixelAt(x, y)))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The loop keeps the last ink column and row, while a rectangle's far edges are exclusive,
    // hence the added one: ink in the single pixel (5, 7) gives a rectangle at (5, 7) of width 1
    // and height 1.
    return juce::Rectangle<int>::leftTopRightBottom(left, top, right + 1, bottom + 1);
}

bool isLight(juce::Colour pixel)
{
    return pixel.getPerceivedBrightness() > 0.35f;
}

// Compares red, green and blue one by one and ignores alpha. The tolerance is inclusive: for
// 0xFF141318 and 4, a red from 16 to 24 passes. The channel bytes widen to int before the
// subtraction, so a darker pixel gives a negative difference and does not wrap.
bool near(juce::Colour pixel, juce::uint32 argb, int tolerance)
{
    const juce::Colour expected(argb);
    return std::abs(pixel.getRed() - expected.getRed()) <= tolerance &&
           std::abs(pixel.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(pixel.getBlue() - expected.getBlue()) <= tolerance;
}
} // namespace

TEST(Artwork, PngsAreEightBitRgbaNotInterlacedAtTheirSizes)
{
    for (const auto& png : pngs)
    {
        SCOPED_TRACE(png.name);
        const auto* bytes = reinterpret_cast<const unsigned char*>(png.data);
        // A PNG begins with an 8-byte signature and a 25-byte header chunk, 33 bytes together, so
        // past this check the fixed offsets read below lie within the data.
        ASSERT_GT(png.size, 33);
        // Byte 0 of the signature is 0x89, which is not a letter, so the comparison starts at byte
        // 1.
        EXPECT_EQ(std::string(png.data + 1, 3), "PNG");
        // The header's fields start at byte 16: four bytes of width, four of height, then depth at
        // 24, colour type at 25, compression at 26, filter at 27 and interlace at 28.
        EXPECT_EQ(bytes[24], 8); // bit depth
        EXPECT_EQ(bytes[25], 6); // colour type: RGBA
        EXPECT_EQ(bytes[28], 0); // not interlaced

        const auto image = embeddedImage(png.data, png.size);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), png.width);
        EXPECT_EQ(image.getHeight(), png.height);
        // Transparent outside the drawn shapes.
        EXPECT_EQ(image.getPixelAt(0, png.height - 1).getAlpha(), 0);
    }
}

// The raw bytes show which kind of JPEG this is, then the decoded image is probed for panel
// colours, lettering, plain gaps and meter grooves. Most probes are absolute pixels, so a redrawn
// background needs new numbers here.
TEST(Artwork, BackgroundIsABaselineJpegWithItsPanelsCaptionsAndGrooves)
{
    // The explicit length matters: built from the pointer alone, the string would end at the first
    // zero byte.
    const std::string jpeg(BinaryData::background_jpg,
                           static_cast<size_t>(BinaryData::background_jpgSize));
    const auto startOfFrame = jpeg.find("\xFF\xC0");
    ASSERT_NE(startOfFrame, std::string::npos) << "baseline frame marker";
    // Inside compressed JPEG data a 0xFF byte is followed by a stuffed zero or a restart marker,
    // so this pair does not turn up there by chance.
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "not progressive";
    // Counted from the marker: two bytes of marker, two of length, one of precision, two of height
    // and two of width put the component count at offset 9.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[startOfFrame + 9]), 3) << "three colour components";

    const auto& image = background();
    ASSERT_EQ(image.getWidth(), 218);
    ASSERT_EQ(image.getHeight(), 523);

    // The tolerances leave room for the small colour shifts of lossy compression.
    EXPECT_TRUE(near(image.getPixelAt(30, 200), 0xFF141318, 4));
    EXPECT_TRUE(near(image.getPixelAt(30, 285), 0xFF212025, 5));
    EXPECT_TRUE(near(image.getPixelAt(30, 521), 0xFF121214, 5));

    // The lettering's ink fills its box to within a pixel on every side
    // (anti-aliased edges count as ink from about a third of full coverage), and nothing else
    // is drawn around it.
    const auto brighterThan = [](float level)
    { return [level](juce::Colour c) { return c.getPerceivedBrightness() > level; }; };
    // Red has to lead green by more than 40, so grey or white pixels do not count however bright
    // they are.
    const auto pinkInk = [](juce::Colour c)
    { return c.getRed() > 95 && c.getRed() > c.getGreen() + 40; };
    const struct
    {
        const char* text;
        juce::Rectangle<int> box;
        std::function<bool(juce::Colour)> isInk;
    } lettering[] = {
        {"BRASK", {54, 22, 112, 20}, brighterThan(0.33f)},
        {"QUORVEL", {73, 54, 71, 10}, pinkInk},
        {"HQ", {187, 385, 14, 10}, brighterThan(0.25f)},
        {"IN", {11, 498, 10, 8}, brighterThan(0.25f)},
        {"OUT", {109, 497, 20, 9}, brighterThan(0.25f)},
    };
    for (const auto& l : lettering)
    {
        SCOPED_TRACE(l.text);
        // Four extra pixels on each side let ink outside the box show up. The HQ box runs from x
        // 187 to 201, so columns 183 to 204 are scanned, and a stray mark at 184 would become the
        // first column and miss 187 by more than one.
        const auto ink = inkExtent(image, l.box.expanded(4), l.isInk);
        EXPECT_NEAR(ink.getX(), l.box.getX(), 1) << "first column";
        EXPECT_NEAR(ink.getRight(), l.box.getRight(), 1) << "last column";
        EXPECT_NEAR(ink.getY(), l.box.getY(), 1) << "first row";
        EXPECT_NEAR(ink.getBottom(), l.box.getBottom(), 1) << "last row";
    }
    // These two strips are the gaps just above and just below the BRASK lettering, whose box
    // covers rows 22 to 41.
    EXPECT_FALSE(anyPixel(image, {40, 10, 140, 10}, isLight));
    EXPECT_FALSE(anyPixel(image, {40, 46, 140, 6}, isLight));
    EXPECT_FALSE(anyPixel(image, {150, 380, 30, 20}, brighterThan(0.25f))) << "lamp area is plain";

    for (const auto& groove : Gui::Layout::meters)
    {
        // Both samples share a column, one at the groove's centre and one two rows above its top
        // edge, so the check rests on contrast and not on the exact shade of the panel.
        const auto centre = groove.getCentre();
        const auto inside = image.getPixelAt(centre.x, centre.y).getPerceivedBrightness();
        const auto beside = image.getPixelAt(centre.x, groove.getY() - 2).getPerceivedBrightness();
        EXPECT_GT(inside, beside + 0.05f) << groove.toString();
    }
}

TEST(Artwork, KnobFramesFillThePinkRingMonotonically)
{
    const auto strip = embeddedImage(BinaryData::clip_slider_png, BinaryData::clip_slider_pngSize);
    // Starts below zero so that frame 0, which must hold no pink, still counts as an increase.
    int previous = -1;
    for (int frame = 0; frame < 90; ++frame)
    {
        const auto cell = frameOf(strip, frame, 99, 111);
        int pink = 0;
        for (int y = 0; y < 111; ++y)
            for (int x = 0; x < 99; ++x)
                pink += isPink(cell.getPixelAt(x, y)) ? 1 : 0;
        if (frame == 0)
            EXPECT_EQ(pink, 0);
        // Strictly more: each step has to add at least one pink pixel, so a repeated or swapped
        // frame fails.
        EXPECT_GT(pink, previous) << "frame " << frame;
        previous = pink;
    }
}

TEST(Artwork, CurveHandleTravelsLeftToRightAcrossTheFrames)
{
    const auto strip =
        embeddedImage(BinaryData::clip_curve_slider_png, BinaryData::clip_curve_slider_pngSize);
    // A mean gives fractions of a pixel, which the strict rise below needs: 71 pixels of travel
    // over 89 steps is about 0.8 pixels a frame. Without a matching pixel the result is -1, which
    // fails the end position checks.
    const auto handleX = [&](int frame)
    {
        // The handle is the light-grey disc: the mean x of its pixels.
        const auto cell = frameOf(strip, frame, 90, 27);
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 90; ++x)
            {
                const auto pixel = cell.getPixelAt(x, y);
                // Opaque, nearly colourless and bright at once: this leaves out half-transparent
                // edges, coloured parts and dark greys that would pull the mean aside.
                if (pixel.getAlpha() > 200 && pixel.getSaturation() < 0.1f &&
                    pixel.getBrightness() > 0.6f)
                {
                    sum += x;
                    ++count;
                }
            }
        return count > 0 ? sum / count : -1.0;
    };

    EXPECT_NEAR(handleX(0), 9.0, 1.5);
    EXPECT_NEAR(handleX(89), 80.0, 1.5);
    for (int frame = 1; frame < 90; ++frame)
        EXPECT_GT(handleX(frame), handleX(frame - 1)) << frame;
}

TEST(Artwork, SmallPicturesShowTheirShapes)
{
    const auto knob = embeddedImage(BinaryData::small_knob_png, BinaryData::small_knob_pngSize);
    // PNG is lossless, so these pixels can be compared exactly; they must be flat, opaque grey.
    for (const auto& marker : {juce::Point<int>(9, 5), juce::Point<int>(10, 6)})
        EXPECT_EQ(knob.getPixelAt(marker.x, marker.y).getARGB(), 0xFF9F9F9Fu);
    EXPECT_GT(knob.getPixelAt(10, 0).getAlpha(), 100) << "ring touches the top edge";
    EXPECT_GT(knob.getPixelAt(0, 10).getAlpha(), 100) << "ring touches the left edge";
    EXPECT_EQ(knob.getPixelAt(10, 10).getAlpha(), 0) << "open centre";

    const auto on = embeddedImage(BinaryData::hq_on_png, BinaryData::hq_on_pngSize);
    // Next to the centre of the 34 by 34 lamp. Blue far above green, with red above green too,
    // makes the light violet and not plain blue.
    const auto lit = on.getPixelAt(17, 18);
    EXPECT_GT(lit.getBlue(), lit.getGreen() + 80);
    EXPECT_GT(lit.getRed(), lit.getGreen());
    EXPECT_GT(on.getPixelAt(17, 27).getAlpha(), 0) << "glow around the dot";

    const auto off = embeddedImage(BinaryData::hq_off_png, BinaryData::hq_off_pngSize);
    EXPECT_TRUE(near(off.getPixelAt(17, 17), 0xFF555555, 16));
    EXPECT_LT(off.getPixelAt(17, 22).getPerceivedBrightness(),
              off.getPixelAt(17, 17).getPerceivedBrightness());
    // The lit lamp has glow in this same pixel, so it tells the two pictures apart by shape as
    // well as by colour.
    EXPECT_EQ(off.getPixelAt(17, 27).getAlpha(), 0);

    const auto backdrop = embeddedImage(BinaryData::clip_animation_background_png,
                                        BinaryData::clip_animation_background_pngSize);
    EXPECT_TRUE(near(backdrop.getPixelAt(76, 76), 0xFFCE1C4A, 8));
    EXPECT_TRUE(near(backdrop.getPixelAt(76, 2), 0xFF56202F, 24));
    EXPECT_EQ(backdrop.getPixelAt(2, 2).getAlpha(), 0);
}

TEST(Artwork, TypefaceIsOneRegularFaceOfAThousandUnits)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::DDIN_otf, static_cast<size_t>(BinaryData::DDIN_otfSize));
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Barlow");
    EXPECT_EQ(typeface->getStyle(), "Regular");
    // The length is given because the first marker contains zero bytes. 00 01 00 00 introduces a
    // font with TrueType outlines, OTTO one with CFF outlines.
    const std::string header(BinaryData::DDIN_otf, 4);
    EXPECT_TRUE(header == std::string("\0\1\0\0", 4) || header == "OTTO");

    // Units per em: the 16-bit word 18 bytes into the 'head' table, found
    // through the table directory (16-byte records after a 12-byte header).
    const auto* font = reinterpret_cast<const unsigned char*>(BinaryData::DDIN_otf);
    const auto size = static_cast<size_t>(BinaryData::DDIN_otfSize);
    // Reads a big-endian number of up to four bytes: 0x03 0xE8 becomes 3 * 256 + 232 = 1000. It
    // checks no bounds itself, so the loop below compares offsets with the size before it reads.
    const auto word = [font](size_t at, int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | font[at + static_cast<size_t>(i)];
        return value;
    };
    // Stays empty when no head table is found. An empty optional does not equal 1000, so that case
    // fails the test too.
    std::optional<uint32_t> unitsPerEm;
    const auto tables = word(4, 2);
    // The table count comes from the font, so the second condition stops a count that is too large
    // from reading past the end. In a record the tag is at byte 0 and the table's offset at byte
    // 8; the 20 in the check covers the word's two bytes at 18 and 19.
    for (size_t record = 12; record < 12 + 16 * size_t{tables} && record + 16 <= size; record += 16)
        if (std::string(BinaryData::DDIN_otf + record, 4) == "head" &&
            word(record + 8, 4) + 20 <= size)
            unitsPerEm = word(word(record + 8, 4) + 18, 2);
    EXPECT_EQ(unitsPerEm, 1000u);
}

// Every 2x picture is its 1x picture drawn at twice the size: averaging each
// two by two block gives the 1x picture back, up to anti-aliasing.
TEST(Artwork, DoubleSizePicturesShowTheSameArtwork)
{
    const struct
    {
        Gui::Picture picture;
        const char* name;
    } pictures[] = {{Gui::Picture::background, "background"},
                    {Gui::Picture::clipKnob, "clip knob"},
                    {Gui::Picture::curveControl, "curve control"},
                    {Gui::Picture::smallKnob, "small knob"},
                    {Gui::Picture::lampOn, "lamp on"},
                    {Gui::Picture::lampOff, "lamp off"},
                    {Gui::Picture::animationBackdrop, "animation backdrop"}};
    for (const auto& p : pictures)
    {
        SCOPED_TRACE(p.name);
        const auto single = Gui::pictureAt(p.picture, false);
        const auto doubled = Gui::pictureAt(p.picture, true);
        // Asserted because the loops below address the large picture at up to 2x + 1 and 2y + 1.
        ASSERT_EQ(doubled.getWidth(), 2 * single.getWidth());
        ASSERT_EQ(doubled.getHeight(), 2 * single.getHeight());

        double total = 0.0;
        int largest = 0;
        for (int y = 0; y < single.getHeight(); ++y)
            for (int x = 0; x < single.getWidth(); ++x)
            {
                // Slot 0 sums alpha and the others sum colour times alpha. With one opaque pixel
                // of red 200 beside three clear ones, alpha averages (255 + 2) / 4 = 64 and red is
                // 51000 / 255 = 200; a plain average would dilute the red to 50.
                int sum[4] = {};
                for (const auto& d : {juce::Point<int>(0, 0), juce::Point<int>(1, 0),
                                      juce::Point<int>(0, 1), juce::Point<int>(1, 1)})
                {
                    const auto q = doubled.getPixelAt(2 * x + d.x, 2 * y + d.y);
                    const int channels[] = {q.getAlpha(), q.getRed(), q.getGreen(), q.getBlue()};
                    for (int c = 0; c < 4; ++c)
                        sum[c] += channels[c] * (c == 0 ? 1 : q.getAlpha());
                }
                const auto p1 = single.getPixelAt(x, y);
                const int expected[] = {p1.getAlpha(), p1.getRed(), p1.getGreen(), p1.getBlue()};
                for (int c = 0; c < 4; ++c)
                {
                    // Colours weighted by coverage, as the eye sees them.
                    const int mean = c == 0 ? (sum[0] + 2) / 4
                                            : (sum[0] == 0 ? 0 : sum[c] / std::max(1, sum[0]));
                    // A colour difference counts as much as the fainter of the two pixels covers:
                    // 100 levels at alpha 64 become 100 * 64 / 255 = 25. Alpha itself counts in
                    // full.
                    const int weight =
                        c == 0 ? 255 : std::min<int>(p1.getAlpha(), (sum[0] + 2) / 4);
                    const int difference = std::abs(mean - expected[c]) * weight / 255;
                    total += difference;
                    largest = std::max(largest, difference);
                }
            }
        // The 4 stands for the channels, so this is the mean over each channel of each pixel in
        // the small picture.
        const double meanDifference = total / (4.0 * single.getWidth() * single.getHeight());
        EXPECT_LT(meanDifference, 2.0);
        // A single edge pixel may differ a good deal through anti-aliasing, while the mean above
        // keeps the picture as a whole close.
        EXPECT_LT(largest, 128);
        std::cout << p.name << ": mean " << meanDifference << ", largest " << largest << "\n";
    }
}
