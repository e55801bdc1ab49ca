// Draws the editor's pictures in code and writes them into resources/.
// Deterministic: the same source gives the same files, byte for byte.
//
//   quorvel-artwork <resources folder>
//
// The typeface (resources/DDIN.otf) must already be there: the background's
// wordmark and captions are set in it.

#include "gui/BaseLookAndFeel.h"
#include "gui/Layout.h"

#include <iostream>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Point;

constexpr float pi = juce::MathConstants<float>::pi;
// Bound by reference, so the colour is read when a drawing uses it rather than while globals are
// still being initialised.
const Colour& pink = Gui::accentColour;

// Set once in main, before the first picture is drawn. font() depends on it, and of the pictures
// only background() sets text.
juce::Typeface::Ptr typeface;

juce::Font font(float height, float kerning = 0.0f)
{
    // The kerning factor is a proportion of the font height, not a pixel count, which is why
    // drawFittedCaps divides by the height when it corrects the spacing.
    return juce::Font(typeface).withHeight(height).withExtraKerningFactor(kerning);
}

// The outlines of a line of text, and so its ink: glyph outlines, without
// the line box's ascent, descent, advance or trailing spacing.
Path textOutlines(const juce::String& text, float height, float kerning)
{
    juce::GlyphArrangement glyphs;
    // The baseline sits at the origin. Where the text lands doesn't matter, since the callers take
    // the size of its bounds or move the outlines into place afterwards.
    glyphs.addLineOfText(font(height, kerning), text, 0.0f, 0.0f);
    Path outlines;
    glyphs.createPath(outlines);
    return outlines;
}

// Sets text so that its ink fills exactly the given box of pixel rows and
// columns, choosing the height from the outlines' height and the spacing
// from their width; a positive weight thickens the strokes by that many
// pixels, inside the box.
void drawFittedCaps(Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                    Colour colour, float weight = 0.0f)
{
    // A stroke is centred on its outline, so half its width falls outside. Shrinking the box by
    // that half on each side makes room for it: a 112 x 20 box with weight 1 leaves 111 x 19 for
    // the outlines.
    const auto inkBox = box.reduced(weight * 0.5f);
    // Outlines scale in proportion to the font height, so one measurement at height 100 is enough.
    // If the ink were 70 high there and 19 were wanted, the height would be 19 / 70 * 100, about
    // 27.1.
    const float height =
        inkBox.getHeight() / textOutlines(text, 100.0f, 0.0f).getBounds().getHeight() * 100.0f;
    float kerning = 0.0f;
    // Each pass measures the width still missing or in excess and spreads it over the gaps between
    // the letters, in units of the font height. Five letters have four gaps, so 8 pixels missing
    // at height 25 add 8 / (25 * 4) = 0.08. Later passes correct what the earlier ones left over.
    // The max() keeps a single letter, which has no gaps, from dividing by zero.
    for (int i = 0; i < 40; ++i)
    {
        const auto width = textOutlines(text, height, kerning).getBounds().getWidth();
        kerning += (inkBox.getWidth() - width) /
                   (height * static_cast<float>(std::max(1, text.length() - 1)));
    }

    auto outlines = textOutlines(text, height, kerning);
    // Moves the outlines from the origin into the box, and stretches away whatever error the
    // spacing passes left, so that their bounds match the box exactly.
    outlines.applyTransform(juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                .getTransformToFit(outlines.getBounds(), inkBox));
    g.setColour(colour);
    g.fillPath(outlines);
    if (weight > 0.0f)
        g.strokePath(outlines, juce::PathStrokeType(weight));
}

// A picture of a logical size, drawn at `scale` device pixels per logical
// pixel: every drawing below works in logical pixels.
struct Canvas
{
    // The last image argument clears the pixels, so an ARGB picture starts fully transparent and
    // whatever isn't drawn on stays that way.
    Canvas(Image::PixelFormat format, int width, int height, int scale)
        : image(format, width * scale, height * scale, true), g(image)
    {
        if (scale != 1)
            g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
    }

    // Must stay declared before g: members are initialised in the order of declaration, and g is
    // built on this image.
    Image image;
    Graphics g;
};

Image background(int scale)
{
    // Only the panel's size goes into the canvas, while the lower area and the meters are drawn at
    // their layout coordinates unchanged. Those coordinates must therefore count from the
    // picture's top left corner.
    const auto& area = Gui::Layout::panel;
    // No alpha channel is needed: the fill below covers the whole picture, and it is saved as a
    // JPEG, which has none.
    Canvas canvas(Image::RGB, area.getWidth(), area.getHeight(), scale);
    auto& g = canvas.g;
    g.fillAll(Colour(0xFF141318));

    // The lower panel, from y = 279 to the bottom.
    const auto lower = area.withTop(279);
    juce::ColourGradient panel(Colour(0xFF212025), 0.0f, static_cast<float>(lower.getY()),
                               Colour(0xFF121214), 0.0f, static_cast<float>(lower.getBottom()),
                               false);
    g.setGradientFill(panel);
    g.fillRect(lower);
    // A hairline of light where the panel meets the upper area.
    g.setColour(Colour(0xFF2C2B31));
    // Drawn after the gradient, so it replaces the panel's top row. It is one logical pixel high,
    // so two device pixels at scale 2.
    g.fillRect(lower.withHeight(1));

    drawFittedCaps(g, "BRASK", {54.0f, 22.0f, 112.0f, 20.0f}, Colour(0xFFD6D5DA), 1.0f);
    drawFittedCaps(g, "QUORVEL", {73.0f, 54.0f, 71.0f, 10.0f}, pink, 0.5f);

    const Colour caption(0xFF8A898F);
    drawFittedCaps(g, "HQ", {187.0f, 385.0f, 14.0f, 10.0f}, caption);
    drawFittedCaps(g, "IN", {11.0f, 498.0f, 10.0f, 8.0f}, caption);
    drawFittedCaps(g, "OUT", {109.0f, 497.0f, 20.0f, 9.0f}, caption);

    for (const auto& meter : Gui::Layout::meters)
    {
        const auto groove = meter.toFloat();
        g.setColour(Colour(0xFF38373D));
        // A corner radius of half the height turns the ends into half circles.
        g.fillRoundedRectangle(groove, groove.getHeight() / 2.0f);
        // A dark line along the top edge makes the groove look sunk into the panel.
        g.setColour(Colour(0xFF0C0C0E).withAlpha(0.6f));
        g.fillRoundedRectangle(groove.reduced(0.5f, 0.0f).withHeight(1.0f), 0.5f);
    }
    // Image is a reference-counted handle, so the returned copy keeps the pixels alive after the
    // canvas is gone.
    return canvas.image;
}

// Angles run clockwise from twelve o'clock.
Point<float> onCircle(Point<float> centre, float radius, float angle)
{
    // y grows downwards, hence the minus: angle 0 gives the point straight above the centre and pi
    // / 2 the one to its right. Path::addCentredArc measures angles the same way, so a point from
    // here lines up with the end of an arc.
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

void drawClipKnobFrame(Graphics& g, float proportion)
{
    // The centre and the radii are fixed numbers that don't follow the control's size. If
    // Gui::Layout::clipKnob changes, these must change with it, or the knob sits off centre or is
    // cut off by the frame's clip region.
    const Point<float> centre(49.5f, 50.0f);
    constexpr float ringRadius = 41.0f;
    constexpr float ringWidth = 5.0f;
    // From -135 to 135 degrees: a sweep of 270 that leaves a quarter circle open at the bottom. A
    // proportion of 0.5 lands on angle 0, at the top.
    constexpr float start = -0.75f * pi;
    constexpr float end = 0.75f * pi;

    Path ring;
    ring.addCentredArc(centre.x, centre.y, ringRadius, ringRadius, 0.0f, start, end, true);
    const juce::PathStrokeType stroke(ringWidth, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);
    g.setColour(Colour(0xFF0B0B0D));
    g.strokePath(ring, stroke);
    g.setColour(Colour(0xFF2A292E));
    // Two pixels narrower than the dark stroke beneath, which leaves a dark rim one pixel wide on
    // both sides.
    g.strokePath(ring, juce::PathStrokeType(ringWidth - 2.0f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));

    if (proportion > 0.0f)
    {
        Path fill;
        fill.addCentredArc(centre.x, centre.y, ringRadius, ringRadius, 0.0f, start,
                           start + proportion * (end - start), true);
        g.setColour(pink.withAlpha(0.25f));
        // The glow is 8 pixels wide under a solid line of 4, so 2 pixels of it show on either
        // side. It has to be drawn first.
        g.strokePath(fill, juce::PathStrokeType(ringWidth + 3.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        g.setColour(pink);
        g.strokePath(fill, juce::PathStrokeType(ringWidth - 1.0f, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }

    // Soft shadow under the cap, then the cap with light from above.
    constexpr float capRadius = 30.0f;
    // Eight faint ellipses overlap: where all of them cover, the darkness adds up to 1 - 0.94^8,
    // about 39 percent, and it fades outwards where fewer reach. The bottom edge moves from 34 to
    // 42.4 pixels below the centre as they grow, so the shadow spreads mostly downwards.
    for (int layer = 0; layer < 8; ++layer)
    {
        const float grow = static_cast<float>(layer);
        g.setColour(Colour(0xFF000000).withAlpha(0.06f));
        g.fillEllipse(centre.x - capRadius - grow * 0.5f, centre.y - capRadius + 4.0f + grow * 0.6f,
                      2.0f * capRadius + grow, 2.0f * capRadius + grow * 0.6f);
    }

    juce::ColourGradient capShade(Colour(0xFF4A4950), centre.x, centre.y - capRadius,
                                  Colour(0xFF1E1D22), centre.x, centre.y + capRadius, false);
    g.setGradientFill(capShade);
    g.fillEllipse(centre.x - capRadius, centre.y - capRadius, 2.0f * capRadius, 2.0f * capRadius);

    juce::ColourGradient face(Colour(0xFF37363C), centre.x, centre.y - capRadius * 0.6f,
                              Colour(0xFF242328), centre.x, centre.y + capRadius, false);
    g.setGradientFill(face);
    // The face is 2 pixels smaller than the cap, leaving a rim of the cap's own gradient. That rim
    // is lighter than the face at the top and darker at the bottom, which reads as a bevelled
    // edge.
    const float faceRadius = capRadius - 2.0f;
    g.fillEllipse(centre.x - faceRadius, centre.y - faceRadius, 2.0f * faceRadius,
                  2.0f * faceRadius);

    // The same formula as the end of the lit arc, so the dot points at it. At 0 the dot sits to
    // the lower left, at about (34.7, 64.8).
    const float angle = start + proportion * (end - start);
    const auto dot = onCircle(centre, capRadius - 9.0f, angle);
    g.setColour(Colour(0xFF050506));
    g.fillEllipse(dot.x - 3.0f, dot.y - 3.0f, 6.0f, 6.0f);
    g.setColour(Colour(0xFF55545B).withAlpha(0.5f));
    g.drawEllipse(dot.x - 3.5f, dot.y - 3.5f, 7.0f, 7.0f, 0.6f);
}

// The curve control's track: a low hill from the lower left, over a crest at
// the top centre, to the lower right.
Point<float> onHill(float proportion)
{
    // x runs from 9 to 80, so u runs from -1 to 1 and y follows a parabola: 19 at both ends and 9
    // at the crest, x = 44.5. Equal steps in proportion are equal steps in x, not in length along
    // the curve.
    const float x = 9.0f + 71.0f * proportion;
    const float u = (x - 44.5f) / 35.5f;
    return {x, 19.0f - 10.0f * (1.0f - u * u)};
}

void drawCurveFrame(Graphics& g, float proportion)
{
    // Approximates a stretch of the hill with 64 straight pieces. The lit part takes its points
    // from the same curve as the full track, so it lies on top of it.
    const auto trackPath = [](float from, float to)
    {
        Path path;
        path.startNewSubPath(onHill(from));
        for (int i = 1; i <= 64; ++i)
            path.lineTo(onHill(from + (to - from) * static_cast<float>(i) / 64.0f));
        return path;
    };
    const juce::PathStrokeType stroke(3.0f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    g.setColour(Colour(0xFF0B0B0D));
    g.strokePath(trackPath(0.0f, 1.0f), juce::PathStrokeType(4.0f, juce::PathStrokeType::curved,
                                                             juce::PathStrokeType::rounded));
    g.setColour(Colour(0xFF2D2C32));
    g.strokePath(trackPath(0.0f, 1.0f), juce::PathStrokeType(2.0f, juce::PathStrokeType::curved,
                                                             juce::PathStrokeType::rounded));
    if (proportion > 0.0f)
    {
        g.setColour(pink);
        g.strokePath(trackPath(0.0f, proportion), stroke);
    }

    // The same point at which the lit track ends, so the handle covers its tip.
    const auto handle = onHill(proportion);
    g.setColour(Colour(0xFF000000).withAlpha(0.35f));
    // One pixel larger in radius than the handle and one pixel lower, so the shadow shows at the
    // sides and below but not above the top.
    g.fillEllipse(handle.x - 5.5f, handle.y - 4.5f, 11.0f, 11.0f);
    juce::ColourGradient shade(Colour(0xFFE4E3E8), handle.x, handle.y - 4.5f, Colour(0xFFA5A4AA),
                               handle.x, handle.y + 4.5f, false);
    g.setGradientFill(shade);
    g.fillEllipse(handle.x - 4.5f, handle.y - 4.5f, 9.0f, 9.0f);
}

// 90 frames of a control's size, nine to a row.
Image filmstrip(juce::Rectangle<int> control, void (*drawFrame)(Graphics&, float), int scale)
{
    const int frameWidth = control.getWidth();
    const int frameHeight = control.getHeight();
    // Nine columns by ten rows hold exactly the 90 frames of the loop. Changing one of these
    // numbers means changing the others, including the 89 below.
    Canvas canvas(Image::ARGB, frameWidth * 9, frameHeight * 10, scale);
    auto& g = canvas.g;
    for (int frame = 0; frame < 90; ++frame)
    {
        // Restores the clip region and the origin after each frame. Without it, setOrigin, which
        // is relative to the current origin, would add up from frame to frame, and the clip
        // regions would shrink to nothing.
        juce::Graphics::ScopedSaveState state(g);
        // Keeps a frame's glow or shadow from spilling into its neighbours. It comes before
        // setOrigin because its coordinates are those of the whole strip: frame 10, for example,
        // is column 1 of row 1.
        g.reduceClipRegion(frame % 9 * frameWidth, frame / 9 * frameHeight, frameWidth,
                           frameHeight);
        g.setOrigin(frame % 9 * frameWidth, frame / 9 * frameHeight);
        // Dividing by 89 rather than 90 makes the last frame exactly 1. No frame is exactly 0.5:
        // frames 44 and 45 fall on either side of it.
        drawFrame(g, static_cast<float>(frame) / 89.0f);
    }
    return canvas.image;
}

Image smallKnob(int scale)
{
    Canvas canvas(Image::ARGB, Gui::Layout::inputKnob.getWidth(),
                  Gui::Layout::inputKnob.getHeight(), scale);
    auto& g = canvas.g;
    g.setColour(Colour(0xFF9F9F9F));
    // The 2 pixel line is centred on the ellipse, so the ring reaches from 0 to 20 and needs a
    // control at least that large.
    g.drawEllipse(1.0f, 1.0f, 18.0f, 18.0f, 2.0f);
    // The mark at twelve o'clock, centred on x = 10 like the ring. This picture is a single frame,
    // not a strip.
    g.fillRect(9, 5, 2, 2);
    return canvas.image;
}

Image lamp(bool on, int scale)
{
    Canvas canvas(Image::ARGB, Gui::Layout::hqLamp.getWidth(), Gui::Layout::hqLamp.getHeight(),
                  scale);
    auto& g = canvas.g;
    // Shared by both states, so that switching between the two pictures doesn't shift the lamp.
    const Point<float> centre(17.0f, 17.0f);
    if (on)
    {
        // Ten discs with radii from 15 down to 5.1, at 5 percent each, build up to about 40
        // percent near the middle and fade outwards.
        for (int ring = 10; ring >= 1; --ring)
        {
            const float radius = 4.0f + static_cast<float>(ring) * 1.1f;
            g.setColour(Colour(0xFFB38CFF).withAlpha(0.05f));
            g.fillEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        }
        // A radial gradient whose bright point lies a little up and to the left of the centre,
        // like a highlight.
        juce::ColourGradient lit(Colour(0xFFC8A8FF), centre.x - 1.0f, centre.y - 1.5f,
                                 Colour(0xFF7F3FFF), centre.x, centre.y + 4.0f, true);
        g.setGradientFill(lit);
        g.fillEllipse(centre.x - 4.0f, centre.y - 4.0f, 8.0f, 8.0f);
    }
    else
    {
        g.setColour(Colour(0xFF2B2B2E));
        g.fillEllipse(centre.x - 5.5f, centre.y - 5.5f, 11.0f, 11.0f);
        juce::ColourGradient dot(Colour(0xFF636366), centre.x, centre.y - 3.0f, Colour(0xFF474749),
                                 centre.x, centre.y + 4.0f, false);
        g.setGradientFill(dot);
        g.fillEllipse(centre.x - 4.5f, centre.y - 4.5f, 9.0f, 9.0f);
    }
    return canvas.image;
}

Image animationBackdrop(int scale)
{
    Canvas canvas(Image::ARGB, 152, 152, scale);
    auto& g = canvas.g;
    juce::ColourGradient glow(Colour(0xFFCE1C4A), 76.0f, 76.0f, Colour(0xFF56202F), 76.0f, 0.0f,
                              true);
    // The middle stop falls at 0.55 * 76, about 42 pixels from the centre.
    glow.addColour(0.55, Colour(0xFF8E1E3D));
    g.setGradientFill(glow);
    // The circle touches all four edges, and the corners outside it stay transparent.
    g.fillEllipse(0.0f, 0.0f, 152.0f, 152.0f);
    return canvas.image;
}

bool write(const juce::File& file, const Image& image, juce::ImageFileFormat& format)
{
    // FileOutputStream opens an existing file at its end, so without this a second run would
    // append the new picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    const bool written = out.openedOk() && format.writeImageToStream(image, out);
    std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return written;
}
} // namespace

int main(int argc, char* argv[])
{
    // Sets JUCE up for the fonts and graphics used below and shuts it down when main returns, so
    // it has to come first.
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 2)
    {
        std::cerr << "usage: quorvel-artwork <resources folder>\n";
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    juce::MemoryBlock fontData;
    // Checked before anything is written, so a missing typeface leaves the existing pictures
    // untouched.
    if (!folder.getChildFile("DDIN.otf").loadFileAsData(fontData))
    {
        std::cerr << "quorvel-artwork: error: cannot read "
                  << folder.getChildFile("DDIN.otf").getFullPathName() << "\n";
        return 1;
    }
    typeface = juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.92f);

    // Every picture at 1x, and at 2x for displays that show two device
    // pixels per logical pixel, named with a "_2x" suffix.
    bool ok = true;
    for (const int scale : {1, 2})
    {
        // At scale 2, "hq_on" and ".png" give hq_on_2x.png.
        const auto file = [&folder, scale](const char* name, const char* extension)
        { return folder.getChildFile(juce::String(name) + (scale == 1 ? "" : "_2x") + extension); };
        // write() stands to the left of && so that it runs even after an earlier failure: the
        // remaining pictures are still attempted, and ok stays false once one has failed.
        ok = write(file("background", ".jpg"), background(scale), jpeg) && ok;
        ok = write(file("clip_slider", ".png"),
                   filmstrip(Gui::Layout::clipKnob, drawClipKnobFrame, scale), png) &&
             ok;
        ok = write(file("clip_curve_slider", ".png"),
                   filmstrip(Gui::Layout::curveControl, drawCurveFrame, scale), png) &&
             ok;
        ok = write(file("small_knob", ".png"), smallKnob(scale), png) && ok;
        ok = write(file("hq_on", ".png"), lamp(true, scale), png) && ok;
        ok = write(file("hq_off", ".png"), lamp(false, scale), png) && ok;
        ok = write(file("clip_animation_background", ".png"), animationBackdrop(scale), png) && ok;
    }
    // The exit code is 0 when all pictures were written, 1 when the typeface could not be read or
    // a picture failed, and 2 for wrong usage.
    return ok ? 0 : 1;
}
