// Writes the bundle's MOD pedal (modgui.ttl and the modgui folder): a page
// that MOD's host fills and binds to the control ports by symbol, drawn from
// the editor itself. The panel is the editor at rest with its controls taken
// out; each control comes back as a strip of frames (MOD's "film", frames
// side by side) or a pair of pictures (a switch), painted by the editor's
// own controls or cut from its own filmstrips. Runs on the machine that
// builds, so every architecture's bundle carries the same files.
//   quorvel-lv2-modgui FOLDER

#include "Lv2Ports.h"
#include "ModGuiFiles.h"
#include "editor/PluginEditor.h"
#include "gui/Layout.h"
#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
using namespace QuorvelLv2;

// The frames of a gain knob's strip: half a decibel apart.
constexpr int smallKnobFrames = 81;
// The editor's filmstrips: 90 frames in rows of 9.
constexpr int filmFrames = 90;
constexpr int filmColumns = 9;
// The strip under the panel with the pedal's own bypass footswitch.
constexpr int footerHeight = 44;

// The pictures in the modgui folder, as the page names them.
namespace Files
{
constexpr const char* panel = "panel.png";
constexpr const char* caption = "caption.png";
constexpr const char* animation = "animation.png";
constexpr const char* animationBypassed = "animation_bypassed.png";
constexpr const char* clipFilm = "clip_film.png";
constexpr const char* curveFilm = "curve_film.png";
constexpr const char* gainFilm = "gain_film.png";
constexpr const char* lampOn = "hq_on.png";
constexpr const char* lampOff = "hq_off.png";
} // namespace Files

juce::Image paintedAlone(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// The frames of one of the editor's filmstrips, side by side.
juce::Image stripOf(Gui::Picture picture, juce::Rectangle<int> frame)
{
    const auto grid = Gui::pictureAt(picture, false);
    juce::Image strip(juce::Image::ARGB, frame.getWidth() * filmFrames, frame.getHeight(), true);
    juce::Graphics g(strip);
    for (int index = 0; index < filmFrames; ++index)
        g.drawImageAt(grid.getClippedImage({index % filmColumns * frame.getWidth(),
                                            index / filmColumns * frame.getHeight(),
                                            frame.getWidth(), frame.getHeight()}),
                      index * frame.getWidth(), 0);
    return strip;
}

// The gain knob turned through its range, as the editor's knob paints it.
juce::Image smallKnobStrip()
{
    Gui::AuxSlider knob;
    const auto range = rangeOf(inputInfo);
    knob.setRange(range.start, range.end);
    knob.setBounds(Gui::Layout::inputKnob.withZeroOrigin());
    juce::Image strip(juce::Image::ARGB, knob.getWidth() * smallKnobFrames, knob.getHeight(), true);
    juce::Graphics g(strip);
    for (int index = 0; index < smallKnobFrames; ++index)
    {
        knob.setValue(range.start + (range.end - range.start) * index / (smallKnobFrames - 1),
                      juce::dontSendNotification);
        g.drawImageAt(paintedAlone(knob), index * knob.getWidth(), 0);
    }
    return strip;
}

// Every component of the editor of a kind, however deep.
template <typename Kind> juce::Array<Kind*> partsOf(juce::Component& parent)
{
    juce::Array<Kind*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* part = dynamic_cast<Kind*>(child))
            found.add(part);
        found.addArray(partsOf<Kind>(*child));
    }
    return found;
}

struct EditorPictures
{
    juce::Image whole, panel, caption, animation, animationBypassed;
};

// The editor at rest: whole (the screenshot), without the controls the page
// draws itself (the panel), and the parts that stand for a setting: the
// clip caption, which dims with the clip bypass, and the clip animation
// with the bypass off and on.
EditorPictures editorPictures()
{
    QuorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EditorPictures pictures;
    pictures.whole = paintedAlone(*editor);
    const auto captions = partsOf<Gui::SliderLabel>(*editor);
    jassert(captions.size() == 1);
    pictures.caption = paintedAlone(*captions.getFirst());
    for (auto* control : partsOf<Gui::GestureSlider>(*editor))
        control->setVisible(false);
    for (auto* lamp : partsOf<Gui::ImageToggleButton>(*editor))
        lamp->setVisible(false);
    captions.getFirst()->setVisible(false);
    pictures.panel = paintedAlone(*editor);
    pictures.animation = pictures.panel.getClippedImage(Gui::Layout::clipAnimation);

    // The animation dims at once when the clip stage is bypassed.
    processor.valueTreeState.getParameter(clipBypassInfo.id)->setValueNotifyingHost(1.0f);
    pictures.animationBypassed = paintedAlone(*editor).getClippedImage(Gui::Layout::clipAnimation);
    return pictures;
}

juce::String box(juce::Rectangle<int> area)
{
    return "left: " + juce::String(area.getX()) + "px; top: " + juce::String(area.getY()) +
           "px; width: " + juce::String(area.getWidth()) +
           "px; height: " + juce::String(area.getHeight()) + "px;";
}

juce::String picture(const char* file)
{
    return juce::String("background-image: url(/resources/") + file + "{{{ns}}});";
}

// A film's background: the strip, each frame the element's size.
juce::String film(const char* file, juce::Rectangle<int> area)
{
    return box(area) + " " + picture(file);
}

// A switch's two pictures, for the classes MOD's host gives it.
juce::String switchPictures(const juce::String& name, const char* off, const char* on)
{
    return name + "{{{cns}}}.off { " + picture(off) + " }\n" + name + "{{{cns}}}.on { " +
           picture(on) + " }\n";
}

// A control bound to its port. MOD's host names the port of each element
// by its symbol and drives its widget: a film follows the value frame by
// frame, a switch is given the class "on" or "off".
juce::String control(const char* symbol, const char* widget)
{
    return juce::String("<div class=\"quorvel-") + symbol +
           "{{{cns}}}\" mod-role=\"input-control-port\" " + "mod-port-symbol=\"" + symbol +
           "\" mod-widget=\"" + widget + "\"></div>\n";
}

juce::String iconTemplate()
{
    juce::String html;
    html << "<div class=\"quorvel{{{cns}}}\">\n"
         << "<div class=\"quorvel-panel{{{cns}}}\" mod-role=\"drag-handle\"></div>\n"
         << "<div class=\"quorvel-caption{{{cns}}}\"></div>\n"
         << control(clipBypassInfo.id, "switch") << control(clipCurveInfo.id, "film")
         << control(clipInfo.id, "film") << control(qualityInfo.id, "switch")
         << control(inputInfo.id, "film") << control(outputInfo.id, "film")
         << "<div class=\"quorvel-footer{{{cns}}}\">\n"
         << "<div class=\"quorvel-light{{{cns}}}\" mod-role=\"bypass-light\"></div>\n"
         << "<div class=\"quorvel-footswitch{{{cns}}}\" mod-role=\"bypass\"></div>\n"
         << "</div>\n"
         << "<div class=\"quorvel-inputs{{{cns}}}\">\n{{#effect.ports.audio.input}}\n"
         << "<div class=\"quorvel-jack{{{cns}}}\" mod-role=\"input-audio-port\" "
            "mod-port-symbol=\"{{symbol}}\"></div>\n{{/effect.ports.audio.input}}\n</div>\n"
         << "<div class=\"quorvel-outputs{{{cns}}}\">\n{{#effect.ports.audio.output}}\n"
         << "<div class=\"quorvel-jack{{{cns}}}\" mod-role=\"output-audio-port\" "
            "mod-port-symbol=\"{{symbol}}\"></div>\n{{/effect.ports.audio.output}}\n</div>\n"
         << "</div>\n";
    return html;
}

juce::String stylesheet()
{
    using namespace Gui::Layout;
    const auto footer = panel.withY(panel.getBottom()).withHeight(footerHeight);
    const juce::String rule = "{{{cns}}} { position: absolute; ";
    juce::String css;
    const auto part = [](const char* id) { return juce::String(".quorvel-") + id; };
    css << ".quorvel{{{cns}}} { position: relative; " << box(panel.withHeight(footer.getBottom()))
        << " background: #17171a; }\n"
        << ".quorvel-panel" << rule << box(panel) << " " << picture(Files::panel) << " }\n"
        << ".quorvel-caption" << rule << box(clipCaption) << " " << picture(Files::caption)
        << " pointer-events: none; }\n"
        << part(clipInfo.id) << rule << film(Files::clipFilm, clipKnob) << " }\n"
        << part(clipCurveInfo.id) << rule << film(Files::curveFilm, curveControl) << " }\n"
        << part(inputInfo.id) << rule << film(Files::gainFilm, inputKnob) << " }\n"
        << part(outputInfo.id) << rule << film(Files::gainFilm, outputKnob) << " }\n"
        << part(qualityInfo.id) << rule << box(hqLamp) << " cursor: pointer; }\n"
        << switchPictures(part(qualityInfo.id), Files::lampOff, Files::lampOn)
        << part(clipBypassInfo.id) << rule << box(clipAnimation) << " cursor: pointer; }\n"
        << switchPictures(part(clipBypassInfo.id), Files::animation, Files::animationBypassed)
        << ".quorvel-footer" << rule << box(footer)
        << " background: linear-gradient(#222226, #101012); }\n"
        // The footswitch's lamp: the HQ lamp's pictures, lit while the pedal
        // plays (MOD's host gives the light the class "on" then).
        << ".quorvel-light" << rule << box({24, 5, 34, 34}) << " }\n"
        << switchPictures(".quorvel-light", Files::lampOff, Files::lampOn) << ".quorvel-footswitch"
        << rule << box({91, 6, 32, 32})
        << " border-radius: 50%; cursor: pointer; background: radial-gradient(circle at 40% 35%, "
           "#d8d8dc, #7a7a80 60%, #3a3a3e); box-shadow: 0 0 0 3px #0b0b0c; }\n"
        << ".quorvel-inputs" << rule << "left: -16px; top: 90px; }\n"
        << ".quorvel-outputs" << rule << "right: -16px; top: 90px; }\n"
        << ".quorvel-jack{{{cns}}} { position: relative; width: 16px; height: 28px; margin-bottom: "
           "12px; background: #3a3a3e; border-radius: 3px; }\n";
    return css;
}

// Dims the clip controls and their caption while the clip stage is
// bypassed, as the editor does (the animation's switch dims itself).
const char* const script = R"(function (event) {
    var type = event.event.type;
    if (type != 'start' && !(type == 'change' && event.event.symbol == 'clipBypass'))
        return;
    var bypassed = event.values.clipBypass == 1;
    event.icon.find('[mod-port-symbol=clip], [mod-port-symbol=clipCurve], [class*=quorvel-caption]')
        .css('opacity', bypassed ? 0.5 : 1.0);
}
)";

juce::String description()
{
    juce::String ttl;
    ttl << "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix modgui: <http://moddevices.com/ns/modgui#> .\n\n"
        << "<" QUORVEL_LV2_URI ">\n\tmodgui:gui [\n"
        << "\t\tmodgui:resourcesDirectory <" << ModGui::folder << "> ;\n"
        << "\t\tmodgui:iconTemplate <" << ModGui::folder << "/icon.html> ;\n"
        << "\t\tmodgui:stylesheet <" << ModGui::folder << "/stylesheet.css> ;\n"
        << "\t\tmodgui:javascript <" << ModGui::folder << "/script.js> ;\n"
        << "\t\tmodgui:screenshot <" << ModGui::folder << "/screenshot.png> ;\n"
        << "\t\tmodgui:thumbnail <" << ModGui::folder << "/thumbnail.png> ;\n"
        << "\t\tmodgui:brand \"" QUORVEL_COMPANY_NAME "\" ;\n"
        << "\t\tmodgui:label \"" QUORVEL_PRODUCT_NAME "\" ;\n"
        << "\t\tmodgui:port";
    juce::StringArray ports;
    for (size_t index = 0; index < parameterRecords.size(); ++index)
        std::visit(
            [&](const auto& info)
            {
                ports.add(" [\n\t\t\tlv2:index " + juce::String(index) + " ;\n\t\t\tlv2:symbol \"" +
                          info.id + "\" ;\n\t\t\tlv2:name \"" + info.name + "\" ;\n\t\t]");
            },
            parameterRecords[index]);
    ttl << ports.joinIntoString(" ,") << " ;\n\t] .\n";
    return ttl;
}

bool write(const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out) &&
           (out.flush(), out.getStatus().wasOk());
}

bool write(const juce::File& file, const juce::String& text)
{
    return file.replaceWithText(text, false, false, "\n");
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvel-lv2-modgui FOLDER\n";
        return 2;
    }
    const juce::File bundle(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto folder = bundle.getChildFile(ModGui::folder);
    if (!folder.createDirectory())
    {
        std::cerr << "quorvel-lv2-modgui: cannot make '" << folder.getFullPathName() << "'\n";
        return 1;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto pictures = editorPictures();
    using namespace Gui::Layout;
    const std::pair<const char*, juce::Image> images[] = {
        {Files::panel, pictures.panel},
        {Files::caption, pictures.caption},
        {Files::animation, pictures.animation},
        {Files::animationBypassed, pictures.animationBypassed},
        {Files::clipFilm, stripOf(Gui::Picture::clipKnob, clipKnob)},
        {Files::curveFilm, stripOf(Gui::Picture::curveControl, curveControl)},
        {Files::gainFilm, smallKnobStrip()},
        {Files::lampOn, Gui::pictureAt(Gui::Picture::lampOn, false)},
        {Files::lampOff, Gui::pictureAt(Gui::Picture::lampOff, false)},
        {"screenshot.png", pictures.whole},
        {"thumbnail.png",
         pictures.whole.rescaled(pictures.whole.getWidth() / 2, pictures.whole.getHeight() / 2,
                                 juce::Graphics::highResamplingQuality)},
    };
    for (const auto& [name, image] : images)
        if (!write(folder.getChildFile(name), image))
        {
            std::cerr << "quorvel-lv2-modgui: cannot write " << name << "\n";
            return 1;
        }
    const std::pair<juce::File, juce::String> texts[] = {
        {bundle.getChildFile(ModGui::description), description()},
        {folder.getChildFile("icon.html"), iconTemplate()},
        {folder.getChildFile("stylesheet.css"), stylesheet()},
        {folder.getChildFile("script.js"), script},
    };
    for (const auto& [file, text] : texts)
        if (!write(file, text))
        {
            std::cerr << "quorvel-lv2-modgui: cannot write " << file.getFileName() << "\n";
            return 1;
        }
    return 0;
}
